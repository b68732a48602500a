// The player module: plays a loaded note file step by step on KICK edges.
#pragma once

#include "se_module_base.h"

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
};
