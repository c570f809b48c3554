// taglore::ExifData: the EXIF fields of one file, self-contained and copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
  uint16_t offset = 0;
  uint16_t length = 0;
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
  Field<uint32_t> strip_offsets;      // first value
  Field<uint32_t> strip_byte_counts;  // first value
};

struct ExifData {
  static constexpr size_t POOL_SIZE = 4095;
  static constexpr size_t MAX_IMAGES = 5;

  ByteOrder byte_order = ByteOrder::LITTLE_ENDIAN_II;

  ImageDescriptor images[MAX_IMAGES];
  uint8_t image_count = 0;

  Field<PoolSpan> make;
  Field<PoolSpan> model;
  Field<uint16_t> iso_speed;

  MakerNoteKind maker_note_kind = MakerNoteKind::NONE;
  // Nikon maker note tag 150: the raw bytes of the linearisation table.
  Field<PoolSpan> linearization_table;

  Field<FixedArray<SRational, 12>> color_matrix_1;
  Field<FixedArray<SRational, 12>> color_matrix_2;
  Field<uint16_t> calibration_illuminant_1;
  Field<uint16_t> calibration_illuminant_2;
  Field<FixedArray<Rational, 4>> as_shot_neutral;

  char pool[POOL_SIZE]{};
  uint16_t pool_used = 0;

  std::string_view string(const Field<PoolSpan> &f) const {
    return f.is_set ? std::string_view(pool + f.value.offset, f.value.length) : std::string_view();
  }
  const uint8_t *bytes(const Field<PoolSpan> &f) const {
    return reinterpret_cast<const uint8_t *>(pool + f.value.offset);
  }
  // Copies bytes into the pool; false (nothing stored) when they do not fit.
  bool store(const void *data, size_t length, Field<PoolSpan> &out) {
    if (length > POOL_SIZE - pool_used) return false;
    std::memcpy(pool + pool_used, data, length);
    out.set(PoolSpan{pool_used, uint16_t(length)});
    pool_used = uint16_t(pool_used + length);
    return true;
  }
};

}  // namespace taglore
