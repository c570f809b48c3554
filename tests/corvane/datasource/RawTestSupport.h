// Shared pieces of the raw data-source tests: files, environment, pixels.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DngWriter.h"
#include "Scene.h"
#include "corvane/image_processing/ImageBuffers.h"
#include "corvane/compute/Halide_GPU_Selector.h"
#include "pipelines/runtime_error.h"
#include "support/samples.h"

namespace pm_test {

// As the engine does at start: pipeline errors come back as codes, and the
// compute API is chosen (PM_COMPUTE_API=None in tests) before any step runs.
inline const bool engine_start_up = (corvane::pipelines::install_runtime_error_handler(),
                                     corvane::select_compute_api(corvane::ComputeAPI::None), true);

inline std::filesystem::path fixture_cameras_xml() {
  return std::filesystem::path(PM_SOURCE_DIR) / "tests/corvane/datasource/cameras.xml";
}
inline std::filesystem::path canon_cr2() { return "/usr/share/doc/rawtran/IMG_5952.CR2"; }

inline int width_of(const corvane::ds::ImageU16 &image) { return image.dim[0].extent; }
inline int height_of(const corvane::ds::ImageU16 &image) { return image.dim[1].extent; }
inline int channels_of(const corvane::ds::ImageU16 &image) { return image.dim[2].extent; }
inline uint16_t px(const corvane::ds::ImageU16 &image, int x, int y, int c) {
  return image.data()[x * image.dim[0].stride + y * image.dim[1].stride + c * image.dim[2].stride];
}
inline bool same_pixels(const corvane::ds::ImageU16 &a, const corvane::ds::ImageU16 &b) {
  return a.host_bytes() == b.host_bytes() && std::memcmp(a.data(), b.data(), a.host_bytes()) == 0;
}

// Sets (or unsets, for null) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

 private:
  const char *name_;
  std::string old_;
};

// A DNG of the generated scene in the test's temporary folder.
inline std::filesystem::path write_dng(const dngwrite::DngParams &params, const std::string &file_name) {
  const auto path = std::filesystem::path(::testing::TempDir()) / file_name;
  if (!dngwrite::write_scene_dng(params, path)) throw std::runtime_error("cannot write " + path.string());
  return path;
}

inline std::filesystem::path write_bytes(const std::vector<uint8_t> &bytes, const std::string &file_name) {
  const auto path = std::filesystem::path(::testing::TempDir()) / file_name;
  dngwrite::write_file(path, bytes);
  return path;
}

// The 12-byte entry of `tag` in the first IFD of a little-endian file.
inline uint8_t *entry_of(std::vector<uint8_t> &file, uint16_t tag) {
  const uint32_t ifd = file[4] | file[5] << 8;
  const uint16_t n = uint16_t(file[ifd] | file[ifd + 1] << 8);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t *e = &file[ifd + 2 + 12 * i];
    if ((e[0] | e[1] << 8) == tag) return e;
  }
  throw std::logic_error("no such tag");
}

inline void put32(uint8_t *at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = uint8_t(v >> (8 * k));
}

// The params of the usual test DNG: 128 x 128, levels 512..16383, one matrix.
inline dngwrite::DngParams standard_params(dngwrite::Cfa cfa = dngwrite::Cfa::GRBG) {
  dngwrite::DngParams s;
  s.width = s.height = 128;
  s.cfa = cfa;
  s.black_level = 512;
  s.white_level = 16383;
  dngwrite::set_camera_colour(s);
  return s;
}

}  // namespace pm_test
