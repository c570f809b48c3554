// Writes the lossless JPEG fuzz target's seeds: small images of each predictor and of 1 to 4 components.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/ljpeg/lossless_jpeg.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::mt19937 rng(1);
  for (int32_t components = 1; components <= 4; ++components)
    for (int32_t predictor = 1; predictor <= 7; ++predictor) {
      const int32_t w = 5 + predictor, h = 3 + components;
      std::vector<uint16_t> px(size_t(w) * size_t(h) * size_t(components));
      // Smooth with noise, and one full-range jump for category 16.
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(i * 300 + rng() % 512);
      px[px.size() / 2] = 0x8000 + px[px.size() / 2 - size_t(components)];
      const auto jpeg = ljpeg::encode16(px, w, h, components, predictor);
      if (!jpeg) return 1;
      std::ofstream(folder / ("c" + std::to_string(components) + "p" + std::to_string(predictor) + ".ljpg"),
                    std::ios::binary)
          .write(reinterpret_cast<const char *>(jpeg.value().data()), std::streamsize(jpeg.value().size()));
    }
  return 0;
}
