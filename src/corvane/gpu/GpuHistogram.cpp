#include "corvane/gpu/GpuHistogram.h"

namespace corvane::gpu {

GpuHistogramState::~GpuHistogramState() {}
GpuHistogram::GpuHistogram() { m_error = Error("gpu", "not yet"); }
GpuHistogram::~GpuHistogram() {}
Result<void> GpuHistogram::compute(bgfx::ViewId, bgfx::ViewId, bgfx::ViewId, GpuHistogramState &) {
  return *m_error;
}
Result<void> GpuHistogram::render(const GpuHistogramState &, bgfx::ViewId, Texture &) { return *m_error; }

}  // namespace corvane::gpu
