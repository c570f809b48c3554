/*
 * Builds a DNG with a single image directory in memory and writes it to disk. The scene path runs
 * scene_mosaic, write_dng and write_file in turn, all from one DngParams, which also decides which
 * optional tags appear. A sample count that disagrees with the params throws, while a failed write
 * is reported by returning false. Tags are added in ascending order, as TIFF requires of directory
 * entries, so a new one belongs at its numeric place.
 */
#include "DngWriter.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Scene.h"
#include "TiffBuilder.h"

namespace dngwrite {
namespace {

// Rationals with a fixed denominator: exact for the values tests use.
std::vector<std::pair<int32_t, int32_t>> srationals(const double *v, size_t n) {
  std::vector<std::pair<int32_t, int32_t>> out;
  // Rounds to the nearest 1/10000, keeping the sign: -0.3 becomes -3000/10000. Finer digits are
  // lost.
  for (size_t i = 0; i < n; ++i) out.emplace_back(int32_t(std::lround(v[i] * 10000)), 10000);
  return out;
}
std::vector<std::pair<uint32_t, uint32_t>> rationals(const double *v, size_t n) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // Six decimals are kept, so 0.7 becomes 700000/1000000. The numerator is unsigned, so inputs
  // must not be negative.
  for (size_t i = 0; i < n; ++i) out.emplace_back(uint32_t(std::lround(v[i] * 1000000)), 1000000);
  return out;
}

}  // namespace

std::vector<uint8_t> write_dng(const DngParams &params, std::span<const uint16_t> mosaic) {
  const int spp = samples_per_pixel(params);
  // Widening the width first makes the whole product size_t, so large dimensions do not wrap at 32
  // bits. A 128 x 128 mosaic needs 16384 samples, and LINEAR needs three times that.
  if (mosaic.size() != size_t(params.width) * params.height * spp)
    throw std::invalid_argument("mosaic size does not match the params");
  const uint32_t data_bytes = uint32_t(mosaic.size() * 2);

  tiffwrite::TiffBuilder tiff(false);
  const int ifd = tiff.add_ifd();
  std::vector<uint8_t> samples;
  samples.reserve(data_bytes);
  for (uint16_t s : mosaic) tiff.put16(samples, s);
  // The samples are moved into the builder; the returned handle later ties the strip offset tag to
  // this block.
  const int data = tiff.add_block(std::move(samples), 16);

  tiff.longs(ifd, 0x00FE, {0});
  tiff.longs(ifd, 0x0100, {params.width});
  tiff.longs(ifd, 0x0101, {params.height});
  // BitsPerSample needs one entry per channel, hence three for RGB.
  if (spp == 3) tiff.shorts(ifd, 0x0102, {16, 16, 16});
  else tiff.shorts(ifd, 0x0102, {16});
  tiff.shorts(ifd, 0x0103, {1});
  tiff.shorts(ifd, 0x0106, {uint16_t(spp == 3 ? 34892 : 32803)});  // linear raw or CFA
  tiff.ascii(ifd, 0x010F, params.make);
  tiff.ascii(ifd, 0x0110, params.model);
  tiff.block_offset(ifd, 0x0111, data);
  tiff.shorts(ifd, 0x0112, {1});
  tiff.shorts(ifd, 0x0115, {uint16_t(spp)});
  // RowsPerStrip equals the height, making the image one strip, so a single offset and a single
  // byte count describe it.
  tiff.longs(ifd, 0x0116, {params.height});
  tiff.longs(ifd, 0x0117, {data_bytes});
  tiff.shorts(ifd, 0x011C, {1});
  if (params.cfa == Cfa::LINEAR) {
    // no mosaic tags
  } else if (params.cfa == Cfa::XTRANS) {
    tiff.shorts(ifd, 0x828D, {6, 6});
    std::vector<uint8_t> p;
    // Sampling through cfa_color bakes the X-Trans offset into the 36 written entries, so the file
    // needs no separate offset.
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 6; ++x) p.push_back(uint8_t(cfa_color(params, x, y)));
    tiff.bytes(ifd, 0x828E, tiffwrite::BYTE, p);
  } else {
    tiff.shorts(ifd, 0x828D, {2, 2});
    // The cell is listed row by row, x changing fastest: GRBG is written as 1, 0, 2, 1.
    tiff.bytes(ifd, 0x828E, tiffwrite::BYTE,
               {uint8_t(cfa_color(params, 0, 0)), uint8_t(cfa_color(params, 1, 0)), uint8_t(cfa_color(params, 0, 1)),
                uint8_t(cfa_color(params, 1, 1))});
  }
  tiff.shorts(ifd, 0x8827, {params.iso});
  tiff.bytes(ifd, 0xC612, tiffwrite::BYTE, {1, 4, 0, 0});
  tiff.ascii(ifd, 0xC614, params.make + " " + params.model);
  if (spp == 1) {
    // The plane colours 0, 1, 2 are red, green and blue, matching the codes cfa_color returns.
    tiff.bytes(ifd, 0xC616, tiffwrite::BYTE, {0, 1, 2});
    tiff.shorts(ifd, 0xC617, {1});
  }
  if (params.black_levels_2x2) {
    const auto &b = *params.black_levels_2x2;
    // The repeat dimensions must accompany four levels; a single level relies on the DNG default
    // of 1 x 1.
    tiff.shorts(ifd, 0xC619, {2, 2});
    tiff.shorts(ifd, 0xC61A, {b[0], b[1], b[2], b[3]});
  } else {
    tiff.shorts(ifd, 0xC61A, {params.black_level});
  }
  tiff.longs(ifd, 0xC61D, {params.white_level});
  if (params.default_scale) tiff.rationals(ifd, 0xC61E, rationals(params.default_scale->data(), 2));
  if (params.color_matrix_1) tiff.srationals(ifd, 0xC621, srationals(params.color_matrix_1->data(), 9));
  if (params.color_matrix_2) tiff.srationals(ifd, 0xC622, srationals(params.color_matrix_2->data(), 9));
  if (params.as_shot_neutral) tiff.rationals(ifd, 0xC628, rationals(params.as_shot_neutral->data(), 3));
  if (params.calibration_illuminant_1) tiff.shorts(ifd, 0xC65A, {*params.calibration_illuminant_1});
  if (params.calibration_illuminant_2) tiff.shorts(ifd, 0xC65B, {*params.calibration_illuminant_2});
  if (params.active_area) {
    const auto &a = *params.active_area;
    tiff.longs(ifd, 0xC68D, {a[0], a[1], a[2], a[3]});
  }
  return tiff.bytes();
}

bool write_file(const std::filesystem::path &path, std::span<const uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // If the open failed, the stream is already in a failed state, so this writes nothing and the
  // function returns false.
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

bool write_scene_dng(const DngParams &params, const std::filesystem::path &path) {
  const std::vector<uint16_t> mosaic = scene_mosaic(params);
  return write_file(path, write_dng(params, mosaic));
}

}  // namespace dngwrite
