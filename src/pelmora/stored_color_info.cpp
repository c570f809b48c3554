/*
 * Turns a ColorInfo into a byte array of the same size and back, field by field, at the offsets
 * the struct has in memory. put and get move single values; put_matrix and get_matrix move a
 * matrix entry by entry. Loading reads the counts first and refuses impossible ones before any
 * element is copied.
 */
#include "pelmora/stored_color_info.h"

#include <cstddef>
#include <cstring>

namespace pelmora {
namespace {

using corvane::ds::ColorInfo;

// sizeof v decides how many bytes are written, so the argument must have the field's exact type.
// The offset is not checked.
template <typename T>
void put(StoredColorInfo &out, size_t offset, const T &v) {
  std::memcpy(out.data() + offset, &v, sizeof v);
}
template <typename T>
T get(std::span<const uint8_t, sizeof(ColorInfo)> in, size_t offset) {
  // Copied out, because the bytes need not be aligned for T.
  T v;
  std::memcpy(&v, in.data() + offset, sizeof v);
  return v;
}

// Matrix entries column-major, `rows` of each of the 3 columns in use.
void put_matrix(StoredColorInfo &out, size_t offset, const corvane::ColorMatrix &m) {
  // With 3 rows, entry (1, 2) is number 2 * 3 + 1 = 7 and lands at byte 28. Four rows fill all 48
  // bytes, right up to the row count that follows them.
  const int64_t rows = m.rows();
  for (int64_t c = 0; c < 3; ++c)
    for (int64_t r = 0; r < rows; ++r) put(out, offset + size_t(c * rows + r) * 4, m(r, c));
  put(out, offset + 48, rows);
}
void get_matrix(std::span<const uint8_t, sizeof(ColorInfo)> in, size_t offset, int64_t rows, corvane::ColorMatrix &m) {
  // rows must already be checked: above 4 the reads would run past the 48 bytes of entries.
  m.resize(rows, 3);
  for (int64_t c = 0; c < 3; ++c)
    for (int64_t r = 0; r < rows; ++r) m(r, c) = get<float>(in, offset + size_t(c * rows + r) * 4);
}

}  // namespace

StoredColorInfo store_color_info(const ColorInfo &info) {
  // This zero fill supplies the padding and the unused entries; nothing below writes them.
  StoredColorInfo out{};
  put_matrix(out, offsetof(ColorInfo, color_matrix_1), info.color_matrix_1);
  put(out, offsetof(ColorInfo, calibration_illuminant_1), info.calibration_illuminant_1);
  put_matrix(out, offsetof(ColorInfo, color_matrix_2), info.color_matrix_2);
  put(out, offsetof(ColorInfo, calibration_illuminant_2), info.calibration_illuminant_2);
  const int64_t n = info.wb_coeffs.size();
  for (int64_t i = 0; i < n; ++i) put(out, offsetof(ColorInfo, wb_coeffs) + size_t(i) * 4, info.wb_coeffs(i));
  put(out, offsetof(ColorInfo, wb_coeffs) + 16, n);
  put(out, offsetof(ColorInfo, width), info.width);
  put(out, offsetof(ColorInfo, height), info.height);
  put(out, offsetof(ColorInfo, illuminant_xy), info.illuminant_xy(0));
  put(out, offsetof(ColorInfo, illuminant_xy) + 8, info.illuminant_xy(1));
  put(out, offsetof(ColorInfo, expansion_factor), info.expansion_factor);
  put(out, offsetof(ColorInfo, reserved), info.reserved);
  return out;
}

corvane::Result<ColorInfo> load_color_info(std::span<const uint8_t, sizeof(ColorInfo)> in) {
  const int64_t rows_1 = get<int64_t>(in, offsetof(ColorInfo, color_matrix_1) + 48);
  const int64_t rows_2 = get<int64_t>(in, offsetof(ColorInfo, color_matrix_2) + 48);
  const int64_t n = get<int64_t>(in, offsetof(ColorInfo, wb_coeffs) + 16);
  // Tested before any resize: 5 coefficients would take 20 bytes and run into the count stored at
  // byte 16.
  if (rows_1 < 0 || rows_1 > 4 || rows_2 < 0 || rows_2 > 4 || n < 0 || n > 4)
    return corvane::Error("thumbdb", "stored colour information with impossible counts");
  const uint16_t illuminant_2 = get<uint16_t>(in, offsetof(ColorInfo, calibration_illuminant_2));
  // With a second illuminant of 0 the heights may differ, for instance 3 rows and none.
  if (illuminant_2 != 0 && rows_2 != rows_1)
    return corvane::Error("thumbdb", "stored colour information with matrices of different heights");
  ColorInfo info;
  get_matrix(in, offsetof(ColorInfo, color_matrix_1), rows_1, info.color_matrix_1);
  info.calibration_illuminant_1 = get<uint16_t>(in, offsetof(ColorInfo, calibration_illuminant_1));
  get_matrix(in, offsetof(ColorInfo, color_matrix_2), rows_2, info.color_matrix_2);
  info.calibration_illuminant_2 = illuminant_2;
  info.wb_coeffs.resize(n);
  for (int64_t i = 0; i < n; ++i) info.wb_coeffs(i) = get<float>(in, offsetof(ColorInfo, wb_coeffs) + size_t(i) * 4);
  info.width = get<int32_t>(in, offsetof(ColorInfo, width));
  info.height = get<int32_t>(in, offsetof(ColorInfo, height));
  info.illuminant_xy(0) = get<double>(in, offsetof(ColorInfo, illuminant_xy));
  info.illuminant_xy(1) = get<double>(in, offsetof(ColorInfo, illuminant_xy) + 8);
  info.expansion_factor = get<float>(in, offsetof(ColorInfo, expansion_factor));
  info.reserved = get<uint8_t>(in, offsetof(ColorInfo, reserved));
  return info;
}

}  // namespace pelmora
