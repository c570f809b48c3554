// corvane::BLADE::BladeHeader: the configuration of a filter bank, and the numbering of its filters.
#pragma once

#include <cstdint>

namespace corvane::BLADE {

inline constexpr int k_max_taps = 16;

// The same 20 fields in a bank, a checkpoint and every file kind; copied as one block.
struct BladeHeader {
  int32_t ifs = 0;
  int32_t gfs = 0;
  int32_t taps = 0;
  float tap_weights[k_max_taps] = {};
  int32_t num_orientations = 12;
  int32_t num_strengths = 1;
  float min_strength = 0.0f;
  float max_strength = 1.0f;
  int32_t num_coherences = 1;
  float min_coherence = 0.0f;
  float max_coherence = 1.0f;
  bool use_snr_buckets = false;
  int32_t num_snrs = 1;
  float min_snr = 0.0f;
  float max_snr = 0.0f;
  float training_noise = 0.0f;
  bool use_soe_buckets = false;
  int32_t num_soes = 1;
  float max_soe = 1.0f;
  bool quadruple = false;

  // n: ifs² input weights followed by gfs² guide weights.
  int32_t weights_per_filter() const { return ifs * ifs + gfs * gfs; }
  // N, in 32 bits as the pipelines see it.
  int32_t filter_count() const;
  // N without wrap-around, for checking what a file claims.
  int64_t filter_count_wide() const;
};

struct FilterBuckets {
  int32_t orientation = 0;
  int32_t strength = 0;
  int32_t coherence = 0;
  int32_t quadrant = 0;
  int32_t snr = 0;
  int32_t soe = 0;
};

// Orientation varies slowest, the SoE bucket fastest; disabled parts are 0.
int32_t filter_index(const BladeHeader &header, const FilterBuckets &buckets);

// Inverse of filter_index; returns the orientation.
int32_t decompose_filter_index(const BladeHeader &header, int32_t index, int32_t &orientation,
                               int32_t &strength, int32_t &coherence, int32_t &quadrant,
                               int32_t &snr, int32_t &soe);

// Angle in radians of orientation bucket b of n.
float orientation_angle(int32_t n, int32_t b);

}  // namespace corvane::BLADE
