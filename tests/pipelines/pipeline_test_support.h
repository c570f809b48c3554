// Shared fixtures of the pipeline tests: buffers, the variant tables that let a
// test call each compiled variant directly, and an error hook that returns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include <HalideBuffer.h>
#include <gtest/gtest.h>

#include "pipelines/generated_variants.h"

namespace pm_test {

template <typename T>
using Buffer = Halide::Runtime::Buffer<T>;

template <typename Fn>
struct NamedVariant {
  const char *name;
  Fn fn;
};

#define PM_CPU_VARIANTS(fn)                                                         \
  std::array<pm_test::NamedVariant<decltype(&fn##__baseline)>, 3> {                 \
    {{"baseline", &fn##__baseline}, {"sse41", &fn##__sse41}, {"avx2", &fn##__avx2}} \
  }

// Records the last runtime message and lets the failing call return.
class RuntimeErrors {
 public:
  RuntimeErrors();
  ~RuntimeErrors();
  const std::string &last() const;
  void clear();
};

// A fixture whose tests see runtime failures as return codes.
class PipelineTest : public ::testing::Test {
 protected:
  RuntimeErrors errors;
};

// Runs only with PM_COMPUTE_API=OpenCL and a working device; stands in for the
// compute-API selection with OpenCL chosen (CUDA refused).
class OpenCLTest : public PipelineTest {
 protected:
  void SetUp() override;
};

// Fills with uniform random values in [lo, hi], reproducibly.
template <typename T>
void fill_random(Buffer<T> &b, uint32_t seed, int lo, int hi) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  b.for_each_value([&](T &v) { v = static_cast<T>(dist(rng)); });
  b.set_host_dirty();
}

// Counts the elements of `got` that differ from `want` (same shape), and
// reports the first few.
template <typename T>
int count_mismatches(const Buffer<T> &got, const std::function<T(int, int, int)> &want, const char *what) {
  int bad = 0;
  for (int c = got.dim(2).min(); c <= got.dim(2).max(); c++)
    for (int y = got.dim(1).min(); y <= got.dim(1).max(); y++)
      for (int x = got.dim(0).min(); x <= got.dim(0).max(); x++) {
        T w = want(x, y, c);
        if (got(x, y, c) != w && ++bad <= 5)
          ADD_FAILURE() << what << " at (" << x << ", " << y << ", " << c << "): got " << +got(x, y, c)
                        << ", want " << +w;
      }
  return bad;
}

}  // namespace pm_test
