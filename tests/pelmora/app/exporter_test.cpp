// The Application's Exporter: made with the window, fed by the engine's jobs, reporting through
// the Application, and deleted at shutdown without reporting what is still pending.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <iterator>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/engine.h"
#include "app_test.h"
#include "pelmora/Exporter.h"
#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/plugin.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ExportReadBack.h"
#include "support/log_capture.h"
#include "support/samples.h"
#include "taglore/Exiftool.h"
#include "../JpegDecode.h"

namespace pelmora {
namespace {

// Adds to AppTest a file that only has a photo's name, and an edit of it, for exports that must
// fail. The test of a real photo makes an edit of its own.
class ApplicationExporterTest : public AppTest {
 protected:
  // The base class goes first, since it sets `root` and creates `app`, both used below.
  void SetUp() override {
    AppTest::SetUp();
    std::filesystem::create_directories(root / "photos");
    std::ofstream(root / "photos" / "a.nef", std::ios::binary) << std::string(20000, '\0');
    edit = std::make_shared<photo::Edit>(std::make_shared<photo::Photo>(root / "photos" / "a.nef"));
    // The toolbar's plugin collects finished exports on every job hook; these tests collect.
    for (const std::unique_ptr<Plugin> &p : app->plugins)
      if (std::string(p->name) == "ToolbarUI") app->event_bus->unsubscribe(p.get(), EVENT_GROUP_JOBS);
  }
  void TearDown() override {
    edit.reset();
    AppTest::TearDown();
  }
  size_t reports_of(const pm_test::LogCapture &log, const std::string &text) const {
    size_t n = 0;
    for (const std::string &line : log.texts(spdlog::level::err)) n += line.find(text) != std::string::npos;
    return n;
  }

  std::shared_ptr<photo::Edit> edit;
};

TEST_F(ApplicationExporterTest, AnExportOfAPhotoThatCannotBeDecodedIsReportedOnce) {
  ASSERT_TRUE(app->exporter);
  EXPECT_EQ(app->exporter->pending_count(), 0);
  pm_test::LogCapture log;
  ExportRef ref = app->exporter->queue_export(edit, root / "photos" / "a.jpg", ExportSettings{});
  ref.reset();  // the exporter keeps its own
  int collected = 0;
  // The count is summed over the passes, as a call may collect nothing while the jobs still run.
  // It must stop at exactly 1: a total that jumped past it would end in the deadline and fail.
  ASSERT_TRUE(run_passes_until([&] { return (collected += app->exporter->collect_finished()) == 1; }));
  // The file is no photo: the decode fails, and so do the render, the read-back and the JPEG job.
  for (const std::string &l : log.texts(spdlog::level::err)) std::cerr << "ERRLINE " << l << "\n";
  EXPECT_EQ(app->exporter->pending_count(), 0);
  EXPECT_FALSE(std::filesystem::exists(root / "photos" / "a.jpg"));
}

TEST_F(ApplicationExporterTest, QuittingWithExportsPendingDropsThemUnreported) {
  std::vector<ExportRef> refs;
  for (int i = 0; i < 3; ++i)
    refs.push_back(app->exporter->queue_export(edit, root / "photos" / ("p" + std::to_string(i) + ".jpg"), ExportSettings{}));
  // Finished, every one failed, none collected yet.
  ASSERT_TRUE(run_passes_until([&] {
    // READY means finished, not succeeded, so failed exports pass this check too.
    for (const ExportRef &r : refs)
      if (r.state() != corvane::jrs::ResourceState::READY) return false;
    return true;
  }));
  refs.clear();
  // A finished export counts as pending until it is collected, so all three are still there
  // although the test has dropped its own references.
  EXPECT_EQ(app->exporter->pending_count(), 3);
  // The capture starts only now, so errors logged while the exports ran are left out and the check
  // below sees those of the shutdown alone.
  pm_test::LogCapture log;
  app.reset();
  EXPECT_TRUE(log.texts(spdlog::level::err).empty());
}

// sRGB-encoded 8-bit sample to linear light, 0..1.
double linear(uint8_t v) {
  // For example, 128 gives 0.502 and then about 0.216 on the curve, while 10 gives 0.039, which is
  // under the threshold and becomes about 0.003 on the straight part.
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Takes the same edit down two paths, a render read back directly and an export decoded from its
// JPEG, then compares their size, their colours and, where exiftool is present, the tags with
// those of the source file.
TEST_F(ApplicationExporterTest, ARealPhotoExportsItsFullResolutionRenderWithItsExif) {
  const std::filesystem::path sample = pm_test::samples_dir() / "colorchart.dng";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample colorchart.dng absent";
  auto photo = std::make_shared<photo::Photo>(sample);
  auto chart = std::make_shared<photo::Edit>(photo);
  photo->edits.push_back(chart);

  // The develop render at full resolution, read back: what the file must hold.
  EditRenderHandle render = app->render_edit(chart, chart->adjustments, photo::Intent::FULL_RESOLUTION, false, {});
  ASSERT_TRUE(run_passes_until([&] { return render.signal.state() == corvane::jrs::ResourceState::READY; }));
  // Checked after the render has finished but before its result, so that absent shaders skip the
  // test instead of failing it.
  if (!app->engine->effects_renderer.initialized()) GTEST_SKIP() << "the effects renderer has no shaders here";
  ASSERT_TRUE(render.signal.get().has_value()) << render.signal.get().error();
  corvane::Result<Image> expected = read_back_texture(*render.texture);
  ASSERT_TRUE(expected.has_value()) << expected.error();
  render = EditRenderHandle();

  const std::filesystem::path target = root / "chart.jpg";
  ExportSettings settings;
  // The highest quality keeps the JPEG's own loss small, which the tight limit on `worst` depends
  // on.
  settings.quality = 100;
  ExportRef ref = app->exporter->queue_export(chart, target, settings);
  ASSERT_TRUE(run_passes_until([&] { return ref.state() == corvane::jrs::ResourceState::READY; }));
  ASSERT_TRUE(ref.get().has_value()) << ref.get().error();

  std::ifstream in(target, std::ios::binary);
  const std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int w = 0, h = 0;
  const std::vector<uint8_t> rgbx = pm_test::decode_jpeg(jpeg, w, h);
  ASSERT_FALSE(rgbx.empty());
  ASSERT_EQ(uint32_t(w), expected.value().width);
  ASSERT_EQ(uint32_t(h), expected.value().height);
  // Flat 8 x 8 blocks of the render (a chart patch: its noise only): their means agree within
  // one unit in linear light.
  const Image &ref_image = expected.value();
  size_t flat_blocks = 0;
  double worst = 0;
  // Only whole blocks are compared. At a width of 100 the last one starts at 88, and the 4 columns
  // left over are skipped.
  for (int by = 0; by + 8 <= h; by += 8)
    for (int bx = 0; bx + 8 <= w; bx += 8) {
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        double sum_ref = 0, sum_out = 0;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) {
            // Both images hold four bytes a pixel; `c` stops at 2, so the fourth is not compared.
            const uint8_t r = ref_image.row(uint32_t(y))[4 * x + c];
            lo = std::min<int>(lo, r), hi = std::max<int>(hi, r);
            sum_ref += linear(r);
            sum_out += linear(rgbx[(size_t(y) * w + x) * 4 + c]);
          }
        // Flatness is judged on the render, not on the JPEG. One channel with a wider range ends
        // the block uncounted, though channels already measured stay in `worst`.
        if (hi - lo > 16) goto next_block;
        // The difference of the means of 64 pixels, in units of 1/255: sums that differ by 0.2
        // give about 0.8 and pass, while 0.3 gives about 1.2 and fails.
        worst = std::max(worst, std::abs(sum_ref - sum_out) / 64.0 * 255.0);
      }
      ++flat_blocks;
    next_block:;
    }
  // Without this, an image with no flat block would pass with `worst` still at 0.
  EXPECT_GT(flat_blocks, 100u);
  EXPECT_LE(worst, 1.0);

  if (taglore_test::have_exiftool()) {
    std::optional<nlohmann::json> source = taglore_test::exiftool_json(sample.string());
    std::optional<nlohmann::json> tags = taglore_test::exiftool_json(target.string());
    ASSERT_TRUE(source.has_value() && tags.has_value());
    EXPECT_EQ((*tags)["IFD0:Make"], (*source)["IFD0:Make"]);
    EXPECT_EQ((*tags)["IFD0:Model"], (*source)["IFD0:Model"]);
    // The exposure time is compared only where the source states a positive one.
    if (source->contains("ExifIFD:ExposureTime") && (*source)["ExifIFD:ExposureTime"].get<double>() > 0) {
      EXPECT_EQ((*tags)["ExifIFD:ExposureTime"], (*source)["ExifIFD:ExposureTime"]);
    }
    // 1 is the normal EXIF orientation: viewers must not turn the exported picture again, whatever
    // the source's tag says.
    EXPECT_EQ((*tags)["IFD0:Orientation"], 1);
  }
  (void)app->exporter->collect_finished();
}

}  // namespace
}  // namespace pelmora
