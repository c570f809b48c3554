// The contrast slider's tone curve: a Bezier set from one number.
#pragma once

#include "corvane/curves/BezierCurve.h"

namespace corvane {

void set_contrast_bezier(curves::BezierCurve &curve, float contrast);

}  // namespace corvane
