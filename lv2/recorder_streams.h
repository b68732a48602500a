// Which note stream the recorder module's file operations go to: set by
// the adapter, inside the library's exclusion, to the stream of the state
// it puts in place for a call.
#pragma once

#include "worker_mail.h"

namespace lv2_adapter {

extern StreamKey noteStreamInPlace;

}  // namespace lv2_adapter
