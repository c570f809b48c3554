// nefwrite: writes a synthetic Nikon NEF of the generated scene.
//   nefwrite OUT.nef [--size WxH] [--bits 12|14] [--kind lossless|lossy|direct] [--split ROW]
//            [--seeds A,B,C,D] [--noise F] [--long-table] [--little-endian] [--iso N]
//            [--make TEXT] [--model TEXT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NefWriter.h"

namespace {

// The result, 2, becomes the exit status for bad arguments; main returns 1 when the file can't be
// written.
int usage() {
  std::fprintf(stderr,
               "usage: nefwrite OUT.nef [--size WxH] [--bits 12|14] [--kind lossless|lossy|direct]\n"
               "                [--split ROW] [--seeds A,B,C,D] [--noise F] [--long-table]\n"
               "                [--little-endian] [--iso N] [--make TEXT] [--model TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  nefwrite::NefParams params;
  // argv[1] is taken as the output path whatever it holds, so options start at index 2.
  for (int i = 2; i < argc; ++i) {
    const std::string k = argv[i];
    // The two flags without a value are handled first, because the code below takes the next
    // argument as the option's value.
    if (k == "--long-table") {
      params.long_table = true;
      continue;
    }
    if (k == "--little-endian") {
      params.big_endian = params.maker_note_big_endian = false;
      continue;
    }
    // An option at the very end has no value to read, so it ends in the usage text.
    if (i + 1 >= argc) return usage();
    const char *v = argv[++i];
    if (k == "--size") {
      // Both numbers must be read: "640x480" gives 2, while "640" gives 1 and is refused.
      if (std::sscanf(v, "%ux%u", &params.width, &params.height) != 2) return usage();
    } else if (k == "--bits") {
      params.bits = uint16_t(std::atoi(v));
    } else if (k == "--kind") {
      const std::string kind = v;
      if (kind == "lossless") params.kind = nefwrite::NefKind::LOSSLESS;
      else if (kind == "lossy") params.kind = nefwrite::NefKind::LOSSY_INTERPOLATED;
      else if (kind == "direct") params.kind = nefwrite::NefKind::LOSSY_DIRECT;
      else return usage();
    } else if (k == "--split") {
      params.split_row = uint32_t(std::atoi(v));
    } else if (k == "--seeds") {
      // %u needs unsigned int targets, so the seeds go through a temporary array before being
      // narrowed to 16 bits.
      unsigned s[4];
      if (std::sscanf(v, "%u,%u,%u,%u", &s[0], &s[1], &s[2], &s[3]) != 4) return usage();
      for (int j = 0; j < 4; ++j) params.seeds[size_t(j)] = uint16_t(s[j]);
    } else if (k == "--noise") {
      params.noise = std::atof(v);
    } else if (k == "--iso") {
      params.iso = uint16_t(std::atoi(v));
    } else if (k == "--make") {
      params.make = v;
    } else if (k == "--model") {
      params.model = v;
    } else {
      return usage();
    }
  }
  // Checked after the loop, so the order of options doesn't matter. atoi() yields 0 for text that
  // isn't a number, so "--bits x" is refused here.
  if (params.width < 1 || params.height < 1 || (params.bits != 12 && params.bits != 14)) return usage();
  if (!nefwrite::write_nef_file(params, argv[1])) {
    std::fprintf(stderr, "nefwrite: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
