/*
 * Checks how an image file becomes the window icon, first through the decoder alone and then
 * through the job that wraps it. Real files are written to a scratch folder, decoded, and compared
 * byte by byte or expected to give null pixels and a zero size. The last test runs the job on a
 * one-thread job system: a slot is acquired, the job fills it, and the result is read once the
 * system is idle.
 */
#include "pelmora/application_startup_jobs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <lodepng.h>

namespace pelmora {
namespace {

class IconFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("pelmora-icon-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const char *name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

TEST_F(IconFileTest, PngDecodesToRgbaInMemoryOrder) {
  // 3 x 2, every pixel different, so a swapped channel or a transposed row shows.
  const unsigned char rgba[3 * 2 * 4] = {255, 0, 0, 255,  0, 255, 0, 128, 0, 0, 255, 0,
                                         10,  20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  ASSERT_EQ(lodepng_encode32_file(path("logo.png").c_str(), rgba, 3, 2), 0u);

  Icon icon = decode_icon_file(path("logo.png").c_str());
  ASSERT_NE(icon.pixels, nullptr);
  EXPECT_EQ(icon.width, 3u);
  EXPECT_EQ(icon.height, 2u);
  // The bytes include zeros, so both strings are built with an explicit length of 3 * 2 * 4 = 24;
  // a plain C string would stop at the first zero.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(icon.pixels), sizeof(rgba)),
            std::string(reinterpret_cast<const char *>(rgba), sizeof(rgba)));
  // The decoder hands over the pixel buffer, and the caller releases it with free().
  free(icon.pixels);
}

TEST_F(IconFileTest, MissingEmptyOrBrokenFilesGiveAnEmptyIcon) {
  std::ofstream(path("empty.png"));
  // The text starts with the genuine PNG signature, so the decoder gets past that check and has to
  // fail on what follows.
  std::ofstream(path("broken.png")) << "\x89PNG\r\n\x1a\n not really";
  for (const char *name : {"missing.png", "empty.png", "broken.png"}) {
    const Icon icon = decode_icon_file(path(name).c_str());
    EXPECT_EQ(icon.pixels, nullptr) << name;
    EXPECT_EQ(icon.width, 0u) << name;
    EXPECT_EQ(icon.height, 0u) << name;
  }
}

// A missing logo is no failure: the icon is READY and empty, and the window keeps SDL's.
TEST_F(IconFileTest, LoadIconJobProducesAnEmptyIconForAMissingLogo) {
  corvane::jrs::JobSystem js(1);
  corvane::jrs::ResSlot<Icon> slot;
  slot.setup("app_icon", "");
  auto [icon, op] = slot.acquire(&js, true);
  ASSERT_EQ(op, corvane::jrs::AcquireOp::CREATED);
  // Kept in a named string because the job receives a bare pointer and may read it after the
  // launch returns; it must live until wait_until_idle.
  const std::string missing = path("missing.png");
  launch_load_icon(js, icon, missing.c_str());
  js.wait_until_idle();

  ASSERT_EQ(icon.state(), corvane::jrs::ResourceState::READY);
  corvane::Result<const Icon *> produced = icon.get();
  ASSERT_TRUE(produced.has_value());
  EXPECT_EQ(produced.value()->pixels, nullptr);
  js.shutdown();
}

}  // namespace
}  // namespace pelmora
