/*
 * Computes how many filters a bank configuration has and converts between bucket numbers and a
 * single filter index. The index is a mixed-radix number, so filter_index and
 * decompose_filter_index must nest the parts in the same order.
 */
#include "corvane/pipeline/blade_header.h"

#include <algorithm>

namespace corvane::BLADE {

int32_t BladeHeader::filter_count() const {
  int32_t n = (use_snr_buckets ? num_snrs : 1) * (use_soe_buckets ? num_soes : 1);
  n = n * num_orientations * num_strengths * num_coherences;
  return quadruple ? int32_t(uint32_t(n) << 2) : n;
}

// The first factors are widened before multiplying, so every later product is 64-bit as well.
int64_t BladeHeader::filter_count_wide() const {
  int64_t n = int64_t(use_snr_buckets ? num_snrs : 1) * int64_t(use_soe_buckets ? num_soes : 1);
  n = n * num_orientations * num_strengths * num_coherences;
  return quadruple ? n * 4 : n;
}

int32_t filter_index(const BladeHeader &h, const FilterBuckets &b) {
  const int32_t quadrants = h.quadruple ? 4 : 1;
  const int32_t snrs = h.use_snr_buckets ? h.num_snrs : 1;
  const int32_t soes = h.use_soe_buckets ? h.num_soes : 1;
  // With 3 strengths, 3 coherences and quadrants only, orientation 2, strength 1, coherence 0,
  // quadrant 3 becomes 2*3+1 = 7, then 7*3+0 = 21, then 21*4+3 = 87.
  int32_t i = b.orientation * h.num_strengths + b.strength;
  i = i * h.num_coherences + b.coherence;
  i = i * quadrants + (h.quadruple ? b.quadrant : 0);
  i = i * snrs + (h.use_snr_buckets ? b.snr : 0);
  return i * soes + (h.use_soe_buckets ? b.soe : 0);
}

int32_t decompose_filter_index(const BladeHeader &h, int32_t i, int32_t &orientation,
                               int32_t &strength, int32_t &coherence, int32_t &quadrant,
                               int32_t &snr, int32_t &soe) {
  // A count of 0 (a bank without filters) must not divide by zero.
  const int32_t soes = std::max(h.num_soes, 1), snrs = std::max(h.num_snrs, 1);
  const int32_t coherences = std::max(h.num_coherences, 1), strengths = std::max(h.num_strengths, 1);
  // Peels the parts off from the fastest to the slowest: 87 gives quadrant 3 and leaves 21, then
  // coherence 0 and 7, then strength 1 and orientation 2.
  soe = 0;
  if (h.use_soe_buckets) {
    soe = i % soes;
    i /= soes;
  }
  snr = 0;
  if (h.use_snr_buckets) {
    snr = i % snrs;
    i /= snrs;
  }
  quadrant = 0;
  if (h.quadruple) {
    quadrant = i % 4;
    i /= 4;
  }
  coherence = i % coherences;
  i /= coherences;
  strength = i % strengths;
  i /= strengths;
  orientation = i;
  return orientation;
}

// The buckets cover half a turn: bucket 3 of 12 is a quarter of pi, about 0.785.
float orientation_angle(int32_t n, int32_t b) { return float(b) / float(n) * 3.1415927f; }

}  // namespace corvane::BLADE
