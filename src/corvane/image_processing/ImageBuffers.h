// Image buffers of the raw path: a 16-bit mosaic and a planar 16-bit RGB image.
#pragma once

#include <array>
#include <cstdint>

#include "corvane/common/halide_buffer.h"

// Callers written against the runtime's own buffer type still convert from it.
#include <HalideBuffer.h>

namespace corvane::ds {

using MosaicU16 = HalideBuffer<uint16_t, 2>;
using ImageU16 = HalideBuffer<uint16_t, 3>;

// Planar width x height x 3 in host memory (128-byte aligned, from the arena).
inline ImageU16 host_image(int32_t width, int32_t height) {
  ImageU16 image(width, height, 3);
  image.allocate_host();
  return image;
}

// A view of samples the buffer does not own, with its own minima and strides;
// marked as changed on the host.
template <int N>
HalideBuffer<uint16_t, N> view_of(uint16_t *first, const std::array<halide_dimension_t, N> &dims) {
  HalideBuffer<uint16_t, N> view;
  for (int i = 0; i < N; ++i) view.dim[i] = dims[size_t(i)];
  view.set_host(first);
  return view;
}

}  // namespace corvane::ds
