// Variant choice of the entry points: the feature queries, the hook's answers,
// the compute-API seam, and the codes a failing call returns.
#include <atomic>
#include <thread>
#include <vector>

#include <HalideRuntime.h>

#include "pipeline_test_support.h"
#include "pipelines/entry_points.h"
#include "pipelines/pipeline_error.h"
#include "pipelines/runtime_error.h"
#include "pipelines/target_choice.h"
#include "pipelines/variant_slot.h"

namespace {

using corvane::pipelines::Variant;
using corvane::pipelines::VariantSet;
using corvane::pipelines::VariantSlot;
using pm_test::Buffer;

// A target-feature hook that refuses the listed variants' feature bits and
// counts the queries it gets.
struct Hook {
  // Atomic because the hook may be called from two threads at once in the concurrency test.
  static inline std::atomic<int> queries{0};
  static inline uint64_t refused = 0;

  // Answers no as soon as one refused bit occurs in the first feature word, and yes otherwise.
  // Later words are ignored, so a refusal works for features numbered below 64.
  static int answer(int count, const uint64_t *words) {
    queries++;
    return count >= 1 && (words[0] & refused) != 0 ? 0 : 1;
  }
};

// Removes the bits that Baseline's query also carries. If shared bits stayed in the mask, refusing
// one variant would refuse the others that contain them too. The AVX2 query does not include the
// SSE4.1 bit, so these two can be refused separately.
uint64_t feature_bits(Variant v) {
  return corvane::pipelines::query_words(v).words[0] & ~corvane::pipelines::query_words(Variant::Baseline).words[0];
}

class EntryPoints : public pm_test::PipelineTest {
 protected:
  // Sets the mask and clears the counter before the hook is installed, so the first query already
  // sees the new state.
  void refuse(std::initializer_list<Variant> variants) {
    Hook::refused = 0;
    for (Variant v : variants) Hook::refused |= feature_bits(v);
    Hook::queries = 0;
    m_previous = halide_set_custom_can_use_target_features(&Hook::answer);
  }
  ~EntryPoints() override {
    if (m_previous != nullptr) halide_set_custom_can_use_target_features(m_previous);
  }

 private:
  halide_can_use_target_features_t m_previous = nullptr;
};

// Fake variants that report which of them ran.
std::atomic<int> g_ran{-1};
template <int N>
int fake(int arg) {
  g_ran = N;
  return arg;
}
using FakeFn = int (*)(int);
// Indexed by the numeric value of Variant, and fake<N> stores its own N in g_ran. The tests
// compare g_ran with the cast enum value, so this order must follow the enum.
constexpr std::array<FakeFn, 5> kFakes = {&fake<0>, &fake<1>, &fake<2>, &fake<3>, &fake<4>};

TEST(FeatureWords, UseThisRuntimesNumbering) {
  // sse41 is bit 4, no_bounds_query 3 and no_runtime 31 in this runtime.
  EXPECT_EQ(corvane::pipelines::query_words(Variant::Sse41).words[0], 0x80000018u);
  // The shifts are done in 64 bits, since no_runtime is bit 31 and would reach the sign bit of a
  // plain int.
  EXPECT_EQ(corvane::pipelines::query_words(Variant::Avx2).words[0],
            (1ull << halide_target_feature_no_bounds_query) | (1ull << halide_target_feature_avx2) |
                (1ull << halide_target_feature_fma) | (1ull << halide_target_feature_no_runtime));
  // CUDA's query leaves the second word empty, so the hook's look at the first word is enough to
  // refuse it.
  EXPECT_EQ(corvane::pipelines::query_words(Variant::Cuda).words[1], 0u);
}

TEST_F(EntryPoints, ChoiceFollowsTheHook) {
  // Without this mark the slot would leave the GPU variants out, and the last two cases could not
  // reach them.
  corvane::pipelines::mark_compute_api_selected();
  struct Case {
    std::vector<Variant> refused;
    Variant want;
  };
  const Case cases[] = {
      {{Variant::OpenCL, Variant::Cuda}, Variant::Avx2},
      {{Variant::OpenCL, Variant::Cuda, Variant::Avx2}, Variant::Sse41},
      {{Variant::OpenCL, Variant::Cuda, Variant::Avx2, Variant::Sse41}, Variant::Baseline},
      {{Variant::Cuda, Variant::Avx2, Variant::Sse41}, Variant::OpenCL},  // a GPU wins over every processor answer
      {{}, Variant::Cuda},
  };
  for (const Case &c : cases) {
    std::initializer_list<Variant> none = {};
    // refuse() takes an initializer list, which cannot be made from the vector in the case. It is
    // called with an empty list to clear the mask and the counter, and the bits are added one by
    // one below.
    refuse(none);
    for (Variant v : c.refused) Hook::refused |= feature_bits(v);
    // A fresh slot for each case, because a slot keeps its first choice once the compute API is
    // marked as selected.
    VariantSlot<FakeFn> slot(VariantSet::All, kFakes);
    EXPECT_EQ(slot.get()(7), 7);
    EXPECT_EQ(g_ran, static_cast<int>(c.want)) << corvane::pipelines::variant_name(c.want);
    EXPECT_EQ(Hook::queries, 4) << "all four queries, always";
  }
}

TEST_F(EntryPoints, RefusedAvx2RunsSse41AndChoosesOnce) {
  refuse({Variant::Avx2, Variant::OpenCL, Variant::Cuda});
  corvane::pipelines::mark_compute_api_selected();
  VariantSlot<FakeFn> slot(VariantSet::All, kFakes);
  slot.get()(0);
  EXPECT_EQ(g_ran, static_cast<int>(Variant::Sse41));
  slot.get()(0);
  slot.get()(0);
  // Still 4 after three calls: the later two used the kept function without asking the hook again.
  EXPECT_EQ(Hook::queries, 4);
  EXPECT_EQ(slot.chosen(), kFakes[static_cast<int>(Variant::Sse41)]);

  // A real entry point asks on its first call only, and runs.
  Hook::queries = 0;
  Buffer<uint16_t> in(16, 16, 3), out(16, 16, 3);
  in.fill(5);
  // The entry point has a slot of its own, separate from the one above. The count of 4 relies on
  // this being its first use in the process.
  ASSERT_EQ(corvane_rotate_ud(in, out), 0);
  ASSERT_EQ(corvane_rotate_ud(in, out), 0);
  EXPECT_EQ(Hook::queries, 4);
  EXPECT_EQ(out(3, 3, 2), 5);
}

TEST_F(EntryPoints, NoGpuVariantIsKeptBeforeTheComputeApiIsChosen) {
  refuse({});  // like the runtime's own test: every GPU query answered yes
  // The mark is state of the whole process, and this test needs to see the time before it is set.
  if (corvane::pipelines::compute_api_selected()) GTEST_SKIP() << "needs a fresh process (CTest runs each case alone)";
  VariantSlot<FakeFn> slot(VariantSet::All, kFakes);
  slot.get()(0);
  EXPECT_EQ(g_ran, static_cast<int>(Variant::Avx2));
  EXPECT_EQ(slot.chosen(), nullptr) << "a choice made before the selection is not kept";
  EXPECT_EQ(Hook::queries, 2) << "only the processor queries";

  // The real entry points run on the processor meanwhile.
  Buffer<uint16_t> in(16, 16, 3), out(16, 16, 3);
  in.fill(9);
  EXPECT_EQ(corvane_rotate_cw(in, out), 0);
  EXPECT_EQ(out(0, 0, 0), 9);

  // The same slot is asked again after the mark. It had kept nothing, so it now makes a full
  // choice, and with CUDA refused that is OpenCL, although AVX2 ran before.
  corvane::pipelines::mark_compute_api_selected();
  Hook::refused = feature_bits(Variant::Cuda);
  slot.get()(0);
  EXPECT_EQ(g_ran, static_cast<int>(Variant::OpenCL));
  EXPECT_EQ(slot.chosen(), kFakes[static_cast<int>(Variant::OpenCL)]);
}

TEST_F(EntryPoints, CopiesAskOnlyTheirOwnQueries) {
  refuse({Variant::Cuda});
  corvane::pipelines::mark_compute_api_selected();
  VariantSlot<FakeFn> cpu(VariantSet::CpuOnly, kFakes);
  // OpenCL is not refused here and would win in a slot with all variants; AVX2 shows that the
  // processor set leaves it out.
  cpu.get()(0);
  EXPECT_EQ(g_ran, static_cast<int>(Variant::Avx2));
  EXPECT_EQ(Hook::queries, 2);
  // The GPU-only copy asks about CUDA alone and otherwise takes OpenCL.
  Hook::queries = 0;
  VariantSlot<FakeFn> gpu(VariantSet::GpuOnly, kFakes);
  gpu.get()(0);
  EXPECT_EQ(g_ran, static_cast<int>(Variant::OpenCL));
  EXPECT_EQ(Hook::queries, 1);
}

TEST_F(EntryPoints, ConcurrentFirstCallsAgree) {
  refuse({Variant::OpenCL, Variant::Cuda});
  corvane::pipelines::mark_compute_api_selected();
  VariantSlot<FakeFn> slot(VariantSet::All, kFakes);
  // Each thread writes its own element, and both are read after the joins. Whichever thread
  // finishes choosing first, both must get the function that the slot keeps.
  std::atomic<FakeFn> seen[2];
  std::thread a([&] { seen[0] = slot.get(); }), b([&] { seen[1] = slot.get(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0].load(), seen[1].load());
  EXPECT_EQ(slot.chosen(), seen[0].load());
}

TEST_F(EntryPoints, ArgumentChecksReturnTheirCodes) {
  // The third buffer has two dimensions instead of three, for the dimension check below.
  Buffer<uint16_t> in(16, 16, 3), out(16, 16, 3), flat(16, 16);
  in.fill(0);
  EXPECT_EQ(corvane_rotate_ud(nullptr, out), halide_error_code_buffer_argument_is_null);
  EXPECT_EQ(corvane_rotate_ud(flat, out), halide_error_code_bad_dimensions);
  Buffer<float> wrong_type(16, 16, 3);
  EXPECT_EQ(corvane_rotate_ud(in, wrong_type), halide_error_code_bad_type);
  // A device-dirty input to a processor variant computes nothing.
  out.fill(3);
  in.raw_buffer()->set_device_dirty(true);
  // The AVX2 variant is called by name, so no choice by the hook can send the dirty buffer to a
  // GPU variant.
  EXPECT_EQ(corvane_rotate_ud__avx2(in, out), halide_error_code_device_dirty_with_no_device_support);
  in.raw_buffer()->set_device_dirty(false);
  // The value filled in before the call is still there, so the failure came before any output was
  // written.
  EXPECT_EQ(out(0, 0, 0), 3);
}

// No handler is installed here: linking the entry points must be enough.
TEST(RuntimeErrorHandler, LogsAndReturnsTheCode) {
  Buffer<uint16_t> raw(96, 200), out(96, 200, 3);
  raw.fill(0);
  const int code = corvane_demosaic_bilinear_RGGB_uint16_2_bit_extra__baseline(2, 0, 0, 0, 0, raw, out);
  EXPECT_EQ(code, halide_error_code_requirement_failed);
  // A nonzero code becomes an error that carries the same code and a fixed reason, and 0 becomes a
  // result that holds a value.
  corvane::Result<void> r = corvane::pipelines::pipeline_result(code, "demosaic", "Demosaic failed");
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error().code, halide_error_code_requirement_failed);
  EXPECT_EQ(r.error().reason, "halide pipeline error");
  EXPECT_TRUE(corvane::pipelines::pipeline_result(0, "demosaic", "unused").has_value());
}

}  // namespace
