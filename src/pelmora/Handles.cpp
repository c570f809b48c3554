/*
 * Moves, resets and job dependencies of the handles. Each handle adds what it holds to a job and
 * builds on its base: the data frame's resources come first, then the pipeline's, then the
 * render's signal.
 */
#include "pelmora/Handles.h"

#include "corvane/common/assert.h"
#include "corvane/jrs/JobTask.h"

namespace pelmora {

// The tracker base is constructed anew, since the source remains an object of its own.
EngineDataFrameHandle::EngineDataFrameHandle(EngineDataFrameHandle &&other) noexcept
    : corvane::InstanceTracker<EngineDataFrameHandle>(),
      edf(std::move(other.edf)),
      lod_chain(std::move(other.lod_chain)),
      base_level(other.base_level) {
  // Leaves the source without levels whatever the vector's move does; its base_level keeps the old
  // number.
  other.lod_chain.clear();
}

EngineDataFrameHandle &EngineDataFrameHandle::operator=(const EngineDataFrameHandle &other) {
  if (this != &other) {
    edf = other.edf;
    lod_chain = other.lod_chain;
    base_level = other.base_level;
  }
  return *this;
}

EngineDataFrameHandle &EngineDataFrameHandle::operator=(EngineDataFrameHandle &&other) noexcept {
  if (this != &other) {
    lod_chain = std::vector<corvane::LodRef>();  // releases the levels and the storage first
    edf = std::move(other.edf);
    lod_chain = std::move(other.lod_chain);
    other.lod_chain.clear();
    base_level = other.base_level;
  }
  return *this;
}

void EngineDataFrameHandle::reset() {
  edf.reset();
  for (corvane::LodRef &level : lod_chain) level.reset();
  lod_chain.clear();
}

void EngineDataFrameHandle::add_dependencies_to(const std::shared_ptr<corvane::jrs::Job> &job) const {
  // Colour information or levels that are absent are skipped, so an empty handle adds no
  // dependency.
  if (edf && edf->color_info) job->add_dependency(edf->color_info);
  for (const corvane::LodRef &level : lod_chain)
    if (level) job->add_dependency(level);
}

void EditPrepareHandle::add_dependencies_to(const std::shared_ptr<corvane::jrs::Job> &job) const {
  EngineDataFrameHandle::add_dependencies_to(job);
  CV_ASSERT((pipeline_prepare_handle != nullptr), "Pipeline prepare handle null");
  pipeline_prepare_handle->add_dependencies_to(job);
}

void EditRenderHandle::add_dependencies_and_signal_to(const std::shared_ptr<corvane::jrs::Job> &job) const {
  // Adds the prepared edit's dependencies; the signal is separate, so a job can wait for the
  // preparation alone.
  add_dependencies_to(job);
  job->add_dependency(signal);
}

}  // namespace pelmora
