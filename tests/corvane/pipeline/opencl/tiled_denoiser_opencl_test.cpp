// The tiled denoiser with OpenCL chosen (PoCL's device): a tile job writes into a
// buffer of its own, which reaches the level image only through flush.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/jrs/JobSystem.h"
#include "corvane/pipeline/tiled_denoiser.h"

namespace {

using namespace corvane;

TEST(TiledDenoiserOpenCl, TileResultReachesTheLevelImageThroughFlush) {
  ASSERT_STREQ(std::getenv("PM_COMPUTE_API"), "OpenCL");
  select_compute_api(ComputeAPI::Auto);
  if (selected_compute_api() != int(ComputeAPI::OpenCL)) GTEST_SKIP() << "no OpenCL device";
  const halide_device_interface_t *device = selected_compute_api_device_interface();

  pipeline::DenoisedImage level(64, 32, 3);
  ASSERT_EQ(level.device_malloc(device, false, nullptr), 0);
  pipeline::DenoisedImage zeros(64, 32, 3);
  zeros.allocate_host();
  zeros.fill(0);
  ASSERT_EQ(halide_buffer_copy(nullptr, &zeros, device, &level), 0);

  pipeline::ImageTileData tile;
  tile.x = 32;
  tile.y = 16;
  tile.w = 32;
  tile.h = 16;
  pipeline::TileBufferView<pipeline::DenoisedImage> view(level, tile);
  ASSERT_TRUE(view.separate);
  EXPECT_EQ(view.buffer.dim[0].min, 32);
  EXPECT_EQ(view.buffer.dim[1].min, 16);
  pipeline::DenoisedImage ones(32, 16, 3);
  ones.allocate_host();
  ones.fill(1234);
  ASSERT_EQ(halide_buffer_copy(nullptr, &ones, device, &view.buffer), 0);

  auto read_back = [&] {
    pipeline::DenoisedImage host(64, 32, 3);
    host.allocate_host();
    EXPECT_EQ(halide_buffer_copy(nullptr, &level, nullptr, &host), 0);
    return std::pair{host.data()[0], host.data()[(16 + 5) * 64 + 40]};
  };
  EXPECT_EQ(read_back().second, 0) << "nothing reaches the level image before flush";
  ASSERT_EQ(view.flush(), 0);
  EXPECT_EQ(read_back(), std::pair(uint16_t(0), uint16_t(1234)));
}

}  // namespace
