/*
 * Wraps the face-detection kit and turns its pixel-space records into faces whose coordinates are
 * fractions of the image size. load() hands the model path to the kit, detect() reads size and
 * stride from the buffer, and each record then passes through face_from_kit_record().
 */
#include "pelmora/ai/LibfacedetctionFaceDetection.h"

#include "corvane/common/cpu_features.h"
#include "pelmora/ai/AiLog.h"

namespace pelmora::ai {

Face face_from_kit_record(const KitFaceRecord &r, int width, int height) {
  const float w = float(width), h = float(height);
  Face face;
  DetectedObject &box = face.face_rectangle;
  // The record holds a corner and a size, so half the size is added to reach the centre. With x
  // 100 and width 50 in an image 500 wide, the centre is 0.25 and the extent, a half-width, is
  // 0.05.
  box.center = {(float(r.x) + float(r.width) * 0.5f) / w, (float(r.y) + float(r.height) * 0.5f) / h};
  box.extent = {float(r.width) * 0.5f / w, float(r.height) * 0.5f / h};
  box.what = "face";
  box.confidence = r.score;
  for (int k = 0; k < 5; ++k) face.landmarks.push_back({float(r.landmarks[2 * k]) / w, float(r.landmarks[2 * k + 1]) / h});
  face.left_eye_open = face.right_eye_open = true;
  return face;
}

LibfacedetctionFaceDetection::LibfacedetctionFaceDetection(std::string model_path)
    : m_model_path(std::move(model_path)) {}

bool LibfacedetctionFaceDetection::load() {
  (void)m_kit.load(m_model_path);
  return true;
}

void LibfacedetctionFaceDetection::input_size(int &width, int &height, int &channels) {
  width = -1;
  height = -1;
  channels = 3;
}

std::vector<Face> LibfacedetctionFaceDetection::detect(const corvane::HalideBuffer<unsigned char, 3> &image) {
  // Strides count elements; for unsigned char that equals bytes per row.
  const int w = image.dim[0].extent, h = image.dim[1].extent, stride = image.dim[1].stride;
  ai_log().trace("facedetect_cnn({}, {}x{}, stride={})", static_cast<const void *>(image.data()), w, h, stride);
  const std::vector<KitFaceRecord> records =
      m_kit.facedetect_cnn(choose_face_build(corvane::cpu_feature_mask()), image.data(), w, h, stride);
  ai_log().debug("Detected {} faces.", records.size());
  std::vector<Face> faces;
  faces.reserve(records.size());
  for (const KitFaceRecord &r : records) faces.push_back(face_from_kit_record(r, w, h));
  return faces;
}

}  // namespace pelmora::ai
