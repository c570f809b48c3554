/*
 * Finds the camera and the likeliest lenses for a photo's EXIF data. The camera is looked up
 * first, because its mount, maker and crop factor all weigh on the lenses. Each lens then gets a
 * distance made of penalties for differing ranges, words and makers, taken from the best pairing
 * of an EXIF lens name with one of its spellings. Mount and sensor size join in for the ranking,
 * and the best candidates are returned in order.
 */
#include "pelmora/exif/LensLookup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "pelmora/exif/LensName.h"
#include "taglore/MakerNames.h"

namespace pelmora {
namespace {

// Penalties that are added up, smaller totals being better. A value the lens doesn't state costs
// less than one that contradicts the photo: a wrong focal range plus one missing word makes 40 + 3
// = 43, an unknown range and the same word 23.
constexpr int FOCAL_DIFFERS = 40, FOCAL_UNKNOWN = 20;
constexpr int APERTURE_DIFFERS = 20, LONG_END_APERTURE_DIFFERS = 10, APERTURE_UNKNOWN = 5;
constexpr int WORD_MISSING_FROM_LENS = 3, WORD_MISSING_FROM_RECORD = 1;
constexpr int OTHER_MAKER = 30, NOT_THE_CAMERA_MAKER = 1;
constexpr int SMALLER_CALIBRATION_SENSOR = 25;
constexpr int MOUNT_DOES_NOT_FIT = 100;
// As far as a calibration may come from a smaller sensor than the camera's.
constexpr float CROP_TOLERANCE = 1.042f;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Lower case without blanks.
std::string squeeze(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\0') out.push_back(lower(c));
  return out;
}

// Makers are normalized and blanks and case dropped, so two spellings of one camera compare equal.
// EXIF data and database records must both pass through here.
std::pair<std::string, std::string> camera_key(std::string_view maker, std::string_view model) {
  const auto [m, n] = taglore::normalize_maker(maker, model);
  return {squeeze(m), squeeze(n)};
}

// The first word of the maker's usual name in lower case: "nikon" for "NIKON CORPORATION".
std::string maker_key(std::string_view maker) {
  std::string out;
  for (char c : taglore::normalize_maker(maker, "").first) {
    if (c == ' ' || c == ',' || c == '\t') {
      // Separators before the first word are skipped; the first one after it ends the key. Text
      // without a word gives an empty key, which callers treat as no maker.
      if (!out.empty()) break;
      continue;
    }
    out.push_back(lower(c));
  }
  return out;
}

struct Tokens {
  LensName name;                    // without makers' names
  std::vector<std::string> makers;  // the makers' names it holds
};

Tokens tokens(std::string_view text, const std::unordered_set<std::string> &maker_words) {
  Tokens t{parse_lens_name(text), {}};
  // Makers' names are taken out of the words so that a name with the maker and one without it
  // don't differ by a missing word; match_lens() weighs the maker separately.
  std::erase_if(t.name.words, [&](const std::string &w) {
    if (!maker_words.contains(w)) return false;
    t.makers.push_back(w);
    return true;
  });
  return t;
}

bool contains(const std::vector<std::string> &list, const std::string &s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

struct Score {
  // The largest int, so any computed score beats a Score that has not been set.
  int distance = std::numeric_limits<int>::max();
  int extra_words = 0;  // of the lens's name, not in the record's: the plainer name wins a tie
  bool operator<(const Score &o) const {
    return distance != o.distance ? distance < o.distance : extra_words < o.extra_words;
  }
};

// The record's name against one spelling of the lens: ranges and words.
Score name_score(const LensName &wanted, const LensName &spelling, const LensFunLens &lens) {
  Score out{0, 0};
  int &d = out.distance;
  if (wanted.min_focal > 0) {
    float lo = spelling.min_focal, hi = spelling.max_focal;
    // The range in the spelling itself comes first, the lens's stored range second; both ends are
    // taken from the same source.
    if (lo == 0) lo = lens.min_focal, hi = lens.max_focal;
    if (lo == 0) d += FOCAL_UNKNOWN;
    else if (!same_lens_value(wanted.min_focal, lo) || !same_lens_value(wanted.max_focal, hi)) d += FOCAL_DIFFERS;
  }
  if (wanted.min_aperture > 0) {
    const bool named = spelling.min_aperture > 0;
    const float lo = named ? spelling.min_aperture : lens.min_aperture;
    if (lo == 0) d += APERTURE_UNKNOWN;
    else if (!same_lens_value(wanted.min_aperture, lo)) d += APERTURE_DIFFERS;
    else if (named && !same_lens_value(wanted.max_aperture, spelling.max_aperture)) d += LONG_END_APERTURE_DIFFERS;
  }
  for (const std::string &w : wanted.words)
    if (!contains(spelling.words, w)) d += WORD_MISSING_FROM_LENS;
  // Counted even when not charged below, since the count also settles ties.
  for (const std::string &w : spelling.words) out.extra_words += !contains(wanted.words, w);
  // A name of ranges alone ("18-55mm f/3.5-5.6", made from a maker note) says nothing of the other words.
  if (!wanted.words.empty()) d += out.extra_words * WORD_MISSING_FROM_RECORD;
  return out;
}

bool mount_fits(const LensFunLens &lens, const LensFunMount *camera_mount, const LensFunMount **through) {
  if (camera_mount == nullptr) return false;
  // A direct fit is preferred to one through compat, and compat is followed one step only. On
  // failure *through is left alone, so the caller's preset mount stays.
  if (lens.has_mount(camera_mount)) return *through = camera_mount, true;
  for (const LensFunMount *m : camera_mount->compat)
    if (lens.has_mount(m)) return *through = m, true;
  return false;
}

// Smaller is better: a calibration made on a sensor of the camera's size (within 1 %), then on
// larger ones, the nearest first, then on a slightly smaller one, then the rest.
float crop_order(const LensFunLens &lens, const LensFunCamera *camera) {
  // Without both crop factors there is no preference, and 0 leaves the order to the other
  // criteria.
  if (camera == nullptr || !(camera->crop_factor > 0) || !(lens.crop_factor > 0)) return 0;
  const float ratio = lens.crop_factor / camera->crop_factor;
  if (ratio >= 1 / 1.01f && ratio <= 1.01f) return 0;
  // For a camera of crop 1.5, a lens calibrated at 1.5 gives 0, at 1.0 about 1.33, at 1.53 gives 3
  // and at 1.6 gives 4. A positive ratio below 1 keeps this under 2, ahead of the smaller sensors.
  if (ratio < 1) return 2 - ratio;
  return ratio <= CROP_TOLERANCE ? 3 : 4;
}

}  // namespace

LensLookup match_lens(const LensFunDatabase &db, const taglore::ExifData &exif) {
  LensLookup out;
  const auto key = camera_key(exif.string(exif.make), exif.string(exif.model));
  // Without a model the search is skipped, as the maker alone would not identify a camera. The
  // first match in database order wins.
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

  // Parallel to db.makers, so a maker index works for both. It has to be complete before the first
  // tokens() call, which needs the full set of maker words.
  std::vector<std::string> maker_keys(db.makers.size());
  std::unordered_set<std::string> maker_words;
  for (size_t i = 0; i < db.makers.size(); ++i) {
    maker_keys[i] = maker_key(db.makers[i]);
    if (!maker_keys[i].empty()) maker_words.insert(maker_keys[i]);
  }
  std::vector<Tokens> wanted;
  for (const std::string &n : names) wanted.push_back(tokens(taglore::trim_trailing(n), maker_words));
  const std::string lens_make = maker_key(taglore::trim_trailing(exif.string(exif.lens_make)));
  const std::string camera_maker =
      out.camera ? maker_keys[out.camera->maker] : maker_key(taglore::trim_trailing(exif.string(exif.make)));

  struct Ranked {
    LensCandidate candidate;
    int rank;
    float crop;
    int extra_words;
  };
  std::vector<Ranked> all;
  std::vector<Tokens> spellings;
  for (const LensFunLens &lens : db.lenses) {
    LensCandidate c{&lens, lens.mount_count ? lens.mounts[0] : nullptr, false, 0};
    int extra_words = 0;
    c.mount_matched = mount_fits(lens, out.mount, &c.mount);
    if (names.empty()) {
      // A fixed lens: only on a mount that no interchangeable system declares.
      if (out.mount == nullptr || out.mount->declared || !lens.has_mount(out.mount)) continue;
      c.mount = out.mount;
      c.mount_matched = true;
    } else {
      spellings.clear();
      spellings.push_back(tokens(lens.model, maker_words));
      for (std::string_view alt : lens.model_alternatives) spellings.push_back(tokens(alt, maker_words));
      std::vector<std::string> lens_makers;
      for (uint8_t i = 0; i < lens.maker_count; ++i) lens_makers.push_back(maker_keys[lens.makers[i]]);
      for (const Tokens &s : spellings) lens_makers.insert(lens_makers.end(), s.makers.begin(), s.makers.end());

      Score best;
      for (const Tokens &w : wanted) {
        std::vector<std::string> named = w.makers;
        // The maker may come from the lens name or from the separate lens-make field; one in
        // common with the lens is enough to avoid the penalty.
        if (!lens_make.empty()) named.push_back(lens_make);
        int maker = 0;
        if (!named.empty()) {
          if (std::none_of(named.begin(), named.end(), [&](const std::string &m) { return contains(lens_makers, m); }))
            maker = OTHER_MAKER;
        } else if (!camera_maker.empty() && !contains(lens_makers, camera_maker)) {
          // When the photo names no lens maker, a lens by the camera's own maker is ahead by a
          // single point, too little to outweigh a missing word.
          maker = NOT_THE_CAMERA_MAKER;
        }
        for (const Tokens &s : spellings) {
          Score score = name_score(w.name, s.name, lens);
          score.distance += maker;
          best = std::min(best, score);
        }
      }
      c.distance = best.distance;
      extra_words = best.extra_words;
      // For a camera of crop 1.0 a lens calibrated at 1.5 is above 1.042 and gets 25 more: its
      // calibration doesn't cover the corners of the larger sensor.
      if (out.camera && out.camera->crop_factor > 0 && lens.crop_factor > out.camera->crop_factor * CROP_TOLERANCE)
        c.distance += SMALLER_CALIBRATION_SENSOR;
    }
    // The mount penalty goes into the rank only; the candidate's distance stays free of it, with
    // mount_matched telling the two cases apart.
    all.push_back({c, c.distance + (c.mount_matched ? 0 : MOUNT_DOES_NOT_FIT), crop_order(lens, out.camera),
                   extra_words});
  }
  // Sorted by rank, then crop order, then extra words. The sort is stable, so full ties keep the
  // database order and the result is repeatable.
  std::stable_sort(all.begin(), all.end(), [](const Ranked &a, const Ranked &b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.crop != b.crop ? a.crop < b.crop : a.extra_words < b.extra_words;
  });
  const size_t n = std::min(all.size(), LensLookup::MAX_CANDIDATES);
  for (size_t i = 0; i < n; ++i) out.candidates[i] = all[i].candidate;
  out.candidate_count = uint8_t(n);
  return out;
}

}  // namespace pelmora
