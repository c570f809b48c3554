// The feature-extractor suite: its start-up jobs with and without a detector library, and one
// extraction of a synthetic level of detail: what it fills, what it leaves, how it turns.
#include "pelmora/ai/FeatureExtractorSuite.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/color/Constants.h"
#include "corvane/jrs/JobSystem.h"
#include "pelmora/ai/AiLog.h"
#include "support/log_capture.h"

namespace pelmora::ai {
namespace {

namespace fs = std::filesystem;

// Starts the whole extractor suite on a small job system and runs extract on a two-colour image,
// with and without a working detector. start waits for the loading jobs, so the suite can be
// dereferenced as soon as it returns. extract works in place on a PhotoFeatures: an old record is
// refilled and stamped 0.21, while one at or above that version is left alone. The object's mean
// colour serves as a probe for how the image was turned.
const std::string k_face_model = std::string(PM_SOURCE_DIR) + "/" + k_face_model_path;

// A detector folder with the synthetic back end whose one detection is `box` (x y w h p).
struct DetectorFolder {
  // The name holds just the process id, so one DetectorFolder may exist at a time in a process: a
  // second would wipe the first.
  fs::path root = fs::temp_directory_path() / ("pm_suite_" + std::to_string(::getpid()));
  explicit DetectorFolder(const std::string &box) {
    fs::remove_all(root);
    fs::create_directories(root / "cfg");
    fs::create_directories(root / "data");
    fs::copy_file(fs::path(PM_BINARY_DIR) / "res/pelmora/darknet/darknet_x64.so", root / "darknet_x64.so");
    std::ofstream(root / "cfg/yolov7-tiny.cfg") << "[net]\nbackend=synthetic\nwidth=32\nheight=32\nchannels=3\nclasses=1\n";
    std::ofstream(root / "yolov7-tiny.weights") << box << "\n";
    std::ofstream(root / "data/coco.names") << "person\n";
  }
  ~DetectorFolder() { fs::remove_all(root); }
};

// Without the wait the suite could still be loading when a test dereferences it. The folder is
// passed with its trailing slash, since file names are appended to it.
SuiteRef start(corvane::jrs::JobSystem &js, const std::string &darknet_folder) {
  SuiteRef suite = make_feature_extractors(js, 0, {darknet_folder, k_face_model});
  js.wait_until_idle();
  return suite;
}

// A planar level of detail; the bottom-right quarter red, the rest grey.
corvane::EngineDataFrameLOD level(int w, int h) {
  corvane::EngineDataFrameLOD lod;
  lod.image = corvane::HalideBuffer<uint16_t, 3>(w, h, 3);
  lod.image.allocate_host();
  uint16_t *d = lod.image.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At 60 x 40 the red block covers columns 30 to 59 and rows 20 to 39. Being in one corner,
      // it shows where a turn has taken the image.
      const bool red = x >= w / 2 && y >= h / 2;
      d[y * w + x] = red ? 30000 : 8000;
      d[w * h + y * w + x] = red ? 2000 : 8000;
      d[2 * w * h + y * w + x] = red ? 2000 : 8000;
    }
  return lod;
}

// An identity transform over three channels with a D65 illuminant stands for the camera, so no
// profile is needed.
corvane::ds::ColorInfo neutral_camera() {
  corvane::ds::ColorInfo info;
  info.set_identity(3);
  info.illuminant_xy = color::whitepointD65xy();
  return info;
}

TEST(FeatureExtractorSuite, WithoutDetectorLibraryTheSuiteIsStillReady) {
  corvane::jrs::JobSystem js(2);
  pm_test::LogCapture log({&ai_log(), &pm_log()}, spdlog::level::info);
  const fs::path empty = fs::temp_directory_path() / ("pm_suite_empty_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  SuiteRef suite = start(js, empty.string() + "/");
  // Loading is finished once start returns, so the folder can go before the suite is used.
  fs::remove_all(empty);
  ASSERT_EQ(suite.state(), corvane::jrs::ResourceState::READY);
  ASSERT_TRUE(suite.get());
  const int warning = log.index_of("Could not load any Darknet library."), ready = log.index_of("Feature extractors ready.");
  // Checked first because a missing message has a negative index, and the order check below would
  // then pass by itself.
  EXPECT_GE(warning, 0);
  EXPECT_GT(ready, warning);

  PhotoFeatures f;
  // Seven stale entries show that the histogram is replaced, not added to: it must end up with
  // 1024 bins of 4 values.
  f.raw_histogram.assign(7, 1);
  corvane::TimerSuite timers("pm:ai", "test");
  (*suite.get().value())->extract(f, neutral_camera(), timers, level(60, 40), 1);
  EXPECT_TRUE(f.objects.empty());
  EXPECT_TRUE(f.faces.empty());
  EXPECT_EQ(f.version_major, 0);
  EXPECT_EQ(f.version_minor, 21);
  EXPECT_FLOAT_EQ(f.aspect, 1.5f);
  ASSERT_EQ(f.raw_histogram.size(), 4096u);
  uint16_t fullest = 0;
  // Looks at the fourth value of each bin. The fullest bin is scaled to 65535, the largest 16-bit
  // value.
  for (size_t b = 0; b < 1024; ++b) fullest = std::max(fullest, f.raw_histogram[b * 4 + 3]);
  EXPECT_EQ(fullest, 65535);
  // The image's values, 2000, 8000 and 30000, all lie inside the nonclipping range, so nearly the
  // whole image must count.
  EXPECT_GT(f.nonclipping_fraction, 0.99);
  EXPECT_TRUE(f.nonclipping_mean_color.allFinite());
}

TEST(FeatureExtractorSuite, CurrentRecordIsLeftAloneAndOpensNoTimer) {
  corvane::jrs::JobSystem js(2);
  SuiteRef suite = start(js, "/nonexistent/");
  // An equal version and a newer one both stop the extraction. Orientation 6 would have given an
  // aspect of 40 / 60, so the odd 0.25 shows that nothing was written, and the missing timer that
  // it returned before any work.
  for (const auto &[major, minor] : {std::pair{0, 21}, std::pair{1, 0}}) {
    PhotoFeatures f;
    f.version_major = major;
    f.version_minor = minor;
    f.aspect = 0.25f;
    corvane::TimerSuite timers("pm:ai", "test");
    (*suite.get().value())->extract(f, neutral_camera(), timers, level(60, 40), 6);
    EXPECT_EQ(timers.first(), nullptr);
    EXPECT_FLOAT_EQ(f.aspect, 0.25f);
    EXPECT_TRUE(f.raw_histogram.empty());
  }
}

TEST(FeatureExtractorSuite, TurnsUprightWithoutMirroring) {
  corvane::jrs::JobSystem js(2);
  // One object over the upright image's top-left quarter.
  const DetectorFolder folder("0.25 0.25 0.5 0.5 0.9");
  SuiteRef suite = start(js, folder.root.string() + "/");
  // Orientation 4 tells a turn from a mirror: flipping top to bottom would put red top-right, half
  // a turn puts it top-left. The quarter turns 6 and 8 swap the sides and take red to the
  // bottom-left and top-right, outside the box.
  const struct {
    int orientation;
    float aspect;
    bool red_top_left;  // where the level's bottom-right quarter ends up
  } cases[] = {
      {1, 1.5f, false}, {2, 1.5f, false},  // no turn, and no mirror either
      {3, 1.5f, true},  {4, 1.5f, true},   // half a turn: bottom-right goes top-left
      {6, 40.0f / 60, false}, {8, 40.0f / 60, false},
  };
  for (const auto &c : cases) {
    PhotoFeatures f;
    corvane::TimerSuite timers("pm:ai", "test");
    (*suite.get().value())->extract(f, neutral_camera(), timers, level(60, 40), c.orientation);
    EXPECT_NEAR(f.aspect, c.aspect, 1e-4) << c.orientation;
    ASSERT_EQ(f.objects.size(), 1u) << c.orientation;
    const Eigen::Vector3d m = f.objects[0].mean_color;
    // Grey has x near z, while the red block has 30000 against 2000 in the source channels, so a
    // factor of 1.5 separates them clearly.
    EXPECT_EQ(m.x() > 1.5 * m.z(), c.red_top_left) << c.orientation << " " << m.transpose();
  }
}

}  // namespace
}  // namespace pelmora::ai
