// pelmora::ui::CurveWrapper: lets the toolkit's curve editor edit an engine curve in place.
#pragma once

#include <memory>

#include "corvane/curves/Curve.h"
#include "vunt/Curve.h"

namespace pelmora::ui {

class CurveWrapper : public vunt::Curve {
 public:
  // The view points into `curve`, which the wrapper keeps alive.
  explicit CurveWrapper(std::shared_ptr<corvane::curves::Curve> curve);

  std::function<float(float)> create_default_function() override;
  std::function<float(float)> create_function() override;
  void reset(bool clear) override;

  std::shared_ptr<corvane::curves::Curve> curve;
};

}  // namespace pelmora::ui
