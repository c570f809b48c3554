// Matching a photo's camera and lens against the lens database.
#pragma once

#include <array>
#include <cstdint>

#include "pelmora/exif/LensFunDatabase.h"
#include "taglore/ExifData.h"

namespace pelmora {

struct LensCandidate {
  const LensFunLens *lens = nullptr;
  const LensFunMount *mount = nullptr;  // through which it matched, else the lens's first
  bool mount_matched = false;
  int distance = 0;  // edit distance between the names; 0 is a perfect match
};

struct LensLookup {
  static constexpr size_t MAX_CANDIDATES = 16;
  const LensFunCamera *camera = nullptr;
  const LensFunMount *mount = nullptr;  // the camera's
  std::array<LensCandidate, MAX_CANDIDATES> candidates{};
  uint8_t candidate_count = 0;
};

// The camera: the first whose maker and model equal the record's, compared
// after normalize_maker, without case and blanks. The lenses: for every name
// the record resolves to, the edit distance to each lens's model (and its
// other spellings), both without case, blanks and the lens maker's name in
// front; ranked by distance plus 100 when the lens does not fit the camera's
// mount or one it takes, best 16, ties in database order. A record without a
// lens name gets the lenses of the camera's mount when that mount is one no
// interchangeable system declares (a fixed lens), at distance 0.
LensLookup match_lens(const LensFunDatabase &db, const taglore::ExifData &exif);

// Levenshtein distance.
int edit_distance(std::string_view a, std::string_view b);

}  // namespace pelmora
