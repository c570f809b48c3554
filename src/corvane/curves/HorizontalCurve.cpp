/*
 * Turns control points into a lookup table and answers lookups from it. Edits raise flags, and
 * smoothed_table() does the work on the next evaluate() or sample(): compile() draws line segments
 * into m_compiled_lut, then smooth() averages neighbours into m_smoothed_lut. set_sample_spacing()
 * decides both table size and averaging width, so it belongs before the first lookup. Code that
 * edits the points directly must set m_dirty itself.
 */
#include "corvane/curves/HorizontalCurve.h"

#include <algorithm>
#include <cmath>

#include "corvane/common/assert.h"

namespace corvane::curves {

HorizontalCurve::HorizontalCurve(float default_value) : m_default_value(default_value) {
  m_min = {0.0f, 0.0f};
  m_max = {1.0f, 0.0f};
  m_min_points = 0;
  m_max_points = 100;
  // Reads the member at call time, so a new m_default_value shows here at once, while an empty
  // curve's table keeps the old one until the next compile().
  m_constant_function = [this](float) { return m_default_value; };
}

std::function<float(float)> HorizontalCurve::create_default_function() const {
  return m_constant_function;
}

std::function<float(float)> HorizontalCurve::create_function() const {
  auto *self = const_cast<HorizontalCurve *>(this);
  return [self](float x) { return self->evaluate(x); };
}

void HorizontalCurve::reset(bool to_neutral) {
  if (to_neutral)
    m_points.clear();
  else
    m_points = m_default_points;
  // compile() raises the smoothing flag itself, so this flag alone refreshes both tables.
  m_dirty = true;
}

int HorizontalCurve::set_sample_spacing(float spacing) {
  if (spacing != m_sample_spacing || std::isnan(spacing) || std::isnan(m_sample_spacing)) {
    m_dirty = true;
    m_smoothing_dirty = true;
  }
  m_sample_spacing = spacing;
  const float r = m_max.x() - m_min.x();
  if (!(m_sample_spacing > 1e-4f)) {  // NaN too
    m_compiled_lut_size = kMaxLutSize;
  } else {
    // Aims at about 15 entries per window: over a range of 1, a spacing of 0.25 gives 60 entries.
    // A spacing wider than the range counts as the range and gives 15.
    const float s = std::min(m_sample_spacing / r, 1.0f);
    m_compiled_lut_size = std::min(kMaxLutSize, int(15.0f / s));
  }
  return m_compiled_lut_size;
}

void HorizontalCurve::set_wrapping(bool wrapping) {
  if (wrapping == m_wrapping) return;
  m_wrapping = wrapping;
  m_dirty = true;
  m_smoothing_dirty = true;
}

std::vector<Point> HorizontalCurve::flat_control_points(float y) {
  std::vector<Point> points;
  for (int i = 0; i < 8; ++i) points.emplace_back(float(2 * i + 1) / 16.0f, y);
  return points;
}

int HorizontalCurve::num_extra_taps_one_side() const {
  const float r = m_max.x() - m_min.x();
  // Half the window in entries, rounded down: 60 entries at spacing 0.25 give 7.5, so 7 on each
  // side and 15 taps in all.
  const int n = int(float(m_compiled_lut_size) * (m_sample_spacing / r) * 0.5f);
  // A spacing as wide as the curve would want more taps than the table has.
  return std::clamp(n, 0, (m_compiled_lut_size - 2) / 2);
}

void HorizontalCurve::compile() {
  if (!m_lut_storage) {
    // One block holds both tables at their largest size, so the two pointers stay valid when the
    // table size changes.
    m_lut_storage = std::make_unique<float[]>(2 * kMaxLutSize);
    m_compiled_lut = m_lut_storage.get();
    m_smoothed_lut = m_lut_storage.get() + kMaxLutSize;
  }
  m_smoothing_dirty = true;
  const int L = m_compiled_lut_size;
  const size_t n = m_points.size();
  if (n == 0) {
    std::fill(m_compiled_lut, m_compiled_lut + L, m_default_value);
    m_dirty = false;
    return;
  }
  const float x_min = m_min.x();
  const float r = m_max.x() - x_min;
  int j = 0;
  // Visits n + 1 segments: the lead-in, those between points, and the tail. j only moves forward,
  // so each entry is written once and the points must be in ascending x.
  for (size_t k = 0; k <= n; ++k) {
    Point a, b;
    if (k == 0) {
      b = m_points[0];
      // When wrapping, the last point is repeated one period earlier: with points at 0.1 and 0.9
      // the lead-in runs from -0.1 to 0.1, and x = 0 lies halfway. Otherwise the first height is
      // held.
      a = m_wrapping ? Point(m_points[n - 1].x() - r, m_points[n - 1].y()) : Point(x_min, b.y());
    } else if (k < n) {
      a = m_points[k - 1];
      b = m_points[k];
    } else {
      a = m_points[n - 1];
      b = m_wrapping ? Point(m_points[0].x() + r, m_points[0].y()) : Point(m_max.x(), a.y());
    }
    int end = L;
    if (k < n) {
      const float e = (b.x() - x_min) / r * float(L);
      end = e > 0.0f ? int(std::min(float(L), e)) : 0;
    }
    const float dx = b.x() - a.x();
    for (; j < end; ++j) {
      const float x = float(j) / float(L - 1) * r + x_min;
      // Coincident points give a vertical step: take its far end.
      if (dx == 0.0f) {
        m_compiled_lut[j] = b.y();
        continue;
      }
      const float t = (x - a.x()) / dx;
      m_compiled_lut[j] = (1.0f - t) * a.y() + t * b.y();
    }
  }
  m_dirty = false;
}

void HorizontalCurve::smooth() {
  const int L = m_compiled_lut_size;
  const int n = num_extra_taps_one_side();
  m_smoothing_dirty = false;
  if (n == 0) {
    std::copy(m_compiled_lut, m_compiled_lut + L, m_smoothed_lut);
    return;
  }
  CV_ASSERT(n * 2 + 1 < m_compiled_lut_size, "Too many taps");
  const float taps = float(2 * n + 1);
  for (int j = 0; j < L; ++j) {
    float sum = 0.0f;
    for (int i = j - n; i <= j + n; ++i) {
      // The double modulo brings negative indices back into the table: -1 of 60 becomes 59.
      // Without wrapping, the edge entry is repeated.
      const int idx = m_wrapping ? ((i % L) + L) % L : std::clamp(i, 0, L - 1);
      sum += m_compiled_lut[idx];
    }
    m_smoothed_lut[j] = sum / taps;
  }
}

const float *HorizontalCurve::smoothed_table() {
  if (m_dirty || !m_lut_storage) compile();
  if (m_smoothing_dirty) smooth();
  return m_smoothed_lut;
}

float HorizontalCurve::evaluate(float x) {
  const float *lut = smoothed_table();
  const int L = m_compiled_lut_size;
  if (L <= 0) return m_default_value;
  float u = (x - m_min.x()) / (m_max.x() - m_min.x());
  u = m_wrapping ? u - std::floor(u) : std::clamp(u, 0.0f, 1.0f);
  const float e = float(L) * u;
  // At u = 1 with 60 entries e is 60, so both indices stop at 59 and the last entry comes back.
  const int i0 = std::min(L - 1, int(e));
  const int i1 = std::min(L - 1, int(e + 1.0f));
  const float w = e - float(i0);
  return (1.0f - w) * lut[i0] + w * lut[i1];
}

void HorizontalCurve::sample(float *values, size_t count) {
  const float *lut = smoothed_table();
  const int L = m_compiled_lut_size;
  if (count == 0) return;
  if (count == size_t(L)) {
    std::copy(lut, lut + L, values);
    return;
  }
  if (L <= 0) {
    std::fill(values, values + count, m_default_value);
    return;
  }
  const float step = float(L) / float(count);
  for (size_t i = 0; i < count; ++i) {
    const float a = float(i) * step;
    const int i0 = int(a);
    const int i1 = std::min(L - 1, int(a + 1.0f));
    values[i] = (a - float(i0)) * lut[i1] + (1.0f - (a - float(i0))) * lut[i0];
  }
}

}  // namespace corvane::curves
