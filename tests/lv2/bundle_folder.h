// Where the tests find the LV2 bundle: the one built in this tree.
#pragma once

#include <string>

namespace lv2_test {

std::string builtBundle();

}  // namespace lv2_test
