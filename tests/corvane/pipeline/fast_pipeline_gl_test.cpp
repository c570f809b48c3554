// A photo prepared end to end on OpenGL through EGL: the source textures read back as the
// packed bytes, the maps are finite and the highlight-ratio texture holds the map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "corvane/gpu/BytesPerPixel.h"
#include "develop_test_support.h"

namespace {

namespace cp = corvane::pipeline;

void prepare_and_check(const std::filesystem::path &path) {
  develop_test::Develop d(bgfx::RendererType::OpenGL);
  ASSERT_TRUE(d.graphics.ok);
  ASSERT_EQ(bgfx::getRendererType(), bgfx::RendererType::OpenGL);
  const auto data = d.t.open(path);
  auto h = std::dynamic_pointer_cast<cp::FastPipelinePrepareHandle>(d.t.engine.prepare(d.frame(data, 0), 0x0f, d.t.token()));
  ASSERT_TRUE(d.pump_until([&] { return h->is_ready(); }));
  ASSERT_FALSE(h->failure()) << *h->failure();
  ASSERT_TRUE(h->is_ready_to_render());

  for (size_t level = 0; level < 6; ++level) {
    SCOPED_TRACE(level);
    const cp::GpuMemory &packed = *h->per_lod[level].gpu_memory.get().value();
    corvane::gpu::Texture &texture = *h->per_lod[level].src_texture;
    ASSERT_EQ(texture.width, packed.info[1]);
    ASSERT_EQ(texture.height, packed.info[0]);
    std::vector<uint8_t> back(packed.byte_size);
    texture.read_back(back.data());
    ASSERT_EQ(std::memcmp(back.data(), packed.data.get(), packed.byte_size), 0);
  }

  for (const corvane::jrs::ResRef<cp::GpuMemory> *memory :
       {&h->bilateral_grid_blurred_gpu_memory, &h->bilateral_grid_cumsum_gpu_memory}) {
    const cp::GpuMemory &m = *memory->get().value();
    const float *v = reinterpret_cast<const float *>(m.data.get());
    for (uint64_t i = 0; i < m.byte_size / 4; ++i) ASSERT_TRUE(std::isfinite(v[i])) << i;
  }
  EXPECT_TRUE(std::isfinite(data->shared_state->bilateral_grid_mean_log_luminance));

  const cp::GpuMemory &map = *h->highlight_ratios_gpu_memory.get().value();
  const float *v = reinterpret_cast<const float *>(map.data.get());
  for (uint64_t i = 3; i < map.byte_size / 4; i += 4) ASSERT_TRUE(std::isfinite(v[i])) << i;  // confidence
  corvane::gpu::Texture &map_texture = const_cast<corvane::gpu::Texture &>(*h->highlight_ratios_texture.get().value());
  std::vector<uint8_t> back(map.byte_size);
  map_texture.read_back(back.data());
  EXPECT_EQ(std::memcmp(back.data(), map.data.get(), map.byte_size), 0);
  h.reset();
}

TEST(FastPipelineGl, SyntheticPhotoIsPreparedEndToEnd) {
  prepare_and_check(engine_test::write_dng(640, 480));
}

TEST(FastPipelineGl, ColourChartIsPreparedEndToEnd) {
  const auto path = std::filesystem::path(PM_SOURCE_DIR "/../shared/samples/colorchart.dng");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  prepare_and_check(path);
}

}  // namespace
