// taglore::ExifData: the EXIF fields of one file, self-contained and copyable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taglore {

// A field with its is-set mark.
template <typename T>
struct Field {
  T value{};
  bool is_set = false;

  void set(const T &v) {
    value = v;
    is_set = true;
  }
};

struct Rational {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
};

struct SRational {
  int32_t numerator = 0;
  int32_t denominator = 0;
};

template <typename T, size_t N>
struct FixedArray {
  T values[N]{};
  uint8_t count = 0;
};

enum class ByteOrder : uint8_t { LITTLE_ENDIAN_II = 0, BIG_ENDIAN_MM = 1 };

enum class ImageKind : uint8_t { UNKNOWN = 0, FULL_RESOLUTION = 1, REDUCED_RESOLUTION = 2 };

enum class MakerNoteKind : uint8_t { NONE = 0, NIKON = 1, CANON = 2 };

// Bytes kept in the record's pool: an offset and a length.
struct PoolSpan {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One image of the file (an IFD with image data).
struct ImageDescriptor {
  ImageKind kind = ImageKind::UNKNOWN;
  Field<uint32_t> subfile_type;
  Field<uint16_t> old_subfile_type;
  Field<uint32_t> image_width;
  Field<uint32_t> image_height;
  Field<uint16_t> bits_per_sample;
  Field<uint16_t> compression;
  Field<uint16_t> orientation;
  Field<uint32_t> strip_offsets;      // first value
  Field<uint32_t> strip_byte_counts;  // first value
};

// Up to eight lens names, the most likely first; empty where there are fewer.
using LensNames = std::array<std::string, 8>;

// Texts are kept as read, less what follows the first NUL and trailing blanks;
// they are bytes from the file and need not be valid UTF-8.
struct ExifData {
  static constexpr size_t MAX_IMAGES = 5;

  ByteOrder byte_order = ByteOrder::LITTLE_ENDIAN_II;

  ImageDescriptor images[MAX_IMAGES];
  uint8_t image_count = 0;

  Field<PoolSpan> make;
  Field<PoolSpan> model;
  Field<PoolSpan> artist;
  // The first Orientation tag met in the main IFD chain (a JPEG's IFD0 has no image size).
  Field<uint16_t> orientation;
  Field<uint16_t> iso_speed;
  Field<Rational> exposure_time;
  Field<Rational> f_number;
  Field<Rational> focal_length;
  // "YYYY:MM:DD HH:MM:SS" as the file gives them.
  Field<PoolSpan> date_time_original;   // 0x9003
  Field<PoolSpan> date_time_digitized;  // 0x9004
  Field<PoolSpan> date_time;            // 0x0132
  Field<PoolSpan> lens_make;            // 0xA433
  Field<PoolSpan> lens_model;           // 0xA434
  Field<uint32_t> pixel_x_dimension;    // 0xA002
  Field<uint32_t> pixel_y_dimension;    // 0xA003

  MakerNoteKind maker_note_kind = MakerNoteKind::NONE;
  // Nikon maker note tag 150: the raw bytes of the linearisation table.
  Field<PoolSpan> linearization_table;
  // Nikon 0x0084: shortest and longest focal length, widest aperture at each.
  Field<FixedArray<Rational, 4>> nikon_lens;
  // Canon camera settings: the lens type number and the focal range in mm (the
  // note's values over its focal units: compacts count in fractions of a mm).
  Field<uint16_t> canon_lens_type;
  Field<Rational> canon_min_focal;
  Field<Rational> canon_max_focal;
  Field<PoolSpan> canon_lens_model;  // Canon 0x0095
  // Set when the maker note's lens number stands for a known set of lenses.
  bool lens_id_candidates = false;

  Field<FixedArray<SRational, 12>> color_matrix_1;
  Field<FixedArray<SRational, 12>> color_matrix_2;
  Field<uint16_t> calibration_illuminant_1;
  Field<uint16_t> calibration_illuminant_2;
  Field<FixedArray<Rational, 4>> as_shot_neutral;

  // The texts and byte fields, one after another; it grows with what is stored
  // (a Nikon linearisation table alone can be several kilobytes).
  std::vector<char> pool;

  std::string_view string(const Field<PoolSpan> &f) const {
    return f.is_set ? std::string_view(pool.data() + f.value.offset, f.value.length) : std::string_view();
  }
  const uint8_t *bytes(const Field<PoolSpan> &f) const {
    return reinterpret_cast<const uint8_t *>(pool.data() + f.value.offset);
  }
  // Copies bytes into the pool; false (nothing stored) only when the pool would
  // pass what a span can address.
  bool store(const void *data, size_t length, Field<PoolSpan> &out) {
    if (length > UINT32_MAX - pool.size()) return false;
    const uint32_t at = uint32_t(pool.size());
    pool.insert(pool.end(), static_cast<const char *>(data), static_cast<const char *>(data) + length);
    out.set(PoolSpan{at, uint32_t(length)});
    return true;
  }
  bool store(std::string_view text, Field<PoolSpan> &out) { return store(text.data(), text.size(), out); }

  // The orientation of the largest image that has one, else the file's first,
  // else 1; values outside 1..8 count as 1.
  uint16_t largest_image_orientation() const;

  // The lens as the file names it: the EXIF lens model, else the maker note's
  // lens model, else the names the maker note's lens number stands for, else a
  // name made from the focal and aperture range.
  LensNames resolve_lens_name() const;
};

}  // namespace taglore
