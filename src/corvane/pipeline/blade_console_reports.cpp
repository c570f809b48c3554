/*
 * Turns filter banks and checkpoints into coloured terminal text. A heat map first runs a value
 * function over the bank to find its range, then hands value and range to a colour function, so
 * one drawing routine serves variances, weight sums and sample counts. Per-filter details go
 * through a table that buffers text by column and prints groups of columns side by side. The
 * colour scales capture their parameters by value, so they can outlive the call that made them.
 */
#include "corvane/pipeline/blade_console_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace corvane::BLADE {

namespace {

// Bucket b as one character; buckets past the table show as '+'.
char bucket_digit(int32_t b) {
  static constexpr char k_digits[] = "0123456789abcdefhijklmop";
  return b >= 0 && b < int32_t(sizeof(k_digits) - 1) ? k_digits[b] : '+';
}

// Blends linearly, then takes a square root that lifts the middle tones and leaves 0 and 255 where
// they are: halfway from 0 to 255 is 127.5, which becomes 180. The clamp also covers t outside 0
// to 1 and keeps the root's argument from going negative.
int channel(float a, float b, float t) {
  const float x = std::clamp(a * (1.0f - t) + b * t, 0.0f, 255.0f);
  return int(std::sqrt(255.0f * x));
}

Colour mix(Colour a, Colour b, float t) {
  // An empty range (min = max) or NaN has no position: take the low end.
  if (!(t >= 0.0f || t < 0.0f) || !std::isfinite(t)) t = 0.0f;
  auto part = [](Colour c, int shift) { return float((c >> shift) & 0xFF); };
  return rgb(channel(part(a, 0), part(b, 0), t), channel(part(a, 8), part(b, 8), t),
             channel(part(a, 16), part(b, 16), t));
}

int red(Colour c) { return int(c & 0xFF); }
int green(Colour c) { return int((c >> 8) & 0xFF); }
int blue(Colour c) { return int((c >> 16) & 0xFF); }

struct Buckets {
  int32_t o, s, c, q, snr, soe;
};
Buckets split(const BladeHeader &h, int32_t i) {
  Buckets b{};
  decompose_filter_index(h, i, b.o, b.s, b.c, b.q, b.snr, b.soe);
  return b;
}

}  // namespace

ColourFunction minmax_color_scale(bool log_scale, Colour low, Colour high) {
  return [=](float v, float min, float max) {
    if (log_scale) {
      // A logarithm needs a positive lower end, so a range starting at 0 begins at a
      // ten-thousandth of max. With min 0 and max 1000 the scale runs from 0.1, and a value of 10
      // lands at 0.5. A value of 0 becomes minus infinity, which mix() draws in the low colour.
      if (min <= 0.0f) min = 0.0001f * max;
      v = std::log(v);
      min = std::log(min);
      max = std::log(max);
    }
    return mix(low, high, (v - min) / (max - min));
  };
}

ColourFunction anchor_colorscale(float anchor, bool symmetric) {
  return [=](float v, float min, float max) {
    const float h = std::max(max - anchor, anchor - min);
    if (v < anchor) {
      const float t = symmetric ? (v + h) / (anchor + h) : (v - min) / (anchor - min);
      return mix(rgb(255, 0, 0), rgb(0, 143, 0), t);
    }
    // Symmetric scaling divides by the larger of the two distances from the anchor. With anchor 1,
    // min -3 and max 3, h is 4, so a value of 3 sits at 0.5; without symmetry it sits at 1. If max
    // equals the anchor, the 0 / 0 ends in mix() as position 0.
    const float t = symmetric ? (v - anchor) / h : (v - anchor) / (max - anchor);
    return mix(rgb(0, 143, 0), rgb(0, 0, 255), t);
  };
}

// Joins three ramps: reds below 0, grey from 0 to 1 and blues above 1. The grey part ignores min
// and max, so equal values inside the unit range look the same in different maps.
ColourFunction extended_unit_colorscale() {
  return [](float v, float min, float max) {
    if (v < 0.0f) return mix(rgb(255, 0, 0), rgb(127, 17, 51), (v - min) / (0.0f - min));
    if (v <= 1.0f) return mix(rgb(0, 0, 0), rgb(255, 255, 255), v);
    return mix(rgb(51, 17, 127), rgb(0, 0, 255), (v - 1.0f) / (max - 1.0f));
  };
}

void print_filter_heatmap(const BLADE_FilterBank &bank, const ValueFunction &value, const ColourFunction &colour) {
  const int32_t N = int32_t(bank.filters.size());
  const int32_t O = std::max(bank.num_orientations, 1);
  const int32_t F = N / O;
  // Also stops when there are fewer filters than orientations; the modulo by F below would
  // otherwise divide by zero.
  if (N == 0 || F == 0) return;
  std::vector<float> values(static_cast<size_t>(N)), average(static_cast<size_t>(F), 0.0f);
  float min = INFINITY, max = -INFINITY;
  for (int32_t i = 0; i < N; ++i) {
    values[size_t(i)] = value(i);
    // The running range is the first argument on purpose: with a NaN value the comparison is false
    // and the range stays as it was.
    min = std::min(min, values[size_t(i)]);
    max = std::max(max, values[size_t(i)]);
    // Orientation is the slowest index, so i % F names the same bucket combination across
    // orientations. With O = 4 and F = 6, filter 14 belongs to orientation 2 and adds a quarter of
    // its value to slot 2.
    average[size_t(i % F)] += values[size_t(i)] / float(O);
  }
  const Colour cmin = colour(min, min, max), cmax = colour(max, min, max);
  std::printf("Min: %e (\x1b[38;2;%d;%d;%dm█\x1b[0m)\n", min, red(cmin), green(cmin), blue(cmin));
  std::printf("Max: %e (\x1b[38;2;%d;%d;%dm█\x1b[0m)\n", max, red(cmax), green(cmax), blue(cmax));
  for (int j = 0; j < 80; ++j) {
    const float t = float(j) / 79.0f;
    const Colour c = colour((1.0f - t) * min + t * max, min, max);
    std::printf("\x1b[38;2;%d;%d;%dm█", red(c), green(c), blue(c));
  }
  std::printf("\x1b[0m\n");
  // Labels the columns by splitting the first filter indices, those of orientation 0, one
  // character per filter. The label takes six characters, like the row prefixes below, so digits
  // stand over their blocks as long as orientations have two digits and strengths one.
  auto legend = [&](const char *rows[], int count, int32_t entries) {
    for (int r = 0; r < count; ++r) {
      std::printf("%5s ", rows[r]);
      for (int32_t j = 0; j < entries; ++j) {
        const Buckets b = split(bank, j);
        const std::string row = rows[r];
        const int32_t v = row == "str" ? b.s : row == "coh" ? b.c : row == "quad" ? b.q : row == "snr" ? b.snr : b.soe;
        std::printf("\x1b[%dm%c", row == "quad" ? 31 + b.q : 31 + v % 5, bucket_digit(v));
      }
      std::printf("\x1b[0m\n");
    }
  };
  const char *rows[] = {"str", "coh", "quad", "snr", "soe"};
  legend(rows, 5, F);
  for (int32_t o = 0; o < O; ++o) {
    std::printf("  o%02d ", o);
    for (int32_t j = 0; j < F; ++j) {
      const Colour c = colour(values[size_t(o * F + j)], min, max);
      std::printf("\x1b[38;2;%d;%d;%dm█", red(c), green(c), blue(c));
    }
    std::printf("\x1b[0m\n");
  }
  std::printf("\n");
  // The second map shows the averages over orientation, one row per strength. The strength line is
  // left out of its legend because the row prefix already gives it.
  const int32_t S = std::max(bank.num_strengths, 1), per_strength = F / S;
  legend(rows + 1, 4, per_strength);
  for (int32_t s = 0; s < S; ++s) {
    std::printf(" str%d ", s);
    for (int32_t k = 0; k < per_strength; ++k) {
      const Colour c = colour(average[size_t(s * per_strength + k)], min, max);
      std::printf("\x1b[38;2;%d;%d;%dm█", red(c), green(c), blue(c));
    }
    std::printf("\x1b[0m\n");
  }
  std::printf("\n");
}

void print_filter_bank(const BLADE_FilterBank &bank) {
  const int32_t N = int32_t(bank.filters.size());
  // Weights are stored as ifs * ifs first, then the secondary block from index `inputs` on; the
  // sums and drawings below rely on that order.
  const int32_t n = bank.weights_per_filter(), inputs = bank.ifs * bank.ifs;
  auto sum = [&](int32_t i, int32_t from, int32_t to) {
    float s = 0.0f;
    for (int32_t j = from; j < to; ++j) s += bank.filters[size_t(i)].weights[j];
    return s;
  };
  std::printf("Filter Bank risidual variance:\n");
  print_filter_heatmap(bank, [&](int32_t i) { return float(std::sqrt(bank.filters[size_t(i)].residual_variance)); },
                       minmax_color_scale(true, rgb(0, 255, 0), rgb(255, 0, 0)));
  std::printf("Filter Bank sum all weights distance to 1:\n");
  print_filter_heatmap(bank, [&](int32_t i) { return sum(i, 0, n); }, anchor_colorscale(1.0f, true));
  if (bank.gfs != 0) {
    std::printf("Filter Bank sum secondary weights:\n");
    print_filter_heatmap(bank, [&](int32_t i) { return sum(i, inputs, n); }, extended_unit_colorscale());
  }
  // Both maxima span the whole bank, so colours can be compared between filters and not just
  // within one.
  float A = 0.0f, V = 0.0f;
  for (const BladeFilter &f : bank.filters)
    for (int32_t j = 0; j < n; ++j) {
      A = std::max(A, std::fabs(f.weights[j]));
      V = std::max(V, f.weight_variances[j]);
    }
  std::printf("Max filter amplitude: %f\n", A);
  std::printf("Max filter stddev: %f\n", std::sqrt(V));
  const float H = std::min(A, 1.0f);
  const int32_t O = std::max(bank.num_orientations, 1), F = N / O;
  if (F == 0) return;
  // Each weight is drawn two characters wide after a leading space, so a 9 x 9 block needs 19 of
  // the 26 columns this gives. The floor of 7 leaves 22 for the text lines. A line wider than the
  // table's width makes print_columns() abort.
  const int width = 2 * std::max({7, bank.ifs, bank.gfs}) + 8;
  ConsoleTable weights(F, width), variances(F, width);
  for (int32_t o = 0; o < O; ++o) {
    for (int32_t c = 0; c < F; ++c) {
      const int32_t i = o * F + c;
      const BladeFilter &f = bank.filters[size_t(i)];
      const Buckets b = split(bank, i);
      weights.printf(c, "Filter %d\no=%02d s=%02d c=%02d\nq=%d snr=%d soe=%d\n", i, b.o, b.s, b.c, b.q, b.snr, b.soe);
      const float vmin = *std::min_element(f.weight_variances, f.weight_variances + n);
      const float vmax = *std::max_element(f.weight_variances, f.weight_variances + n);
      variances.printf(c, "MinVar: %.3e\n", vmin);
      variances.printf(c, "MaxVar: %.3e\n", vmax);
      variances.printf(c, "MaxStd: %.3e\n", std::sqrt(vmax));
      weights.printf(c, "Min: %f\nMax: %.3e\n", *std::min_element(f.weights, f.weights + n),
                     *std::max_element(f.weights, f.weights + n));
      weights.printf(c, "Res: %f\n", f.residual_variance);
      const float total = sum(i, 0, n);
      weights.printf(c, "Sum: \x1b[%dm%f\x1b[0m\n", std::fabs(total - 1.0f) < 0.02f ? 32 : 31, total);
      auto block = [&](int32_t offset, int32_t size) {
        weights.printf(c, "SFW: %.4f\n", sum(i, offset, offset + size * size));
        for (int32_t y = 0; y < size; ++y) {
          weights.printf(c, " ");
          variances.printf(c, " ");
          for (int32_t x = 0; x < size; ++x) {
            const float w = f.weights[offset + y * size + x];
            // Compresses large weights so small ones stay visible: 1/3 becomes 0.5 and 1 becomes
            // 0.75, or green 191 when H is 1. If H is 0, each weight is 0 too and neither division
            // by H is reached.
            const float u = 3.0f * w / (std::fabs(3.0f * w) + 1.0f);
            const int r = u < 0 ? std::clamp(int(-u / H * 255.0f), 0, 255) : 0;
            const int g = u > 0 ? std::clamp(int(u / H * 255.0f), 0, 255) : 0;
            weights.printf(c, "\x1b[38;2;%d;%d;%dm██", r, g, 0);
            // Shade follows the standard deviation relative to the bank's largest: a quarter of
            // the top variance gives a = 0.5 and the colour (100, 40, 45).
            const float a = V > 0 ? std::sqrt(std::max(f.weight_variances[offset + y * size + x], 0.0f)) / std::sqrt(V) : 0;
            variances.printf(c, "\x1b[38;2;%d;%d;%dm██", std::clamp(int(200 * a), 0, 255),
                             std::clamp(int(80 - 80 * a), 0, 255), std::clamp(int(90 - 90 * a), 0, 255));
          }
          weights.printf(c, "\x1b[0m\n");
          variances.printf(c, "\x1b[0m\n");
        }
      };
      block(0, bank.ifs);
      if (bank.gfs >= 1) {
        weights.printf(c, "\x1b[0m\n");
        variances.printf(c, "\x1b[0m\n");
        block(inputs, bank.gfs);
      }
      weights.printf(c, "\x1b[0m\n");
      variances.printf(c, "\x1b[0m\n");
    }
    // Twelve filters share a row of output, rounded up: 30 filters make groups of 12, 12 and 6.
    // Printing empties the columns, which lets both tables be reused for the next orientation.
    const int groups = std::max(1, (F + 11) / 12);
    for (int g = 0; g < groups; ++g) {
      weights.print_columns(g * 12, std::min(F, (g + 1) * 12));
      variances.print_columns(g * 12, std::min(F, (g + 1) * 12));
    }
    std::printf("\n\n\n");
  }
}

void print_checkpoint_stats(const BLADE_Checkpoint &checkpoint) {
  const int32_t N = checkpoint.sample_counts.dim[0].extent;
  const uint64_t *counts = checkpoint.sample_counts.data();
  const int32_t snrs = checkpoint.use_snr_buckets ? std::max(checkpoint.num_snrs, 1) : 1;
  const int32_t soes = checkpoint.use_soe_buckets ? std::max(checkpoint.num_soes, 1) : 1;
  auto buckets = [](int32_t count) { return std::vector<uint64_t>(static_cast<size_t>(std::max(count, 1)), 0); };
  std::vector<uint64_t> per_o = buckets(checkpoint.num_orientations), per_c = buckets(checkpoint.num_coherences),
                        per_s = buckets(checkpoint.num_strengths), per_snr = buckets(snrs), per_soe = buckets(soes);
  std::vector<uint64_t> per_sc = buckets(int32_t(per_s.size() * per_c.size()));
  // Starts at impossible buckets so that the first filter opens a line. Later a new line starts
  // only when orientation, strength or coherence changes, which keeps the remaining variants side
  // by side.
  Buckets previous{-1, -1, -1, 0, 0, 0};
  auto add = [](std::vector<uint64_t> &v, int32_t b, uint64_t n) {
    if (b >= 0 && size_t(b) < v.size()) v[size_t(b)] += n;
  };
  for (int32_t i = 0; i < N; ++i) {
    const Buckets b = split(checkpoint, i);
    const uint64_t n = counts[i];
    add(per_o, b.o, n);
    add(per_c, b.c, n);
    add(per_s, b.s, n);
    add(per_snr, b.snr, n);
    add(per_soe, b.soe, n);
    // The flat table is ordered by strength, then coherence: with 3 coherences, strength 2 and
    // coherence 1 go to slot 7.
    add(per_sc, b.s * int32_t(per_c.size()) + b.c, n);
    if (b.o != previous.o || b.s != previous.s || b.c != previous.c)
      std::printf("\nF%04d (ori=\x1b[%dm%2d\x1b[0m str=\x1b[%dm%d\x1b[0m coh=\x1b[%dm%d\x1b[0m) samples ", i, 31 + b.o % 6,
                  b.o, 31 + b.s % 6, b.s, 31 + b.c % 6, b.c);
    previous = b;
    std::printf(" |  q\x1b[%dm%d\x1b[0m", 31 + b.q, b.q);
    if (checkpoint.num_snrs >= 1) std::printf("snr\x1b[%dm%d\x1b[0m", 31 + b.snr % 6, b.snr);
    if (checkpoint.num_soes >= 1) std::printf("soe\x1b[%dm%d\x1b[0m", 31 + b.soe % 6, b.soe);
    std::printf(": %10llu", static_cast<unsigned long long>(n));
  }
  std::printf("\n");
  const std::pair<const char *, const std::vector<uint64_t> *> totals[] = {
      {"orientation", &per_o}, {"coherence", &per_c}, {"strength", &per_s}, {"SNR", &per_snr}, {"SoE", &per_soe}};
  for (const auto &[name, v] : totals) {
    std::printf("Number of samples per %s:\n", name);
    for (size_t b = 0; b < v->size(); ++b) std::printf("\t%2d: %10llu\n", int(b), static_cast<unsigned long long>((*v)[b]));
  }
  std::printf("Number of samples per coherence & strength:\n");
  for (size_t s = 0; s < per_s.size(); ++s)
    for (size_t c = 0; c < per_c.size(); ++c)
      std::printf("\tstr=%d, coh=%d: %10llu\n", int(s), int(c),
                  static_cast<unsigned long long>(per_sc[s * per_c.size() + c]));
  std::printf("Filter Bank sample counts:\n");
  // The heat map needs a bank of the checkpoint's layout; only the header is read.
  BLADE_FilterBank layout;
  static_cast<BladeHeader &>(layout) = checkpoint.header();
  // The heat map takes its filter count from this list's size, while the values come from the
  // sample counts.
  layout.filters.resize(size_t(N));
  print_filter_heatmap(layout, [&](int32_t i) { return float(counts[i]); },
                       minmax_color_scale(true, rgb(255, 0, 0), rgb(0, 255, 0)));
}

// ---- ConsoleTable ----

ConsoleTable::ConsoleTable(int columns, int width) : m_columns(size_t(std::max(columns, 0))), m_width(std::min(width, 128)) {}

void ConsoleTable::printf(int column, const char *format, ...) {
  if (column < 0 || size_t(column) >= m_columns.size()) return;
  Column &c = m_columns[size_t(column)];
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (written < 0) return;
  // A column keeps at most its 16384 bytes; what does not fit is dropped.
  const size_t room = k_column_bytes - 1 - std::min<size_t>(c.text.size(), k_column_bytes - 1);
  // vsnprintf returns the length before truncation, so it can exceed what the buffer holds: a
  // 2000-byte message contributes 1023 bytes, or fewer if the column has less room.
  const size_t take = std::min({size_t(written), sizeof buffer - 1, room});
  c.text.append(buffer, take);
  c.length += uint32_t(take);
}

int visible_width(const char *text, size_t length) {
  int width = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == 0x1b) {
      while (i < length && text[i] != 'm') ++i;
      // The inner loop stops on the 'm' and the outer increment steps past it. An unfinished
      // sequence hides the rest of the line.
      continue;
    }
    // A block character is three UTF-8 bytes, and only its lead byte is counted.
    if ((ch & 0xC0) == 0x80) continue;
    ++width;
  }
  return width;
}

void ConsoleTable::print_columns(int first, int end) {
  // `first` must not be negative, since it is used as an index; `end` is brought into range here.
  if (end < 0 || size_t(end) > m_columns.size()) end = int(m_columns.size());
  if (first >= end) {
    std::printf("\n");
    return;
  }
  std::vector<size_t> cursor(size_t(end - first), 0);
  // Each pass prints one line from each column, and finished columns are padded to keep the others
  // aligned. The loop ends after a pass that found no text, so a blank row closes the group.
  for (bool printed = true; printed;) {
    printed = false;
    for (int k = first; k < end; ++k) {
      const std::string &text = m_columns[size_t(k)].text;
      size_t &at = cursor[size_t(k - first)];
      if (at >= text.size()) {
        std::printf("%*s", m_width, "");
      } else {
        size_t stop = text.find('\n', at);
        if (stop == std::string::npos) stop = text.size();
        const int visible = visible_width(text.data() + at, stop - at);
        if (visible > m_width) {
          std::printf("\nToo many characters in column: %d width=%d\n", visible, m_width);
          std::printf("Attempted to print: %.*s\n", int(stop - at), text.data() + at);
          std::printf("Whole buffer:\n%s\n", text.c_str());
          // abort() need not flush stdio, so the diagnostics are pushed out first.
          std::fflush(stdout);
          std::abort();
        }
        // Padding is worked out from the visible width because printf's own field width counts
        // bytes, including escapes.
        std::printf("%.*s%*s", int(stop - at), text.data() + at, m_width - visible, "");
        at = stop + 1;
        printed = true;
      }
      std::printf(" | ");
    }
    std::printf("\n");
  }
  // Only the printed columns are emptied; later groups still hold their text.
  for (int k = first; k < end; ++k) {
    m_columns[size_t(k)].text.clear();
    m_columns[size_t(k)].length = 0;
  }
}

}  // namespace corvane::BLADE
