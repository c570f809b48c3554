// corvane::gpu::GpuHistogram: measures a rendered texture's histogram with compute passes and
// draws it into a small texture, all on the GPU.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "corvane/gpu/ScreenQuad.h"
#include "corvane/gpu/Texture.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// One per displayed image; the buffer's layout is the shaders' (docs/develop-pipeline.md).
struct GpuHistogramState {
  static constexpr uint32_t k_buffer_elements = 516;

  const Texture *source = nullptr;
  std::array<int32_t, 2> source_size{0, 0};
  bgfx::DynamicVertexBufferHandle buffer;

  GpuHistogramState() = default;
  ~GpuHistogramState();
  GpuHistogramState(const GpuHistogramState &) = delete;
  GpuHistogramState &operator=(const GpuHistogramState &) = delete;
};

class GpuHistogram {
 public:
  // Loads the shaders; a missing or invalid one is logged and kept as the Error that every
  // later call returns. GPU thread.
  GpuHistogram();
  ~GpuHistogram();
  GpuHistogram(const GpuHistogram &) = delete;
  GpuHistogram &operator=(const GpuHistogram &) = delete;

  const std::optional<Error> &error() const { return m_error; }

  // The source formats the count pass reads: the output targets' RGBA8, RGB10A2 and RGBA16,
  // and RGBA16F.
  static constexpr std::array<bgfx::TextureFormat::Enum, 4> readable_source_formats{
      bgfx::TextureFormat::RGBA8, bgfx::TextureFormat::RGB10A2, bgfx::TextureFormat::RGBA16,
      bgfx::TextureFormat::RGBA16F};

  // Clear, count and reduce passes over state.source. A source format the count pass has no
  // variant for (see readable_source_formats) is an Error, and nothing is recorded.
  Result<void> compute(bgfx::ViewId clear_view, bgfx::ViewId compute_view,
                       bgfx::ViewId reduce_view, GpuHistogramState &state);
  // Draws the histogram of the last compute into the target (a render-target texture).
  Result<void> render(const GpuHistogramState &state, bgfx::ViewId view, Texture &target);

 private:
  std::optional<Error> m_error;
  // The count program of compute_histogram.bin, one per readable_source_formats entry: an
  // image is loaded through the qualifier of its own format.
  std::array<bgfx::ProgramHandle, readable_source_formats.size()> m_compute_programs;
  bgfx::ProgramHandle m_clear_program;
  bgfx::ProgramHandle m_reduce_program;
  bgfx::VertexLayout m_buffer_layout;
  bgfx::ProgramHandle m_render_program;
  ScreenQuad m_quad;
  bgfx::UniformHandle m_params;
};

}  // namespace corvane::gpu
