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
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <lodepng.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "RawRenderer.h"
#include "corvane/gpu/ShaderFile.h"

namespace {

// The resources of the build this program belongs to: the first res/ beside the program
// or above it (the build folder links the source tree's res/ at its top).
std::filesystem::path find_resources() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "res";
  for (std::filesystem::path folder = exe.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    std::error_code missing;
    if (std::filesystem::is_directory(folder / "res" / "corvane", missing)) return folder / "res";
    if (folder == folder.root_path()) break;
  }
  return "res";
}

// PNG's own deflate settings are thorough and slow; for a render to look at, zlib's fastest
// level does (the file is a little larger).
unsigned fast_zlib(unsigned char **out, size_t *out_size, const unsigned char *in, size_t in_size,
                   const LodePNGCompressSettings *) {
  uLongf size = compressBound(uLong(in_size));
  *out = static_cast<unsigned char *>(std::malloc(size));
  if (*out == nullptr) return 83;  // lodepng's "memory allocation failed"
  if (compress2(*out, &size, in, uLong(in_size), 1) != Z_OK) return 1;
  *out_size = size;
  return 0;
}

unsigned write_png(const char *path, const std::vector<uint8_t> &bytes, unsigned width, unsigned height,
                   unsigned bit_depth) {
  lodepng::State state;
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = bit_depth;
  state.info_png.color.colortype = LCT_RGBA;
  state.info_png.color.bitdepth = bit_depth;
  state.encoder.auto_convert = 0;  // no scan of every pixel for a smaller colour type
  state.encoder.filter_palette_zero = 0;
  state.encoder.filter_strategy = LFS_TWO;  // "up": cheap, and it helps photographs
  state.encoder.zlibsettings.custom_zlib = fast_zlib;
  std::vector<uint8_t> png;
  if (const unsigned rc = lodepng::encode(png, bytes, width, height, state); rc != 0) return rc;
  return lodepng::save_file(png, path);
}

}  // namespace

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

  const std::filesystem::path res = find_resources();
  corvane::gpu::set_shader_root((res / "corvane" / "shaders").string());
  corvane::EngineResources resources;
  resources.camera_database = res / resources.camera_database.lexically_relative("res");
  resources.denoising_filters = res / resources.denoising_filters.lexically_relative("res");
  pm::RawRenderer renderer(resources);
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
  const unsigned rc = write_png(args[2], bytes, unsigned(im.width), unsigned(im.height), unsigned(im.bit_depth));
  if (rc != 0) {
    std::fprintf(stderr, "PNG not written: %s\n", lodepng_error_text(rc));
    return 1;
  }
  std::printf("%s: %dx%d\n", args[2], im.width, im.height);
  return 0;
}
