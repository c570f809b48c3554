// The program's own halide_device_malloc and halide_device_free: logged, no interface switch, ownership marked.
#pragma once

#include <HalideRuntime.h>

namespace corvane {

// Referenced by the selection so that the linker always takes these
// definitions over the runtime's weak ones.
void link_device_memory_hooks();

// The leading members of Halide 14's internal device-interface implementation
// table: the public table's entry points are the runtime's own
// halide_device_malloc/free, so these must go to the implementation directly.
struct DeviceInterfaceImpl {
  void (*use_module)();
  void (*release_module)();
  int (*device_malloc)(void *user_context, halide_buffer_t *buf);
  int (*device_free)(void *user_context, halide_buffer_t *buf);
};

}  // namespace corvane
