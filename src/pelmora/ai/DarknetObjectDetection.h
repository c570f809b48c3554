// pelmora::ai::DarknetObjectDetection: objects and persons found by the detector library loaded at run time.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelmora/ai/DetectedObject.h"
#include "pelmora/ai/DetectionModule.h"

namespace pelmora::ai {

// The builds tried, in order, for a compute API (1 CUDA) and the processor's feature mask.
std::vector<std::string> darknet_build_order(int compute_api, uint32_t cpu_mask);

class DarknetObjectDetection : public DetectionModule<DetectedObject, float> {
 public:
  // Opens the first build of `folder` that loads and has all ten entry points, and reads the
  // class names. Never fails: `loaded()` tells.
  DarknetObjectDetection(int compute_api, uint32_t cpu_mask, std::string folder = "res/pelmora/darknet/");
  ~DarknetObjectDetection() override;
  DarknetObjectDetection(const DarknetObjectDetection &) = delete;
  DarknetObjectDetection &operator=(const DarknetObjectDetection &) = delete;

  // False, with one warning, when no build opened or the network files are missing or refused.
  bool load() override;
  void input_size(int &width, int &height, int &channels) override;
  // Planar RGB floats of the network's input size; boxes relative to it.
  std::vector<DetectedObject> detect(const corvane::HalideBuffer<float, 3> &image) override;
  using DetectionModule::detect;

  bool loaded() const;
  const std::vector<std::string> &class_names() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace pelmora::ai
