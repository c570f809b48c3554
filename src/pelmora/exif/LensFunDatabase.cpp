#include "pelmora/exif/LensFunDatabase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "pelmora/logging.h"

namespace pelmora {

// Strings of the database in chunks that never move.
struct LensFunDatabase::Arena {
  static constexpr size_t CHUNK = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t used_in_last = CHUNK;
  size_t total = 0;

  std::string_view copy(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > CHUNK - used_in_last) {
      chunks.push_back(std::make_unique<char[]>(std::max(CHUNK, s.size())));
      used_in_last = 0;
    }
    char *at = chunks.back().get() + used_in_last;
    std::memcpy(at, s.data(), s.size());
    used_in_last += s.size();
    total += s.size();
    return {at, s.size()};
  }
};

LensFunDatabase::LensFunDatabase() : m_arena(std::make_unique<Arena>()) {}
LensFunDatabase::LensFunDatabase(LensFunDatabase &&) noexcept = default;
LensFunDatabase &LensFunDatabase::operator=(LensFunDatabase &&) noexcept = default;
LensFunDatabase::~LensFunDatabase() = default;

bool LensFunLens::has_maker(uint16_t maker) const {
  return std::find(makers, makers + maker_count, maker) != makers + maker_count;
}

bool LensFunLens::has_mount(const LensFunMount *mount) const {
  return std::find(mounts, mounts + mount_count, mount) != mounts + mount_count;
}

uint16_t LensFunDatabase::find_maker(std::string_view name) const {
  const auto it = std::find(makers.begin(), makers.end(), name);
  return it == makers.end() ? k_all_makers : uint16_t(it - makers.begin());
}

const LensFunMount *LensFunDatabase::find_mount(std::string_view name) const {
  for (const LensFunMount &m : mounts)
    if (m.name == name) return &m;
  return nullptr;
}

size_t LensFunDatabase::buffer_usage() const { return m_arena ? m_arena->total : 0; }

std::string_view LensFunDatabase::intern(std::string_view text) { return m_arena->copy(text); }

LensFunMount *LensFunDatabase::mount_named(std::string_view name) {
  for (LensFunMount &m : mounts)
    if (m.name == name) return &m;
  mounts.push_back(LensFunMount{intern(name), {}, false});
  return &mounts.back();
}

corvane::Result<uint16_t> LensFunDatabase::maker_named(std::string_view name) {
  const uint16_t found = find_maker(name);
  if (found != k_all_makers) return found;
  if (makers.size() >= MAX_MAKERS)
    return corvane::Error("lensfun", "Failed to load and parse LensFun database", 0, "too many makers");
  makers.push_back(intern(name));
  return uint16_t(makers.size() - 1);
}

namespace {

float number(const char *text, float fallback) {
  if (text == nullptr) return fallback;
  while (*text == ' ') ++text;
  float v = fallback;
  const char *end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, v);
  return ec == std::errc() ? v : fallback;
}

float attribute(const pugi::xml_node &n, const char *name, float fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  return a ? number(a.value(), fallback) : fallback;
}

// "3:2" or "1.5".
float aspect_ratio(const char *text) {
  const char *colon = std::strchr(text, ':');
  if (colon == nullptr) return number(text, 1.5f);
  const float w = number(text, 0), h = number(colon + 1, 0);
  return w > 0 && h > 0 ? std::max(w, h) / std::min(w, h) : 1.5f;
}

std::string_view trimmed(const char *text) {
  std::string_view s(text);
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

// The focal range ("18-55mm", "50mm") and apertures ("f/3.5-5.6") a lens name states.
void range_from_name(std::string_view name, float &min_focal, float &max_focal, float &min_ap, float &max_ap) {
  auto read_range = [&](size_t at, float &lo, float &hi) {
    const char *p = name.data() + at, *end = name.data() + name.size();
    auto [q, ec] = std::from_chars(p, end, lo);
    if (ec != std::errc()) return size_t(0);
    hi = lo;
    if (q < end && *q == '-') {
      auto [r, ec2] = std::from_chars(q + 1, end, hi);
      if (ec2 == std::errc()) q = r;
    }
    return size_t(q - name.data());
  };
  for (size_t i = 0; i < name.size(); ++i) {
    if (min_focal == 0 && (i == 0 || name[i - 1] == ' ') && name[i] >= '0' && name[i] <= '9') {
      float lo = 0, hi = 0;
      const size_t end = read_range(i, lo, hi);
      if (end && name.substr(end, 2) == "mm") min_focal = lo, max_focal = hi;
    }
    if (min_ap == 0 && name.substr(i, 2) == "f/") {
      float lo = 0, hi = 0;
      if (read_range(i + 2, lo, hi)) min_ap = lo, max_ap = hi;
    }
  }
}

class Loader {
 public:
  explicit Loader(LensFunDatabase &db) : db_(db) {}

  corvane::Result<void> file(const pugi::xml_document &doc) {
    const pugi::xml_node root = doc.child("lensdatabase");
    for (const pugi::xml_node &n : root.children()) {
      corvane::Result<void> r;
      if (std::strcmp(n.name(), "mount") == 0) mount(n);
      else if (std::strcmp(n.name(), "camera") == 0) r = camera(n);
      else if (std::strcmp(n.name(), "lens") == 0) r = lens(n);
      if (!r) return r;
    }
    return {};
  }

 private:
  static const pugi::xml_node plain_child(const pugi::xml_node &n, const char *name) {
    for (const pugi::xml_node &c : n.children(name))
      if (!c.attribute("lang")) return c;
    return n.child(name);
  }

  void mount(const pugi::xml_node &n) {
    LensFunMount *m = db_.mount_named(trimmed(plain_child(n, "name").child_value()));
    m->declared = true;
    for (const pugi::xml_node &c : n.children("compat")) {
      const LensFunMount *other = db_.mount_named(trimmed(c.child_value()));
      if (other != m && std::find(m->compat.begin(), m->compat.end(), other) == m->compat.end())
        m->compat.push_back(other);
    }
  }

  // The element without lang= is the name; lang= spellings are kept for matching.
  template <typename Record>
  void names(const pugi::xml_node &n, Record &r) {
    for (const pugi::xml_node &m : n.children("model")) {
      const std::string_view v = db_.intern(trimmed(m.child_value()));
      if (m.attribute("lang")) r.model_alternatives.push_back(v);
      else if (r.model.empty()) r.model = v;
    }
    if (r.model.empty() && !r.model_alternatives.empty()) r.model = r.model_alternatives.front();
  }

  corvane::Result<void> camera(const pugi::xml_node &n) {
    LensFunCamera c;
    corvane::Result<uint16_t> maker = db_.maker_named(trimmed(plain_child(n, "maker").child_value()));
    if (!maker) return std::move(maker).error();
    c.maker = maker.value();
    names(n, c);
    if (const pugi::xml_node m = n.child("mount")) c.mount = db_.mount_named(trimmed(m.child_value()));
    c.crop_factor = number(n.child_value("cropfactor"), 1.0f);
    db_.cameras.push_back(std::move(c));
    return {};
  }

  corvane::Result<void> lens(const pugi::xml_node &n) {
    LensFunLens l;
    for (const pugi::xml_node &m : n.children("maker")) {
      if (m.attribute("lang") || l.maker_count == LensFunLens::MAX_MAKERS) continue;
      corvane::Result<uint16_t> maker = db_.maker_named(trimmed(m.child_value()));
      if (!maker) return std::move(maker).error();
      if (!l.has_maker(maker.value())) l.makers[l.maker_count++] = maker.value();
    }
    names(n, l);
    for (const pugi::xml_node &m : n.children("mount")) {
      const LensFunMount *mount = db_.mount_named(trimmed(m.child_value()));
      if (l.mount_count < LensFunLens::MAX_MOUNTS && !l.has_mount(mount)) l.mounts[l.mount_count++] = mount;
    }
    l.crop_factor = number(n.child_value("cropfactor"), 1.0f);
    if (const pugi::xml_node a = n.child("aspect-ratio")) l.aspect_ratio = aspect_ratio(a.child_value());
    if (const pugi::xml_node t = n.child("type")) l.type = db_.intern(trimmed(t.child_value()));
    if (const pugi::xml_node f = n.child("focal")) {
      l.min_focal = attribute(f, "min", attribute(f, "value", 0));
      l.max_focal = attribute(f, "max", l.min_focal);
    }
    if (const pugi::xml_node a = n.child("aperture")) {
      l.min_aperture = attribute(a, "min", attribute(a, "value", 0));
      l.max_aperture = attribute(a, "max", l.min_aperture);
    }
    calibrations(n.child("calibration"), l);
    fill_ranges(l);
    db_.lenses.push_back(std::move(l));
    return {};
  }

  static void calibrations(const pugi::xml_node &cal, LensFunLens &l) {
    for (const pugi::xml_node &c : cal.children()) {
      const std::string_view kind = c.name(), model = c.attribute("model").value();
      const float focal = attribute(c, "focal", 0);
      if (kind == "distortion") {
        DistortionCalibration d;
        d.focal = focal;
        if (model == "ptlens") d = {DistortionCalibration::PTLENS, focal, {attribute(c, "a", 0), attribute(c, "b", 0), attribute(c, "c", 0)}};
        else if (model == "poly3") d = {DistortionCalibration::POLY3, focal, {attribute(c, "k1", 0), 0, 0}};
        else if (model == "poly5") d = {DistortionCalibration::POLY5, focal, {attribute(c, "k1", 0), attribute(c, "k2", 0), 0}};
        else continue;
        l.distortion.push_back(d);
      } else if (kind == "tca") {
        TcaCalibration t;
        t.focal = focal;
        if (model == "linear") {
          t.model = TcaCalibration::LINEAR;
          t.terms[0] = attribute(c, "kr", 1);
          t.terms[1] = attribute(c, "kb", 1);
        } else if (model == "poly3") {
          t.model = TcaCalibration::POLY3;
          const char *names[6] = {"vr", "vb", "cr", "cb", "br", "bb"};
          for (int i = 0; i < 6; ++i) t.terms[i] = attribute(c, names[i], i < 2 ? 1.0f : 0.0f);
        } else {
          continue;
        }
        l.tca.push_back(t);
      } else if (kind == "vignetting") {
        if (model != "pa") continue;
        l.vignetting.push_back({focal, attribute(c, "aperture", 0), attribute(c, "distance", 1000),
                                {attribute(c, "k1", 0), attribute(c, "k2", 0), attribute(c, "k3", 0)}});
      }
    }
  }

  // Ranges the file does not state: from the name, else from the calibrations.
  static void fill_ranges(LensFunLens &l) {
    float min_f = l.min_focal, max_f = l.max_focal, min_a = l.min_aperture, max_a = l.max_aperture;
    if (min_f == 0 || min_a == 0) {
      float nf0 = 0, nf1 = 0, na0 = 0, na1 = 0;
      range_from_name(l.model, nf0, nf1, na0, na1);
      if (min_f == 0) min_f = nf0, max_f = nf1;
      if (min_a == 0) min_a = na0, max_a = na1;
    }
    auto widen = [](float &lo, float &hi, float v) {
      if (v <= 0) return;
      lo = lo == 0 ? v : std::min(lo, v);
      hi = std::max(hi, v);
    };
    if (min_f == 0) {
      for (const auto &d : l.distortion) widen(min_f, max_f, d.focal);
      for (const auto &t : l.tca) widen(min_f, max_f, t.focal);
      for (const auto &v : l.vignetting) widen(min_f, max_f, v.focal);
    }
    if (min_a == 0)
      for (const auto &v : l.vignetting) widen(min_a, max_a, v.aperture);
    l.min_focal = min_f;
    l.max_focal = std::max(max_f, min_f);
    l.min_aperture = min_a;
    l.max_aperture = std::max(max_a, min_a);
  }

  LensFunDatabase &db_;
};

corvane::Error load_error(std::string reason) {
  return corvane::Error("lensfun", "Failed to load and parse LensFun database", 0, std::move(reason));
}

}  // namespace

corvane::Result<LensFunDatabase> load_lensfun_database(const std::filesystem::path &folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) return load_error(fmt::format("cannot read folder {}: {}", folder.string(), ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) return load_error(fmt::format("cannot read folder {}: {}", folder.string(), ec.message()));
    if (it->path().extension() == ".xml" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (files.empty()) return load_error(fmt::format("no .xml file in {}", folder.string()));
  std::sort(files.begin(), files.end());

  LensFunDatabase db;
  Loader loader(db);
  for (const std::filesystem::path &file : files) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
      log::lensfun().error("{}: {} at offset {}", file.string(), parsed.description(), parsed.offset);
      return load_error(parsed.description());
    }
    corvane::Result<void> r = loader.file(doc);
    if (!r) return std::move(r).error();
  }
  log::pm().info("Loaded Lensfun database with {} makers, {} mounts, {} cameras, {} lenses. Buffer usage: {} bytes.",
                 db.makers.size(), db.mounts.size(), db.cameras.size(), db.lenses.size(), db.buffer_usage());
  return db;
}

}  // namespace pelmora
