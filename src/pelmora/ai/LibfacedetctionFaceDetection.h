// pelmora::ai::LibfacedetctionFaceDetection: faces found by the face-detection kit in an 8-bit BGR photo.
#pragma once

#include <string>
#include <vector>

#include "pelmora/ai/DetectionModule.h"
#include "pelmora/ai/Face.h"
#include "pelmora/ai/FaceKit.h"

namespace pelmora::ai {

inline constexpr const char *k_face_model_path = "res/pelmora/facedetection/face_detection_full_range.onnx";

// A kit record in pixels of a width x height image as a Face in relative coordinates.
Face face_from_kit_record(const KitFaceRecord &record, int width, int height);

class LibfacedetctionFaceDetection : public DetectionModule<Face, unsigned char> {
 public:
  explicit LibfacedetctionFaceDetection(std::string model_path = k_face_model_path);
  // Always true: without its model file the kit finds no face (with one warning), so the
  // photos are still analysed.
  bool load() override;
  void input_size(int &width, int &height, int &channels) override;
  // Interleaved BGR, channel stride 1, x stride 3.
  std::vector<Face> detect(const corvane::HalideBuffer<unsigned char, 3> &image) override;
  using DetectionModule::detect;

 private:
  std::string m_model_path;
  FaceKit m_kit;
};

}  // namespace pelmora::ai
