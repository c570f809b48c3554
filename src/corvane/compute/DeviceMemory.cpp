/*
 * Allocates and frees a Halide buffer's device memory by calling the backend's implementation
 * table directly. Both entry points run the same consistency check first and then bracket the
 * backend call with use_module and release_module. A successful malloc sets
 * k_buffer_owns_device_memory on the buffer, and a successful free clears it.
 */
#include "corvane/compute/DeviceMemory.h"

#include "corvane/common/halide_buffer.h"
#include "base/log.h"

namespace corvane {

void link_device_memory_hooks() {}

namespace {

const DeviceInterfaceImpl *impl_of(const halide_device_interface_t *interface) {
  // The cast relies on DeviceInterfaceImpl matching the order and signatures of the runtime
  // table's first members.
  return reinterpret_cast<const DeviceInterfaceImpl *>(interface->impl);
}

int validate(void *user_context, const halide_buffer_t *buf, const char *routine) {
  if (buf == nullptr) return halide_error_buffer_is_null(user_context, routine);
  log::cv().trace("{} validating input buffer: {}", routine, static_cast<const void *>(buf->host));
  if (buf->device != 0 && buf->device_interface == nullptr) {
    log::cv().error("{} halide_error_no_device_interface for: {}", routine, static_cast<const void *>(buf->host));
    return halide_error_no_device_interface(user_context);
  }
  // The device handle and its interface must be both set or both unset; the check above covers the
  // other half.
  if (buf->device_interface != nullptr && buf->device == 0) {
    log::cv().error("{} halide_error_device_interface_no_device for: {}", routine,
                    static_cast<const void *>(buf->host));
    return halide_error_device_interface_no_device(user_context);
  }
  if (buf->host_dirty() && buf->device_dirty()) {
    log::cv().error("{} halide_error_host_and_device_dirty for: {}", routine, static_cast<const void *>(buf->host));
    return halide_error_host_and_device_dirty(user_context);
  }
  return 0;
}

}  // namespace

}  // namespace corvane

extern "C" int halide_device_malloc(void *user_context, halide_buffer_t *buf,
                                    const halide_device_interface_t *device_interface) {
  using namespace corvane;
  if (int r = validate(user_context, buf, "halide_device_malloc")) return r;
  log::cv().trace("halide_device_malloc: target device interface {}", static_cast<const void *>(device_interface));
  if (device_interface == nullptr) return halide_error_no_device_interface(user_context);
  if (buf->device_interface != nullptr && buf->device_interface != device_interface) {
    halide_error(user_context, "halide_device_malloc doesn't support switching interfaces\n");
    return halide_error_code_incompatible_device_interface;
  }
  // Memory already there on the same interface counts as success, and the ownership flag stays as
  // it was.
  if (buf->device != 0) return 0;
  const DeviceInterfaceImpl *impl = impl_of(device_interface);
  impl->use_module();
  const int result = impl->device_malloc(user_context, buf);
  // Released before the result is looked at, so a failed allocation also gives the module back.
  impl->release_module();
  if (result != 0) return halide_error_code_device_malloc_failed;
  buf->flags |= k_buffer_owns_device_memory;
  return 0;
}

extern "C" int halide_device_free(void *user_context, halide_buffer_t *buf) {
  using namespace corvane;
  if (int r = validate(user_context, buf, "halide_device_free")) return r;
  // A buffer without device memory skips the backend call and still succeeds.
  if (buf->device_interface != nullptr && buf->device != 0) {
    const DeviceInterfaceImpl *impl = impl_of(buf->device_interface);
    impl->use_module();
    const int result = impl->device_free(user_context, buf);
    impl->release_module();
    if (result != 0) return halide_error_code_device_free_failed;
  }
  // Reached on success only: a failed free leaves both flags alone. Nothing here copies device
  // data to the host first, so a caller that needs it must do that beforehand.
  buf->set_device_dirty(false);
  buf->flags &= ~k_buffer_owns_device_memory;
  return 0;
}
