// The tiled denoiser with OpenCL chosen (PoCL's device): a tile job writes into a
// buffer of its own, which reaches the level image only through flush.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "corvane/compute/DeviceRegionCopy.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/jrs/JobSystem.h"
#include "corvane/pipeline/tiled_denoiser.h"

namespace {

using namespace corvane;

// The two values differ and neither is zero, so untouched, written and zeroed pixels can be told
// apart.
constexpr uint16_t k_before = 7, k_tile = 1234;

// The level image read back to the host; a pixel is k_tile inside the tile, k_before elsewhere.
testing::AssertionResult only_tile_written(pipeline::DenoisedImage &level, const pipeline::ImageTileData &tile) {
  pipeline::DenoisedImage host(level.dim[0].extent, level.dim[1].extent, level.dim[2].extent);
  host.allocate_host();
  // A null destination device asks for the copy to end in host memory, where the pixels can be
  // read.
  if (const int rc = halide_buffer_copy(nullptr, &level, nullptr, &host); rc != 0)
    return testing::AssertionFailure() << "read back failed: " << rc;
  for (int c = 0; c < host.dim[2].extent; ++c)
    for (int y = 0; y < host.dim[1].extent; ++y)
      for (int x = 0; x < host.dim[0].extent; ++x) {
        // The far edges are exclusive: a tile at x 32 with width 32 covers 32 to 63.
        const bool inside = x >= tile.x && x < tile.x + tile.w && y >= tile.y && y < tile.y + tile.h;
        // The planes follow one another. In a 64 x 32 level, pixel (33, 17) of channel 1 is at (32
        // + 17) * 64 + 33 = 3169.
        const uint16_t v = host.data()[(c * host.dim[1].extent + y) * host.dim[0].extent + x];
        if (v != (inside ? k_tile : k_before))
          return testing::AssertionFailure() << "pixel " << x << "," << y << "," << c << " is " << v;
      }
  return testing::AssertionSuccess();
}

TEST(TiledDenoiserOpenCl, TileResultReachesTheLevelImageThroughFlush) {
  // The variable has to be set by whatever starts the test. A missing one fails here, whereas a
  // missing device only skips.
  ASSERT_STREQ(std::getenv("PM_COMPUTE_API"), "OpenCL");
  select_compute_api(ComputeAPI::Auto);
  if (selected_compute_api() != int(ComputeAPI::OpenCL)) GTEST_SKIP() << "no OpenCL device";
  const halide_device_interface_t *device = selected_compute_api_device_interface();

  // Tiles at the corners and inside; the level's width is no multiple of the tile's.
  struct Case {
    int x, y, w, h;
  };
  // The last tile ends exactly at the level's far corner, 44 + 20 = 64 and 19 + 13 = 32, so a copy
  // that runs one pixel over would leave the image.
  for (const Case &c : {Case{32, 16, 32, 16}, Case{0, 0, 20, 12}, Case{17, 5, 21, 9}, Case{44, 19, 20, 13}}) {
    SCOPED_TRACE(testing::Message() << "tile " << c.x << "," << c.y << " " << c.w << "x" << c.h);
    pipeline::DenoisedImage level(64, 32, 3);
    // The level gets device memory only. Its starting content therefore has to come through a copy
    // from a host image, and each check needs a copy back.
    ASSERT_EQ(level.device_malloc(device, false, nullptr), 0);
    pipeline::DenoisedImage before(64, 32, 3);
    before.allocate_host();
    before.fill(k_before);
    ASSERT_EQ(halide_buffer_copy(nullptr, &before, device, &level), 0);

    pipeline::ImageTileData tile;
    tile.x = c.x;
    tile.y = c.y;
    tile.w = c.w;
    tile.h = c.h;
    pipeline::TileBufferView<pipeline::DenoisedImage> view(level, tile);
    // The rest of the test depends on this: only a view with a buffer of its own has anything to
    // flush.
    ASSERT_TRUE(view.separate);
    // The separate buffer keeps the level's coordinates and doesn't start at zero, so a job can
    // address pixels as if it wrote into the level.
    EXPECT_EQ(view.buffer.dim[0].min, c.x);
    EXPECT_EQ(view.buffer.dim[1].min, c.y);
    // The host image holds the tile's coordinates: a copy takes the destination's region from it.
    pipeline::DenoisedImage result(c.w, c.h, 3);
    result.dim[0].min = c.x;
    result.dim[1].min = c.y;
    result.allocate_host();
    result.fill(k_tile);
    // This stands in for the tile job: it fills the view's buffer and leaves the level alone.
    ASSERT_EQ(halide_buffer_copy(nullptr, &result, device, &view.buffer), 0);

    pipeline::DenoisedImage untouched(64, 32, 3);
    untouched.allocate_host();
    ASSERT_EQ(halide_buffer_copy(nullptr, &level, nullptr, &untouched), 0);
    // One pixel in from the tile's corner, in channel 0; for the first tile that is 17 * 64 + 33 =
    // 1121. The tiles are all larger than one pixel each way, so it lies inside.
    EXPECT_EQ(untouched.data()[(c.y + 1) * 64 + c.x + 1], k_before) << "nothing reaches the level image before flush";
    ASSERT_EQ(view.flush(), 0);
    // Checks both directions: the whole tile has arrived and nothing around it was overwritten.
    EXPECT_TRUE(only_tile_written(level, tile));
  }
}

// A host image (no device memory) written straight into a device level image, and the
// filter-index image's two dimensions.
TEST(TiledDenoiserOpenCl, HostRectangleReachesADeviceImage) {
  // Selected again here so that the test also works when it is run alone.
  select_compute_api(ComputeAPI::Auto);
  if (selected_compute_api() != int(ComputeAPI::OpenCL)) GTEST_SKIP() << "no OpenCL device";
  const halide_device_interface_t *device = selected_compute_api_device_interface();
  pipeline::ImageTileData tile;
  // The tile covers x 9 to 38 and y 3 to 9, touching no edge of the level, so a spill on any side
  // would show. Both halves of the test use it.
  tile.x = 9;
  tile.y = 3;
  tile.w = 30;
  tile.h = 7;

  pipeline::DenoisedImage level(64, 32, 3), before(64, 32, 3), result(tile.w, tile.h, 3);
  ASSERT_EQ(level.device_malloc(device, false, nullptr), 0);
  before.allocate_host();
  before.fill(k_before);
  ASSERT_EQ(halide_buffer_copy(nullptr, &before, device, &level), 0);
  // The minimums tell the copy where the rectangle lies in the level; left at zero, they would
  // place it in the top left corner.
  result.dim[0].min = tile.x;
  result.dim[1].min = tile.y;
  result.allocate_host();
  result.fill(k_tile);
  ASSERT_EQ(copy_into_region(result, level), 0);
  EXPECT_TRUE(only_tile_written(level, tile));

  pipeline::FilterIndexImage index(64, 32), index_before(64, 32), index_host(64, 32);
  ASSERT_EQ(index.device_malloc(device, false, nullptr), 0);
  index_before.allocate_host();
  index_before.fill(k_before);
  ASSERT_EQ(halide_buffer_copy(nullptr, &index_before, device, &index), 0);
  pipeline::TileBufferView<pipeline::FilterIndexImage> view(index, tile);
  pipeline::FilterIndexImage index_result(tile.w, tile.h);
  index_result.dim[0].min = tile.x;
  index_result.dim[1].min = tile.y;
  index_result.allocate_host();
  index_result.fill(k_tile);
  ASSERT_EQ(halide_buffer_copy(nullptr, &index_result, device, &view.buffer), 0);
  // Must come before the read-back, since until then the index image still holds only its starting
  // value.
  ASSERT_EQ(view.flush(), 0);
  index_host.allocate_host();
  ASSERT_EQ(halide_buffer_copy(nullptr, &index, nullptr, &index_host), 0);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= tile.x && x < tile.x + tile.w && y >= tile.y && y < tile.y + tile.h;
      // The comparison adds 0 or 1, so a failure reports how many pixels are wrong. The helper
      // above isn't used because it takes an image with channels.
      wrong += index_host.data()[y * 64 + x] != (inside ? k_tile : k_before);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
