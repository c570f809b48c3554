/*
 * Checks that the source's region fits the destination, then writes it by one of two routes. A
 * destination with OpenCL memory gets a rectangle copy on the runtime's own queue, from the
 * source's device or host memory. A destination without device memory is narrowed to a view of the
 * source's region, which the runtime's buffer copy then fills. Either route marks the written side
 * of the destination dirty.
 */
#include "corvane/compute/DeviceRegionCopy.h"

// Must stand before cl.h, which reads it to choose the API level it declares; 120 is OpenCL 1.2.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <HalideRuntimeOpenCL.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/log.h"

// The runtime's own context and queue (not in its header): our copies keep order with its kernels.
extern "C" int halide_acquire_cl_context(void *user_context, cl_context *ctx, cl_command_queue *q, bool create);
extern "C" int halide_release_cl_context(void *user_context);

namespace corvane {

namespace {

constexpr int k_max_rect_dims = 3;

bool within(const halide_buffer_t &src, const halide_buffer_t &dst) {
  for (int i = 0; i < src.dimensions; ++i) {
    const halide_dimension_t &s = src.dim[i], &d = dst.dim[i];
    // The ends are added in 64 bits, since min plus extent can overflow an int. Ends are
    // exclusive: a source of min 90 and extent 10 fits a destination of min 0 and extent 100.
    if (s.extent < 0 || s.min < d.min || int64_t(s.min) + s.extent > int64_t(d.min) + d.extent) return false;
  }
  return true;
}

bool is_empty(const halide_buffer_t &buf) {
  for (int i = 0; i < buf.dimensions; ++i)
    if (buf.dim[i].extent <= 0) return true;
  return false;
}

// dst narrowed to src's region: the same memory, its start moved to src's first element.
halide_buffer_t narrowed(const halide_buffer_t &dst, const halide_buffer_t &src, halide_dimension_t *dims,
                         int64_t &offset_bytes) {
  halide_buffer_t view = dst;
  // The view borrows the caller's dims array, which must live as long as the view is used.
  view.dim = dims;
  offset_bytes = 0;
  for (int i = 0; i < dst.dimensions; ++i) {
    dims[i] = dst.dim[i];
    dims[i].min = src.dim[i].min;
    dims[i].extent = src.dim[i].extent;
    // Strides count elements, hence the factor of the type's size. With 2-byte elements, strides 1
    // and 100 and a source starting at (10, 2) in a destination starting at (0, 0), the offset is
    // 20 + 400 = 420 bytes.
    offset_bytes += int64_t(src.dim[i].min - dst.dim[i].min) * dst.dim[i].stride * dst.type.bytes();
  }
  return view;
}

// OpenCL's rectangle copies: rows of contiguous elements, up to three dimensions.
struct Rect {
  std::array<size_t, 3> origin{}, region{1, 1, 1};
  size_t row_pitch = 0, slice_pitch = 0;
};

// Describes where region lies inside buf, or returns false when the layout has no rectangle form:
// too many dimensions, gaps between the elements of a row, or a stride that is not positive.
bool rect_of(const halide_buffer_t &buf, const halide_buffer_t &region, Rect &rect) {
  if (buf.dimensions > k_max_rect_dims || buf.dim[0].stride != 1) return false;
  const size_t bytes = size_t(buf.type.bytes());
  for (int i = 1; i < buf.dimensions; ++i)
    if (buf.dim[i].stride <= 0) return false;
  // OpenCL wants the first coordinate in bytes but the others in rows and slices, so just this
  // dimension is multiplied by the element size.
  rect.origin[0] = size_t(region.dim[0].min - buf.dim[0].min) * bytes;
  rect.region[0] = size_t(region.dim[0].extent) * bytes;
  for (int i = 1; i < buf.dimensions; ++i) {
    rect.origin[size_t(i)] = size_t(region.dim[i].min - buf.dim[i].min);
    rect.region[size_t(i)] = size_t(region.dim[i].extent);
  }
  // Missing dimensions get tightly packed pitches. For 2-byte elements and strides 1, 100 and 5000
  // the pitches are 200 and 10000 bytes.
  rect.row_pitch = buf.dimensions > 1 ? size_t(buf.dim[1].stride) * bytes : rect.region[0];
  rect.slice_pitch = buf.dimensions > 2 ? size_t(buf.dim[2].stride) * bytes : rect.row_pitch * rect.region[1];
  return true;
}

int copy_into_opencl(halide_buffer_t &src, halide_buffer_t &dst) {
  // The device copy is read when it is the newer one or when there is no host memory to read.
  const bool from_device = src.device_dirty() || src.host == nullptr;
  if (from_device && (src.device == 0 || src.device_interface != dst.device_interface))
    return halide_error_code_incompatible_device_interface;
  Rect to, from;
  // Both rectangles are measured over the source's region, so their sizes agree and to.region
  // serves for both sides below.
  if (!rect_of(dst, src, to) || !rect_of(src, src, from)) return halide_error_code_bad_dimensions;

  cl_context context = nullptr;
  cl_command_queue queue = nullptr;
  // Every path from here must reach the release below, which is why errors are kept in err and
  // returned after it.
  if (const int rc = halide_acquire_cl_context(nullptr, &context, &queue, true); rc != 0) return rc;
  const auto dst_mem = reinterpret_cast<cl_mem>(halide_opencl_get_cl_mem(nullptr, &dst));
  cl_int err = CL_SUCCESS;
  if (from_device) {
    const auto src_mem = reinterpret_cast<cl_mem>(halide_opencl_get_cl_mem(nullptr, &src));
    err = clEnqueueCopyBufferRect(queue, src_mem, dst_mem, from.origin.data(), to.origin.data(), to.region.data(),
                                  from.row_pitch, from.slice_pitch, to.row_pitch, to.slice_pitch, 0, nullptr,
                                  nullptr);
    // Waiting here makes this branch as synchronous as the blocking write below: the source may be
    // reused once the function returns.
    if (err == CL_SUCCESS) err = clFinish(queue);
  } else {
    err = clEnqueueWriteBufferRect(queue, dst_mem, CL_TRUE, to.origin.data(), from.origin.data(), to.region.data(),
                                   to.row_pitch, to.slice_pitch, from.row_pitch, from.slice_pitch, src.host, 0,
                                   nullptr, nullptr);
  }
  halide_release_cl_context(nullptr);
  if (err != CL_SUCCESS) {
    log::halide().error("OpenCL region copy failed: {}", err);
    return halide_error_code_device_buffer_copy_failed;
  }
  return 0;
}

}  // namespace

int copy_into_region(halide_buffer_t &src, halide_buffer_t &dst) {
  // The limit of 8 is the size of the dims array that holds the host view's dimensions.
  if (src.dimensions != dst.dimensions || src.dimensions > 8) return halide_error_code_bad_dimensions;
  if (src.type.bytes() != dst.type.bytes()) return halide_error_code_bad_type;
  if (!within(src, dst)) return halide_error_code_access_out_of_bounds;
  // Comes after the bounds check, so an empty source that starts outside the destination is still
  // an error.
  if (is_empty(src)) return 0;
  if (dst.device != 0 && dst.device_interface == halide_opencl_device_interface()) {
    // Marking the device dirty on top of a dirty host would leave two diverging copies with
    // neither one complete.
    if (dst.host_dirty()) return halide_error_code_host_and_device_dirty;
    if (const int rc = copy_into_opencl(src, dst); rc != 0) return rc;
    dst.flags |= halide_buffer_flag_device_dirty;
    return 0;
  }

  // Other devices crop at any offset, so tiles are written in place there and never copied.
  if (dst.device != 0) return halide_error_code_incompatible_device_interface;
  if (dst.host == nullptr) return halide_error_code_host_is_null;
  // On the host a view of dst over src's region is the runtime's copy's destination.
  std::array<halide_dimension_t, 8> dims{};
  int64_t offset = 0;
  halide_buffer_t view = narrowed(dst, src, dims.data(), offset);
  view.host = dst.host + offset;
  // The view starts with clean flags, so the destination's earlier state does not steer the copy.
  view.flags = 0;
  const int rc = halide_buffer_copy(nullptr, &src, nullptr, &view);
  // The view is a separate struct, so the dirty mark has to be set on the destination itself.
  if (rc == 0) dst.flags |= halide_buffer_flag_host_dirty;
  return rc;
}

}  // namespace corvane
