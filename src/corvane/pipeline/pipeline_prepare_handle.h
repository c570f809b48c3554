// corvane::pipeline::PipelinePrepareHandle: what a preparation holds alive for one edit, and
// whether it is ready.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "corvane/common/instance_tracker.h"
#include "base/result.h"
#include "corvane/pipeline/prepare_flags.h"

namespace corvane {
struct EngineFrame;
}
namespace corvane::jrs {
class Job;
}

namespace corvane::pipeline {

class PipelinePrepareHandle : public InstanceTracker<PipelinePrepareHandle> {
 public:
  PipelinePrepareHandle(PrepareFlags flags_, std::shared_ptr<EngineFrame> frame_)
      : flags(flags_), frame(std::move(frame_)) {}
  PipelinePrepareHandle(const PipelinePrepareHandle &) = delete;
  PipelinePrepareHandle &operator=(const PipelinePrepareHandle &) = delete;
  virtual ~PipelinePrepareHandle() = default;

  // Makes the job wait for the held resources.
  virtual void add_dependencies_to(const std::shared_ptr<jrs::Job> &) const {}
  // Every held resource has settled; a failed one counts as settled (see failure()).
  virtual bool is_ready() const = 0;
  virtual bool is_ready_to_render() const = 0;
  // The error of the first held resource that failed, so the application can show it.
  virtual std::optional<Error> failure() const { return std::nullopt; }

  PrepareFlags flags;
  std::shared_ptr<EngineFrame> frame;
};

}  // namespace corvane::pipeline
