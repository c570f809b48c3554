/*
 * Exposes an engine curve to the toolkit's editor through pointers to the curve's own fields, so
 * both sides work on the same limits, points and dirty flag without copying.
 */
#include "pelmora/ui/develop/CurveWrapper.h"

namespace pelmora::ui {

CurveWrapper::CurveWrapper(std::shared_ptr<corvane::curves::Curve> curve_) : curve(std::move(curve_)) {
  domain_min = &curve->m_min;
  domain_max = &curve->m_max;
  min_points = &curve->m_min_points;
  max_points = &curve->m_max_points;
  points = &curve->m_points;
  remove_on_cross = &curve->m_ordered;
  changed = &curve->m_dirty;
}

std::function<float(float)> CurveWrapper::create_default_function() { return curve->create_default_function(); }

std::function<float(float)> CurveWrapper::create_function() {
  // Holds the curve, so an editor's cached function never outlives it.
  auto keep = curve;
  auto f = curve->create_function();
  return [keep, f](float x) { return f(x); };
}

void CurveWrapper::reset(bool clear) {
  curve->reset(clear);
  // The editor's `changed` points at this flag, so it sees the reset.
  curve->m_dirty = true;
}

}  // namespace pelmora::ui
