// corvane::pipeline::PipelineFrameState: the base of the develop pipeline's per-photo and per-edit states,
// and the owning pointer through which the engine keeps them.
#pragma once

#include <memory>

namespace corvane::pipeline {

class PipelineFrameState {
 public:
  virtual ~PipelineFrameState() = default;
};

// Runs the state's destructor and gives its node back to the pipeline's pool. A plain
// function pointer, so that the engine can hold the state without knowing its type.
template <typename T>
struct FrameStateDeleter {
  void (*release)(T *) = nullptr;
  void operator()(T *state) const {
    if (state != nullptr) release(state);
  }
};

template <typename T>
using FrameStatePtr = std::unique_ptr<T, FrameStateDeleter<T>>;

}  // namespace corvane::pipeline
