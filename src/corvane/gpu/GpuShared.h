// corvane::gpu::make_gpu_shared: a GPU object shared by pointer whose last release, on any
// thread, destroys it on the GPU thread.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "corvane/common/type_name.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::gpu {

// Handles and jobs copy these pointers across threads; only the GPU thread may call the
// graphics layer, so the deleter hands the destruction to it (at once when already there).
template <typename T, typename... Args>
std::shared_ptr<T> make_gpu_shared(jrs::JobSystem &job_system, Args &&...args) {
  return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [js = &job_system](T *object) {
    static const std::string type_name = readable_type_name(typeid(T));
    js->destroy_on_gpu_thread([object] { delete object; }, type_name);
  });
}

}  // namespace corvane::gpu
