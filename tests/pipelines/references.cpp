/*
 * Computes, in plain scalar loops, the values image pipelines are expected to produce:
 * demosaicing, resizing, colour packing, histograms, a blurred luminance grid, an iterative fill
 * over log colour ratios, and the choice and use of small filters. Most functions stand apart and
 * return a newly allocated buffer, but some layouts match: the ratios and weights of
 * ratio_reference have the form sweep_reference takes as knowns, with NaN for a missing value. The
 * blade functions form a chain from gradient tensors through smoothing and bucket numbers to
 * filters looked up by index. Float sums keep their grouping, because regrouping changes the
 * rounding.
 */
#include "references.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "pipelines/generators/nazari_tables.h"

namespace pm_test {


// Colour of a site: 0 red, 1 green, 2 blue.
int bayer_site_colour(int x, int y, int dx, int dy) {
  // Only parity matters, and & 1 also works for -1, so bayer_reference may ask for sites just
  // outside the image. Values 1 and 2 are the two greens.
  int p = 2 * ((y + dy) & 1) + ((x + dx) & 1);
  return p == 0 ? 0 : p == 3 ? 2 : 1;
}

// The reference works with averages of same-coloured neighbours, weighting the
// estimate V as the sum of the neighbours times 4 / count.
Buffer<uint16_t> bayer_reference(const Buffer<uint16_t> &raw, int w, int h, int dx, int dy, int k, int s,
                                 const std::array<int, 4> &black) {
  // The largest sample that still fits 16 bits after the shift by s: s = 2 gives 16383, and 16383
  // << 2 is 65532. The case s >= 16 is split off because the shift count would go negative.
  const uint32_t m = s >= 16 ? 0 : (1u << (16 - s)) - 1;
  auto mirror = [&](int &x, int &y) {
    // Mirror by two: the nearest position of the same colour inside the image.
    if (x < 0) x += 2;
    // One step is enough because callers reach at most one site outside: -1 becomes 1 and w
    // becomes w - 2. Width and height must be at least 2, or the result is still outside.
    if (x >= w) x -= 2;
    if (y < 0) y += 2;
    if (y >= h) y -= 2;
  };
  // The site's own level: the greens of red rows and of blue rows have their own.
  auto site_black = [&](int x, int y) {
    const int p = 2 * ((y + dy) & 1) + ((x + dx) & 1);
    // The caller's order is red, green of red rows, blue, green of blue rows, so the last two
    // entries are swapped against p.
    return black[p == 0 ? 0 : p == 1 ? 1 : p == 2 ? 3 : 2];
  };
  // Black off first (never below 0), then the clamp to the range M above it.
  auto sample = [&](int x, int y) {
    mirror(x, y);
    return std::min<uint32_t>(uint32_t(std::max(0, int(raw(x, y)) - site_black(x, y))), m);
  };
  Buffer<uint16_t> out(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int own = bayer_site_colour(x, y, dx, dy);
      for (int c = 0; c < 3; c++) {
        int64_t v4;  // four times the bilinear estimate
        if (c == own) {
          v4 = 4 * int64_t(sample(x, y));
        } else {
          int64_t sum = 0, n = 0;
          for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++) {
              if ((i == 0 && j == 0) || bayer_site_colour(x + i, y + j, dx, dy) != c) continue;
              // Green at a red or blue site uses only the four direct neighbours.
              if (c == 1 && i != 0 && j != 0) continue;
              sum += sample(x + i, y + j);
              n++;
            }
          // For these patterns n is 2 or 4, so the division is exact: neighbours 10 and 13 give 23
          // * 4 / 2 = 46, which stands for 11.5.
          v4 = sum * 4 / n;
        }
        // The estimate with k fractional bits, floored.
        const int64_t t = (v4 << k) / 4;
        // Needs k <= s. With v4 = 46, k = 1 and s = 2, t is 92 / 4 = 23 and the output is 23 << 1
        // = 46, that is 11.5 times 4. A smaller k drops the fraction before the final shift.
        out(x, y, c) = static_cast<uint16_t>(t << (s - k));
      }
    }
  return out;
}

// The 6 x 6 pattern at offset (0, 0); 0 red, 1 green, 2 blue.
static constexpr int kPattern[6][6] = {
    {1, 2, 0, 1, 0, 2}, {0, 1, 1, 2, 1, 1}, {2, 1, 1, 0, 1, 1},
    {1, 0, 2, 1, 2, 0}, {2, 1, 1, 0, 1, 1}, {0, 1, 1, 2, 1, 1},
};

int xtrans_colour(int x, int y, int ox, int oy) {
  // C++ gives a remainder the sign of the dividend, so 6 is added and the remainder taken again:
  // -1 becomes 5. Positions left of or above the pattern offset need this.
  auto mod6 = [](int v) { return ((v % 6) + 6) % 6; };
  return kPattern[mod6(y - oy)][mod6(x - ox)];
}

Buffer<uint16_t> xtrans_reference(const Buffer<uint16_t> &cfa, int w, int h, float normalize, const int black[3], int ox,
                           int oy) {
  auto sample = [&](int x, int y) {
    // Only the place that is read gets clamped. The colour test below uses the unclamped position,
    // so a border neighbour counts under the colour the pattern has there. The limits come from
    // cfa, which may be larger than the output.
    x = std::clamp(x, 0, cfa.dim(0).max());
    y = std::clamp(y, 0, cfa.dim(1).max());
    return static_cast<float>(cfa(x, y));
  };
  Buffer<uint16_t> out(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 3; c++) {
        float v;
        if (xtrans_colour(x, y, ox, oy) == c) {
          v = sample(x, y);
        } else {
          float sum = 0;
          int n = 0;
          for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++) {
              if (i == 0 && j == 0) continue;
              if (c == 1 && i != 0 && j != 0) continue;
              if (xtrans_colour(x + i, y + j, ox, oy) != c) continue;
              sum += sample(x + i, y + j);
              n++;
            }
          EXPECT_TRUE(n == 2 || n == 3) << "pattern gives " << n << " neighbours";
          // The average of three multiplies by the float nearest to one third; dividing by 3 can
          // round differently in the last bit.
          v = n == 2 ? sum * 0.5f : sum * 0.3333333432674408f;
        }
        // Black comes off after the interpolation, by output colour, so the difference may be
        // negative. The clamp has to precede the cast, which is undefined for values outside the
        // 16-bit range and otherwise truncates. An average of 300 with black 256 and normalize 4
        // gives 176.
        float o = (v - static_cast<float>(black[c])) * normalize;
        o = std::max(std::min(o, 65535.0f), 0.0f);
        out(x, y, c) = static_cast<uint16_t>(o);
      }
  return out;
}

// Bilinear sampling at pixel centres, edges repeated.
float resize_reference(const Buffer<uint16_t> &in, int ow, int oh, int x, int y, int c) {
  const float sx = float(in.dim(0).extent()) / float(ow), sy = float(in.dim(1).extent()) / float(oh);
  // The halves move between pixel indices and pixel centres. Shrinking 4 pixels to 2 makes sx = 2,
  // so x = 0 lands on 0.5, midway between input pixels 0 and 1, and x = 1 lands on 2.5.
  const float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
  // Floor, not a cast, because the position can be negative when enlarging: 2 pixels to 4 puts x =
  // 0 at -0.25, which gives cell -1 and ax = 0.75. Both taps then clamp to pixel 0, so the edge
  // value comes out.
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float ax = fx - x0f, ay = fy - y0f;
  auto at = [&](float xf, float yf) {
    int xi = std::clamp(int(xf), in.dim(0).min(), in.dim(0).max());
    int yi = std::clamp(int(yf), in.dim(1).min(), in.dim(1).max());
    return float(in(xi, yi, c));
  };
  const float top = (1 - ax) * at(x0f, y0f) + ax * at(x0f + 1, y0f);
  const float bottom = (1 - ax) * at(x0f, y0f + 1) + ax * at(x0f + 1, y0f + 1);
  return (1 - ay) * top + ay * bottom;
}

// Builds a float from its exact bit pattern, so no decimal conversion takes part in the constants.
// Copying the bytes avoids the undefined behaviour of a pointer cast.
static float bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

const YCoCgFormat kY16CoCg8 = {bits(0x477FFF00), bits(0x37800000), bits(0x437EFFBE), bits(0x427EFFBE), bits(0x42FFFFBF), 16, 8};
const YCoCgFormat kY12CoCg10 = {bits(0x457FEFFC), bits(0x39800000), bits(0x447FBFF0), bits(0x437FBFF0), bits(0x43FFFFF0), 20, 10};

// Luminance, Cg / (2 Y) and Co / Y in single precision, step by step.
uint32_t ycocg_reference(const YCoCgFormat &f, uint16_t R, uint16_t G, uint16_t B) {
  const float k = bits(0x37800080);
  volatile float r = R * k, g = G * k, b = B * k;  // volatile: no contraction, no reordering
  // Together these give (r + 2g + b) / 4 as luminance, while h - q is the green-against-magenta
  // difference used for cg.
  volatile float q = (r + b) * 0.25f, h = g * 0.5f;
  volatile float lum = q + h;
  volatile float ys = lum * f.ys;
  uint32_t yc = uint32_t(ys + 0.5f);
  // For black h + q is 0 and f.m becomes the divisor, so it must be above zero; both differences
  // are then 0 and both chroma fields hold just the offset. Above that floor, cg stays within
  // about 0.5 of zero and co within about 2: pure red gives cg = -0.5 and co = 2, hence the
  // separate scales.
  volatile float s = 0.5f / std::max(h + q, f.m);
  volatile float cg = s * (h - q);
  cg = cg * f.cgs;
  volatile float co = s * (r - b);
  co = co * f.cos;
  // The offset makes the signed chroma non-negative before the conversion, which truncates. The
  // fields are joined without masks, so each value has to fit below the shift of the next.
  return (yc << f.y_shift) | (uint32_t(cg + f.o) << f.cg_shift) | uint32_t(co + f.o);
}

namespace {

using namespace pm_gen::nazari;

// Marks a value that is missing: ratio_reference writes it for clipped pixels and sweep_reference
// gives it no weight.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

int clampi(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// Treats a raw sample as l + c1 * sx * sy + c2 * (sx - sy), where sx and sy alternate by column
// and row. The filters extract the chroma parts, and what remains is l. The three outputs then
// agree with the sample at its own site: sx = sy = 1 gives l + c1, which is green, and sx = 1, sy
// = -1 gives l - c1 + 2 * c2, which is blue.
Buffer<uint16_t> nazari_reference(const Buffer<uint16_t> &raw, int w, int h, float normalize,
                                  const std::array<int, 4> &black, int ox, int oy) {
  const int xmax = raw.dim(0).max(), ymax = raw.dim(1).max();
  // Black-subtracted samples on the output plus a margin of 7.
  const int m = 7;
  auto at = [&](int x, int y) {
    // Black is indexed by the position in the 2 x 2 cell, row first, and ignores ox and oy; this
    // differs from the colour order used in bayer_reference. The parity is taken before clamping.
    const int site = 2 * (y & 1) + (x & 1);
    return double(raw(clampi(x, 0, xmax), clampi(y, 0, ymax))) - black[site];
  };
  auto filter = [&](const float (&t)[11][11], int x, int y) {
    double s = 0;
    for (int dy = -5; dy <= 5; dy++)
      for (int dx = -5; dx <= 5; dx++) s += t[dy + 5][dx + 5] * at(x + dx, y + dy);
    return s;
  };
  const int ew = w + 2 * m, eh = h + 2 * m;
  std::vector<double> ex(size_t(ew) * eh), ey(size_t(ew) * eh);
  // The energies reach two pixels past the output because the 5 x 5 sums below read that far. The
  // margin m keeps those indices inside the vectors.
  for (int y = -2; y < h + 2; y++)
    for (int x = -2; x < w + 2; x++) {
      double hx = 0, hy = 0;
      for (int d = -5; d <= 5; d++) {
        hx += kHighPass[d + 5] * at(x + d, y);
        hy += kHighPass[d + 5] * at(x, y + d);
      }
      ex[size_t(y + m) * ew + x + m] = hx * hx;
      ey[size_t(y + m) * ew + x + m] = hy * hy;
    }
  Buffer<uint16_t> out(w, h, 3);
  auto to16 = [&](double v) { return uint16_t(std::max(std::min(v * normalize, 65535.0), 0.0)); };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double sx = ((x + ox) & 1) == 0 ? 1 : -1, sy = ((y + oy) & 1) == 0 ? 1 : -1;
      const double c1m = filter(kC1m, x, y), c2ma = filter(kC2ma, x, y), c2mb = filter(kC2mb, x, y);
      double exl = 0, eyl = 0;
      for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
          exl += ex[size_t(y + dy + m) * ew + x + dx + m];
          eyl += ey[size_t(y + dy + m) * ew + x + dx + m];
        }
      // More vertical energy favours the estimate from kC2ma: exl = 1 and eyl = 3 give it 0.75 and
      // the other 0.25. A flat area has no energy at all, and the even split avoids 0 / 0.
      const double weight = exl + eyl > 0 ? eyl / (exl + eyl) : 0.5;
      const double c1 = c1m * sx * sy;
      // Multiplying by a sign undoes the alternation, since each sign is its own inverse. The
      // second estimate is carried on -sy, hence the subtraction.
      const double c2 = c2ma * weight * sx - c2mb * (1 - weight) * sy;
      const double l = at(x, y) - c1m - c2 * (sx - sy);
      out(x, y, 0) = to16(l - c1 - 2 * c2);
      out(x, y, 1) = to16(l + c1);
      out(x, y, 2) = to16(2 * c2 + l - c1);
    }
  return out;
}

// Bins are 64 codes wide, so 65535 falls in bin 1023, the last one. The channel is the first
// dimension: rows 0 to 2 count the colours and row 3 the weighted luminance.
Buffer<uint32_t> histogram_reference(const Buffer<uint16_t> &in, const std::array<float, 3> &lum) {
  Buffer<uint32_t> hist(4, 1024);
  hist.fill(0);
  for (int y = in.dim(1).min(); y <= in.dim(1).max(); y++)
    for (int x = in.dim(0).min(); x <= in.dim(0).max(); x++) {
      for (int c = 0; c < 3; c++) hist(c, in(x, y, c) >> 6)++;
      // Storing each product in a volatile rounds it to float by itself and keeps the compiler
      // from fusing it with the addition, which could move a pixel to the next bin.
      volatile float a = lum[0] * float(in(x, y, 0)), b = lum[1] * float(in(x, y, 1)),
                     c = lum[2] * float(in(x, y, 2));
      volatile float ab = a + b;
      const float l = ab + c;
      // Weights that add up to slightly more than 1 could push white past 65535; the clamp keeps
      // the bin inside the table.
      hist(3, int(std::clamp(l, 0.0f, 65535.0f)) >> 6)++;
    }
  return hist;
}

uint16_t normalized_count(uint32_t count, uint32_t largest) {
  // An empty histogram gives 0 here instead of a division by zero. Otherwise the quotient is
  // rounded first and then multiplied: count 50 of a largest 200 gives 327.675 * 50, truncated to
  // 16383.
  if (largest == 0) return 0;
  volatile float q = 65535.0f / float(largest);
  return uint16_t(q * float(count));
}

float color_transform_sum(const float *m, float p0, float p1, float p2, int r) {
  // The matrix is stored by columns, so output row 1 reads m[1], m[4] and m[7].
  return (m[r] * p0 + m[r + 3] * p1) + m[r + 6] * p2;
}

Buffer<float> grid_reference(const Buffer<uint16_t> &in, int GX, int GY, int GZ, float r_sigma,
                             const std::array<float, 3> &lum) {
  const float ln = 9.7039995f, inv_ln = 0.10305029f;
  const float s = 1.0f / r_sigma;
  // The number of bins that pixels can reach; GZ must be at least this large. With r_sigma = 0.25
  // it is 4, and full white, where t is 1, would fall in bin 4 and is held in bin 3.
  const int C = int(s);
  Buffer<float> g(GX, GY, GZ, 2);
  const int W = in.dim(0).extent(), H = in.dim(1).extent();
  for (int gy = 0; gy < GY; gy++)
    for (int gx = 0; gx < GX; gx++) {
      for (int z = 0; z < GZ; z++) {
        // Each cell starts with a small weight and, in channel 0, the log luminance of its bin
        // centre times that weight. Channel 0 divided by channel 1 is therefore defined even where
        // no pixel falls.
        g(gx, gy, z, 0) = (((float(z) + 0.5f) * r_sigma) * ln - ln) * r_sigma * 0.1f;
        g(gx, gy, z, 1) = r_sigma * 0.1f;
      }
      for (int ry = 0; ry < 8; ry++)
        for (int rx = 0; rx < 8; rx++) {
          // Tiles that reach past the image repeat the last column or row, so each tile adds 64
          // samples of 1/64, a total weight of 1.
          const int x = std::min(8 * gx + rx, W - 1), y = std::min(8 * gy + ry, H - 1);
          const float Y = lum[2] * float(in(x, y, 2)) + (lum[0] * float(in(x, y, 0)) + lum[1] * float(in(x, y, 1)));
          // The lower limit keeps the logarithm finite for black and makes t start at about 0;
          // white gives 1.
          const float l = std::max(std::min(Y * 1.5259022e-05f, 1.0f), 1.0f / 16383.0f);
          const float L = std::log(l);
          const float t = L * inv_ln + 1.0f;
          const int z = std::max(std::min(int(t * s), C - 1), 0);
          g(gx, gy, z, 0) += L * 0.015625f;
          g(gx, gy, z, 1) += 0.015625f;
        }
    }
  return g;
}

Buffer<float> blur_reference(const Buffer<float> &grid, bool range) {
  const int GX = grid.dim(0).extent(), GY = grid.dim(1).extent(), GZ = grid.dim(2).extent();
  auto F = [](float m2, float m1, float c0, float p1, float p2) {
    // Weights 1, 4, 6, 4, 1 over 16 leave a constant unchanged away from rounding. The grouping
    // runs from the low side to the high side, so mirroring the arguments may alter the last bit.
    return (p2 + (4.0f * p1 + (6.0f * c0 + (m2 + 4.0f * m1)))) * 0.0625f;
  };
  Buffer<float> bz(GX, GY, GZ, 2), bx(GX, GY, GZ, 2), out(GX, GY, GZ, 2);
  bz.for_each_element([&](int x, int y, int z, int c) {
    auto in = [&](int zz) { return grid(x, y, clampi(zz, 0, GZ - 1), c); };
    // Without range the z pass is a plain copy, and only the two spatial passes blur.
    bz(x, y, z, c) = range ? F(in(z - 2), in(z - 1), in(z), in(z + 1), in(z + 2)) : in(z);
  });
  bx.for_each_element([&](int x, int y, int z, int c) {
    auto in = [&](int xx) { return bz(clampi(xx, 0, GX - 1), y, z, c); };
    bx(x, y, z, c) = F(in(x - 2), in(x - 1), in(x), in(x + 1), in(x + 2));
  });
  out.for_each_element([&](int x, int y, int z, int c) {
    auto in = [&](int yy) { return bx(x, clampi(yy, 0, GY - 1), z, c); };
    out(x, y, z, c) = F(in(y - 2), in(y - 1), in(y), in(y + 1), in(y + 2));
  });
  return out;
}

Buffer<float> cumsum_reference(const Buffer<float> &grid, int oz) {
  const int GX = grid.dim(0).extent(), GY = grid.dim(1).extent(), NZ = grid.dim(2).extent();
  Buffer<float> out(GX, GY, oz);
  std::vector<float> S(NZ + 1);
  for (int y = 0; y < GY; y++)
    for (int x = 0; x < GX; x++) {
      S[0] = 0;
      for (int k = 0; k < NZ; k++) S[k + 1] = S[k] + grid(x, y, k, 1);
      // Entry k is the share of weight in the bins below k: weights 1, 1, 2 give 0, 0.25, 0.5 and,
      // at k = 3, 1. Entries past NZ are 0. The column needs some weight, or the result is 0 / 0;
      // the starting weight in grid_reference provides it.
      for (int k = 0; k < oz; k++) out(x, y, k) = (k <= NZ ? S[k] : 0.0f) / S[NZ];
    }
  return out;
}

Buffer<uint8_t> connectivity_reference(const Buffer<uint16_t> &in, float norm) {
  const int W = in.dim(0).extent(), H = in.dim(1).extent();
  auto s = [&](int x, int y, int c) { return std::sqrt(std::sqrt(std::min(norm * float(in(x, y, c)), 1.0f))); };
  auto energy = [&](int x, int y, int x2, int y2) {
    float t[3];
    for (int c = 0; c < 3; c++) {
      const float d = s(x2, y2, c) - s(x, y, c);
      t[c] = d * d;
    }
    return t[2] + (t[0] + t[1]);
  };
  // Equal pixels give 255, and an energy of 0.001 halves that to 127 after truncation.
  auto strength = [](float e) { return uint8_t((1.0f / (e * 1000.0f + 1.0f)) * 255.0f); };
  Buffer<uint8_t> out(W, H, 2);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      // Channel 0 links a pixel to its right neighbour and channel 1 to the one below. The last
      // column or row is compared with itself and gets 255.
      out(x, y, 0) = strength(energy(x, y, std::min(x + 1, W - 1), y));
      out(x, y, 1) = strength(energy(x, y, x, std::min(y + 1, H - 1)));
    }
  return out;
}

float fastlog_reference(float u) {
  int32_t B;
  std::memcpy(&B, &u, 4);
  const int32_t m = B & int32_t(0x807FFFFF);
  // This is the top mantissa bit for positive u. When it is set, the exponent is lowered by one,
  // so the reduced number lies in [0.75, 1.5) around 1, where the polynomial is used. For u = 3, e
  // is 1, the reduced number is 0.75 and k is 2, since 3 = 0.75 * 4.
  const int32_t e = m >> 22;
  const int32_t fb = (0x3F800000 - e * (1 << 23)) | m;
  float f;
  std::memcpy(&f, &fb, 4);
  f -= 1.0f;
  const int32_t k = (B >> 23) + e - 127;
  const float f2 = f * f;
  return float(k) * 0.693147182f +
         ((((f2 * 0.0764031857f + 0.206252187f) * f2 + 0.333204657f) * f2 + 1.0f) * f +
          ((f2 * -0.162529618f + -0.251102597f) * f2 + -0.499975145f) * f2);
}

Buffer<float> ratio_reference(const Buffer<uint16_t> &in, float inv, const std::array<float, 3> &lum) {
  const int x0 = in.dim(0).min(), x1 = in.dim(0).max(), y0 = in.dim(1).min(), y1 = in.dim(1).max();
  auto v = [&](int x, int y, int c) { return in(clampi(x, x0, x1), clampi(y, y0, y1), c); };
  Buffer<float> out(in.dim(0).extent(), in.dim(1).extent(), 4);
  // Keeps the input's own coordinates, so the loops can write at the same x and y they read.
  out.set_min(x0, y0, 0);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float val[3], clip[3], var[3];
      for (int c = 0; c < 3; c++) {
        val[c] = float(in(x, y, c)) * inv;
        // The brightest value of the 3 x 3 neighbourhood decides clipping, so pixels beside a
        // clipped one are dropped too.
        int M = 0;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) M = std::max<int>(M, v(x + dx, y + dy, c));
        clip[c] = float(M) * inv;
        uint32_t sum = 0;
        float sq = 0;
        for (int dy = -2; dy <= 2; dy++)
          for (int dx = -2; dx <= 2; dx++) {
            const uint32_t s = v(x + dx, y + dy, c);
            sum += s;
            // The square is taken in 32 unsigned bits, which just hold 65535 * 65535 = 4294836225.
            sq += float(s * s);
          }
        const float E = float(sum) * inv * 0.04f, Q = sq * (inv * inv) * 0.04f;
        // Mean of the squares minus square of the mean; rounding can take it slightly below zero
        // in flat areas, hence the limit.
        var[c] = std::max(Q - E * E, 0.0f);
      }
      const float r = val[0], g = val[1], b = val[2];
      const float l = ((std::max({r, g, b}) + lum[0] * r) + lum[1] * g) + lum[2] * b;
      // Up to 0.3 the weight is zero, and from there it grows with the cube: l = 1.3 without
      // variance gives about 100, and variance lowers it.
      const float a = std::max(l, 0.3f) - 0.3f;
      const float weight = 100.0f * (a * a * a) / (160.0f * std::max({var[0], var[1], var[2]}) + 1.0f);
      // The small offset keeps a black channel from asking for the logarithm of zero.
      auto lg = [](float u) { return fastlog_reference(u + 0.000001f); };
      // A ratio depends only on its own two channels, so clipped red still leaves green over blue
      // usable. The weight below needs all three unclipped.
      out(x, y, 0) = std::max(clip[0], clip[1]) < 1 ? lg(r) - lg(g) : kNaN;
      out(x, y, 1) = std::max(clip[1], clip[2]) < 1 ? lg(g) - lg(b) : kNaN;
      out(x, y, 2) = std::max(clip[0], clip[2]) < 1 ? lg(b) - lg(r) : kNaN;
      out(x, y, 3) = std::max({clip[0], clip[1], clip[2]}) < 1 ? weight : 0.0f;
    }
  return out;
}

Buffer<float> field_mipmap_reference(const Buffer<float> &in, int ow, int oh) {
  Buffer<float> out(ow, oh, in.dim(2).extent());
  // Averages 2 x 2 blocks without clamping, so the input must be at least twice the output in both
  // directions. One NaN in a block makes the result NaN.
  out.for_each_element([&](int x, int y, int c) {
    out(x, y, c) = (in(2 * x + 1, 2 * y + 1, c) + (in(2 * x, 2 * y + 1, c) + (in(2 * x, 2 * y, c) + in(2 * x + 1, 2 * y, c)))) *
                   0.25f;
  });
  return out;
}

Buffer<uint8_t> connectivity_mipmap_reference(const Buffer<uint8_t> &in, int ow, int oh) {
  Buffer<uint8_t> out(ow, oh, 2);
  out.for_each_element([&](int x, int y, int c) {
    const float p = ((float(in(2 * x, 2 * y, c)) * float(in(2 * x + 1, 2 * y, c))) * float(in(2 * x, 2 * y + 1, c))) *
                    float(in(2 * x + 1, 2 * y + 1, c));
    // The root of the product of four links, divided by 255: four links of 128 give 16384 / 255,
    // stored as 64. A single zero link cuts the coarse link completely.
    out(x, y, c) = uint8_t(std::sqrt(p) * (1.0f / 255.0f));
  });
  return out;
}

// One smoothing step: each value becomes the weighted mean of itself, its four neighbours and its
// known value. Results go to a separate buffer, so the visiting order has no effect. With
// use_input false the content of in is ignored and only its size counts, which starts the fill
// from knowns alone.
Buffer<float> sweep_reference(bool use_input, const Buffer<float> &in, const Buffer<float> &knowns, float lambda,
                              const Buffer<uint8_t> &conn, int threshold, int ow, int oh) {
  const int W = in.dim(0).extent(), H = in.dim(1).extent();
  const float inv255 = 1.0f / 255.0f;
  Buffer<float> out(ow, oh, 4);
  for (int y = 0; y < oh; y++)
    for (int x = 0; x < ow; x++) {
      const int xr = std::min(x + 1, W - 1), xl = std::max(x - 1, 0), yd = std::min(y + 1, H - 1), yu = std::max(y - 1, 0);
      auto cn = [&](int X, int Y, int ch) {
        const int v = conn(X, Y, ch);
        return float(v < threshold ? 0 : v);
      };
      // Links are stored at the left or upper pixel of a pair, so the left and up links are read
      // from the neighbour.
      const float cR = cn(x, y, 0), cL = cn(xl, y, 0), cD = cn(x, y, 1), cU = cn(x, yu, 1);
      for (int c = 0; c < 3; c++) {
        const float k = knowns(x, y, c);
        const bool known = !std::isnan(k);
        const float wK = known ? knowns(x, y, 3) * lambda : 0.0f;
        const float kK = known ? k * wK : 0.0f;
        auto present = [&](int X, int Y) { return use_input && !std::isnan(in(X, Y, c)); };
        auto w = [&](int X, int Y, float cc) { return present(X, Y) ? cc * inv255 : 0.0f; };
        // Testing for presence is needed although the weight is already 0, because NaN times 0 is
        // still NaN and would spoil the sum.
        auto t = [&](int X, int Y, float ww) { return present(X, Y) ? in(X, Y, c) * ww : 0.0f; };
        const float wS = present(x, y) ? 1.0f : 0.0f;
        const float wR = w(xr, y, cR), wL = w(xl, y, cL), wD = w(x, yd, cD), wU = w(x, yu, cU);
        const float tS = present(x, y) ? in(x, y, c) : 0.0f;
        const float D = ((((wK + wS) + wR) + wL) + wD) + wU;
        const float N = t(x, yu, wU) + (t(x, yd, wD) + (t(xl, y, wL) + (t(xr, y, wR) + (tS + kK))));
        // With nothing present and no weight the value stays missing. A known 2 of weight 1 and an
        // own value of 4, without links, give (2 + 4) / 2 = 3.
        out(x, y, c) = D > 0 ? N / D : kNaN;
      }
      float k3 = lambda * knowns(x, y, 3);
      if (std::isnan(k3)) k3 = 0;
      auto u = [&](int X, int Y, float cc) { return use_input ? (in(X, Y, 3) * cc) * inv255 : 0.0f; };
      const float self = use_input ? in(x, y, 3) : 0.0f;
      const float S = u(x, yu, cU) + (u(x, yd, cD) + (u(xl, y, cL) + (u(xr, y, cR) + (self + k3))));
      // Channel 3 carries confidence and is squeezed below 1 in exact arithmetic: S = 1 gives 0.5
      // and S = 3 gives 0.75.
      out(x, y, 3) = S / (S + 1.0f);
    }
  return out;
}

Buffer<float> upsample_reference(const Buffer<float> &in, int ow, int oh) {
  Buffer<float> out(ow, oh, 4);
  const int W = in.dim(0).extent(), H = in.dim(1).extent();
  // Repeats each source pixel as a 2 x 2 block. The limits serve odd sizes: width 3 enlarged to 7
  // makes x = 6 ask for column 3 and get column 2.
  out.for_each_element(
      [&](int x, int y, int c) { out(x, y, c) = in(std::min(x / 2, W - 1), std::min(y / 2, H - 1), c); });
  return out;
}

int count_far(const Buffer<float> &got, const Buffer<float> &want, float abs, float rel, const char *what) {
  int bad = 0;
  got.for_each_element([&](const int *pos) {
    const float g = got(pos), w = want(pos);
    // A NaN matches only a NaN; against a number the comparison is false and counts as a mismatch.
    // The tolerance grows with the wanted value: abs 0.01 and rel 0.001 allow 0.11 around 100.
    // Reporting stops after five, counting does not.
    const bool ok = std::isnan(w) ? std::isnan(g) : std::fabs(g - w) <= abs + rel * std::fabs(w);
    if (!ok && ++bad <= 5) {
      ADD_FAILURE() << what << " at (" << pos[0] << ", " << pos[1] << ", " << pos[2] << "): got " << g << ", want "
                    << w;
    }
  });
  return bad;
}

}  // namespace pm_test

// ---- The learned denoiser ----

namespace pm_test {

namespace {

const float kBladeK1 = std::bit_cast<float>(0x37800080u);
const float kBladeK2 = std::bit_cast<float>(0x2F800100u);
const float kBladeRho = std::bit_cast<float>(0x3EA2F983u);

struct Clamp {
  int lo, hi;
  int operator()(int v) const { return std::min(std::max(v, lo), hi); }
};

int blade_bucket(float q, int count) {
  // Brings q into a convertible range before the cast. NaN fails both comparisons and becomes 0.
  // With count 4, 3.7 gives 3, 9 gives 3 and -0.5 gives 0.
  float safe = (q > -1.0f && q < float(count)) ? q : (q >= float(count) ? float(count - 1) : 0.0f);
  return std::max(std::min(int(std::floor(safe)), count - 1), 0);
}

int blade_orientation(float theta, int n) {
  float r = (theta * kBladeRho + 1.0f) * float(n);
  float safe = (r >= 0.0f && r <= 1.0e6f) ? r : 0.0f;
  if (n == 0) return 0;
  int v = int(std::nearbyint(safe));
  // Orientations wrap around: with n = 16, a rounded 16 or 32 gives 0 and 17 gives 1. NaN was
  // already turned into 0 above.
  return ((v % n) + n) % n;
}

struct Eigen {
  float D, strength, coherence, theta;
};

// Takes the symmetric tensor with diagonal a, c and off-diagonal b. D is the gap between its
// eigenvalues, and l1 and l2 are their square roots: a = 4, b = 0, c = 1 gives D = 3, roots 2 and
// 1, strength 1 and coherence 1/3. A zero tensor makes coherence 0 / 0, which blade_bucket maps to
// bucket 0.
Eigen blade_features(float a, float b, float c) {
  Eigen e;
  e.D = std::sqrt((a - c) * (a - c) + (b * b) * 4.0f);
  float l1 = std::sqrt(((c + a) + e.D) * 0.5f);
  float l2 = std::sqrt(((c + a) - e.D) * 0.5f);
  e.strength = l1 - l2;
  e.coherence = (l1 - l2) / (l1 + l2);
  e.theta = std::atan2((c - a) + e.D, b * 2.0f);
  return e;
}

// A function over absolute positions, evaluated once per position.
template <typename T, typename F>
struct Memo {
  // The rectangle of positions that may be asked for. The index is not checked, so callers must
  // size it to cover their full reach.
  int x0, y0, w, h;
  F f;
  std::vector<T> values;
  std::vector<char> done;
  Memo(int x0_, int y0_, int w_, int h_, F f_)
      : x0(x0_), y0(y0_), w(w_), h(h_), f(f_), values(size_t(w_) * h_), done(size_t(w_) * h_, 0) {}
  const T &operator()(int x, int y) {
    size_t i = size_t(y - y0) * w + size_t(x - x0);
    if (!done[i]) {
      values[i] = f(x, y);
      done[i] = 1;
    }
    return values[i];
  }
};
// Lets a caller give T and have F deduced, since the type of a lambda cannot be written out.
template <typename T, typename F>
Memo<T, F> memo(int x0, int y0, int w, int h, F f) {
  return Memo<T, F>(x0, y0, w, h, f);
}

using Tensor = std::array<float, 3>;

float diag(const Buffer<uint16_t> &img, int d, int u, int v, int c) {
  auto I = [&](int xx, int yy) { return float(img(xx, yy, c)); };
  return d == 0 ? I(u + 1, v) - I(u, v + 1) : I(u + 1, v + 1) - I(u, v);
}

// The two-tap gradient of channel c at (x, y), both directions.
std::array<float, 2> gradient(const Buffer<uint16_t> &img, float w0, float w1, int x, int y, int c) {
  // The upper limits stop one short of the edge because diag also reads the pixel to the right and
  // below.
  Clamp bx{img.dim(0).min(), img.dim(0).max() - 1}, by{img.dim(1).min(), img.dim(1).max() - 1};
  std::array<float, 2> g;
  for (int d = 0; d < 2; ++d) {
    auto H = [&](int v) { return (w0 * diag(img, d, bx(x - 1), by(v), c) + w1 * diag(img, d, bx(x), by(v), c)) * kBladeK1; };
    g[d] = w0 * H(y - 1) + w1 * H(y);
  }
  return g;
}

}  // namespace

Buffer<uint16_t> blade_selection_reference(const Buffer<uint16_t> &in, const BladeSelectionParams &p, int x0, int y0,
                                           int w, int h) {
  Clamp px{in.dim(0).min(), in.dim(0).max()}, py{in.dim(1).min(), in.dim(1).max()};
  // The smoothing clamps only its neighbour positions, so the requested output must lie inside the
  // input.
  auto T = memo<Tensor>(in.dim(0).min(), in.dim(1).min(), in.dim(0).extent(), in.dim(1).extent(), [&](int x, int y) {
    Tensor t;
    std::array<float, 3> terms[3];
    for (int c = 0; c < 3; ++c) {
      auto I = [&](int xx) { return float(in(xx, y, c)); };
      float S = (((I(px(x - 2)) + I(px(x - 1))) + I(x)) + I(px(x + 1))) + I(px(x + 2));
      auto g = gradient(in, p.w0, p.w1, x, y, c);
      // Dividing by the squared brightness makes the tensor independent of exposure. Over black
      // the terms are not finite; any NaN that reaches the bucket functions selects 0.
      float n = (S * S) * kBladeK2;
      terms[c] = {(g[0] * g[0]) / n, (g[0] * g[1]) / n, (g[1] * g[1]) / n};
    }
    for (int i = 0; i < 3; ++i) t[i] = (terms[0][i] + terms[1][i]) + terms[2][i];
    return t;
  });
  const float k01 = std::bit_cast<float>(0x3DCCCCCDu), k04 = std::bit_cast<float>(0x3ECCCCCDu);
  auto P = memo<Tensor>(in.dim(0).min(), in.dim(1).min(), in.dim(0).extent(), in.dim(1).extent(), [&](int x, int y) {
    Tensor t;
    // The taps are k01, k04, 1, k04, k01, with k04 four times k01. The two sides are grouped
    // differently, so swapping them may change the rounding.
    for (int i = 0; i < 3; ++i)
      t[i] = k01 * T(px(x + 2), y)[i] + (k04 * T(px(x + 1), y)[i] + (T(x, y)[i] + k01 * (T(px(x - 2), y)[i] + 4.0f * T(px(x - 1), y)[i])));
    return t;
  });
  Buffer<uint16_t> out(w, h);
  out.set_min({x0, y0});
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      Tensor s;
      for (int i = 0; i < 3; ++i)
        s[i] = k01 * P(x, py(y + 2))[i] + (k04 * P(x, py(y + 1))[i] + (P(x, y)[i] + k01 * (P(x, py(y - 2))[i] + 4.0f * P(x, py(y - 1))[i])));
      Eigen f = blade_features(s[0], s[1], s[2]);
      int sb = blade_bucket(((f.strength - p.min_strength) / (p.max_strength - p.min_strength)) * float(p.strengths), p.strengths);
      int kb = blade_bucket(((f.coherence - p.min_coherence) / (p.max_coherence - p.min_coherence)) * float(p.coherences), p.coherences);
      int o = blade_orientation(f.theta, p.orientations);
      // A mixed-radix number with coherence changing fastest: 3 strengths and 3 coherences with o
      // = 2, sb = 1, kb = 2 give (2 * 3 + 1) * 3 + 2 = 23. The filter bank must be laid out in the
      // same order.
      out(x, y) = uint16_t((o * p.strengths + sb) * p.coherences + kb);
    }
  return out;
}

Buffer<uint16_t> blade_multiscale_selection_reference(const Buffer<uint16_t> &in, const Buffer<uint16_t> &guide,
                                                      const BladeSelectionParams &p, int x0, int y0, int w, int h) {
  Clamp gpx{guide.dim(0).min(), guide.dim(0).max()}, gpy{guide.dim(1).min(), guide.dim(1).max()};
  const float noise = p.noise > 1.0e-9f ? p.noise : 1.0e-9f;
  // The 25 turns the 5 x 5 sums below into means, so s is brightness relative to noise. The lower
  // limit on noise avoids a division by zero.
  const float t = 1.0f / (noise * 25.0f);
  struct GuidePixel {
    std::array<float, 3> s, alpha;
    float S, N;
    std::array<std::array<float, 2>, 3> grad;
  };
  auto guide_pixel = [&](int u, int v) {
    GuidePixel g;
    std::array<float, 3> B;
    const int pu = gpx(u), pv = gpy(v);
    for (int c = 0; c < 3; ++c) {
      auto M = [&](int vv) {
        auto G = [&](int uu) { return float(guide(uu, vv, c)); };
        return ((((G(gpx(pu - 2)) + G(gpx(pu - 1))) + G(pu)) + G(gpx(pu + 1))) + G(gpx(pu + 2))) * kBladeK1;
      };
      B[c] = (((M(gpy(pv - 2)) + M(gpy(pv - 1))) + M(pv)) + M(gpy(pv + 1))) + M(gpy(pv + 2));
      g.s[c] = B[c] * t;
      // The share given to the full-size gradient: s = 3 gives 0.75, while dark areas lean on the
      // guide.
      g.alpha[c] = g.s[c] / (g.s[c] + 1.0f);
      g.grad[c] = gradient(guide, 1.0f, 1.0f, u, v, c);
    }
    g.S = ((B[0] + B[1]) + B[2]) * t;
    g.N = std::max(B[0], std::max(B[1], B[2]));
    return g;
  };
  const int m = 6;  // the tensor reaches 4 pixels beyond the output, the guide 1 more
  auto G = memo<GuidePixel>((x0 >> 1) - m, (y0 >> 1) - m, (w >> 1) + 2 * m + 2, (h >> 1) + 2 * m + 2, guide_pixel);
  auto T = memo<Tensor>(x0 - m, y0 - m, w + 2 * m, h + 2 * m, [&](int x, int y) {
    // The guide has half the resolution. The shift rounds down, so x = -1 maps to guide column -1,
    // where a division would give 0.
    const GuidePixel &g = G(x >> 1, y >> 1);
    std::array<float, 3> terms[3];
    for (int c = 0; c < 3; ++c) {
      auto gin = gradient(in, p.w0, p.w1, x, y, c);
      float mg[2];
      for (int d = 0; d < 2; ++d) mg[d] = g.grad[c][d] * (1.0f - g.alpha[c]) + gin[d] * g.alpha[c];
      const int pairs[3][2] = {{0, 0}, {0, 1}, {1, 1}};
      for (int i = 0; i < 3; ++i) {
        float v = (mg[pairs[i][0]] * mg[pairs[i][1]]) / (g.N * g.N);
        // The shares of the three channels add up to 1, so brighter channels count for more.
        if (p.snr_buckets) v = (g.s[c] / g.S) * v;
        terms[c][i] = v;
      }
    }
    Tensor r;
    for (int i = 0; i < 3; ++i) r[i] = (terms[0][i] + terms[1][i]) + terms[2][i];
    return r;
  });
  const float kw[7] = {0.1f, 0.3f, 0.7f, 1.0f, 0.7f, 0.3f, 0.1f};
  auto smooth = [&](auto &&at) {
    Tensor r;
    for (int i = 0; i < 3; ++i) {
      float sum = kw[0] * at(-3)[i];
      for (int k = 1; k < 7; ++k) sum = sum + (k == 3 ? at(0)[i] : kw[k] * at(k - 3)[i]);
      r[i] = sum;
    }
    return r;
  };
  auto P = memo<Tensor>(x0 - m, y0 - m, w + 2 * m, h + 2 * m, [&](int x, int y) {
    return smooth([&](int d) { return T(x + d, y); });
  });
  // Two extra pixels cover the strength differences below, which look one pixel to each side.
  auto S = memo<Tensor>(x0 - 2, y0 - 2, w + 4, h + 4, [&](int x, int y) {
    return smooth([&](int d) { return P(x, y + d); });
  });
  auto F = [&](int x, int y) { return blade_features(S(x, y)[0], S(x, y)[1], S(x, y)[2]).strength; };
  Buffer<uint16_t> out(w, h);
  out.set_min({x0, y0});
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const Tensor &s = S(x, y);
      Eigen f = blade_features(s[0], s[1], s[2]);
      int sb = blade_bucket(((f.strength - p.min_strength) / (p.max_strength - p.min_strength)) * float(p.strengths), p.strengths);
      int kb = blade_bucket(((f.coherence - p.min_coherence) / (p.max_coherence - p.min_coherence)) * float(p.coherences), p.coherences);
      int o = blade_orientation(f.theta, p.orientations);
      int n = (o * p.strengths + sb) * p.coherences + kb;
      // Gives each position in a 2 x 2 cell its own filter: n = 5 at even y and odd x becomes 21.
      if (p.quadruple) n = (n * 2 + (y & 1)) * 2 + (x & 1);
      if (p.snr_buckets) {
        const GuidePixel &g = G(x >> 1, y >> 1);
        float snr = ((g.s[0] / g.S) * g.s[0] + (g.s[1] / g.S) * g.s[1]) + (g.s[2] / g.S) * g.s[2];
        // A logarithmic scale: limits 1 and 16 with 4 buckets put snr = 6 at about 2.58, in bucket
        // 2.
        const float q = (std::log(snr / p.min_snr) / std::log(p.max_snr / p.min_snr)) * float(p.snrs);
        n = n * p.snrs + blade_bucket(q, p.snrs);
      }
      if (p.soe_buckets) {
        auto Q0 = [&](int u, int v) { return F(u + 1, v) - F(u, v + 1); };
        auto Q1 = [&](int u, int v) { return F(u + 1, v + 1) - F(u, v); };
        float E0 = ((Q0(x - 1, y - 1) + Q0(x, y - 1)) + Q0(x - 1, y)) + Q0(x, y);
        float E1 = ((Q1(x - 1, y - 1) + Q1(x, y - 1)) + Q1(x - 1, y)) + Q1(x, y);
        float soe = ((E0 * s[1]) * 2.0f + E1) + (f.D + (s[2] - s[0]));
        // Maps the range from -max_soe to max_soe onto the buckets, so 0 falls in the middle:
        // bucket 2 of 4.
        n = n * p.soes + blade_bucket(((soe + p.max_soe) / (p.max_soe * 2.0f)) * float(p.soes), p.soes);
      }
      out(x, y) = uint16_t(n);
    }
  return out;
}

Buffer<uint16_t> blade_inference_reference(const Buffer<uint16_t> &in, const Buffer<uint16_t> *guide,
                                           const Buffer<uint16_t> &index, const Buffer<float> &bank,
                                           const Buffer<float> *guide_bank, int x0, int y0, int w, int h) {
  const int fs = bank.dim(0).extent(), r = (fs - 1) / 2, count = bank.dim(2).extent();
  Clamp X{in.dim(0).min(), in.dim(0).max()}, Y{in.dim(1).min(), in.dim(1).max()};
  Buffer<uint16_t> out(w, h, 3);
  out.set_min({x0, y0, 0});
  for (int c = 0; c < 3; ++c)
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        // An index past the bank uses the last filter.
        const int k = std::min(std::max(int(index(x, y)), 0), count - 1);
        float A = 0.0f;
        for (int j = 0; j < fs; ++j)
          for (int i = 0; i < fs; ++i) A = A + bank(i, j, k) * float(in(X(x + i - r), Y(y + j - r), c));
        float sum = A;
        // A guide requires a guide_bank as well; the same k selects from both, and its 3 x 3 taps
        // are centred on the half-size pixel.
        if (guide != nullptr) {
          Clamp GX{guide->dim(0).min(), guide->dim(0).max()}, GY{guide->dim(1).min(), guide->dim(1).max()};
          float B = 0.0f;
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
              B = B + (*guide_bank)(i, j, k) * float((*guide)(GX((x >> 1) + i - 1), GY((y >> 1) + j - 1), c));
          sum = A + B;
        }
        // Adding 0.5 before truncation rounds to nearest, so 10.6 gives 11.
        out(x, y, c) = uint16_t(std::max(std::min(sum + 0.5f, 65535.0f), 0.0f));
      }
  return out;
}

}  // namespace pm_test
