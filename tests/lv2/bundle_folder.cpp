/*
 * Returns the bundle's path from a macro set at compile time.
 */
#include "bundle_folder.h"

namespace lv2_test {

std::string builtBundle() { return VARGO_LV2_BUNDLE_FOLDER; }

}  // namespace lv2_test
