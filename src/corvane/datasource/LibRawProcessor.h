// The LibRaw processor of the LibRaw back-end: LibRaw plus its black-level step.
#pragma once

#include "platform/rawspeed/LibRawInstance.h"

namespace corvane::ds {

// The raw-decoding layer's subclass serves both back-ends: one place that
// opens up LibRaw's protected members.
using LibRawProcessor = rawspeed::detail::LibRawInstance;

}  // namespace corvane::ds
