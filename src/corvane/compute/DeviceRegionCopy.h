// corvane::copy_into_region: writes a whole buffer into the part of a larger one that holds the same coordinates.
#pragma once

#include <HalideRuntime.h>

namespace corvane {

// Copies every element of `src` into `dst` at the same coordinates; src's region must lie
// within dst's. The runtime's halide_buffer_copy goes the other way (it fills the whole of
// its destination), and an OpenCL sub-buffer of dst needs an aligned start, so OpenCL
// writes the rectangle itself. Reads src's device memory when that is dirty, else its host
// memory; writes dst's OpenCL memory when it has some, else its host memory (other devices
// are refused: their crops are written in place). Returns the runtime's error code.
int copy_into_region(halide_buffer_t &src, halide_buffer_t &dst);

}  // namespace corvane
