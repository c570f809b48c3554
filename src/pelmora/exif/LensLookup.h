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
  int distance = 0;  // how far the names and the calibration are from the photo's; 0 is a perfect match
};

struct LensLookup {
  static constexpr size_t MAX_CANDIDATES = 16;
  const LensFunCamera *camera = nullptr;
  const LensFunMount *mount = nullptr;  // the camera's
  std::array<LensCandidate, MAX_CANDIDATES> candidates{};
  uint8_t candidate_count = 0;
};

// The camera: the first whose maker and model equal the record's, compared
// after normalize_maker, without case and blanks.
//
// The lenses: every name the record resolves to is taken apart (LensName) and
// compared with each lens's model and its other spellings; the distance adds
//   40 when the focal ranges differ (20 when the lens states none),
//   20 when the widest apertures differ, 10 when only those at the long end do
//      (5 when the lens states none),
//    3 for each word of the record's name that the lens's lacks,
//    1 for each word of the lens's name that the record's lacks (when the
//      record's has words besides its ranges),
//   30 when the record names a lens maker (its lens make, or a maker's name in
//      the lens name) that is not the lens's, else 1 when the lens is not by
//      the camera's maker,
//   25 when the lens was calibrated on a smaller sensor than the camera's
//      (crop factor above the camera's by more than 4 %),
// the least over the names and spellings. Makers' names are no words here, so
// "Canon EF50mm" and "EF50mm" agree. Ranked by distance plus 100 when the lens
// does not fit the camera's mount or one it takes; on a tie first the
// calibrations made on a sensor of the camera's size (crop factors within 1 %),
// then on larger ones (the nearest first), then the plainer name (fewer words
// the record's lacks), then database order; best 16. A record without a lens name gets the lenses of the camera's
// mount when that mount is one no interchangeable system declares (a fixed
// lens), at distance 0.
LensLookup match_lens(const LensFunDatabase &db, const taglore::ExifData &exif);

}  // namespace pelmora
