// The pipeline dispatch of a filter bank: one generated pipeline per supported configuration.
#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "corvane/pipeline/blade_filter_bank.h"
#include "pipelines/denoise_entry_points.h"

namespace corvane::BLADE {

namespace {

// The generated pipelines take plain non-const buffer pointers even for inputs, while the dispatch
// methods are const, so the const is cast away here. The result points at the bank's own buffer,
// not at a copy: whatever a pipeline changes in the buffer's fields stays changed in the bank.
halide_buffer_t *in(const halide_buffer_t &b) { return const_cast<halide_buffer_t *>(&b); }

// Filter selection does not pass ifs on to its pipeline, so nothing there depends on the size. The
// list matches the cases of the two inference switches, so that selection refuses the sizes that
// inference could not apply; a new inference size has to be added here too.
bool supported_size(int32_t size) { return size == 3 || size == 5 || size == 7 || size == 9 || size == 11; }

// Minimum x, minimum y, extent x, extent y: how the trace lines show a buffer.
struct Shown {
  // Borrowed for the duration of one log call. Formatting reads dim[0] and dim[1], so the buffer
  // needs at least two dimensions.
  const halide_buffer_t *b;
};
}  // namespace
}  // namespace corvane::BLADE

// A specialization of an fmt template cannot be declared inside corvane::BLADE, which is why that
// namespace is closed above and reopened below. It has to precede the first trace call that
// formats a Shown. Deriving from the int formatter supplies parse().
template <>
struct fmt::formatter<corvane::BLADE::Shown> : fmt::formatter<int> {
  // A buffer that starts at x 16, y 0 and measures 640 by 480 prints as "(16,0+640,480)".
  template <typename Context>
  auto format(const corvane::BLADE::Shown &s, Context &ctx) const {
    return fmt::format_to(ctx.out(), "({},{}+{},{})", s.b->dim[0].min, s.b->dim[1].min, s.b->dim[0].extent,
                          s.b->dim[1].extent);
  }
};

namespace corvane::BLADE {

namespace {

using Selection = int (*)(halide_buffer_t *, halide_buffer_t *, halide_buffer_t *, int32_t, int32_t, float, float,
                          int32_t, float, float, int32_t, float, float, int32_t, float, float, halide_buffer_t *);

// The multiscale selection member for the option flags; none for SoE buckets without quadrants.
Selection selection_member(const BladeHeader &h) {
  // Ruling this case out first lets the next branch assume the quadrant split, so it only has to
  // choose by the SNR flag.
  if (h.use_soe_buckets && !h.quadruple) return nullptr;
  if (h.use_soe_buckets)
    return h.use_snr_buckets ? corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets_soebuckets
                             : corvane_blade_multiscale_filter_selection_2taps_quadruple_soebuckets;
  if (h.use_snr_buckets)
    return h.quadruple ? corvane_blade_multiscale_filter_selection_2taps_quadruple_snrbuckets
                       : corvane_blade_multiscale_filter_selection_2taps_snrbuckets;
  // Neither bucket flag is set here, which leaves the quadrant split as the only choice.
  return h.quadruple ? corvane_blade_multiscale_filter_selection_2taps_quadruple
                     : corvane_blade_multiscale_filter_selection_2taps;
}

}  // namespace

// The filter size is part of the pipeline's name, so ifs picks the function instead of being
// passed. Only the input weights are used; gfs and the guide bank play no part. The weights come
// from input_filter_bank, so update_buffers must have run since the filters were last written.
int BLADE_FilterBank::inference(halide_buffer_t *observed, halide_buffer_t *filter_index,
                                halide_buffer_t *filtered) const {
  halide_buffer_t *bank = in(input_filter_bank);
  switch (ifs) {
    case 3: return corvane_blade_inference_with_filter_index_fs3(observed, filter_index, bank, filtered);
    case 5: return corvane_blade_inference_with_filter_index_fs5(observed, filter_index, bank, filtered);
    case 7: return corvane_blade_inference_with_filter_index_fs7(observed, filter_index, bank, filtered);
    case 9: return corvane_blade_inference_with_filter_index_fs9(observed, filter_index, bank, filtered);
    case 11: return corvane_blade_inference_with_filter_index_fs11(observed, filter_index, bank, filtered);
    default:
      spdlog::critical("BLADE inference configuration not supported: fs={}", ifs);
      return k_unsupported_configuration;
  }
}

// Uses the bank's own tap weights; the overload below lets a caller supply another tap buffer
// while keeping this bank's bucket settings.
int BLADE_FilterBank::filter_selection(halide_buffer_t *input, halide_buffer_t *filter_index) const {
  return filter_selection(in(tap_weights_buffer), input, filter_index);
}

int BLADE_FilterBank::filter_selection(halide_buffer_t *taps_buffer, halide_buffer_t *input,
                                       halide_buffer_t *filter_index) const {
  // The tap count is fixed by the pipeline, so a bank with any other number of taps is refused
  // before its tap buffer is handed over.
  if (taps != 2 || !supported_size(ifs)) {
    spdlog::critical("BLADE filter selection configuration not supported: fs={} taps={}", ifs, taps);
    return k_unsupported_configuration;
  }
  // The pipeline wants the input before the taps, the reverse of this method's own parameters.
  // Both have the same type, so the compiler would not notice a swap. Of the bucket settings only
  // orientation, strength and coherence are passed.
  return corvane_blade_filter_selection_2taps(input, taps_buffer, num_orientations, num_strengths, min_strength,
                                              max_strength, num_coherences, min_coherence, max_coherence,
                                              filter_index);
}

int BLADE_FilterBank::multiscale_inference(halide_buffer_t *input, halide_buffer_t *guide,
                                           halide_buffer_t *filter_index, halide_buffer_t *filtered) const {
  spdlog::trace("MS-blade[inference]: input{}, guide{}, fib{}, output{}", Shown{input}, Shown{guide},
                Shown{filter_index}, Shown{filtered});
  // With gfs at 0 the guide bank is an empty buffer; the test for a guide size of 3 below keeps
  // such a bank away from the pipelines.
  halide_buffer_t *ib = in(input_filter_bank), *gb = in(guide_filter_bank);
  // An unsuitable gfs skips the switch and an unsuitable ifs breaks out of it, so both end at the
  // one error report below.
  if (gfs == 3) {
    switch (ifs) {
      case 3: return corvane_blade_multiscale_inference_with_filter_index_ifs3_gfs3(input, guide, ib, gb, filter_index, filtered);
      case 5: return corvane_blade_multiscale_inference_with_filter_index_ifs5_gfs3(input, guide, ib, gb, filter_index, filtered);
      case 7: return corvane_blade_multiscale_inference_with_filter_index_ifs7_gfs3(input, guide, ib, gb, filter_index, filtered);
      case 9: return corvane_blade_multiscale_inference_with_filter_index_ifs9_gfs3(input, guide, ib, gb, filter_index, filtered);
      case 11: return corvane_blade_multiscale_inference_with_filter_index_ifs11_gfs3(input, guide, ib, gb, filter_index, filtered);
      default: break;
    }
  }
  spdlog::critical("Multiscale BLADE inference configuration not supported: ifs={} gfs={} ", ifs, gfs);
  return k_unsupported_configuration;
}

int BLADE_FilterBank::multiscale_filter_selection(halide_buffer_t *input, halide_buffer_t *guide,
                                                  float noise_amplitude, halide_buffer_t *filter_index) const {
  return multiscale_filter_selection(in(tap_weights_buffer), input, guide, noise_amplitude, filter_index);
}

int BLADE_FilterBank::multiscale_filter_selection(halide_buffer_t *taps_buffer, halide_buffer_t *input,
                                                  halide_buffer_t *guide, float noise_amplitude,
                                                  halide_buffer_t *filter_index) const {
  spdlog::trace("MS-blade[filter-selection]: input{}, guide{}, output{}", Shown{input}, Shown{guide},
                Shown{filter_index});
  // The option flags choose the function; the sizes are checked separately below because they do
  // not influence which one is picked.
  const Selection member = selection_member(*this);
  if (member == nullptr) {
    // No pipeline has SoE buckets without the quadrant split.
    spdlog::critical("Multiscale BLADE filter selection configuration not supported: soe buckets need quadruple");
    return k_unsupported_configuration;
  }
  if (gfs != 3 || taps != 2 || !supported_size(ifs)) {
    spdlog::critical("Multiscale BLADE filter selection configuration not supported: taps={} quadruple={}", taps,
                     quadruple);
    return k_unsupported_configuration;
  }
  // The selection members share one signature, so each gets the SNR and SoE settings even when its
  // buckets are switched off. The order follows the Selection type, where neighbouring floats and
  // ints could be swapped without a compile error.
  return member(input, guide, taps_buffer, num_orientations, num_strengths, min_strength, max_strength,
                num_coherences, min_coherence, max_coherence, num_snrs, min_snr, max_snr, num_soes, max_soe,
                noise_amplitude, filter_index);
}

void BLADE_FilterBank::inference_fused() const {
  std::printf("BLADE Fused inference kernels not compiled.\n");
  // abort() need not flush stdio buffers, so without this the message could be lost when output
  // goes to a pipe or a file.
  std::fflush(stdout);
  std::abort();
}

void BLADE_FilterBank::multiscale_inference_fused() const { inference_fused(); }

}  // namespace corvane::BLADE
