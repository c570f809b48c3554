// The face detector around its kit: the build choice, the conversion of the kit's pixel records,
// and an image without faces.
#include "pelmora/ai/LibfacedetctionFaceDetection.h"

#include <gtest/gtest.h>

#include "corvane/common/cpu_features.h"
#include "pelmora/ai/AiLog.h"
#include "support/log_capture.h"

namespace pelmora::ai {
namespace {

// Each mask maps to one build, and the wider unit wins when several bits are set. SSE4.1 has no
// build of its own, so it ends at GENERIC just like an empty mask.
TEST(LibfacedetctionFaceDetection, BuildFollowsTheWidestVectorUnit) {
  const struct {
    uint32_t mask;
    FaceKitBuild build;
  } cases[] = {
      {corvane::CPU_AVX512BW | corvane::CPU_AVX2, FaceKitBuild::AVX512BW},
      {corvane::CPU_AVX512BW, FaceKitBuild::AVX512BW},  // without AVX2 still the 512 build
      {corvane::CPU_AVX2, FaceKitBuild::AVX2},
      {corvane::CPU_SSE41, FaceKitBuild::GENERIC},
      {0, FaceKitBuild::GENERIC},
  };
  for (const auto &c : cases) EXPECT_EQ(choose_face_build(c.mask), c.build) << c.mask;
}

TEST(LibfacedetctionFaceDetection, KitRecordBecomesRelativeFace) {
  // The record holds confidence, then left, top, width and height in pixels, then five x,y pairs.
  // The centre is (100 + 40 / 2) / 400 = 0.3 and (50 + 60 / 2) / 300 = 0.26667. The extent is half
  // the size, so 20 / 400 = 0.05 and 30 / 300 = 0.1.
  KitFaceRecord r{0.9f, 100, 50, 40, 60, {110, 70, 130, 70, 120, 80, 112, 95, 128, 95}};
  const Face f = face_from_kit_record(r, 400, 300);
  EXPECT_FLOAT_EQ(f.face_rectangle.center.x(), 0.3f);
  EXPECT_NEAR(f.face_rectangle.center.y(), 0.26667f, 1e-5);
  EXPECT_FLOAT_EQ(f.face_rectangle.extent.x(), 0.05f);
  EXPECT_FLOAT_EQ(f.face_rectangle.extent.y(), 0.1f);
  EXPECT_EQ(f.face_rectangle.what, "face");
  EXPECT_FLOAT_EQ(f.face_rectangle.confidence, 0.9f);
  ASSERT_EQ(f.landmarks.count, 5);
  EXPECT_FLOAT_EQ(f.landmarks[0].x(), 110.0f / 400);
  EXPECT_FLOAT_EQ(f.landmarks[0].y(), 70.0f / 300);
  EXPECT_FLOAT_EQ(f.landmarks[4].x(), 128.0f / 400);
  EXPECT_TRUE(f.left_eye_open);
  EXPECT_TRUE(f.right_eye_open);
}

// Interleaved BGR over `pixels`.
corvane::HalideBuffer<unsigned char, 3> bgr(int w, int h, std::vector<unsigned char> &pixels, unsigned char value) {
  // The buffer is only pointed at this vector, so the caller must keep `pixels` alive and
  // unchanged in size for as long as the buffer is used.
  pixels.assign(size_t(w) * h * 3, value);
  corvane::HalideBuffer<unsigned char, 3> b(w, h, 3);
  // Sample (x, y, c) lies at y * 3 * w + x * 3 + c.
  b.dim[0].stride = 3;
  b.dim[1].stride = 3 * w;
  b.dim[2].stride = 1;
  b.set_host(pixels.data());
  return b;
}

TEST(LibfacedetctionFaceDetection, FlatImageHasNoFace) {
  LibfacedetctionFaceDetection detector(std::string(PM_SOURCE_DIR) + "/" + k_face_model_path);
  ASSERT_TRUE(detector.load());
  int w = 0, h = 0, c = 0;
  detector.input_size(w, h, c);
  // Minus one means that width and height are free; only the channel count is fixed.
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(c, 3);
  pm_test::LogCapture log({&ai_log(), &pm_log()});
  std::vector<unsigned char> pixels;
  EXPECT_TRUE(detector.detect(bgr(640, 480, pixels, 128)).empty());
  EXPECT_TRUE(log.contains("Detected 0 faces."));
  // One row of 640 pixels at three bytes each gives the stride of 1920.
  EXPECT_TRUE(log.contains("x480, stride=1920)"));
}

TEST(LibfacedetctionFaceDetection, WithoutModelLoadStillSucceedsAndFindsNothing) {
  pm_test::LogCapture log({&ai_log(), &pm_log()});
  LibfacedetctionFaceDetection detector("/nonexistent/face.onnx");
  EXPECT_TRUE(detector.load());
  // A missing model costs one warning and no failure, so a true result from load() does not prove
  // that faces can be found.
  EXPECT_EQ(log.texts(spdlog::level::warn).size(), 1u);
  std::vector<unsigned char> pixels;
  EXPECT_TRUE(detector.detect(bgr(64, 64, pixels, 128)).empty());
}

}  // namespace
}  // namespace pelmora::ai
