/*
 * Derives the colour set-up from EXIF matrices and the neutral colour. The first matrix is
 * required and sets the channel count; a usable second one with its illuminant leads to the
 * refined guess, and anything less falls back to the single-matrix guess.
 */
#include "corvane/datasource/ExifColorInfo.h"

#include <cmath>

#include "corvane/color/IlluminantGuess.h"
#include "corvane/datasource/WhiteBalance.h"

namespace corvane::ds {
namespace {

// Row-major, three per row; false on a zero denominator or a short matrix.
bool matrix_from(const taglore::FixedArray<taglore::SRational, 12> &values, int rows, ColorMatrix &m) {
  if (rows < 1 || values.count < rows * 3) return false;
  m = ColorMatrix(rows, 3);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) {
      const taglore::SRational v = values.values[r * 3 + c];
      if (v.denominator == 0) return false;
      m(r, c) = float(v.numerator) / float(v.denominator);
    }
  return true;
}

}  // namespace

Result<void> decode_exif_color_info(const taglore::ExifData &exif, ColorInfo &info) {
  if (!exif.color_matrix_1.is_set) return Error("exif", "no color matrix in exif data");
  // The record and the set-up take three or four camera channels.
  const int rows = std::min(exif.color_matrix_1.value.count / 3, 4);

  ColorMatrix m1;
  if (!matrix_from(exif.color_matrix_1.value, rows, m1))
    return Error("exif", "invalid color matrix in exif data");

  ColorVector wb = ColorVector::Ones(rows);
  if (exif.as_shot_neutral.is_set) {
    const auto &n = exif.as_shot_neutral.value;
    // Gains are the inverse of the neutral colour: 0.5, 1, 0.625 becomes 2, 1, 1.6. Channels
    // without a value keep gain 1.
    for (int i = 0; i < rows && i < n.count; ++i)
      wb[i] = 1.0f / (float(n.values[i].numerator) / float(n.values[i].denominator));
  }
  wb = usable_wb(wb);

  // Code 21 is D65 in EXIF, assumed when the file names no light.
  const uint16_t ill1 = exif.calibration_illuminant_1.is_set ? exif.calibration_illuminant_1.value : 21;
  ColorMatrix m2;
  if (exif.color_matrix_2.is_set && exif.calibration_illuminant_2.is_set &&
      matrix_from(exif.color_matrix_2.value, rows, m2)) {
    refine_illuminant_guess(info, m1, ill1, m2, exif.calibration_illuminant_2.value, wb);
  } else {
    guess_illuminant(info, m1, ill1, wb);
  }
  return {};
}

}  // namespace corvane::ds
