/*
 * Builds the evaluator on first use and keeps it; the default sampling calls it at even steps, so
 * later point edits show without rebuilding it.
 */
#include "corvane/curves/Curve.h"

namespace corvane::curves {

std::function<float(float)> &Curve::get_function() {
  if (!m_function) m_function = create_function();
  return m_function;
}

void Curve::sample(float *values, size_t count) {
  const auto &f = get_function();
  const float range = m_max.x() - m_min.x();
  const float last = count > 1 ? float(count - 1) : 1.0f;  // one sample sits at x_min
  for (size_t i = 0; i < count; ++i) values[i] = f(float(i) / last * range + m_min.x());
}

}  // namespace corvane::curves
