#include "references.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace pm_test {

// Colour of a site: 0 red, 1 green, 2 blue.
int bayer_site_colour(int x, int y, int dx, int dy) {
  int p = 2 * ((y + dy) & 1) + ((x + dx) & 1);
  return p == 0 ? 0 : p == 3 ? 2 : 1;
}

// The reference works with averages of same-coloured neighbours, weighting the
// estimate V as the sum of the neighbours times 4 / count.
Buffer<uint16_t> bayer_reference(const Buffer<uint16_t> &raw, int w, int h, int dx, int dy, int k, int s,
                           const std::array<int, 3> &black) {
  const uint32_t m = s >= 16 ? 0 : (1u << (16 - s)) - 1;
  auto sample = [&](int x, int y) {
    // Mirror by two: the nearest position of the same colour inside the image.
    if (x < 0) x += 2;
    if (x >= w) x -= 2;
    if (y < 0) y += 2;
    if (y >= h) y -= 2;
    return std::min<uint32_t>(raw(x, y), m);
  };
  Buffer<uint16_t> out(w, h, 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int own = bayer_site_colour(x, y, dx, dy);
      for (int c = 0; c < 3; c++) {
        uint32_t v4;  // four times the bilinear estimate
        if (c == own) {
          v4 = 4 * sample(x, y);
        } else {
          uint32_t sum = 0, n = 0;
          for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++) {
              if ((i == 0 && j == 0) || bayer_site_colour(x + i, y + j, dx, dy) != c) continue;
              // Green at a red or blue site uses only the four direct neighbours.
              if (c == 1 && i != 0 && j != 0) continue;
              sum += sample(x + i, y + j);
              n++;
            }
          v4 = sum * 4 / n;
        }
        const uint32_t q = (v4 << k) / 4;
        const uint32_t b = static_cast<uint16_t>(black[c] << k);
        const uint32_t t = q > b ? q - b : 0;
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
  auto mod6 = [](int v) { return ((v % 6) + 6) % 6; };
  return kPattern[mod6(y - oy)][mod6(x - ox)];
}

Buffer<uint16_t> xtrans_reference(const Buffer<uint16_t> &cfa, int w, int h, float normalize, const int black[3], int ox,
                           int oy) {
  auto sample = [&](int x, int y) {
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
          v = n == 2 ? sum * 0.5f : sum * 0.3333333432674408f;
        }
        float o = (v - static_cast<float>(black[c])) * normalize;
        o = std::max(std::min(o, 65535.0f), 0.0f);
        out(x, y, c) = static_cast<uint16_t>(o);
      }
  return out;
}

// Bilinear sampling at pixel centres, edges repeated.
float resize_reference(const Buffer<uint16_t> &in, int ow, int oh, int x, int y, int c) {
  const float sx = float(in.dim(0).extent()) / float(ow), sy = float(in.dim(1).extent()) / float(oh);
  const float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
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
  volatile float q = (r + b) * 0.25f, h = g * 0.5f;
  volatile float lum = q + h;
  volatile float ys = lum * f.ys;
  uint32_t yc = uint32_t(ys + 0.5f);
  volatile float s = 0.5f / std::max(h + q, f.m);
  volatile float cg = s * (h - q);
  cg = cg * f.cgs;
  volatile float co = s * (r - b);
  co = co * f.cos;
  return (yc << f.y_shift) | (uint32_t(cg + f.o) << f.cg_shift) | uint32_t(co + f.o);
}

}  // namespace pm_test
