// pm::RawRenderer: one raw file rendered through the develop pipeline on OpenGL, with this
// thread as the GPU thread; renders again with other adjustments reuse what did not change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "base/result.h"
#include "corvane/engine.h"
#include "corvane/pipeline/fast_pipeline.h"

namespace pm {

struct RenderedImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bit_depth = 8;
  std::vector<uint8_t> pixels;  // RGBA, row 0 at the top; 16-bit samples in host order
};

class RawRenderer {
 public:
  // The graphics layer on `renderer` (OpenGL: EGL without a window), the engine and its pipeline.
  explicit RawRenderer(corvane::EngineResources resources = {},
                       bgfx::RendererType::Enum renderer = bgfx::RendererType::OpenGL);
  ~RawRenderer();
  RawRenderer(const RawRenderer &) = delete;
  RawRenderer &operator=(const RawRenderer &) = delete;

  bool graphics_ok() const { return m_graphics_ok; }
  // Opens the file and waits until its colour information is known; needs no graphics.
  corvane::Result<void> open(const std::filesystem::path &path);
  // Renders the adjustments fitted into width x height (0 x 0: the full size) and returns once
  // the frame that submits its draw has run; `realtime` renders do not wait for denoised tiles.
  corvane::Result<void> render(const corvane::AdjustmentsModel &adjustments, int32_t width, int32_t height,
                               int32_t bit_depth = 8, bool realtime = true);
  // The last render's pixels.
  corvane::Result<RenderedImage> read_pixels();
  // Runs GPU jobs and frames until `done` holds; false after a generous limit.
  bool pump_until(const std::function<bool()> &done);

  corvane::EngineMemoryPools pools;
  corvane::pipeline::FastPipeline pipeline;
  std::unique_ptr<corvane::Engine> engine;
  std::shared_ptr<corvane::EngineDataFrame> data_frame;
  std::shared_ptr<corvane::EngineFrame> frame;
  std::vector<corvane::LodRef> levels;  // 0 to 9, finest first
  std::shared_ptr<corvane::pipeline::PipelinePrepareHandle> prepared;
  std::shared_ptr<corvane::gpu::Texture> target;

 private:
  bool m_graphics_ok = false;
};

}  // namespace pm
