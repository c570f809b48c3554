// dngwrite: writes a synthetic DNG of the generated scene.
//   dngwrite OUT.dng [--size WxH] [--cfa RGGB|GRBG|GBRG|BGGR|XTRANS|LINEAR] [--xtrans-offset X,Y]
//            [--black N] [--white N] [--neutral R,G,B] [--illuminant N]
//            [--make TEXT] [--model TEXT]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DngWriter.h"

namespace {

int usage() {
  // Returns the exit status 2 so that callers can print the help and leave in one statement.
  std::fprintf(stderr,
               "usage: dngwrite OUT.dng [--size WxH] [--cfa RGGB|GRBG|GBRG|BGGR|XTRANS|LINEAR]\n"
               "                [--xtrans-offset X,Y] [--black N] [--white N] [--neutral R,G,B]\n"
               "                [--illuminant N] [--make TEXT] [--model TEXT]\n");
  return 2;
}

}  // namespace

// The output path comes first, followed by option and value pairs. A write that fails exits with
// 1, unlike the 2 of a usage error.
int main(int argc, char **argv) {
  if (argc < 2) return usage();
  dngwrite::DngParams params;
  // Must precede the parsing, so that --neutral and --illuminant replace these defaults instead of
  // being overwritten by them.
  dngwrite::set_camera_colour(params);
  // Starts after the program name and output path and steps over an option together with its
  // value; a repeated option takes its last value.
  for (int i = 2; i < argc; i += 2) {
    const std::string k = argv[i];
    if (i + 1 >= argc) return usage();  // an option without its value
    const char *v = argv[i + 1];
    if (k == "--size") {
      // Both numbers must convert: 640x480 is accepted, while 640 alone yields one match and shows
      // the usage.
      if (std::sscanf(v, "%ux%u", &params.width, &params.height) != 2) return usage();
    } else if (k == "--cfa") {
      const std::string c = v;
      if (c == "RGGB") params.cfa = dngwrite::Cfa::RGGB;
      else if (c == "GRBG") params.cfa = dngwrite::Cfa::GRBG;
      else if (c == "GBRG") params.cfa = dngwrite::Cfa::GBRG;
      else if (c == "BGGR") params.cfa = dngwrite::Cfa::BGGR;
      else if (c == "XTRANS") params.cfa = dngwrite::Cfa::XTRANS;
      else if (c == "LINEAR") params.cfa = dngwrite::Cfa::LINEAR;
      else return usage();
    } else if (k == "--xtrans-offset") {
      if (std::sscanf(v, "%d,%d", &params.xtrans_offset_x, &params.xtrans_offset_y) != 2) return usage();
    } else if (k == "--black") {
      params.black_level = uint16_t(std::atoi(v));
    } else if (k == "--white") {
      params.white_level = uint32_t(std::atoi(v));
    } else if (k == "--neutral") {
      std::array<double, 3> n{};
      // Parsed into a local array, so the default neutral is replaced only once all three numbers
      // have been read.
      if (std::sscanf(v, "%lf,%lf,%lf", &n[0], &n[1], &n[2]) != 3) return usage();
      params.as_shot_neutral = n;
    } else if (k == "--illuminant") {
      params.calibration_illuminant_1 = uint16_t(std::atoi(v));
    } else if (k == "--make") {
      params.make = v;
    } else if (k == "--model") {
      params.model = v;
    } else {
      return usage();
    }
  }
  // Checked after the loop because --black and --white may come in either order. Equal levels are
  // refused too, as they would leave no range between black and white for the scene.
  if (params.width < 1 || params.height < 1 || params.white_level <= params.black_level) return usage();
  if (!dngwrite::write_scene_dng(params, argv[1])) {
    std::fprintf(stderr, "dngwrite: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
