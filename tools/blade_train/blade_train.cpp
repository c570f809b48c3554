/*
 * Learns one denoising filter bank from photographs with noise added to them. Each round in train
 * takes a checkpoint from disk or starts one with the header that calibrate measured, accumulate
 * adds the least-squares sums of each filter to it, and solve turns those sums into weights. From
 * the second round on, the bank of the round before denoises the coarser levels that serve as
 * guides, so training sees the guides that denoise_levels would produce. The bucket ranges must
 * stay the same across rounds, so one calibrated header is shared by them.
 */
#include "blade_train.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include <Eigen/Dense>
#include <HalideRuntime.h>
#include <fmt/format.h>
#include <stb_image.h>

#include "corvane/pipeline/blade_files.h"
#include "pipelines/entry_points.h"

namespace pm::blade_train {

using corvane::Error;
using corvane::Result;
using corvane::BLADE::BLADE_Checkpoint;
using corvane::BLADE::BLADE_FilterBank;
using corvane::BLADE::BLADE_Multiscale_FilterBank_Array;
using corvane::BLADE::BladeHeader;

namespace {

const char *k_photo_folder = "/usr/share/backgrounds";
const char *k_held_back[] = {"Bridge_by_Sander_Klootwijk.jpg", "Dragonfly_by_Bolly.jpg", "greentock_by_Peter_Nerlich.jpg"};
const char *k_training[] = {
    "Picture_0B_by_freespace.jpg",     "Picture_1A_by_freespace.jpg",        "Wine_by_Jakkub_Mede.jpg",
    "aitzgorri_by_Aitzol_Berasategi.jpg", "analogpattern_by_Peter_Nerlich.jpg", "free_by_Peter_Nerlich.jpg",
    "friends_by_Aitzol_Berasategi.jpg", "life_by_Aitzol_Berasategi.jpg",       "picosdeeuropa_by_Aitzol_Berasategi.jpg",
    "seeding_by_Clements_Engelhardt.jpg", "sunset_by_Aitzol_Berasategi.jpg",   "umang_by_Abhishek_Mudgal.jpg"};

constexpr int k_ifs = 7, k_gfs = 3;
// 49 input taps followed by 9 guide taps, 58 in all. add_level writes its rows in this order and
// solve writes the weights back in it, so the two must change together.
constexpr int k_n = k_ifs * k_ifs + k_gfs * k_gfs;  // weights per filter
constexpr int k_rows = k_n + 1;                     // with the target
constexpr int k_batch = 16;
// The rows of a level are summed in this many parts, whatever the thread count, so that
// the sums, and so the bank, come out the same on any number of threads.
constexpr int k_slots = 4;

float srgb_to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

void log(const TrainParams &p, const std::string &text) {
  if (p.verbose) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

// Runs fn(begin, end) over [0, count) in `threads` parts.
template <typename Fn>
void parallel(int threads, int count, Fn &&fn) {
  std::vector<std::thread> pool;
  // Part t covers count * t / parts up to the next part's start, so the ranges meet without gap or
  // overlap: 10 items in 4 parts give 0-2, 2-5, 5-7 and 7-10. fn receives the part number before
  // the range. It must not let an exception out, as that would end the program from inside a
  // std::thread.
  const int parts = std::max(1, std::min(threads, count));
  for (int t = 0; t < parts; ++t)
    pool.emplace_back([&, t] { fn(t, count * t / parts, count * (t + 1) / parts); });
  for (std::thread &th : pool) th.join();
}

// The strength, SNR and SoE ranges are not set here; calibrate measures them and fills them in.
BladeHeader base_header(const TrainParams &p) {
  BladeHeader h;
  h.ifs = k_ifs;
  h.gfs = k_gfs;
  h.taps = 2;
  h.tap_weights[0] = p.tap_weights[0];
  h.tap_weights[1] = p.tap_weights[1];
  h.num_orientations = p.orientations;
  h.num_strengths = p.strengths;
  h.num_coherences = p.coherences;
  h.min_coherence = 0.0f;
  h.max_coherence = 1.0f;
  h.use_snr_buckets = true;
  h.num_snrs = p.snrs;
  h.use_soe_buckets = true;
  h.num_soes = p.soes;
  h.quadruple = true;
  h.training_noise = 0.0f;  // one bank for every level
  return h;
}

BLADE_FilterBank bank_of(const BladeHeader &h) {
  BLADE_FilterBank b;
  b.allocate_filters(h);
  b.update_buffers();
  return b;
}

// Gives one filter index per input pixel. The noise is the amplitude at this level, so callers
// divide it by the level's scale first.
Result<corvane::HalideBuffer<uint16_t, 2>> select(const BLADE_FilterBank &bank, Image &input, Image &guide,
                                                   float noise) {
  corvane::HalideBuffer<uint16_t, 2> index(input.dim[0].extent, input.dim[1].extent);
  index.allocate_host();
  const int rc = bank.multiscale_filter_selection(input.raw(), guide.raw(), noise, index.raw());
  if (rc != 0) return Error("blade_train", "filter selection failed", rc);
  return index;
}

// Depends on its arguments alone, so the choice of pixels and the noise seeds do not change with
// the thread that asks or the order of the work.
uint32_t hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// The normal equations of every filter, for one thread.
struct Grams {
  // Each filter holds a 59 x 59 matrix and a 59 x 16 batch of doubles, about 35 KB, and accumulate
  // keeps k_slots of these sets at once. Memory therefore grows quickly with the bucket counts.
  explicit Grams(int filters)
      : gram(size_t(filters), Eigen::MatrixXd::Zero(k_rows, k_rows)),
        batch(size_t(filters), Eigen::MatrixXd(k_rows, k_batch)),
        fill(size_t(filters), 0),
        count(size_t(filters), 0) {}
  // Rows wait as columns of the filter's batch and enter the matrix 16 at a time, which is cheaper
  // than 16 single updates. Until a flush, up to 15 rows are counted but not yet in gram.
  void add(int k, const double *row) {
    Eigen::MatrixXd &b = batch[size_t(k)];
    int &f = fill[size_t(k)];
    for (int i = 0; i < k_rows; ++i) b(i, f) = row[i];
    ++count[size_t(k)];
    if (++f == k_batch) flush(k);
  }
  void flush(int k) {
    int &f = fill[size_t(k)];
    if (f == 0) return;
    // Adds the batch times its transpose to the upper triangle only, so readers must keep to i <=
    // j. leftCols(f) leaves out columns that still hold rows of an earlier batch.
    gram[size_t(k)].selfadjointView<Eigen::Upper>().rankUpdate(batch[size_t(k)].leftCols(f));
    f = 0;
  }
  void flush_all() {
    for (size_t k = 0; k < gram.size(); ++k) flush(int(k));
  }
  std::vector<Eigen::MatrixXd> gram, batch;
  std::vector<int> fill;
  std::vector<uint64_t> count;
};

// Adds the samples of one level: input taps, guide taps and the clean target, per channel.
// Every noise level counts alike, as the squared error of a photograph does: weighting the
// quiet levels up left the noisy ones' shadows barely cleaned.
void add_level(Grams &grams, const Image &noisy, const Image &guide, const corvane::HalideBuffer<uint16_t, 2> &index,
               const Image &clean, int y0, int y1, float fraction, uint32_t salt) {
  const int w = noisy.dim[0].extent, h = noisy.dim[1].extent;
  const int gw = guide.dim[0].extent, gh = guide.dim[1].extent;
  // Maps the fraction to a threshold on the 32-bit hash: 1 keeps every pixel and 0.25 about one in
  // four. The fraction must lie in [0, 1], since a larger value would not fit the integer.
  const uint32_t keep = uint32_t(double(fraction) * 4294967295.0);
  double row[k_rows];
  const double s = 1.0 / 65535.0;
  auto at = [](const Image &img, int x, int y, int c) {
    // The stride of x is taken to be 1, so images have to be planar, one channel after another.
    return img.data()[size_t(c) * img.dim[2].stride + size_t(y) * img.dim[1].stride + size_t(x)];
  };
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < w; ++x) {
      if (hash(uint32_t(x), uint32_t(y), salt) > keep) continue;
      const int k = index.data()[size_t(y) * index.dim[1].stride + size_t(x)];
      // The channels share the pixel's filter and each adds its own row, so a kept pixel counts as
      // three samples and one set of weights serves all three colours.
      for (int c = 0; c < 3; ++c) {
        int i = 0;
        for (int j = 0; j < k_ifs; ++j) {
          // The window is centred on the pixel, 3 being k_ifs / 2, and taps beyond the border
          // repeat the edge pixel.
          const int yy = std::clamp(y + j - 3, 0, h - 1);
          for (int t = 0; t < k_ifs; ++t) row[i++] = s * at(noisy, std::clamp(x + t - 3, 0, w - 1), yy, c);
        }
        for (int j = 0; j < 3; ++j) {
          // The guide has half the resolution, so input row 5 maps to guide row 2 and reads rows 1
          // to 3. The clamp also covers odd sizes: 5 input rows give 2 guide rows, and row 4 would
          // map to 2, one past the end.
          const int yy = std::clamp((y >> 1) + j - 1, 0, gh - 1);
          for (int t = 0; t < 3; ++t) row[i++] = s * at(guide, std::clamp((x >> 1) + t - 1, 0, gw - 1), yy, c);
        }
        // With the target as last entry, a single matrix gathers the tap products, the tap-target
        // products and the squared target, which is what solve needs for both weights and
        // residual.
        row[k_n] = s * at(clean, x, y, c);
        grams.add(k, row);
      }
    }
}

// The value below which `fraction` of the histogram's mass lies; buckets span [lo, hi).
float quantile(const std::vector<uint64_t> &hist, float lo, float hi, double fraction) {
  uint64_t total = 0;
  for (uint64_t v : hist) total += v;
  // An empty histogram has no quantile, so the upper end of the range stands in.
  if (total == 0) return hi;
  const double target = fraction * double(total);
  double acc = 0;
  const float width = (hi - lo) / float(hist.size());
  for (size_t i = 0; i < hist.size(); ++i) {
    if (acc + double(hist[i]) >= target) {
      // Interpolates inside the bucket that crosses the target. For counts {10, 30} over [0, 4)
      // and fraction 0.5 the target is 20, a third of the way into the second bucket, so the
      // result is 2 * 1.333 = 2.67.
      const double part = hist[i] ? (target - acc) / double(hist[i]) : 0.0;
      return lo + width * (float(i) + float(part));
    }
    acc += double(hist[i]);
  }
  return hi;
}

}  // namespace

std::vector<std::filesystem::path> training_photos() {
  std::vector<std::filesystem::path> out;
  for (const char *name : k_training) out.push_back(std::filesystem::path(k_photo_folder) / name);
  return out;
}

std::vector<std::filesystem::path> held_back_photos() {
  std::vector<std::filesystem::path> out;
  for (const char *name : k_held_back) out.push_back(std::filesystem::path(k_photo_folder) / name);
  return out;
}

Result<Image> load_linear(const std::filesystem::path &path, int downscale) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void *)> pixels(stbi_load(path.c_str(), &w, &h, &channels, 3), stbi_image_free);
  if (!pixels) return Error("blade_train", fmt::format("cannot read {}", path.string()));
  // The input has 8 bits a channel, so 256 entries replace a pow call for each sample.
  float table[256];
  for (int i = 0; i < 256; ++i) table[i] = srgb_to_linear(float(i) / 255.0f);
  // Blocks of f x f pixels are averaged after conversion to linear light. Pixels that do not fill
  // a block are dropped: a width of 1001 with f = 4 gives 250 columns. Factors below 1 count as 1.
  const int f = std::max(downscale, 1), ow = w / f, oh = h / f;
  Image out(ow, oh, 3);
  out.allocate_host();
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        float sum = 0.0f;
        for (int j = 0; j < f; ++j)
          for (int i = 0; i < f; ++i) sum += table[pixels.get()[(size_t(y * f + j) * w + size_t(x * f + i)) * 3 + c]];
        out.data()[size_t(c) * ow * oh + size_t(y) * ow + x] = uint16_t(std::lround(sum / float(f * f) * 65535.0f));
      }
  out.set_host_dirty(true);
  return out;
}

Image add_noise(const Image &clean, const NoiseModel &noise, uint32_t seed) {
  const int w = clean.dim[0].extent, h = clean.dim[1].extent;
  Image out(w, h, 3);
  out.allocate_host();
  const float r2 = noise.read_ratio * noise.read_ratio;
  parallel(8, h, [&](int, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // Each row has its own generator, seeded from the image seed and the row number, so the
      // noise is the same however the rows are split among threads.
      std::mt19937 rng(hash(seed, uint32_t(y), 17));
      std::normal_distribution<float> normal(0.0f, 1.0f);
      for (int c = 0; c < 3; ++c)
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t(c) * w * h + size_t(y) * w + x;
          const float v = float(clean.data()[i]) / 65535.0f;
          // The variance grows linearly with brightness, plus a constant read part that remains at
          // black. With amplitude 0.1 and read_ratio 0, a value of 0.25 gets a deviation of 0.05.
          const float sigma = noise.amplitude * std::sqrt(v + r2);
          out.data()[i] = uint16_t(std::lround(std::clamp(v + sigma * normal(rng), 0.0f, 1.0f) * 65535.0f));
        }
    }
  });
  out.set_host_dirty(true);
  return out;
}

Image copy_of(const Image &img) {
  Image out(img.dim[0].extent, img.dim[1].extent, img.dim[2].extent);
  out.allocate_host();
  std::copy_n(img.data(), size_t(img.dim[0].extent) * img.dim[1].extent * img.dim[2].extent, out.data());
  out.set_host_dirty(true);
  return out;
}

// levels counts the image passed in, so levels = 3 adds two reductions. Callers ask for one more
// than they denoise, because the coarsest denoised level needs a still smaller image as its guide.
std::vector<Image> pyramid(Image level0, int levels) {
  std::vector<Image> out;
  out.push_back(std::move(level0));
  for (int l = 1; l < levels; ++l) {
    // The reference is valid only until the push_back below, which may move the vector's elements.
    Image &above = out.back();
    Image next(above.dim[0].extent / 2, above.dim[1].extent / 2, 3);
    next.allocate_host();
    corvane_bilinear_resizer_u16(above.raw(), next.raw());
    out.push_back(std::move(next));
  }
  return out;
}

int tiled_levels(const BLADE_Multiscale_FilterBank_Array &array, float amplitude) {
  if (!array.single_bank_mode()) return int(std::min<size_t>(array.banks.size(), 3));
  int n = 1;
  // With one bank, a level is added while the noise, halved per level, is above the final level:
  // against 0.03, an amplitude of 0.05 gives 2 levels, 0.08 reaches the limit of 3, and 0.03 or
  // less gives 1.
  for (float c = amplitude; c > array.final_lod_noise_level && n < 3; c *= 0.5f) ++n;
  return n;
}

Result<std::vector<Image>> denoise_levels(const BLADE_Multiscale_FilterBank_Array &array, const std::vector<Image> &noisy,
                                          float amplitude, int levels) {
  std::vector<Image> out(static_cast<size_t>(levels));
  // Runs from the coarsest level to the finest, because each level's result is the guide of the
  // next finer one.
  for (int l = levels - 1; l >= 0; --l) {
    const BLADE_FilterBank &bank = array.single_bank_mode() ? array.banks[0] : array.banks.at(size_t(l));
    Image &input = const_cast<Image &>(noisy[size_t(l)]);
    // The coarsest level has no denoised image below it and takes the noisy one, so noisy must
    // hold levels + 1 images.
    Image &guide = l == levels - 1 ? const_cast<Image &>(noisy[size_t(l) + 1]) : out[size_t(l) + 1];
    // Averaging four independent pixels halves the deviation, so an amplitude of 0.08 is passed as
    // 0.08, 0.04 and 0.02 at levels 0, 1 and 2.
    Result<corvane::HalideBuffer<uint16_t, 2>> index = select(bank, input, guide, amplitude / float(1 << l));
    if (!index) return index.error();
    Image result(input.dim[0].extent, input.dim[1].extent, 3);
    result.allocate_host();
    const int rc = bank.multiscale_inference(input.raw(), guide.raw(), index.value().raw(), result.raw());
    if (rc != 0) return Error("blade_train", "inference failed", rc);
    out[size_t(l)] = std::move(result);
  }
  return out;
}

double psnr(const Image &a, const Image &b) {
  double sum = 0;
  const size_t n = size_t(a.dim[0].extent) * a.dim[1].extent * 3;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a.data()[i]) - double(b.data()[i]);
    sum += d * d;
  }
  // The floor on the mean squared error keeps the division finite: identical images give about 216
  // dB. Both images must have the same size and three packed channels.
  return 10.0 * std::log10(65535.0 * 65535.0 / std::max(sum / double(n), 1e-12));
}

Result<BLADE_Checkpoint> calibrate(const TrainParams &p) {
  // One feature at a time, in fine buckets: the member with every option has the
  // tensor and strength of the trained bank.
  constexpr int kFine = 64;
  // At most the first three photographs are measured, at the first downscale only, so that list
  // must not be empty.
  const size_t photos = std::min<size_t>(p.photos.size(), 3);
  struct Sample {
    std::vector<Image> noisy;
    float amplitude;
    int levels;
  };
  std::vector<Sample> samples;
  BLADE_Multiscale_FilterBank_Array shape;
  shape.final_lod_noise_level = p.final_lod_noise_level;
  // This bank filters nothing; it lets tiled_levels see the bank mode and the final noise level
  // that training will use.
  shape.banks.push_back(bank_of(base_header(p)));
  for (size_t i = 0; i < photos; ++i) {
    Result<Image> clean = load_linear(p.photos[i], p.downscales.front());
    if (!clean) return clean.error();
    for (size_t a = 0; a < p.amplitudes.size(); ++a) {
      const int n = tiled_levels(shape, p.amplitudes[a]);
      samples.push_back({pyramid(add_noise(clean.value(), {p.amplitudes[a]}, uint32_t(1000 + i * 31 + a)), n + 1),
                         p.amplitudes[a], n});
    }
  }
  // Histogram of feature `which` (0 strength, 1 snr, 2 soe) over [lo, hi).
  auto histogram = [&](int which, float lo, float hi) -> Result<std::vector<uint64_t>> {
    BladeHeader h = base_header(p);
    // The measured feature gets 64 buckets and the others one each, so the filter index carries
    // only that feature and the quadrant.
    h.num_orientations = 1;
    h.num_coherences = 1;
    h.num_strengths = which == 0 ? kFine : 1;
    h.num_snrs = which == 1 ? kFine : 1;
    h.num_soes = which == 2 ? kFine : 1;
    h.min_strength = which == 0 ? lo : 0.0f;
    h.max_strength = which == 0 ? hi : 1.0f;
    h.min_snr = which == 1 ? lo : 0.0f;
    h.max_snr = which == 1 ? hi : 1.0f;
    // SoE has an upper bound only and its range mirrors it, so lo plays no part for this feature.
    h.max_soe = which == 2 ? hi : 1.0f;
    BLADE_FilterBank bank = bank_of(h);
    std::vector<uint64_t> hist(kFine, 0);
    for (Sample &s : samples)
      for (int l = 0; l < s.levels; ++l) {
        Result<corvane::HalideBuffer<uint16_t, 2>> index =
            select(bank, s.noisy[size_t(l)], s.noisy[size_t(l) + 1], s.amplitude / float(1 << l));
        if (!index) return index.error();
        const corvane::HalideBuffer<uint16_t, 2> &ix = index.value();
        const size_t count = size_t(ix.dim[0].extent) * ix.dim[1].extent;
        for (size_t i = 0; i < count; ++i) {
          const int v = ix.data()[i];
          // Strength sits above the four quadrants in the index, while SNR and SoE sit below them.
          // An index of 130 means strength bucket 32, or bucket 2 of the finer feature in quadrant
          // 2.
          hist[size_t(which == 0 ? v / 4 : v % kFine)]++;
        }
      }
    return hist;
  };
  BladeHeader h = base_header(p);
  // Strength from 0, the lowest third of the samples in the first bucket.
  {
    float hi = 4.0f, q = hi;
    // Shrinks the range until the quantile lies above its lowest eighth, that is, past at least 8
    // of the 64 fine buckets. A quantile of 0.3 in [0, 4) is too coarse, so it is measured again
    // in [0, 0.5) and accepted there. After six passes the last estimate stands.
    for (int pass = 0; pass < 6; ++pass) {
      Result<std::vector<uint64_t>> hist = histogram(0, 0.0f, hi);
      if (!hist) return hist.error();
      q = quantile(hist.value(), 0.0f, hi, 1.0 / double(p.strengths));
      if (q > hi / 8.0f) break;
      hi /= 8.0f;
    }
    h.min_strength = 0.0f;
    // The quantile becomes the width of one bucket: 0.01 with 3 strengths gives a range of 0 to
    // 0.03.
    h.max_strength = q * float(p.strengths);
  }
  // SNR buckets are geometric: from the 2nd to the 98th percentile of what every
  // amplitude produces at every level, measured in fine geometric buckets.
  {
    const float lo = 1.0e-2f, hi = 1.0e4f;
    Result<std::vector<uint64_t>> hist = histogram(1, lo, hi);
    if (!hist) return hist.error();
    // Turns a quantile of bucket positions back into an SNR on the geometric scale: halfway along,
    // 0.01 * 1000000^0.5 = 10.
    auto at = [&](double fraction) {
      const double position = quantile(hist.value(), 0.0f, float(kFine), fraction) / double(kFine);
      return float(double(lo) * std::pow(double(hi) / double(lo), position));
    };
    h.min_snr = at(0.02);
    h.max_snr = at(0.98);
  }
  // SoE is signed: the middle bucket holds the third of the samples nearest 0.
  {
    float hi = 4.0f, q = hi;
    for (int pass = 0; pass < 6; ++pass) {
      Result<std::vector<uint64_t>> hist = histogram(2, -hi, hi);
      if (!hist) return hist.error();
      std::vector<uint64_t> folded(kFine / 2, 0);
      // Folds the signed histogram about 0 to measure magnitudes: buckets 31 and 32, on either
      // side of 0, both go to entry 0, and buckets 0 and 63 to entry 31.
      for (int i = 0; i < kFine; ++i) folded[size_t(i < kFine / 2 ? kFine / 2 - 1 - i : i - kFine / 2)] += hist.value()[size_t(i)];
      q = quantile(folded, 0.0f, hi, 1.0 / double(p.soes));
      if (q > hi / 8.0f) break;
      hi /= 8.0f;
    }
    // For 3 buckets and q = 0.01 the range is ±0.03, each bucket is 0.02 wide and the middle one
    // spans ±0.01.
    h.max_soe = q * float(p.soes);
  }
  log(p, fmt::format("Feature ranges: strength [0, {}], snr [{}, {}], soe ±{}\n", h.max_strength, h.min_snr, h.max_snr,
                     h.max_soe));
  BLADE_Checkpoint checkpoint;
  checkpoint.initialize(h);
  return checkpoint;
}

Result<void> accumulate(const TrainParams &p, BLADE_Checkpoint &checkpoint,
                        const BLADE_Multiscale_FilterBank_Array *guide_bank, int round) {
  const int N = checkpoint.filter_count();
  const int64_t M = BLADE_Checkpoint::accumulator_count(k_n);
  const BLADE_FilterBank bank = bank_of(checkpoint.header());
  BLADE_Multiscale_FilterBank_Array shape;
  shape.final_lod_noise_level = p.final_lod_noise_level;
  shape.banks.push_back(bank_of(checkpoint.header()));
  std::vector<std::unique_ptr<Grams>> grams;
  const int threads = std::max(1, p.threads);
  // A unit is one photograph at one scale and one amplitude; the counter counts finished units.
  const uint64_t units = uint64_t(p.photos.size()) * p.downscales.size() * p.amplitudes.size();
  // Progress moves by all amplitudes of one view at a time. A resumed run must use the same lists
  // of photographs, downscales and amplitudes, because the counter is only a position in them.
  for (uint64_t u0 = checkpoint.progress_counter; u0 < units; u0 += p.amplitudes.size()) {
    const size_t view = size_t(u0 / p.amplitudes.size());
    // Downscales vary fastest: with two of them, view 5 is photograph 2 at the second downscale.
    const size_t photo = view / p.downscales.size();
    const int downscale = p.downscales[view % p.downscales.size()];
    const auto start = std::chrono::steady_clock::now();
    Result<Image> clean0 = load_linear(p.photos[photo], downscale);
    if (!clean0) return clean0.error();
    grams.clear();
    // Sums start afresh for each view and reach the checkpoint only once the view is complete, so
    // an error midway adds nothing partial to it.
    for (int t = 0; t < k_slots; ++t) grams.push_back(std::make_unique<Grams>(N));
    for (size_t a = 0; a < p.amplitudes.size(); ++a) {
      const float amplitude = p.amplitudes[a];
      const int n = tiled_levels(shape, amplitude);
      // pyramid takes over the image it is given, so a copy goes in and the loaded photograph
      // stays available for the next amplitude.
      std::vector<Image> clean = pyramid(copy_of(clean0.value()), n + 1);
      std::vector<Image> noisy =
          pyramid(add_noise(clean[0], {amplitude}, uint32_t(view * 7919 + a * 104729 + 1)), n + 1);
      // Stays empty in a round without an earlier bank or with a single level; the noisy pyramid
      // then supplies the guides.
      std::vector<Image> denoised;
      if (guide_bank != nullptr && n > 1) {
        Result<std::vector<Image>> d = denoise_levels(*guide_bank, noisy, amplitude, n);
        if (!d) return d.error();
        denoised = std::move(d.value());
      }
      for (int l = 0; l < n; ++l) {
        Image &guide = (l == n - 1 || denoised.empty()) ? noisy[size_t(l) + 1] : denoised[size_t(l) + 1];
        Result<corvane::HalideBuffer<uint16_t, 2>> index =
            select(bank, noisy[size_t(l)], guide, amplitude / float(1 << l));
        if (!index) return index.error();
        const int h = noisy[size_t(l)].dim[1].extent;
        // Changes with view, amplitude, level and round, so later rounds draw a different subset
        // of pixels.
        const uint32_t salt = uint32_t((view * 16 + a) * 8 + l) * 7 + uint32_t(round);
        // Each slot has its own band of rows and its own Grams, so the threads need no lock.
        parallel(threads, k_slots, [&](int, int s0, int s1) {
          for (int slot = s0; slot < s1; ++slot)
            add_level(*grams[size_t(slot)], noisy[size_t(l)], guide, index.value(), clean[size_t(l)],
                      h * slot / k_slots, h * (slot + 1) / k_slots, p.sample_fraction, salt);
        });
      }
    }
    // Into the checkpoint: the packed upper triangle of each filter's matrix.
    parallel(threads, N, [&](int, int k0, int k1) {
      // Work is now split by filter, so each thread writes its own stretch of the accumulators.
      // The slots are added in a fixed order, which matters because floating-point sums depend on
      // it.
      for (int k = k0; k < k1; ++k) {
        double *acc = checkpoint.accumulators.data() + size_t(k) * size_t(M);
        for (auto &g : grams) {
          // Must precede the read of gram, or rows still waiting in the batch would be counted but
          // missing from the sums.
          g->flush(k);
          int e = 0;
          // Row by row from the diagonal, 59 * 60 / 2 = 1770 values for each filter; solve unpacks
          // them in the same order.
          for (int i = 0; i < k_rows; ++i)
            for (int j = i; j < k_rows; ++j) acc[e++] += g->gram[size_t(k)](i, j);
          checkpoint.sample_counts.data()[k] += g->count[size_t(k)];
        }
      }
    });
    // Set after the merge and before the save, so a stored counter matches the sums stored with
    // it.
    checkpoint.progress_counter = u0 + p.amplitudes.size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log(p, fmt::format("round {}: {} / {} ({:.1f} s)\n", round, p.photos[photo].filename().string(), downscale, seconds));
    if (!p.checkpoint.empty()) {
      std::filesystem::path path = p.checkpoint;
      path += fmt::format(".round{}", round);
      if (Result<void> saved = corvane::BLADE::save_checkpoint(path, checkpoint); !saved) return saved.error();
    }
  }
  return {};
}

BLADE_Multiscale_FilterBank_Array solve(const TrainParams &p, const BLADE_Checkpoint &checkpoint) {
  const int N = checkpoint.filter_count();
  const int64_t M = BLADE_Checkpoint::accumulator_count(k_n);
  BLADE_Multiscale_FilterBank_Array array;
  array.final_lod_noise_level = p.final_lod_noise_level;
  array.banks.emplace_back();
  BLADE_FilterBank &bank = array.banks[0];
  bank.allocate_filters(checkpoint.header());
  std::vector<char> solved(size_t(N), 0);
  parallel(std::max(1, p.threads), N, [&](int, int k0, int k1) {
    for (int k = k0; k < k1; ++k) {
      const uint64_t count = checkpoint.sample_counts.data()[k];
      // The floor of 1 keeps filters without samples out of the division by count, even when
      // min_samples is 0.
      if (count < std::max<uint64_t>(p.min_samples, 1)) continue;
      const double *acc = checkpoint.accumulators.data() + size_t(k) * size_t(M);
      Eigen::MatrixXd G(k_rows, k_rows);
      int e = 0;
      for (int i = 0; i < k_rows; ++i)
        for (int j = i; j < k_rows; ++j) G(i, j) = G(j, i) = acc[e++] / double(count);
      Eigen::MatrixXd A = G.topLeftCorner(k_n, k_n);
      const Eigen::VectorXd b = G.col(k_n).head(k_n);
      // The ridge is relative to the mean diagonal entry: a trace of 11.6 over 58 weights is 0.2,
      // so a ridge of 0.001 adds 0.0002. The tiny constant keeps the diagonal positive when the
      // trace is 0.
      const double lambda = p.ridge * A.trace() / k_n + 1e-12;
      A.diagonal().array() += lambda;
      Eigen::LDLT<Eigen::MatrixXd> ldlt(A);
      // Least squares with the weights summing to one (a Lagrange multiplier), so that
      // every filter keeps the mean brightness whatever the noise.
      const Eigen::VectorXd unconstrained = ldlt.solve(b);
      const Eigen::VectorXd towards_sum = ldlt.solve(Eigen::VectorXd::Ones(k_n));
      // If the unconstrained weights sum to 0.9, the correction adds 0.1 in total, shared out in
      // proportion to towards_sum.
      const Eigen::VectorXd w =
          unconstrained - towards_sum * ((unconstrained.sum() - 1.0) / towards_sum.sum());
      // Mean squared error of the final weights, expanded from the stored products so no sample is
      // needed again. It uses G, without the ridge, and the lower bound absorbs negative rounding
      // errors.
      const double residual = std::max(0.0, G(k_n, k_n) - 2.0 * w.dot(b) + w.dot(G.topLeftCorner(k_n, k_n) * w));
      const Eigen::VectorXd var = ldlt.solve(Eigen::MatrixXd::Identity(k_n, k_n)).diagonal() * (residual / double(count));
      corvane::BLADE::BladeFilter &f = bank.filters[size_t(k)];
      for (int i = 0; i < k_n; ++i) {
        f.weights[i] = float(w(i));
        f.weight_variances[i] = float(std::max(var(i), 0.0));
      }
      f.residual_variance = residual;
      solved[size_t(k)] = 1;
    }
  });
  // A filter with too few samples copies the nearest solved one in bucket space.
  auto buckets = [&](int k) {
    int32_t o, s, c, q, r, e;
    corvane::BLADE::decompose_filter_index(bank, k, o, s, c, q, r, e);
    return std::array<int32_t, 6>{o, s, c, q, r, e};
  };
  int copied = 0;
  for (int k = 0; k < N; ++k) {
    if (solved[size_t(k)]) continue;
    const auto a = buckets(k);
    int best = -1, best_distance = 1 << 30;
    // Only filters solved from samples are candidates, so copies are not copied on. On a tie the
    // lowest index wins.
    for (int j = 0; j < N; ++j) {
      if (!solved[size_t(j)]) continue;
      const auto b = buckets(j);
      // Orientation wraps around: with 8 buckets, 7 and 0 are 1 apart, not 7. It also carries the
      // largest weight in the distance, while a different quadrant costs just 1.
      const int dori = std::abs(a[0] - b[0]), ring = std::min(dori, bank.num_orientations - dori);
      const int d = 8 * ring + 4 * std::abs(a[1] - b[1]) + 4 * std::abs(a[2] - b[2]) + (a[3] != b[3]) +
                    4 * std::abs(a[4] - b[4]) + 2 * std::abs(a[5] - b[5]);
      if (d < best_distance) best_distance = d, best = j;
    }
    corvane::BLADE::BladeFilter &f = bank.filters[size_t(k)];
    if (best >= 0) {
      std::copy_n(bank.filters[size_t(best)].weights, k_n, f.weights);
      std::copy_n(bank.filters[size_t(best)].weight_variances, k_n, f.weight_variances);
      f.residual_variance = bank.filters[size_t(best)].residual_variance;
    } else {
      std::fill_n(f.weights, k_n, 0.0f);
      f.weights[(k_ifs * k_ifs) / 2] = 1.0f;  // nothing learned: pass the pixel through
    }
    ++copied;
  }
  log(p, fmt::format("Solved {} filters, {} copied from a neighbour\n", N - copied, copied));
  // Follows the last write to the filters, copies included.
  bank.update_buffers();
  return array;
}

Result<BLADE_Multiscale_FilterBank_Array> train(const TrainParams &p) {
  // Gives Halide's own thread pool the same limit as the threads started here.
  halide_set_num_threads(std::max(1, p.threads));
  BLADE_Multiscale_FilterBank_Array previous;
  bool have_previous = false;
  BLADE_Checkpoint calibrated;
  bool have_calibration = false;
  for (int round = 1; round <= std::max(1, p.rounds); ++round) {
    BLADE_Checkpoint checkpoint;
    std::filesystem::path path = p.checkpoint;
    path += fmt::format(".round{}", round);
    // A round that was already finished is loaded too: accumulate then finds no units left, and
    // solve rebuilds its bank from the stored sums for the next round to use.
    if (!p.checkpoint.empty() && std::filesystem::exists(path)) {
      if (Result<void> loaded = corvane::BLADE::load_checkpoint(path, checkpoint, false); !loaded)
        return loaded.error();
      log(p, fmt::format("Resuming round {} after {} of {} units\n", round, checkpoint.progress_counter,
                         p.photos.size() * p.downscales.size() * p.amplitudes.size()));
    } else {
      if (!have_calibration) {
        Result<BLADE_Checkpoint> c = calibrate(p);
        if (!c) return c.error();
        calibrated = std::move(c.value());
        have_calibration = true;
      }
      checkpoint.initialize(calibrated.header());
    }
    // After a resume the ranges come from the loaded checkpoint, so later rounds keep its buckets
    // and calibration is not run again.
    if (!have_calibration) {
      calibrated.initialize(checkpoint.header());
      have_calibration = true;
    }
    if (Result<void> r = accumulate(p, checkpoint, have_previous ? &previous : nullptr, round); !r) return r.error();
    previous = solve(p, checkpoint);
    have_previous = true;
  }
  return previous;
}

}  // namespace pm::blade_train
