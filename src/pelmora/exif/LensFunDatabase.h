// pelmora::LensFunDatabase: the lens-correction database (makers, mounts, cameras, lenses and their calibrations).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pelmora {

inline constexpr uint16_t k_all_makers = 0xffff;
inline constexpr const char *k_lensfun_folder = "res/pelmora/lensfun";

struct LensFunMount {
  std::string_view name;
  // Mounts whose lenses fit this one (with an adapter).
  std::vector<const LensFunMount *> compat;
  bool declared = false;  // false: only named by a lens or camera
};

struct LensFunCamera {
  uint16_t maker = 0;
  std::string_view model;
  std::vector<std::string_view> model_alternatives;  // the lang= spellings
  float crop_factor = 1.0f;
  const LensFunMount *mount = nullptr;
};

// Calibration terms as the database gives them.
struct DistortionCalibration {
  enum Model : uint8_t { PTLENS, POLY3, POLY5 };
  Model model = PTLENS;
  float focal = 0;
  float terms[3] = {};  // a, b, c | k1 | k1, k2
};

struct TcaCalibration {
  enum Model : uint8_t { LINEAR, POLY3 };
  Model model = POLY3;
  float focal = 0;
  float terms[6] = {1, 1, 0, 0, 0, 0};  // kr, kb | vr, vb, cr, cb, br, bb
};

struct VignettingCalibration {
  float focal = 0, aperture = 0, distance = 0;
  float terms[3] = {};  // k1, k2, k3 of the pa model
};

struct LensFunLens {
  static constexpr size_t MAX_MAKERS = 4, MAX_MOUNTS = 16;
  uint16_t makers[MAX_MAKERS] = {};
  uint8_t maker_count = 0;
  std::string_view model;
  std::vector<std::string_view> model_alternatives;
  const LensFunMount *mounts[MAX_MOUNTS] = {};
  uint8_t mount_count = 0;
  float crop_factor = 1.0f;
  float aspect_ratio = 1.5f;      // of the images the calibration was made with
  std::string_view type = "rectilinear";
  float min_focal = 0, max_focal = 0;          // from <focal>, else the name, else the calibrations
  float min_aperture = 0, max_aperture = 0;
  std::vector<DistortionCalibration> distortion;
  std::vector<TcaCalibration> tca;
  std::vector<VignettingCalibration> vignetting;

  size_t num_distortion() const { return distortion.size(); }
  size_t num_vignetting() const { return vignetting.size(); }
  size_t num_tca() const { return tca.size(); }
  bool has_maker(uint16_t maker) const;
  bool has_mount(const LensFunMount *mount) const;
};

// Records never move once loaded (choosers keep pointers to them as ids), and
// the order is that of the sorted file names and of each file: the same on
// every machine.
class LensFunDatabase {
 public:
  static constexpr size_t MAX_MAKERS = 255;

  LensFunDatabase();
  LensFunDatabase(LensFunDatabase &&) noexcept;
  LensFunDatabase &operator=(LensFunDatabase &&) noexcept;
  ~LensFunDatabase();

  std::vector<std::string_view> makers;  // index = maker index
  std::deque<LensFunMount> mounts;
  std::deque<LensFunCamera> cameras;
  std::deque<LensFunLens> lenses;

  uint16_t maker_count() const { return uint16_t(makers.size()); }
  // Exact name; k_all_makers when there is none.
  uint16_t find_maker(std::string_view name) const;
  const LensFunMount *find_mount(std::string_view name) const;
  // Bytes of the string arena in use.
  size_t buffer_usage() const;

  // Building (the loader and tests).
  std::string_view intern(std::string_view text);
  LensFunMount *mount_named(std::string_view name);  // created when missing
  corvane::Result<uint16_t> maker_named(std::string_view name);

 private:
  struct Arena;
  std::unique_ptr<Arena> m_arena;
};

// Every ".xml" file of `folder`, in sorted order, into one database; logs
// "Loaded Lensfun database with ..." at info level. A number that is no
// finite value of sensible size (or not positive where it must be) is
// refused with a warning naming its file and line: a crop factor or range
// keeps its default, a calibration holding it is left out. A later
// calibration of one kind at the same settings replaces the earlier one.
// Errors (category "lensfun", message "Failed to load and parse LensFun
// database"): a file that does not parse (reason: the XML parser's
// description) or cannot be read, a folder that is missing, unreadable or
// holds no ".xml" file, more than 255 makers. Never throws.
corvane::Result<LensFunDatabase> load_lensfun_database(const std::filesystem::path &folder = k_lensfun_folder);

}  // namespace pelmora
