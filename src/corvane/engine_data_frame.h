// corvane::EngineDataFrame: one raw file opened in the engine, with its levels of detail as resources.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "corvane/color/ColorInfo.h"
#include "corvane/common/instance_tracker.h"
#include "corvane/common/timer_suite.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/jrs/ResSlot.h"
#include "corvane/pipeline/pipeline_frame_state.h"
#include "corvane/string_tape.h"

namespace corvane::BLADE {
struct BLADE_Multiscale_FilterBank_Array;
}
namespace corvane::pipeline {
class TiledMultiscaleDenoiser;
class SharedFastPipelineFrameState;
}

namespace corvane {

using FilterBankArrayPtr = std::shared_ptr<BLADE::BLADE_Multiscale_FilterBank_Array>;

class EngineDataFrame : public InstanceTracker<EngineDataFrame> {
 public:
  explicit EngineDataFrame(ds::DataSource &&source, std::string name_);
  EngineDataFrame(const EngineDataFrame &) = delete;
  EngineDataFrame &operator=(const EngineDataFrame &) = delete;

  ds::DataSource data_source;
  jrs::ResSlot<ds::ColorInfo> color_info_slot;
  jrs::ResRef<ds::ColorInfo> color_info;
  // While true the first loading job of a new level 0 waits; the photo sets it.
  std::atomic<bool> paused{false};
  std::function<int()> priority;
  std::string name;  // the path with forward slashes; description of every job
  std::array<jrs::ResSlot<std::unique_ptr<EngineDataFrameLOD>>, MAX_NUM_LODS> lods;
  std::array<jrs::ResSlot<std::unique_ptr<EngineDataFrameLOD>>, NUM_DENOISED_LOD_SLOTS> denoised_lods;
  // The develop pipeline's state of this photo, shared by all its edits; made by the engine's pipeline.
  pipeline::FrameStatePtr<pipeline::SharedFastPipelineFrameState> shared_state;
  std::mutex denoiser_mutex;
  std::weak_ptr<pipeline::TiledMultiscaleDenoiser> denoiser;
  TimerSuite timers;
  StringTape string_tape;

  // The denoiser settings are read and written as one pair.
  std::pair<FilterBankArrayPtr, float> denoiser_settings() const;
  void set_denoiser_settings(FilterBankArrayPtr filter_banks, float noise_amplitude);

 private:
  mutable std::mutex m_settings_mutex;
  FilterBankArrayPtr m_filter_banks;  // empty while denoising is off
  float m_noise_amplitude = 0.0f;
};

}  // namespace corvane
