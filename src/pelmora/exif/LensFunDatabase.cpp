/*
 * Turns a folder of XML lens files into one LensFunDatabase. Each file is read whole and parsed,
 * then a single Loader walks its elements and appends records, so makers, mounts and lenses from
 * different files end up in shared tables. Number text goes through one check that separates
 * missing values from refused ones, and a refused one is logged with its file and line. Strings
 * worth keeping are copied into an arena owned by the database, because the parsed document is
 * gone once its file is done. Records refer to mounts by pointer and to makers by index, so those
 * tables may only grow at the end.
 */
#include "pelmora/exif/LensFunDatabase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "base/outside_text.h"
#include "pelmora/logging.h"

namespace pelmora {

// Strings of the database in chunks that never move.
struct LensFunDatabase::Arena {
  // Strings are packed one after another without terminators, so a returned view must be used with
  // its length and not as a C string.
  static constexpr size_t CHUNK = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> chunks;
  // Starts out as a full chunk, so the first non-empty copy opens a real one and chunks.back() is
  // not called on an empty vector.
  size_t used_in_last = CHUNK;
  size_t total = 0;

  std::string_view copy(std::string_view s) {
    // An empty text takes no space and comes back as a view with a null data pointer.
    if (s.empty()) return {};
    if (s.size() > CHUNK - used_in_last) {
      chunks.push_back(std::make_unique<char[]>(std::max(CHUNK, s.size())));
      used_in_last = 0;
    }
    char *at = chunks.back().get() + used_in_last;
    std::memcpy(at, s.data(), s.size());
    used_in_last += s.size();
    // Counts the bytes of the strings, not the unused tails of the chunks.
    total += s.size();
    return {at, s.size()};
  }
};

// Arena is a complete type only here, and unique_ptr needs that to destroy it; this is why the
// defaulted members are defined in this file and not in the header.
LensFunDatabase::LensFunDatabase() : m_arena(std::make_unique<Arena>()) {}
// Moving hands over the deque blocks and the arena without relocating them, so mount pointers and
// string views inside the records remain valid. The moved-from database has no arena, which
// buffer_usage() reports as 0 but intern() can't work with.
LensFunDatabase::LensFunDatabase(LensFunDatabase &&) noexcept = default;
LensFunDatabase &LensFunDatabase::operator=(LensFunDatabase &&) noexcept = default;
LensFunDatabase::~LensFunDatabase() = default;

bool LensFunLens::has_maker(uint16_t maker) const {
  // The search stops at maker_count because unused slots hold 0, which is also the index of the
  // first real maker.
  return std::find(makers, makers + maker_count, maker) != makers + maker_count;
}

bool LensFunLens::has_mount(const LensFunMount *mount) const {
  return std::find(mounts, mounts + mount_count, mount) != mounts + mount_count;
}

uint16_t LensFunDatabase::find_maker(std::string_view name) const {
  const auto it = std::find(makers.begin(), makers.end(), name);
  // k_all_makers (0xffff) can't be mistaken for an index, since maker_named() keeps the table to
  // 255 entries.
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
  // A linear search by exact name. The text is interned only when a mount is created, so repeated
  // mentions cost no arena space.
  for (LensFunMount &m : mounts)
    if (m.name == name) return &m;
  mounts.push_back(LensFunMount{intern(name), {}, false});
  // Growing a deque at its end leaves existing elements where they are, so pointers handed out
  // earlier stay good; a vector would break them.
  return &mounts.back();
}

corvane::Result<uint16_t> LensFunDatabase::maker_named(std::string_view name) {
  const uint16_t found = find_maker(name);
  if (found != k_all_makers) return found;
  // The limit applies to new names only: with 255 makers in the table a known name still gets its
  // index, and the next new one fails the load.
  if (makers.size() >= MAX_MAKERS)
    return corvane::Error("lensfun", "Failed to load and parse LensFun database", 0, "too many makers");
  makers.push_back(intern(name));
  return uint16_t(makers.size() - 1);
}

namespace {

// Calibrations and sizes are small numbers; larger ones would overflow the interpolation.
constexpr float k_largest_value = 1e6f;

enum class Need : uint8_t { ANY, POSITIVE };

struct Number {
  // ABSENT and REFUSED are kept apart because a missing value silently leaves the default, while a
  // refused one is logged and can drop a whole calibration.
  enum State : uint8_t { ABSENT, VALUE, REFUSED } state = ABSENT;
  float value = 0;
};

// "1.5", " 1.5 ", "1.5e-3"; absent for no text; refused when it is no number (or more than
// one), not finite or out of range.
Number number(const char *text, Need need) {
  if (text == nullptr) return {};
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  // Text of blanks alone counts as absent, not as refused.
  if (*text == '\0') return {};
  float v = 0;
  const char *end = text + std::strlen(text);
  // from_chars ignores the locale, so the decimal sign is a point on every system. "1,5" stops at
  // the comma, leaves rest short of end and is refused.
  auto [rest, ec] = std::from_chars(text, end, v);
  while (rest < end && std::strchr(" \t\n\r", *rest)) ++rest;
  // from_chars accepts "nan" and "inf" as numbers, hence the isfinite test; "1e999" is already
  // caught through ec.
  if (ec != std::errc() || rest != end || !std::isfinite(v) || std::fabs(v) > k_largest_value ||
      (need == Need::POSITIVE && !(v > 0)))
    return {Number::REFUSED, 0};
  return {Number::VALUE, v};
}

// The result points into the given text, here the parser's memory, so it has to be interned before
// it is stored in a record.
std::string_view trimmed(const char *text) {
  std::string_view s(text);
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

// The focal range ("18-55mm", "50mm") and apertures ("f/3.5-5.6") a lens name states.
void range_from_name(std::string_view name, float &min_focal, float &max_focal, float &min_ap, float &max_ap) {
  // Reads "lo-hi" or a single number and returns the offset just after it, or 0 when no number
  // starts there. A success consumes at least one character, so it can't return 0. A single number
  // gives lo and hi the same value.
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
    // A focal length has to begin the name or follow a blank, so digits inside a word are passed
    // over. The first match wins, because min_focal is no longer 0 afterwards.
    if (min_focal == 0 && (i == 0 || name[i - 1] == ' ') && name[i] >= '0' && name[i] <= '9') {
      float lo = 0, hi = 0;
      const size_t end = read_range(i, lo, hi);
      // In "18-55mm f/3.5-5.6" the number at offset 0 ends at 5, where "mm" follows, giving 18 and
      // 55; "f/" at offset 8 then gives 3.5 and 5.6. Numbers without "mm" are not taken as focal
      // lengths.
      if (end && name.substr(end, 2) == "mm") min_focal = lo, max_focal = hi;
    }
    if (min_ap == 0 && name.substr(i, 2) == "f/") {
      float lo = 0, hi = 0;
      if (read_range(i + 2, lo, hi)) min_ap = lo, max_ap = hi;
    }
  }
}

// One file's text, for the line of a refused value.
class SourceFile {
 public:
  // The text has to be the same bytes the parser was given, since line_of() compares the parser's
  // offsets with these positions.
  SourceFile(std::filesystem::path path, const std::string &text) : m_path(std::move(path)) {
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') m_line_ends.push_back(ptrdiff_t(i));
  }
  const std::filesystem::path &path() const { return m_path; }
  // 1-based; 0 when the parser kept no offset.
  size_t line_of(const pugi::xml_node &n) const {
    const ptrdiff_t at = n.offset_debug();
    if (at < 0) return 0;
    return size_t(std::lower_bound(m_line_ends.begin(), m_line_ends.end(), at) - m_line_ends.begin()) + 1;
  }

 private:
  std::filesystem::path m_path;
  std::vector<ptrdiff_t> m_line_ends;
};

// Appends the records of one parsed file after another to a database it doesn't own. The database
// must stay in place while the loader is in use.
class Loader {
 public:
  explicit Loader(LensFunDatabase &db) : db_(db) {}

  corvane::Result<void> file(const pugi::xml_document &doc, const SourceFile &source) {
    source_ = &source;
    // A document with another root gives a null node without children, so it adds nothing and is
    // not an error.
    const pugi::xml_node root = doc.child("lensdatabase");
    for (const pugi::xml_node &n : root.children()) {
      // Starts as success, which is what a mount or an element of unknown name leaves it at.
      corvane::Result<void> r;
      if (std::strcmp(n.name(), "mount") == 0) mount(n);
      else if (std::strcmp(n.name(), "camera") == 0) r = camera(n);
      else if (std::strcmp(n.name(), "lens") == 0) r = lens(n);
      if (!r) return r;
    }
    return {};
  }

 private:
  // The first child without lang=, else the first of that name. When there is none the null node
  // reads as empty text, so the record gets the maker or mount with the empty name.
  static const pugi::xml_node plain_child(const pugi::xml_node &n, const char *name) {
    for (const pugi::xml_node &c : n.children(name))
      if (!c.attribute("lang")) return c;
    return n.child(name);
  }

  // A value that is there but refused ("nan", "inf", "1e999", a crop factor of 0) is
  // logged and leaves `out` as it was: one such value turned every frame black.
  bool read(const pugi::xml_node &n, std::string_view attribute, const char *text, Need need, float &out) const {
    const Number v = number(text, need);
    if (v.state == Number::VALUE) out = v.value;
    // An absent value is a success that leaves out alone; callers see false only for a refused
    // one.
    if (v.state != Number::REFUSED) return true;
    log::pm().warn("Lens database {}:{}: <{}{}{}> \"{}\" is not a usable number; ignored",
                   corvane::outside_text(source_->path().string()), source_->line_of(n), n.name(),
                   attribute.empty() ? "" : " ", attribute, corvane::outside_text(text));
    return false;
  }
  bool attribute(const pugi::xml_node &n, const char *name, Need need, float &out) const {
    const pugi::xml_attribute a = n.attribute(name);
    return !a || read(n, name, a.value(), need, out);
  }
  bool element(const pugi::xml_node &parent, const char *name, Need need, float &out) const {
    const pugi::xml_node e = parent.child(name);
    return !e || read(e, "", e.child_value(), need, out);
  }

  // "3:2" or "1.5".
  void aspect_ratio(const pugi::xml_node &n, float &out) const {
    const char *text = n.child_value();
    // Both "3:2" and "2:3" give 1.5, because the longer side is always divided by the shorter.
    const char *colon = std::strchr(text, ':');
    if (colon == nullptr) {
      read(n, "", text, Need::POSITIVE, out);
      return;
    }
    const std::string width(text, colon);
    float w = 0, h = 0;
    // The tests for w and h are needed because read() also returns true for absent text: in "3:"
    // the height stays 0 and would be divided by.
    if (read(n, "", width.c_str(), Need::POSITIVE, w) && read(n, "", colon + 1, Need::POSITIVE, h) && w > 0 && h > 0)
      out = std::max(w, h) / std::min(w, h);
  }

  void mount(const pugi::xml_node &n) {
    // The mount may already exist, named by an earlier lens, camera or compat entry; it is then
    // completed in place, and pointers to it see the new data.
    LensFunMount *m = db_.mount_named(trimmed(plain_child(n, "name").child_value()));
    m->declared = true;
    for (const pugi::xml_node &c : n.children("compat")) {
      const LensFunMount *other = db_.mount_named(trimmed(c.child_value()));
      // The mount itself and repeats are skipped, so a mount described in two files gets one
      // merged list. The relation is added in one direction only.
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
    // With lang= spellings alone, the first serves as the name and also stays among the
    // alternatives.
    if (r.model.empty() && !r.model_alternatives.empty()) r.model = r.model_alternatives.front();
  }

  corvane::Result<void> camera(const pugi::xml_node &n) {
    LensFunCamera c;
    corvane::Result<uint16_t> maker = db_.maker_named(trimmed(plain_child(n, "maker").child_value()));
    if (!maker) return std::move(maker).error();
    c.maker = maker.value();
    names(n, c);
    if (const pugi::xml_node m = n.child("mount")) c.mount = db_.mount_named(trimmed(m.child_value()));
    element(n, "cropfactor", Need::POSITIVE, c.crop_factor);
    db_.cameras.push_back(std::move(c));
    return {};
  }

  corvane::Result<void> lens(const pugi::xml_node &n) {
    LensFunLens l;
    for (const pugi::xml_node &m : n.children("maker")) {
      // Makers past the fourth are skipped before maker_named(), so they don't enter the maker
      // table through this lens.
      if (m.attribute("lang") || l.maker_count == LensFunLens::MAX_MAKERS) continue;
      corvane::Result<uint16_t> maker = db_.maker_named(trimmed(m.child_value()));
      if (!maker) return std::move(maker).error();
      if (!l.has_maker(maker.value())) l.makers[l.maker_count++] = maker.value();
    }
    names(n, l);
    for (const pugi::xml_node &m : n.children("mount")) {
      // The mount is looked up before the limit is tested, so even one the lens has no room for is
      // entered in the database.
      const LensFunMount *mount = db_.mount_named(trimmed(m.child_value()));
      if (l.mount_count < LensFunLens::MAX_MOUNTS && !l.has_mount(mount)) l.mounts[l.mount_count++] = mount;
    }
    element(n, "cropfactor", Need::POSITIVE, l.crop_factor);
    if (const pugi::xml_node a = n.child("aspect-ratio")) aspect_ratio(a, l.aspect_ratio);
    if (const pugi::xml_node t = n.child("type")) l.type = db_.intern(trimmed(t.child_value()));
    if (const pugi::xml_node f = n.child("focal")) range(f, l.min_focal, l.max_focal);
    if (const pugi::xml_node a = n.child("aperture")) range(a, l.min_aperture, l.max_aperture);
    calibrations(n.child("calibration"), l);
    // Has to follow names(), both range() calls and calibrations(), since it falls back on what
    // they stored.
    fill_ranges(l);
    db_.lenses.push_back(std::move(l));
    return {};
  }

  // <focal min="" max=""/> or <focal value=""/>; none of it when a value is refused.
  void range(const pugi::xml_node &n, float &min, float &max) const {
    float lo = 0, hi = 0;
    if (!attribute(n, "value", Need::POSITIVE, lo) || !attribute(n, "min", Need::POSITIVE, lo)) return;
    // A value= or min= alone also sets the upper end: value="50" gives 50 to 50. With max= alone
    // the lower end stays 0, which fill_ranges() takes as not stated.
    hi = lo;
    if (!attribute(n, "max", Need::POSITIVE, hi)) return;
    min = lo, max = hi;
  }

  // A later calibration of one kind at the same focal length (vignetting: the same focal
  // length, aperture and distance) takes the earlier one's place, as the database's own
  // library reads the files.
  template <typename C, typename Same>
  static void add(std::vector<C> &list, const C &c, Same same) {
    for (C &old : list)
      if (same(old, c)) {
        // The newcomer takes over the old one's position, so the list keeps the order in which the
        // settings first appeared.
        old = c;
        return;
      }
    list.push_back(c);
  }

  // An entry with a refused value is left out.
  void calibrations(const pugi::xml_node &cal, LensFunLens &l) const {
    for (const pugi::xml_node &c : cal.children()) {
      const std::string_view kind = c.name(), model = c.attribute("model").value();
      float focal = 0;
      if (!attribute(c, "focal", Need::POSITIVE, focal)) continue;
      bool ok = true;
      auto term = [&](const char *name, float fallback) {
        float v = fallback;
        // attribute() stands before && ok so that it runs even after a failure; the other way
        // round, only the first refused value of an entry would be logged.
        ok = attribute(c, name, Need::ANY, v) && ok;
        return v;
      };
      auto same_focal = [](const auto &a, const auto &b) { return a.focal == b.focal; };
      if (kind == "distortion") {
        DistortionCalibration d;
        if (model == "ptlens") d = {DistortionCalibration::PTLENS, focal, {term("a", 0), term("b", 0), term("c", 0)}};
        else if (model == "poly3") d = {DistortionCalibration::POLY3, focal, {term("k1", 0), 0, 0}};
        else if (model == "poly5") d = {DistortionCalibration::POLY5, focal, {term("k1", 0), term("k2", 0), 0}};
        else continue;
        if (ok) add(l.distortion, d, same_focal);
      } else if (kind == "tca") {
        TcaCalibration t;
        t.focal = focal;
        if (model == "linear") {
          t.model = TcaCalibration::LINEAR;
          t.terms[0] = term("kr", 1);
          t.terms[1] = term("kb", 1);
        } else if (model == "poly3") {
          t.model = TcaCalibration::POLY3;
          const char *names[6] = {"vr", "vb", "cr", "cb", "br", "bb"};
          // The first two terms are factors and default to 1, the rest to 0: an entry that states
          // only vr="1.0002" becomes {1.0002, 1, 0, 0, 0, 0}.
          for (int i = 0; i < 6; ++i) t.terms[i] = term(names[i], i < 2 ? 1.0f : 0.0f);
        } else {
          continue;
        }
        if (ok) add(l.tca, t, same_focal);
      } else if (kind == "vignetting") {
        if (model != "pa") continue;
        // Without a distance attribute 1000 is stored, and without an aperture 0, which widen()
        // later ignores.
        VignettingCalibration v{focal, 0, 1000, {term("k1", 0), term("k2", 0), term("k3", 0)}};
        ok = attribute(c, "aperture", Need::POSITIVE, v.aperture) && ok;
        ok = attribute(c, "distance", Need::POSITIVE, v.distance) && ok;
        if (ok)
          add(l.vignetting, v, [](const auto &a, const auto &b) {
            return a.focal == b.focal && a.aperture == b.aperture && a.distance == b.distance;
          });
      }
    }
  }


  // Ranges the file does not state: from the name, else from the calibrations.
  static void fill_ranges(LensFunLens &l) {
    float min_f = l.min_focal, max_f = l.max_focal, min_a = l.min_aperture, max_a = l.max_aperture;
    // A lower end of 0 marks a range as unknown; a stated one is positive, since range() refuses
    // anything else.
    if (min_f == 0 || min_a == 0) {
      float nf0 = 0, nf1 = 0, na0 = 0, na1 = 0;
      range_from_name(l.model, nf0, nf1, na0, na1);
      // Both ends are replaced together, so a range never mixes an end from the file with one from
      // the name.
      if (min_f == 0) min_f = nf0, max_f = nf1;
      if (min_a == 0) min_a = na0, max_a = na1;
    }
    // Grows the range to include v. Focal lengths 24, 70 and 35 give 24-24, 24-70 and again 24-70.
    // Zero is skipped, or an entry without a focal length would pull the lower end to "unknown".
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
    // Guarantees that the upper end is not below the lower, even when the file states them the
    // wrong way round.
    l.max_focal = std::max(max_f, min_f);
    l.min_aperture = min_a;
    l.max_aperture = std::max(max_a, min_a);
  }

  LensFunDatabase &db_;
  const SourceFile *source_ = nullptr;
};

// An unopenable file returns false; the caller turns that into a failed load.
bool read_file(const std::filesystem::path &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The message is the same for each failure; only the reason tells them apart.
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
    // Subfolders are not searched, and the extension is compared exactly, so ".XML" is passed
    // over.
    if (it->path().extension() == ".xml" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (files.empty()) return load_error(fmt::format("no .xml file in {}", folder.string()));
  // Directory order is unspecified. Sorting fixes the maker indexes, the record order and which of
  // two entries counts as the later one.
  std::sort(files.begin(), files.end());

  LensFunDatabase db;
  Loader loader(db);
  for (const std::filesystem::path &file : files) {
    // Text and document live for one round of the loop, which is why the loader must intern each
    // string it keeps.
    std::string text;
    if (!read_file(file, text)) return load_error(fmt::format("cannot read {}", corvane::outside_text(file.string())));
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
      log::lensfun().error("{}: {} at offset {}", corvane::outside_text(file.string()), parsed.description(),
                           parsed.offset);
      return load_error(parsed.description());
    }
    // The loader keeps a pointer to this temporary SourceFile. It lives until the call has
    // returned, and the next file() call sets a new one before anything reads it.
    corvane::Result<void> r = loader.file(doc, SourceFile(file, text));
    if (!r) return std::move(r).error();
  }
  log::pm().info("Loaded Lensfun database with {} makers, {} mounts, {} cameras, {} lenses. Buffer usage: {} bytes.",
                 db.makers.size(), db.mounts.size(), db.cameras.size(), db.lenses.size(), db.buffer_usage());
  return db;
}

}  // namespace pelmora
