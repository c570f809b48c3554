// pelmora::ai::DetectionModule: the interface of the detectors: load, the input they want, detect.
#pragma once

#include <vector>

#include "corvane/common/halide_buffer.h"

namespace pelmora::ai {

template <typename Result, typename Element>
class DetectionModule {
 public:
  virtual ~DetectionModule() = default;
  // False when the detector cannot be used. Called once by its start-up job.
  virtual bool load() = 0;
  // The image size wanted; -1 for a dimension of any size.
  virtual void input_size(int &width, int &height, int &channels) = 0;
  virtual std::vector<Result> detect(const corvane::HalideBuffer<Element, 3> &image) = 0;
  virtual std::vector<std::vector<Result>> detect(const std::vector<corvane::HalideBuffer<Element, 3>> &images) {
    std::vector<std::vector<Result>> out;
    out.reserve(images.size());
    for (const corvane::HalideBuffer<Element, 3> &image : images) out.push_back(detect(image));
    return out;
  }
};

}  // namespace pelmora::ai
