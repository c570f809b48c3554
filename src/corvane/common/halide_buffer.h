// corvane::HalideBuffer<T, N>: an N-dimensional image that pipelines read and write, host memory from the arena.
#pragma once

#include <HalideRuntime.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "corvane/common/assert.h"
#include "corvane/common/instance_tracker.h"
#include "corvane/common/lma.h"
#include "corvane/common/memory_usage.h"

namespace corvane {

// The pipeline runtime owns flag bits 0 and 1 (host and device dirty).
inline constexpr uint64_t k_buffer_owns_host_memory = uint64_t(1) << 2;
inline constexpr uint64_t k_buffer_owns_device_memory = uint64_t(1) << 3;
// The device handle is a crop of another buffer's, released with the view.
inline constexpr uint64_t k_buffer_device_crop = uint64_t(1) << 4;
inline constexpr uint64_t k_host_alignment = 128;

template <typename T>
constexpr halide_type_t halide_type_for() {
  static_assert(std::is_arithmetic_v<T>, "image elements are numbers");
  if constexpr (std::is_floating_point_v<T>)
    return halide_type_t(halide_type_float, sizeof(T) * 8, 1);
  else if constexpr (std::is_unsigned_v<T>)
    return halide_type_t(halide_type_uint, sizeof(T) * 8, 1);
  else
    return halide_type_t(halide_type_int, sizeof(T) * 8, 1);
}

template <typename T, int N>
class HalideBuffer : public halide_buffer_t, public InstanceTracker<halide_buffer_t> {
  static_assert(N >= 1);

 public:
  struct Range {
    int32_t min;
    int32_t extent;
  };

  // Zero extents; resource payloads start this way and are shaped by their producer.
  HalideBuffer() : HalideBuffer(std::array<int32_t, N>{}) {}
  // Planar layout: x fastest, then y, then channel or plane. No memory yet.
  explicit HalideBuffer(const std::array<int32_t, N> &extents) : halide_buffer_t{} {
    clear_descriptor();
    shape(extents);
  }
  template <typename... E>
    requires(sizeof...(E) == N && (std::is_integral_v<E> && ...))
  explicit HalideBuffer(E... extents)
      : HalideBuffer(std::array<int32_t, N>{static_cast<int32_t>(extents)...}) {}

  HalideBuffer(HalideBuffer &&other) noexcept
      : halide_buffer_t(static_cast<const halide_buffer_t &>(other)), InstanceTracker(std::move(other)) {
    take(other);
  }
  HalideBuffer &operator=(HalideBuffer &&other) noexcept {
    if (this != &other) {
      reset();
      static_cast<halide_buffer_t &>(*this) = static_cast<const halide_buffer_t &>(other);
      take(other);
    }
    return *this;
  }
  HalideBuffer(const HalideBuffer &) = delete;
  HalideBuffer &operator=(const HalideBuffer &) = delete;

  ~HalideBuffer() { reset(); }

  // Releases what the buffer owns and leaves it empty, with a zero shape.
  void reset() {
    if (owns_host_memory()) deallocate();
    if (owns_device_memory()) (void)device_free(nullptr);
    if ((flags & k_buffer_device_crop) != 0 && halide_buffer_t::device_interface != nullptr)
      (void)halide_buffer_t::device_interface->device_release_crop(nullptr, this);
    clear_descriptor();
  }
  // Releases everything, then shapes the buffer anew in the default layout.
  void reset(const std::array<int32_t, N> &extents) {
    reset();
    shape(extents);
  }

  bool owns_host_memory() const { return (flags & k_buffer_owns_host_memory) != 0; }
  bool owns_device_memory() const { return (flags & k_buffer_owns_device_memory) != 0; }
  bool has_device_buffer() const {
    return halide_buffer_t::device != 0 && halide_buffer_t::device_interface != nullptr;
  }

  // Elements of a buffer of these extents, in 64 bits (negative extents count as 0).
  static int64_t element_count_of(const std::array<int32_t, N> &extents) {
    int64_t count = 1;
    for (int32_t e : extents) count = std::min<int64_t>(count * std::max<int32_t>(e, 0), k_too_many);
    return count;
  }
  // Whether the pipelines take a buffer of these extents: at most 2^31 - 1
  // elements and bytes (no large-buffer support), and so 32-bit strides.
  static bool fits_pipelines(const std::array<int32_t, N> &extents) {
    const int64_t count = element_count_of(extents);
    return count < k_too_many && count * int64_t(sizeof(T)) < k_too_many;
  }
  // Extents whose strides do not fit 32 bits; such a buffer gets no memory.
  bool too_large() const {
    int64_t count = 1;
    for (int i = 0; i < N; ++i) count = std::min<int64_t>(count * std::max<int32_t>(m_shape[i].extent, 0), k_too_many);
    return count >= k_too_many;
  }

  // Largest extent x stride over the dimensions, at least 1.
  uint64_t element_count() const {
    int64_t count = 1;
    for (int i = 0; i < dimensions && dim != nullptr; ++i)
      count = std::max(count, int64_t(dim[i].extent) * int64_t(dim[i].stride));
    return static_cast<uint64_t>(count);
  }
  uint64_t host_bytes() const { return element_count() * sizeof(T); }

  T *data() { return reinterpret_cast<T *>(host); }
  const T *data() const { return reinterpret_cast<const T *>(host); }
  const halide_dimension_t &shape(int i) const { return m_shape[i]; }
  halide_buffer_t *raw() { return this; }

  // Gives this buffer the kinds of memory that `like` has. Returns the runtime's error code.
  int allocate(const halide_buffer_t &like, bool if_missing) {
    if (like.device != 0) {
      const int result = device_malloc(like.device_interface, if_missing, nullptr);
      if (result != 0) return result;
    }
    if (like.host != nullptr) allocate_host();
    return 0;
  }

  // Host memory of its own, 128-byte aligned, from the arena.
  void allocate_host() {
    CV_ASSERT(host == nullptr, "Buffer already allocated");
    CV_ASSERT(!too_large(), "Buffer of more than 2^31 - 1 elements");
    host = static_cast<uint8_t *>(memory::lma_aligned_alloc(k_host_alignment, host_bytes()));
    flags |= k_buffer_owns_host_memory;
  }

  void deallocate() {
    CV_ASSERT(host != nullptr, "Buffer not allocated");
    CV_ASSERT(owns_host_memory(), "Buffer not owned");
    memory::lma_aligned_free(host);
    host = nullptr;
    flags &= ~k_buffer_owns_host_memory;
  }

  int device_malloc(const halide_device_interface_t *interface, bool if_missing, void *user_context) {
    if (if_missing && has_device_buffer()) return 0;
    // A like buffer with a device handle but no interface is malformed: report, don't crash.
    if (interface == nullptr) return halide_error_code_no_device_interface;
    if (too_large()) return halide_error_code_buffer_extents_too_large;
    CV_ASSERT(halide_buffer_t::device == 0, "Device allocation already exists");
    CV_ASSERT(halide_buffer_t::device_interface == nullptr, "Device interface already set");
    CV_ASSERT(!owns_device_memory(), "Device buffer already owned");
    const int result = interface->device_malloc(user_context, this, interface);
    if (result == 0) flags |= k_buffer_owns_device_memory;
    return result;
  }

  int device_free(void *user_context) {
    CV_ASSERT(has_device_buffer(), "No device allocation");
    CV_ASSERT(owns_device_memory(), "Device buffer not owned");
    const int result = halide_buffer_t::device_interface->device_free(user_context, this);
    if (result == 0) flags &= ~k_buffer_owns_device_memory;
    return result;
  }

  int copy_to_host(void *user_context) {
    if (!device_dirty()) return 0;
    CV_ASSERT(halide_buffer_t::device != 0, "No device allocation");
    CV_ASSERT(halide_buffer_t::device_interface != nullptr, "No device interface");
    if (host == nullptr) allocate_host();
    return halide_buffer_t::device_interface->copy_to_host(user_context, this);
  }

  // A view of part of this buffer; it owns nothing and releases nothing.
  HalideBuffer cropped(const std::array<Range, N> &region) const {
    HalideBuffer view(static_cast<const halide_buffer_t &>(*this), m_shape);
    view.flags &= ~(k_buffer_owns_host_memory | k_buffer_owns_device_memory | k_buffer_device_crop);
    const int64_t element_bytes = (type.bits + 7) / 8;
    int64_t offset = 0;
    for (int i = 0; i < N; ++i) {
      offset += int64_t(region[i].min - m_shape[i].min) * m_shape[i].stride * element_bytes;
      view.m_shape[i].min = region[i].min;
      view.m_shape[i].extent = region[i].extent;
    }
    if (view.host != nullptr) view.host += offset;
    if (halide_buffer_t::device_interface != nullptr) {
      view.halide_buffer_t::device = 0;
      const int result = halide_buffer_t::device_interface->device_crop(nullptr, this, &view);
      CV_ASSERT(result == halide_error_code_success, "Device crop failed.");
      view.flags |= k_buffer_device_crop;
    }
    return view;
  }

  void fill(T value) {
    CV_ASSERT(host != nullptr, "No host buffer");
    std::fill_n(data(), element_count(), value);
    set_host_dirty(true);
  }

  // Wraps memory that the buffer does not own.
  void set_host(void *pointer) {
    CV_ASSERT(host == nullptr, "Buffer already set");
    CV_ASSERT(!owns_host_memory(), "Already owns memory");
    host = static_cast<uint8_t *>(pointer);
    set_host_dirty(true);
  }

 private:
  HalideBuffer(const halide_buffer_t &descriptor, const halide_dimension_t (&shape)[N])
      : halide_buffer_t(descriptor) {
    std::copy(shape, shape + N, m_shape);
    dim = m_shape;
  }

  // Strides in 64 bits: a product past 2^31 - 1 cannot be a stride, and the
  // buffer is then too_large() (its strides are left at that limit).
  void shape(const std::array<int32_t, N> &extents) {
    int64_t stride = 1;
    for (int i = 0; i < N; ++i) {
      m_shape[i] = halide_dimension_t(0, extents[i], int32_t(std::min<int64_t>(stride, k_too_many - 1)), 0);
      stride = std::min<int64_t>(stride * std::max<int32_t>(extents[i], 0), k_too_many);
    }
  }

  static constexpr int64_t k_too_many = int64_t(1) << 31;

  void clear_descriptor() {
    halide_buffer_t::device = 0;
    halide_buffer_t::device_interface = nullptr;
    host = nullptr;
    flags = 0;
    type = halide_type_for<T>();
    dimensions = N;
    std::fill_n(m_shape, N, halide_dimension_t());
    dim = m_shape;
    padding = nullptr;
  }

  // Completes a move: the shape comes along, the source is left owning nothing.
  void take(HalideBuffer &other) noexcept {
    std::copy(other.m_shape, other.m_shape + N, m_shape);
    dim = m_shape;
    other.halide_buffer_t::device = 0;
    other.halide_buffer_t::device_interface = nullptr;
    other.host = nullptr;
    other.flags = 0;
    other.type = halide_type_t();
    other.dimensions = 0;
    other.dim = nullptr;
    other.padding = reinterpret_cast<void *>(uintptr_t(0xbaaaaaaddeadbeefull));
  }

  halide_dimension_t m_shape[N];
};

template <typename T, int N>
MemoryUsage memory_usage(const HalideBuffer<T, N> &buffer) {
  MemoryUsage usage{sizeof(buffer), 0};
  if (buffer.owns_host_memory() && buffer.host != nullptr) usage.host_bytes += buffer.host_bytes();
  if (buffer.owns_device_memory() && buffer.has_device_buffer())
    usage.device_bytes = buffer.host_bytes();
  return usage;
}

}  // namespace corvane
