/*
 * Keeps a bank's weights in one float vector and copies them into the Halide buffers that the
 * pipelines read. allocate_filters sizes the vector and points each filter into it, the caller
 * writes the weights, and update_buffers carries them over; later changes stay invisible to the
 * pipelines until it is called again. A move hands over the storage but has to rebuild the tap
 * buffer, which views an array inside the object itself.
 */
#include "corvane/pipeline/blade_filter_bank.h"

#include <algorithm>

namespace corvane::BLADE {

namespace {

// Gives `buffer` the shape (a, b, k) with host memory of its own, reusing what fits.
void shape_bank(HalideBuffer<float, 3> &buffer, int32_t a, int32_t b, int32_t k) {
  if (buffer.dim[0].extent != a || buffer.dim[1].extent != b || buffer.dim[2].extent != k)
    buffer.reset({a, b, k});
  if (buffer.host == nullptr) buffer.allocate_host();
  // Marks the host copy as the current one, so that a device copy from an earlier run is not used
  // in place of the new weights. The caller then fills the whole buffer.
  buffer.set_host_dirty(true);
}

}  // namespace

BLADE_FilterBank::BLADE_FilterBank()
    : tap_weights_buffer(0), input_filter_bank(0, 0, 0), guide_filter_bank(0, 0, 0) {}

BLADE_FilterBank::BLADE_FilterBank(BLADE_FilterBank &&other) noexcept
    : tap_weights_buffer(0), input_filter_bank(0, 0, 0), guide_filter_bank(0, 0, 0) {
  take(other);
}

BLADE_FilterBank &BLADE_FilterBank::operator=(BLADE_FilterBank &&other) noexcept {
  if (this != &other) take(other);
  return *this;
}

void BLADE_FilterBank::take(BLADE_FilterBank &other) noexcept {
  static_cast<BladeHeader &>(*this) = other.header();
  // Moving a vector hands over its memory block without relocating it, so the weight pointers
  // inside the moved filters stay valid and need no point_filters().
  weight_storage = std::move(other.weight_storage);
  filters = std::move(other.filters);
  input_filter_bank = std::move(other.input_filter_bank);
  guide_filter_bank = std::move(other.guide_filter_bank);
  // The tap buffer views the header itself, so a moved bank views its own copy.
  const bool had_taps = other.tap_weights_buffer.host == reinterpret_cast<uint8_t *>(other.tap_weights);
  tap_weights_buffer.reset({0});
  other.tap_weights_buffer.reset({0});
  if (had_taps) {
    tap_weights_buffer.reset({taps});
    tap_weights_buffer.set_host(tap_weights);
  }
  other.weight_storage.clear();
  other.filters.clear();
}

void BLADE_FilterBank::allocate_filters(const BladeHeader &source) {
  if (&source != static_cast<const BladeHeader *>(this)) static_cast<BladeHeader &>(*this) = source;
  // The 32-bit count can come out negative when it wraps; it is then treated as no filters.
  const int32_t count = std::max(filter_count(), 0);
  const size_t n = size_t(std::max(weights_per_filter(), 0));
  filters.resize(size_t(count));
  // With ifs 5 and gfs 3, n is 25 + 9 = 34, so 2 filters take 136 floats. Resizing may relocate
  // the block, so the filters are pointed into it again afterwards.
  weight_storage.resize(2 * size_t(count) * n, 0.0f);
  point_filters();
}

void BLADE_FilterBank::point_filters() {
  const size_t n = size_t(std::max(weights_per_filter(), 0));
  // With n = 34, filter 1 has its weights at 68 and its variances at 102.
  for (size_t k = 0; k < filters.size(); ++k) {
    filters[k].weights = weight_storage.data() + 2 * k * n;
    filters[k].weight_variances = weight_storage.data() + (2 * k + 1) * n;
  }
}

void BLADE_FilterBank::update_buffers() {
  const int32_t t = std::clamp(taps, 0, k_max_taps);
  if (tap_weights_buffer.host != reinterpret_cast<uint8_t *>(tap_weights) ||
      tap_weights_buffer.dim[0].extent != t) {
    tap_weights_buffer.reset({t});
    tap_weights_buffer.set_host(tap_weights);
  }
  tap_weights_buffer.set_host_dirty(true);

  const int32_t count = int32_t(filters.size());
  shape_bank(input_filter_bank, ifs, ifs, count);
  // A bank without a guide gets an empty buffer, which also drops guide weights left from an
  // earlier configuration.
  if (gfs != 0)
    shape_bank(guide_filter_bank, gfs, gfs, count);
  else
    guide_filter_bank.reset({0, 0, 0});

  const int32_t input_size = ifs * ifs;
  const int32_t guide_size = gfs * gfs;
  float *input = input_filter_bank.data();
  float *guide = guide_filter_bank.data();
  // Splits each filter into its input part and its guide part. With ifs 5 and gfs 3, filter 2 puts
  // 25 values at offset 50 of the input bank and the next 9 at offset 18 of the guide bank.
  // Variances are not copied.
  for (int32_t k = 0; k < count; ++k) {
    const float *w = filters[size_t(k)].weights;
    std::copy(w, w + input_size, input + size_t(k) * size_t(input_size));
    if (gfs != 0) std::copy(w + input_size, w + input_size + guide_size, guide + size_t(k) * size_t(guide_size));
  }
}

}  // namespace corvane::BLADE
