// The face-detection kit: faces of an 8-bit BGR image as score, pixel box and five landmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::ai {

struct KitFaceRecord {
  float score;
  int x, y, width, height;  // pixels, top-left corner
  int landmarks[10];        // x0, y0 .. x4, y4: right eye, left eye, nose, right and left mouth corner
};

// The kit's builds by processor features, chosen on every call.
enum class FaceKitBuild { AVX512BW, AVX2, GENERIC };
FaceKitBuild choose_face_build(uint32_t cpu_mask);

// The full-range face network (192 x 192 input, one anchor per cell of a 48 x 48 grid).
class FaceKit {
 public:
  FaceKit();
  ~FaceKit();
  // False (and every later detection empty) when the model file is missing or refused.
  bool load(const std::string &model_path);
  bool loaded() const;
  // Runs the whole image and a 3 x 3 grid of overlapping tiles in one batch, merged by
  // non-maximum suppression, so that faces down to about 1/30 of the image width are found.
  // Every build runs the same network; OpenCV picks its own kernels. Thread-safe.
  std::vector<KitFaceRecord> facedetect_cnn(FaceKitBuild build, const uint8_t *bgr, int width, int height,
                                            int stride) const;

 private:
  struct Net;
  std::unique_ptr<Net> m_net;
};

}  // namespace pelmora::ai
