/*
 * Maps a point list to its box, then builds a UnitCurve for SMART or a HorizontalCurve for the
 * others and loads the points. The caller owns the curve and can sample it at once.
 */
#include "corvane/adjustments/PointListCurves.h"

#include "corvane/curves/HorizontalCurve.h"
#include "corvane/curves/UnitCurve.h"

namespace corvane {

PointListBox point_list_box(PointList list) {
  switch (list) {
    case PointList::SMART: return {{0.0f, 0.0f}, {1.0f, 1.0f}};
    case PointList::HOMOMORPHIC: return {{-5.0f, -2.0f}, {5.0f, 2.0f}};
    case PointList::HUE_HUE: return {{0.0f, -0.5f}, {1.0f, 0.5f}};
    case PointList::HUE_SAT: return {{0.0f, 0.0f}, {1.0f, 4.0f}};
    case PointList::HUE_LUM: return {{0.0f, 0.5f}, {1.0f, 1.5f}};
  }
  // Reached only by a value outside the enumerators.
  return {{0.0f, 0.0f}, {1.0f, 1.0f}};
}

std::unique_ptr<curves::Curve> make_point_list_curve(PointList list, const CurvePoints &points) {
  const PointListBox box = point_list_box(list);
  std::unique_ptr<curves::Curve> curve;
  if (list == PointList::SMART) {
    curve = std::make_unique<curves::UnitCurve>();
    curve->m_min = box.min;
    curve->m_max = box.max;
  } else {
    const bool hue = list != PointList::HOMOMORPHIC;
    // The neutral height is 1 where the box is read as a factor around 1 (0.5 to 1.5 for HUE_LUM)
    // and 0 where it is centred on 0.
    const float neutral = list == PointList::HUE_SAT || list == PointList::HUE_LUM ? 1.0f : 0.0f;
    auto h = std::make_unique<curves::HorizontalCurve>(neutral);
    h->m_min = box.min;
    h->m_max = box.max;
    // Spacing is in units of the box's x axis: 0.05 of a width of 1, 1.1 of a width of 10. Hue is
    // circular, so its two ends must meet.
    h->set_sample_spacing(hue ? 0.05f : 1.1f);
    h->set_wrapping(hue);
    curve = std::move(h);
  }
  curve->m_points = points;
  // The points were assigned directly to the field, so the change is flagged by hand.
  curve->m_dirty = true;
  return curve;
}

}  // namespace corvane
