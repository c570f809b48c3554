/*
 * Turns a mapped Nikon NEF into a demosaiced 16-bit colour image in two steps that share state
 * through the DataSource. Decompression parses the EXIF record if none is there yet, finds the
 * camera, Huffman-decodes the strip into an uncropped mosaic, applies the file's curve and fills
 * in the colour information. Demosaicing has to come second: it reads the EXIF record and camera
 * left in the DataSource, works out crop and levels from them again, and passes a view of the
 * mosaic to the pipelines. Failures come back as Error results.
 */
#include "corvane/datasource/NEFDataSource.h"

#include <algorithm>
#include <string>

#include "corvane/color/IlluminantGuess.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/datasource/BitRange.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/ExifColorInfo.h"
#include "corvane/datasource/ExifParseError.h"
#include "corvane/datasource/LBP_FCImageU16.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/NikonLinearizationTable.h"
#include "corvane/datasource/OutputImage.h"
#include "corvane/datasource/RawSpeedDataSourceNew.h"
#include "corvane/image_processing/Demosaic.h"
#include "platform/rawspeed/Camera.h"
#include "platform/rawspeed/CameraMetaData.h"
#include "taglore/parse.h"

namespace corvane::ds {
namespace {

using rawspeed::CFAColor;

constexpr uint16_t NIKON_HUFFMAN = 34713;

// In mosaic pixels. One returned by camera_crop is never empty and lies wholly inside the mosaic,
// so pointer arithmetic may rely on it.
struct Crop {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The camera's crop; a size of 0 or below counts from the far edge. Sizes come
// from the file, so a crop that leaves the mosaic is refused.
Result<Crop> camera_crop(const rawspeed::Camera &camera, int32_t raw_width, int32_t raw_height) {
  Crop c;
  c.x = camera.cropPos.x;
  c.y = camera.cropPos.y;
  // A mosaic 6080 wide with x = 10 and a crop size of -20 gives 6080 - 10 - 20 = 6050, leaving 20
  // columns unused on the right. The sum is 64-bit so that extreme database values cannot overflow
  // it before the check.
  const int64_t w = camera.cropSize.x > 0 ? camera.cropSize.x : int64_t(raw_width) - c.x + camera.cropSize.x;
  const int64_t h = camera.cropSize.y > 0 ? camera.cropSize.y : int64_t(raw_height) - c.y + camera.cropSize.y;
  if (c.x < 0 || c.y < 0 || w <= 0 || h <= 0 || c.x + w > raw_width || c.y + h > raw_height)
    return Error("ds", "Camera crop outside the image", 0,
                 fmt::format("crop {},{} {}x{} of a {}x{} mosaic", c.x, c.y, w, h, raw_width, raw_height));
  c.width = int32_t(w);
  c.height = int32_t(h);
  return c;
}

// The camera's 2x2 pattern as seen from the crop's first pixel; the demosaic
// pipelines know nothing of the crop. Larger patterns are placed by
// find_cfa_layout itself.
rawspeed::ColorFilterArray pattern_at_crop(const rawspeed::ColorFilterArray &cfa, const Crop &crop) {
  // For a 2x2 pattern the coordinates run past the cell and getColorAt wraps them: RGGB seen from
  // a crop at x = 1, y = 0 becomes GRBG. An even offset on both axes leaves the pattern as it was.
  if (cfa.getSize() != rawspeed::iPoint2D(2, 2)) return cfa;
  rawspeed::ColorFilterArray shifted(cfa.getSize());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) shifted.setColorAt({x, y}, cfa.getColorAt(x + crop.x, y + crop.y));
  return shifted;
}

struct Levels {
  uint16_t black[4] = {0, 0, 0, 0};  // red, green of red rows, blue, green of blue rows
  uint16_t white = 65535;
};

// Clamps because a plain cast would wrap: 65536 would turn into a level of 0, whereas here it
// becomes 65535, and -1 becomes 0.
uint16_t level16(int v) { return uint16_t(std::clamp(v, 0, 65535)); }

// Black and white from the camera database for the ISO; none known: 0 and 65535.
Levels camera_levels(const rawspeed::Camera &camera, int iso) {
  Levels l;
  const rawspeed::CameraSensorInfo *sensor = camera.getSensorInfo(iso);
  if (sensor == nullptr) return l;
  l.white = level16(sensor->whiteLevel);
  // The common black level goes to all four slots first, so it stays in force when the database
  // has fewer than four separate levels or the pattern is not 2x2.
  std::fill(std::begin(l.black), std::end(l.black), level16(sensor->blackLevel));
  const std::vector<int> &separate = sensor->blackLevelSeparate;
  // Separate levels are per position of the uncropped 2x2 cell: each goes to its colour.
  if (separate.size() >= 4 && camera.cfa.getSize() == rawspeed::iPoint2D(2, 2)) {
    for (int y = 0; y < 2; ++y) {
      // The two greens differ only by the row they share with red or blue. For RGGB with separate
      // levels 600, 601, 602, 603 the result is black = {600, 601, 603, 602}: blue comes before
      // the second green.
      const bool red_row = camera.cfa.getColorAt(0, y) == CFAColor::RED || camera.cfa.getColorAt(1, y) == CFAColor::RED;
      for (int x = 0; x < 2; ++x) {
        const uint16_t v = level16(separate[size_t(y * 2 + x)]);
        switch (camera.cfa.getColorAt(x, y)) {
          case CFAColor::RED: l.black[0] = v; break;
          case CFAColor::BLUE: l.black[2] = v; break;
          case CFAColor::GREEN: l.black[red_row ? 1 : 3] = v; break;
          default: break;
        }
      }
    }
  }
  return l;
}

// The file's own colour data (DNG tags) first, else the camera database's
// matrix, else a neutral description. NEFs carry no as-shot neutral the
// record reads, so the camera starts neutral.
ColorInfo nef_color_info(const taglore::ExifData &exif, const rawspeed::Camera &camera, const Crop &crop,
                         const Levels &levels, const std::string &name) {
  ColorInfo info;
  info.width = crop.width;
  info.height = crop.height;
  if (!decode_exif_color_info(exif, info)) {
    const auto &values = camera.color_matrix;
    // The matrix is a flat list with three values to a row. An incomplete last row is dropped and
    // rows after the fourth are ignored.
    const int rows = std::min(int(values.size() / 3), 4);
    bool usable = rows > 0;
    // Given at least one row so the matrix has a valid size even when the database has none; it is
    // not used in that case.
    ColorMatrix m(std::max(rows, 1), 3);
    for (int i = 0; usable && i < rows * 3; ++i) {
      // The values are fractions, and one zero denominator rejects the whole matrix rather than
      // leaving a partly filled one.
      usable = values[size_t(i)].den != 0;
      if (usable) m(i / 3, i % 3) = float(double(values[size_t(i)].num) / double(values[size_t(i)].den));
    }
    if (usable) {
      guess_illuminant(info, m, 21, ColorVector::Ones(rows));
    } else {
      log::ds().warn("{}: no colour matrix for {}", corvane::outside(name), corvane::outside(camera.canonical_id));
      info.set_identity(3);
    }
  }
  // The range takes a single black level, so the highest of the four is used. A white level not
  // above it only logs a warning, and loading goes on.
  const int black = *std::max_element(std::begin(levels.black), std::end(levels.black));
  const BitRange range = bit_range(levels.white, black);
  if (!range.valid) log::ds().warn("{}: white {} not above black {}", corvane::outside(name), levels.white, black);
  info.expansion_factor = range.expansion;
  info.reserved = 0;
  return info;
}

// Returns the first match in the record's order, or null. The pointer leads into `exif`, so it is
// valid only as long as that record stays in place. The cap keeps a larger image_count from
// running past MAX_IMAGES.
const taglore::ImageDescriptor *first_full_resolution(const taglore::ExifData &exif) {
  for (uint8_t i = 0; i < std::min<uint8_t>(exif.image_count, taglore::ExifData::MAX_IMAGES); ++i)
    if (exif.images[i].kind == taglore::ImageKind::FULL_RESOLUTION) return &exif.images[i];
  return nullptr;
}

}  // namespace

DataSource::DataSource(const rawspeed::CameraMetaData *camera_metadata_, const taglore::ExifData &exif,
                       const std::filesystem::path &path_)
    : DataSource(camera_metadata_, path_) {
  // With the record already stored, nef_decompress skips its own parsing. steps[0] stays as the
  // delegated constructor left it.
  exif_data = exif;
  steps[1] = {"decompress_nef", 0, &step_corvane_nef_decompress};
  steps[2] = {"demosaic", 1, &step_corvane_nef_demosaic};
  take_image = &take_fc_image;
}

// Success carries a null product: the result is the record stored in ds->exif_data. Callers must
// test the Result, not the pointer inside it.
Result<std::unique_ptr<LoadingByProduct>> step_load_exif(DataSource *ds, LoadingByProduct *mapped) {
  auto *file = dynamic_cast<LBP_MappedFile *>(mapped);
  if (file == nullptr) return Error("ds", "no mapped file");
  taglore::ParseResult parsed = taglore::parse_buffer(file->data(), file->size());
  if (!parsed.ok()) return CVT_ERROR(parsed.error());
  log::ds().critical("Loaded exif data");
  ds->exif_data = std::move(parsed.data());
  return std::unique_ptr<LoadingByProduct>();
}

Result<std::unique_ptr<LoadingByProduct>> step_corvane_nef_decompress(DataSource *ds, LoadingByProduct *mapped) {
  auto r = nef_decompress(ds, mapped, NefDecoderForm::AUTO);
  if (!r) return std::move(r).error();
  return std::unique_ptr<LoadingByProduct>(std::move(r).value());
}

Result<std::unique_ptr<LBP_NikonNEF>> nef_decompress(DataSource *ds, LoadingByProduct *mapped, NefDecoderForm form) {
  ds->decoder = Decoder::NIKON_NEF;
  auto *file = dynamic_cast<LBP_MappedFile *>(mapped);
  if (file == nullptr) return Error("ds", "no mapped file");
  if (!ds->exif_data) {
    auto loaded = step_load_exif(ds, mapped);
    if (!loaded) return std::move(loaded).error();
  }
  const taglore::ExifData &exif = *ds->exif_data;

  const taglore::ImageDescriptor *image = first_full_resolution(exif);
  if (image == nullptr) return Error("ds", "No full-res Nikon image found");
  if (exif.maker_note_kind != taglore::MakerNoteKind::NIKON) return Error("ds", "No Nikon Makernote found");
  // An unset bit depth becomes 0 and is refused below; likewise an unset compression counts as 1,
  // which is not the Huffman kind.
  const int bits = image->bits_per_sample.is_set ? image->bits_per_sample.value : 0;
  if (bits != 12 && bits != 14) return Error("ds", "Unexpected bit-depth for a Nikon NEF file.");
  // Only the Huffman-coded kind: anything else would decode as garbage.
  const uint16_t compression = image->compression.is_set ? image->compression.value : 1;
  if (compression != NIKON_HUFFMAN)
    return Error("ds", "Unsupported Nikon NEF compression", 0, "compression " + std::to_string(compression));
  // Part of the database lookup: the same make and model can have separate entries, with their own
  // levels and crop, for each mode.
  const std::string mode = bits == 14 ? "14bit-compressed" : "12bit-compressed";

  const std::string make(exif.string(exif.make)), model(exif.string(exif.model));
  log::ds().info("Fetch camera: '{}' '{}' ({})", corvane::outside(make), corvane::outside(model), mode);
  if (ds->camera_metadata == nullptr) return Error("ds", "No camera database");
  // The camera belongs to the database, so camera_metadata must outlive the use of ds->camera,
  // which includes the demosaic step.
  ds->camera = ds->camera_metadata->getCamera(make, model, mode);
  if (ds->camera == nullptr)
    return Error("ds", "Camera not found in the camera database", 0, make + " " + model + " (" + mode + ")");
  const rawspeed::Camera &camera = *ds->camera;

  auto table = read_nikon_linearization(exif.linearization_table.is_set ? exif.bytes(exif.linearization_table) : nullptr,
                                        exif.linearization_table.is_set ? exif.linearization_table.value.length : 0,
                                        exif.byte_order == taglore::ByteOrder::BIG_ENDIAN_MM, bits);
  if (!table) return std::move(table).error();
  const NikonLinearization &lin = table.value();

  // Sizes and places come from the file: checked before anything is allocated or read.
  const uint32_t width = image->image_width.value, height = image->image_height.value;
  // The full-colour image must stay within what the pipelines take (2^31 - 1 bytes).
  if (uint64_t(width) * height * 3 * sizeof(uint16_t) >= (uint64_t(1) << 31))
    return Error("ds", "Image size not supported", 0, fmt::format("{} x {}", width, height));
  auto crop = camera_crop(camera, int32_t(width), int32_t(height));
  if (!crop) return std::move(crop).error();
  if (!image->strip_offsets.is_set || !image->strip_byte_counts.is_set)
    return Error("ds", "No raw data strip");
  const uint64_t strip_offset = image->strip_offsets.value, strip_bytes = image->strip_byte_counts.value;
  // Compares with the remaining bytes instead of adding offset and length, since that sum could
  // wrap. The first test keeps the subtraction from going below zero. In a file of 1000 bytes,
  // offset 900 allows 100 bytes but not 101.
  if (strip_offset > file->size() || strip_bytes > file->size() - strip_offset)
    return Error("ds", "Raw data strip outside the file", 0,
                 fmt::format("{} bytes at {} in a file of {}", strip_bytes, strip_offset, file->size()));

  MosaicU16 mosaic{int32_t(width), int32_t(height)};
  mosaic.allocate_host();
  log::ds().info("CFA image: {} {}", width, height);

  // The state owns neither the mosaic nor the strip; it only points at them, so both must stay
  // alive until decoding ends. It sits on the heap because it holds two tables of 2048 entries.
  auto state = std::make_unique<NefHuffmanState>();
  state->output = mosaic.data();
  state->width = int32_t(width);
  state->height = int32_t(height);
  state->lossless = lin.lossless ? 1 : 0;
  std::copy(&lin.seeds[0][0], &lin.seeds[0][0] + 4, &state->seeds[0][0]);
  (void)build_nef_lookup_table(lin.tree, state->table);
  // A split row of 0, or one at or beyond the height, leaves state->split_row at 0 and the first
  // table serves the whole image. Otherwise the tree that follows lin.tree takes over from that
  // row.
  if (lin.split_row > 0 && lin.split_row < height) {
    state->split_row = int32_t(lin.split_row);
    (void)build_nef_lookup_table(lin.tree + 1, state->split_table);
  }
  nef_start_bit_reader(*state, file->data() + strip_offset, strip_bytes);
  nef_decode_image(*state, form);

  // Decoded samples are indexes into the curve. Those past its end take the last entry: with 4096
  // entries, a sample of 5000 reads entry 4095. An empty curve leaves the samples unchanged.
  if (!lin.curve.empty()) {
    const uint16_t *curve = lin.curve.data();
    const size_t last = lin.curve.size() - 1;
    uint16_t *p = mosaic.data();
    for (uint64_t i = 0, n = uint64_t(width) * height; i < n; ++i) p[i] = curve[std::min<size_t>(p[i], last)];
  }

  const Levels levels = camera_levels(camera, exif.iso_speed.is_set ? exif.iso_speed.value : 0);
  ds->color_info = nef_color_info(exif, camera, crop.value(), levels, ds->path.generic_string());
  // The product keeps the full, uncropped size; the demosaic step needs it as the row stride and
  // to work out the crop again.
  return std::make_unique<LBP_NikonNEF>(int32_t(width), int32_t(height), std::move(mosaic));
}

Result<std::unique_ptr<LoadingByProduct>> step_corvane_nef_demosaic(DataSource *ds, LoadingByProduct *previous) {
  auto *nef = dynamic_cast<LBP_NikonNEF *>(previous);
  if (nef == nullptr || nef->mosaic.data() == nullptr) return Error("ds", "No decoded Nikon mosaic");
  if (!ds->exif_data || ds->camera == nullptr) return Error("ds", "No EXIF data or camera for the Nikon mosaic");
  const rawspeed::Camera &camera = *ds->camera;
  const std::string name = ds->path.generic_string();

  auto crop = camera_crop(camera, nef->width, nef->height);
  if (!crop) return std::move(crop).error();
  const Crop c = crop.value();
  const Levels levels = camera_levels(camera, ds->exif_data->iso_speed.is_set ? ds->exif_data->iso_speed.value : 0);

  // With c.x = 8 and a mosaic 6000 wide, the view's columns run from -8 to 5991, and column 0 is
  // mosaic column 8. Rows are limited to the crop. The view borrows the mosaic's memory, so `nef`
  // must live until the demosaic returns.
  DemosaicTask task;
  // (0, 0) is the crop's first pixel; the columns beside the crop stay readable.
  task.cfa_image = view_of<2>(nef->mosaic.data() + int64_t(c.y) * nef->width,
                              {{{-c.x, nef->width, 1, 0}, {0, c.height, nef->width, 0}}});
  task.cfa = find_cfa_layout(pattern_at_crop(camera.cfa, c), c.x, c.y);
  // Black levels are ordered by colour and not by position, so they need no shift when the crop
  // moves the pattern.
  std::copy(std::begin(levels.black), std::end(levels.black), task.black_levels);
  task.white_point = levels.white;
  auto output = allocate_output(c.width, c.height, "ds");
  if (!output) return std::move(output).error();
  task.output = std::move(output).value();
  if (auto r = image_processing::demosaic_uint16(task, name); !r) return std::move(r.error());
  return std::unique_ptr<LoadingByProduct>(std::make_unique<LBP_FCImageU16>(std::move(task.output)));
}

}  // namespace corvane::ds
