#include "pelmora/exif/LensLookup.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "taglore/MakerNames.h"

namespace pelmora {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Lower case without blanks.
std::string squeeze(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\0') out.push_back(lower(c));
  return out;
}

bool drop_prefix(std::string &s, const std::string &prefix) {
  if (prefix.empty() || !s.starts_with(prefix)) return false;
  s.erase(0, prefix.size());
  return true;
}

std::pair<std::string, std::string> camera_key(std::string_view maker, std::string_view model) {
  const auto [m, n] = taglore::normalize_maker(maker, model);
  return {squeeze(m), squeeze(n)};
}

// A lens name for comparison: without the lens maker's name in front.
std::string lens_key(std::string_view name, const LensFunDatabase &db, const LensFunLens &lens) {
  std::string s = squeeze(taglore::trim_trailing(name));
  for (uint8_t i = 0; i < lens.maker_count; ++i) {
    const std::string_view maker = db.makers[lens.makers[i]];
    if (drop_prefix(s, squeeze(maker))) break;
    if (drop_prefix(s, squeeze(taglore::normalize_maker(maker, "").first))) break;
  }
  return s;
}

bool mount_fits(const LensFunLens &lens, const LensFunMount *camera_mount, const LensFunMount **through) {
  if (camera_mount == nullptr) return false;
  if (lens.has_mount(camera_mount)) return *through = camera_mount, true;
  for (const LensFunMount *m : camera_mount->compat)
    if (lens.has_mount(m)) return *through = m, true;
  return false;
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

LensLookup match_lens(const LensFunDatabase &db, const taglore::ExifData &exif) {
  LensLookup out;
  const auto key = camera_key(exif.string(exif.make), exif.string(exif.model));
  if (!key.second.empty()) {
    for (const LensFunCamera &c : db.cameras) {
      const std::string_view maker = db.makers[c.maker];
      bool same = camera_key(maker, c.model) == key;
      for (size_t i = 0; !same && i < c.model_alternatives.size(); ++i)
        same = camera_key(maker, c.model_alternatives[i]) == key;
      if (same) {
        out.camera = &c;
        out.mount = c.mount;
        break;
      }
    }
  }

  std::vector<std::string> names;
  for (const std::string &n : exif.resolve_lens_name())
    if (!squeeze(n).empty()) names.push_back(n);

  std::vector<LensCandidate> all;
  for (const LensFunLens &lens : db.lenses) {
    LensCandidate c{&lens, lens.mount_count ? lens.mounts[0] : nullptr, false, 0};
    c.mount_matched = mount_fits(lens, out.mount, &c.mount);
    if (names.empty()) {
      // A fixed lens: only on a mount that no interchangeable system declares.
      if (out.mount == nullptr || out.mount->declared || !lens.has_mount(out.mount)) continue;
      c.mount = out.mount;
      c.mount_matched = true;
    } else {
      c.distance = std::numeric_limits<int>::max();
      for (const std::string &name : names) {
        const std::string wanted = lens_key(name, db, lens);
        c.distance = std::min(c.distance, edit_distance(wanted, lens_key(lens.model, db, lens)));
        for (std::string_view alt : lens.model_alternatives)
          c.distance = std::min(c.distance, edit_distance(wanted, lens_key(alt, db, lens)));
      }
    }
    all.push_back(c);
  }
  auto rank = [](const LensCandidate &c) { return c.distance + (c.mount_matched ? 0 : 100); };
  const size_t n = std::min(all.size(), LensLookup::MAX_CANDIDATES);
  std::stable_sort(all.begin(), all.end(), [&](const LensCandidate &a, const LensCandidate &b) { return rank(a) < rank(b); });
  std::copy_n(all.begin(), n, out.candidates.begin());
  out.candidate_count = uint8_t(n);
  return out;
}

}  // namespace pelmora
