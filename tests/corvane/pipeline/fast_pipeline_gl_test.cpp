// A photo prepared end to end on OpenGL through EGL: the source textures read back as the
// packed bytes (also for a next photo of the same size), the maps are finite and the
// highlight-ratio texture holds the map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "corvane/gpu/BytesPerPixel.h"
#include "develop_test_support.h"
#include "support/samples.h"

namespace {

namespace cp = corvane::pipeline;

// Returns the packed bytes of level 0.
std::vector<uint8_t> prepare_and_check(develop_test::Develop &d, const std::filesystem::path &path) {
  std::vector<uint8_t> level0;
  [&] {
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
      ASSERT_TRUE(texture.read_back_now(back.data(), back.size()));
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
    ASSERT_TRUE(map_texture.read_back_now(back.data(), back.size()));
    EXPECT_EQ(std::memcmp(back.data(), map.data.get(), map.byte_size), 0);
    const cp::GpuMemory &packed = *h->per_lod[0].gpu_memory.get().value();
    level0.assign(packed.data.get(), packed.data.get() + packed.byte_size);
    h.reset();
  }();
  return level0;
}

void prepare_and_check(const std::filesystem::path &path) {
  develop_test::Develop d(bgfx::RendererType::OpenGL);
  prepare_and_check(d, path);
}

TEST(FastPipelineGl, SyntheticPhotoIsPreparedEndToEnd) {
  prepare_and_check(engine_test::write_dng(640, 480));
}

// The next photo of the same size may get the storage the first let go: its textures still
// read back as its own packed bytes.
TEST(FastPipelineGl, ANextPhotoOfTheSameSizeReadsBackAsItsOwnBytes) {
  develop_test::Develop d(bgfx::RendererType::OpenGL);
  const std::vector<uint8_t> first = prepare_and_check(d, engine_test::write_dng(640, 480, "first.dng"));
  bgfx::frame();  // the first photo's textures are destroyed
  dngwrite::DngParams params;
  params.width = 640;
  params.height = 480;
  params.black_level = 1024;
  params.color_matrix_1 = std::array<double, 9>{0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6};
  const auto path = engine_test::temp_dir() / "second.dng";
  ASSERT_TRUE(dngwrite::write_scene_dng(params, path));
  const std::vector<uint8_t> second = prepare_and_check(d, path);
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(second, first);
}

TEST(FastPipelineGl, ColourChartIsPreparedEndToEnd) {
  const auto path = pm_test::samples_dir() / "colorchart.dng";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  prepare_and_check(path);
}

}  // namespace
