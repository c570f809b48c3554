// render_raw: renders a raw file with the adjustments of a JSON file into a PNG, headless on
// OpenGL through EGL.
//
//   render_raw RAW ADJUSTMENTS.json OUT.png [WIDTH HEIGHT] [--16]
//
// WIDTH x HEIGHT is the box the render is fitted into; without it the full size is rendered.
// The adjustments file holds an adjustments object ({} for the defaults).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <lodepng.h>
#include <nlohmann/json.hpp>

#include "RawRenderer.h"

int main(int argc, char **argv) {
  bool sixteen = false;
  std::vector<const char *> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--16") == 0)
      sixteen = true;
    else
      args.push_back(argv[i]);
  }
  if (args.size() != 3 && args.size() != 5) {
    std::fprintf(stderr, "usage: render_raw RAW ADJUSTMENTS.json OUT.png [WIDTH HEIGHT] [--16]\n");
    return 2;
  }
  const int32_t width = args.size() == 5 ? std::atoi(args[3]) : 0;
  const int32_t height = args.size() == 5 ? std::atoi(args[4]) : 0;

  nlohmann::json object = nlohmann::json::object();
  {
    std::ifstream in(args[1]);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", args[1]);
      return 1;
    }
    object = nlohmann::json::parse(in, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
      std::fprintf(stderr, "%s holds no JSON object\n", args[1]);
      return 1;
    }
  }
  corvane::AdjustmentsModel adjustments;
  adjustments.from_json(object);

  pm::RawRenderer renderer;
  if (corvane::Result<void> r = renderer.open(args[0]); !r) {
    std::fprintf(stderr, "%s\n", r.error().to_string().c_str());
    return 1;
  }
  if (corvane::Result<void> r = renderer.render(adjustments, width, height, sixteen ? 16 : 8, false); !r) {
    std::fprintf(stderr, "%s\n", r.error().to_string().c_str());
    return 1;
  }
  corvane::Result<pm::RenderedImage> image = renderer.read_pixels();
  if (!image) {
    std::fprintf(stderr, "%s\n", image.error().to_string().c_str());
    return 1;
  }
  const pm::RenderedImage &im = image.value();
  std::vector<uint8_t> bytes = im.pixels;
  if (im.bit_depth == 16)  // PNG stores 16-bit samples big-endian
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  const unsigned rc = lodepng::encode(args[2], bytes, unsigned(im.width), unsigned(im.height), LCT_RGBA,
                                      unsigned(im.bit_depth));
  if (rc != 0) {
    std::fprintf(stderr, "PNG not written: %s\n", lodepng_error_text(rc));
    return 1;
  }
  std::printf("%s: %dx%d\n", args[2], im.width, im.height);
  return 0;
}
