// The application's handles of a photo's engine data, a prepared edit and a scheduled render:
// holding one keeps what it names alive, and it can make a job wait for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/common/instance_tracker.h"
#include "corvane/engine_data_frame.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/Signal.h"
#include "corvane/pipeline/pipeline_prepare_handle.h"
#include "corvane/render_geometry.h"

namespace pelmora {

// A photo's data frame and its chain of levels of detail, finest first.
struct EngineDataFrameHandle : corvane::InstanceTracker<EngineDataFrameHandle> {
  std::shared_ptr<corvane::EngineDataFrame> edf;
  std::vector<corvane::LodRef> lod_chain;  // an entry may be empty
  uint32_t base_level = 0;                 // level of lod_chain[0]

  EngineDataFrameHandle() = default;
  EngineDataFrameHandle(std::shared_ptr<corvane::EngineDataFrame> edf_, std::vector<corvane::LodRef> lod_chain_,
                        uint32_t base_level_)
      : edf(std::move(edf_)), lod_chain(std::move(lod_chain_)), base_level(base_level_) {}
  EngineDataFrameHandle(const EngineDataFrameHandle &) = default;
  EngineDataFrameHandle(EngineDataFrameHandle &&other) noexcept;
  EngineDataFrameHandle &operator=(const EngineDataFrameHandle &other);
  EngineDataFrameHandle &operator=(EngineDataFrameHandle &&other) noexcept;
  ~EngineDataFrameHandle() = default;

  // Releases everything; the list keeps its storage.
  void reset();
  // The photo's colour information and every held level, each required.
  void add_dependencies_to(const std::shared_ptr<corvane::jrs::Job> &job) const;
};

// An edit's prepared engine data: the data frame part and the pipeline's prepare handle.
struct EditPrepareHandle : EngineDataFrameHandle, corvane::InstanceTracker<EditPrepareHandle> {
  std::shared_ptr<corvane::pipeline::PipelinePrepareHandle> pipeline_prepare_handle;

  EditPrepareHandle() = default;
  EditPrepareHandle(EngineDataFrameHandle data_frame,
                    std::shared_ptr<corvane::pipeline::PipelinePrepareHandle> prepare_handle)
      : EngineDataFrameHandle(std::move(data_frame)), pipeline_prepare_handle(std::move(prepare_handle)) {}

  // The data frame part's dependencies, then the prepare handle's; a handle without one
  // is a programming error.
  void add_dependencies_to(const std::shared_ptr<corvane::jrs::Job> &job) const;

  using corvane::InstanceTracker<EditPrepareHandle>::live_instances;
};

// One scheduled render: the prepared edit, its target and the render's signals. The texture
// and the frame buffer come from corvane::gpu::make_gpu_shared, so that they are destroyed on
// the GPU thread wherever the last handle goes.
struct EditRenderHandle : EditPrepareHandle, corvane::InstanceTracker<EditRenderHandle> {
  std::shared_ptr<corvane::gpu::Texture> texture;
  std::shared_ptr<corvane::gpu::FrameBuffer> frame_buffer;
  corvane::jrs::ResRef<corvane::jrs::Signal> signal;  // READY when the render is recorded
  corvane::jrs::ResRef<corvane::jrs::Signal, corvane::jrs::k_optional> restart_signal;
  // The view, crop and orientation the render draws with, written before `signal` is READY:
  // whoever shows the texture maps positions with these, not with a later request's.
  std::shared_ptr<corvane::RenderGeometry> geometry;

  // As the prepared edit's, then the render's signal as well.
  void add_dependencies_and_signal_to(const std::shared_ptr<corvane::jrs::Job> &job) const;

  using corvane::InstanceTracker<EditRenderHandle>::live_instances;
};

}  // namespace pelmora
