/*
 * Turns a mapped raw file into a full-colour 16-bit image in two steps. The decode step runs the
 * raw-decoding layer, derives colour information and the expansion factor, stores them in the
 * DataSource and passes the decoded image on as a by-product. The demosaic step takes that
 * by-product, repairs bad pixels, and either deinterleaves an image that already has three
 * components or demosaics a colour filter mosaic. It reads the decoded pixels through views, so
 * the by-product must outlive it.
 */
#include "corvane/datasource/RawSpeedDataSourceNew.h"

#include <algorithm>
#include <cstdlib>

#include "corvane/color/IlluminantGuess.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/datasource/BitRange.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/ExifColorInfo.h"
#include "corvane/datasource/LBP_FCImageU16.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/OutputImage.h"
#include "corvane/datasource/WhiteBalance.h"
#include "corvane/image_processing/Demosaic.h"
#include "pipelines/entry_points.h"
#include "platform/rawspeed/RawParser.h"
#include "platform/rawspeed/RawspeedException.h"
#include "taglore/parse.h"

namespace corvane::ds {
namespace {

using rawspeed::CFAColor;

// Prefers the matrix the decoder supplies and falls back to the file's EXIF data when that matrix
// is absent, has less than one full row or contains a zero denominator. If EXIF gives nothing
// either, the colour information becomes a three-channel identity, so the caller gets a result in
// every case.
ColorInfo colour_part(const rawspeed::RawImageData &raw, const LBP_MappedFile &file) {
  ColorInfo info;
  info.width = raw.dim.x;
  info.height = raw.dim.y;
  const auto &md = raw.metadata;
  // A DNG with its own calibration comes without a matrix: the EXIF path
  // reads both of its matrices with their illuminants, as LibRaw does.
  if (!md.colorMatrix.empty()) {
    // The entries are row-major, three to a camera colour: 9 make three rows, 12 make four, and
    // further ones are ignored.
    const int rows = std::min(int(md.colorMatrix.size() / 3), 4);
    if (rows > 0) {
      ColorMatrix m(rows, 3);
      bool finite = true;
      for (int i = 0; i < rows * 3; ++i) {
        const auto &v = md.colorMatrix[size_t(i)];
        // One zero denominator rejects the whole matrix; the 0 stored in its place only avoids the
        // division and is not used.
        finite &= v.den != 0;
        m(i / 3, i % 3) = v.den != 0 ? float(double(v.num) / double(v.den)) : 0.0f;
      }
      if (finite) {
        // Without the camera's multipliers, start from a neutral camera (as
        // the EXIF path does), never from zeros.
        ColorVector wb = ColorVector::Ones(rows);
        if (md.wbCoeffs)
          for (int i = 0; i < rows; ++i) wb[i] = (*md.wbCoeffs)[size_t(i)];
        guess_illuminant(info, m, 21, usable_wb(wb));
        return info;
      }
    }
  }
  const taglore::ParseResult exif = taglore::parse_buffer(file.data(), file.size());
  if (!exif.ok()) {
    log::ds().warn("EXIF parsing failed for camera: {}", corvane::outside(md.canonical_id));
    info.set_identity(3);
  } else if (auto r = decode_exif_color_info(exif.data(), info); !r) {
    log::ds().warn("No color info found in EXIF: {}", corvane::outside(r.error().to_string()));
    info.set_identity(3);
  }
  return info;
}

// Per-position black levels (relative to the crop) to per-colour ones in the
// order the pipelines subtract them: red, green, blue, second green, where
// the second green is the one in the rows of blue, as in LibRaw's order.
void per_colour_blacks(const rawspeed::RawImageData &raw, uint16_t out[4]) {
  // The grid is indexed by row, then column, and repeats when it is smaller than the position
  // asked for. For a pattern with red at (0, 0) and blue at (1, 1), and levels 100, 101 over 102,
  // 103, the result is 100, 101, 103, 102.
  const rawspeed::Array2DRef &g = *raw.blackLevelSeparate;
  const auto at = [&](int x, int y) { return uint16_t(std::max(0, g(y % g.height, x % g.width))); };
  // This fills all four slots first, so a pattern that is not 2x2 keeps the level at (0, 0) for
  // each colour.
  for (int i = 0; i < 4; ++i) out[i] = at(0, 0);
  if (raw.cfa.getSize() != rawspeed::iPoint2D(2, 2)) return;
  for (int y = 0; y < 2; ++y) {
    const bool red_row = raw.cfa.getColorAt(0, y) == CFAColor::RED || raw.cfa.getColorAt(1, y) == CFAColor::RED;
    for (int x = 0; x < 2; ++x) {
      switch (raw.cfa.getColorAt(x, y)) {
        case CFAColor::RED: out[0] = at(x, y); break;
        case CFAColor::BLUE: out[2] = at(x, y); break;
        case CFAColor::GREEN: out[red_row ? 1 : 3] = at(x, y); break;
        default: break;
      }
    }
  }
}

Error rawspeed_error(const char *message, const std::exception &e) {
  return Error("rawspeed", message, 0, e.what());
}

}  // namespace

// The size is read through the member, since raw_ has been moved from by then. It counts two bytes
// for each pixel of the uncropped area.
RawSpeedLBP_RawImage::RawSpeedLBP_RawImage(rawspeed::RawImage raw_) : raw(std::move(raw_)) {
  const auto d = raw->getUncroppedDim();
  host_bytes = uint64_t(std::abs(d.x)) * uint64_t(std::abs(d.y)) * 2;
}

Result<std::unique_ptr<LoadingByProduct>> step_rawspeed_decode(DataSource *ds, LoadingByProduct *mapped) {
  auto *file = dynamic_cast<LBP_MappedFile *>(mapped);
  if (!file) return Error("rawspeed", "io error", 0, "no mapped file");
  rawspeed::RawImage raw;
  // Every exception of the layer stops here: none may leave a job.
  try {
    rawspeed::RawParser parser(file->data(), file->size());
    std::unique_ptr<rawspeed::RawDecoder> decoder = parser.getDecoder(nullptr);
    decoder->checkSupport(ds->camera_metadata);
    // The image is taken before decodeMetaData runs, yet the metadata is read through it further
    // down: raw is a handle that shares the image with the decoder.
    raw = decoder->decodeRaw();
    decoder->decodeMetaData(ds->camera_metadata);
  } catch (const rawspeed::IOException &e) {
    return rawspeed_error("io error", e);
  } catch (const rawspeed::RawDecoderException &e) {
    return rawspeed_error("decode error", e);
  } catch (const std::exception &e) {
    return rawspeed_error("decode error", e);
  }

  const std::string name = ds->path.generic_string();
  log::ds().debug("Loading {} with RawSpeed.", corvane::outside(name));
  const auto uncropped = raw->getUncroppedDim();
  const auto offset = raw->getCropOffset();
  log::ds().trace("RAW uncropped: {} x {}", uncropped.x, uncropped.y);
  log::ds().trace("RAW cropped: {} x {}", raw->dim.x, raw->dim.y);
  log::ds().trace("RAW offset: {}, {}", offset.x, offset.y);
  log::ds().trace("RAW pitch: {}", raw->pitch);
  log::ds().trace("RAW padding: {}", raw->padding);

  if (raw->metadata.canonical_id.empty())
    return Error("rawspeed", "camera model not found", 0, raw->metadata.make);
  log::ds().debug("Camera Name: {}", corvane::outside(raw->metadata.canonical_id));

  ColorInfo info = colour_part(*raw, *file);

  // Takes the highest of the common and the per-position levels, with negative ones counting as 0:
  // -1 with 510, 512, 512, 514 gives 514. It serves only the expansion factor; the demosaic step
  // works out its own levels per colour.
  int black = std::max(0, raw->blackLevel);
  if (raw->blackLevelSeparate) {
    const auto &g = *raw->blackLevelSeparate;
    log::ds().debug("Seperate black level size: {} x {}", g.width, g.height);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        log::ds().debug("  {},{} = {}", x, y, g(y, x));
        black = std::max(black, g(y, x));
      }
  }
  log::ds().debug("Max black: {}", black);
  // A missing white point counts as full 16-bit range here, whereas the demosaic step refuses a
  // mosaic file without one.
  const int white = raw->whitePoint.value_or(65535);
  log::ds().debug("White: {}", white);
  const BitRange range = bit_range(white, black);
  // An invalid range is only logged; loading goes on with the expansion factor that bit_range
  // returned.
  if (!range.valid) log::ds().warn("{}: white {} not above black {}", corvane::outside(name), white, black);
  info.expansion_factor = range.expansion;
  info.reserved = 0;

  // The DataSource's colour information and decoder are set after the last error return, so a
  // failed decode leaves both as they were.
  ds->color_info = info;
  ds->decoder = Decoder::RAWSPEED;
  return std::unique_ptr<LoadingByProduct>(std::make_unique<RawSpeedLBP_RawImage>(std::move(raw)));
}

Result<std::unique_ptr<LoadingByProduct>> step_rawspeed_demosaic(DataSource *ds, LoadingByProduct *previous) {
  auto *lbp = dynamic_cast<RawSpeedLBP_RawImage *>(previous);
  if (!lbp || !lbp->raw) return Error("rawspeed", "demosaic failed", 0, "no decoded raw image");
  rawspeed::RawImageData &raw = *lbp->raw;
  try {
    // Works on the decoded pixels in place, so it has to come before either branch below reads
    // them.
    raw.fixBadPixels();
  } catch (const rawspeed::RawspeedException &e) {
    return rawspeed_error("fix bad pixels failed", e);
  }
  const int w = raw.dim.x, h = raw.dim.y;
  const auto crop = raw.getCropOffset();

  if (!raw.isCFA) {
    spdlog::info("Full-color file: whitePoint: {}", raw.whitePoint.value_or(0));
    if (raw.getDataType() != rawspeed::RawImageType::UINT16)
      return Error("rawspeed", "full color image data type not supported.", 0, "not a uint16_t full color file.");
    // The copy takes three interleaved components, no more.
    if (raw.getCpp() != 3)
      return Error("rawspeed", "full color image data type not supported.", 0, "not a 3-component full color file.");
    if (raw.pitch % 2 != 0)
      return Error("rawspeed", "full color image data type not supported.", 0, "Pitch is not compatible with uint16_t");
    auto *first = reinterpret_cast<uint16_t *>(raw.getDataUncropped(uint32_t(crop.x), uint32_t(crop.y)));
    // Wraps the decoder's memory from the crop corner without copying. The pitch is in bytes and
    // strides are in samples, hence the half: a pitch of 12032 gives a row stride of 6016, with 3
    // between pixels and 1 between components.
    ImageU16 source = view_of<3>(first, {{{0, w, 3, 0}, {0, h, int32_t(raw.pitch / 2), 0}, {0, 3, 1, 0}}});
    auto dest = allocate_output(w, h, "rawspeed");
    if (!dest) return std::move(dest).error();
    // The pipeline is chosen by the same selection that allocate_output used, so it matches where
    // the destination lives.
    const int rc = gpu_selected() ? corvane_copy_u16_3d_from_interleaved_gpu(source.raw(), dest.value().raw())
                                  : corvane_copy_u16_3d_from_interleaved_cpu(source.raw(), dest.value().raw());
    if (rc != 0) return Error("rawspeed", "deinterleaving failed", rc, "halide pipeline error");
    return std::unique_ptr<LoadingByProduct>(std::make_unique<LBP_FCImageU16>(std::move(dest).value()));
  }

  if (raw.getDataType() != rawspeed::RawImageType::UINT16 || raw.getCpp() != 1)
    return Error("rawspeed", "demosaic failed", 0, "not a uint16_t raw file");
  const std::string name = ds->path.generic_string();
  if (raw.pitch % 2 != 0) return Error("rawspeed", "demosaic failed", 0, "Pitch is not compatible with uint16_t");

  DemosaicTask task;
  const auto uncropped = raw.getUncroppedDim();
  // The view starts at the uncropped left edge with its x origin at -crop.x, so x = 0 is the first
  // cropped column and the left margin stays readable at negative x. With a crop of 8, x runs from
  // -8. Rows start at the crop, and those above it are outside the view.
  task.cfa_image = view_of<2>(reinterpret_cast<uint16_t *>(raw.getDataUncropped(0, uint32_t(crop.y))),
                              {{{-crop.x, uncropped.x, 1, 0}, {0, h, int32_t(raw.pitch / 2), 0}}});
  task.cfa = find_cfa_layout(raw.cfa, crop.x, crop.y);
  if (!raw.whitePoint)
    return Error("rawspeed", "demosaic failed", 0, "no known whitepoint for " + raw.metadata.canonical_id);
  task.white_point = uint16_t(*raw.whitePoint);
  // The log line reads four values, so a smaller grid takes the other branch and its single level.
  if (raw.blackLevelSeparate && raw.blackLevelSeparate->values.size() >= 4) {
    const auto &v = raw.blackLevelSeparate->values;
    log::ds().debug("{} has separate Black levels: {} {} {} {}", corvane::outside(name), v[0], v[1], v[2], v[3]);
    per_colour_blacks(raw, task.black_levels);
  } else {
    // A negative level means unknown: none is subtracted.
    std::fill(std::begin(task.black_levels), std::end(task.black_levels), uint16_t(std::max(0, raw.blackLevel)));
  }
  // Allocated only after the checks above, so a file they refuse costs no output memory.
  auto output = allocate_output(w, h, "rawspeed");
  if (!output) return std::move(output).error();
  task.output = std::move(output).value();
  if (auto r = image_processing::demosaic_uint16(task, name); !r) return std::move(r.error());
  return std::unique_ptr<LoadingByProduct>(std::make_unique<LBP_FCImageU16>(std::move(task.output)));
}

CfaLayout find_cfa_layout(const rawspeed::ColorFilterArray &cfa, int x0, int y0) {
  const auto size = cfa.getSize();
  if (size == rawspeed::iPoint2D(2, 2)) {
    static constexpr int POS[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Looks for the red corner of the 2x2 cell. Green and red over blue and green matches at a =
    // 1, b = 0, which reads column 2 and so relies on getColorAt repeating the pattern.
    for (const auto &p : POS) {
      const int a = p[0], b = p[1];
      if (cfa.getColorAt(a, b) == CFAColor::RED && cfa.getColorAt(a + 1, b) == CFAColor::GREEN &&
          cfa.getColorAt(a, b + 1) == CFAColor::GREEN && cfa.getColorAt(a + 1, b + 1) == CFAColor::BLUE)
        return {CfaLayout::BAYER, a, b};
    }
  } else if (size == rawspeed::iPoint2D(6, 6)) {
    static constexpr CFAColor G = CFAColor::GREEN, R = CFAColor::RED, B = CFAColor::BLUE;
    static constexpr CFAColor ROW0[6] = {G, B, R, G, R, B};
    static constexpr CFAColor ROW1[6] = {R, G, G, B, G, G};
    // Tries all 36 phases and returns the first match, smallest i first. The result counts from
    // the crop corner: with (x0, y0) = (6, 6), a match at (7, 9) gives 1, 3.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        const int x = x0 + i, y = y0 + j;
        bool match = true;
        for (int k = 0; k < 6 && match; ++k)
          match = cfa.getColorAt(x + k, y) == ROW0[k] && cfa.getColorAt(x + k, y + 1) == ROW1[k];
        if (match) return {CfaLayout::XTRANS, i, j};
      }
  }
  // Reached by other pattern sizes and by 2x2 or 6x6 patterns with no matching phase; the offsets
  // are then just zeros.
  return {CfaLayout::OTHER, 0, 0};
}

}  // namespace corvane::ds
