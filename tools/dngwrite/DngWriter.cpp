#include "DngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Scene.h"

namespace dngwrite {
namespace {

enum Type : uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SRATIONAL = 10 };

struct Tag {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> bytes;  // the value, little-endian
};

void put16(std::vector<uint8_t> &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

Tag shorts(uint16_t tag, std::initializer_list<uint16_t> v) {
  Tag t{tag, SHORT, uint32_t(v.size()), {}};
  for (uint16_t x : v) put16(t.bytes, x);
  return t;
}
Tag longs(uint16_t tag, std::initializer_list<uint32_t> v) {
  Tag t{tag, LONG, uint32_t(v.size()), {}};
  for (uint32_t x : v) put32(t.bytes, x);
  return t;
}
Tag ascii(uint16_t tag, const std::string &s) {
  Tag t{tag, ASCII, uint32_t(s.size() + 1), {s.begin(), s.end()}};
  t.bytes.push_back(0);
  return t;
}
Tag bytes(uint16_t tag, std::vector<uint8_t> v) { return Tag{tag, BYTE, uint32_t(v.size()), std::move(v)}; }

// Rationals with a fixed denominator: exact for the values tests use.
Tag srationals(uint16_t tag, const double *v, size_t n) {
  Tag t{tag, SRATIONAL, uint32_t(n), {}};
  for (size_t i = 0; i < n; ++i) {
    put32(t.bytes, uint32_t(int32_t(std::lround(v[i] * 10000))));
    put32(t.bytes, 10000);
  }
  return t;
}
Tag rationals(uint16_t tag, const double *v, size_t n) {
  Tag t{tag, RATIONAL, uint32_t(n), {}};
  for (size_t i = 0; i < n; ++i) {
    put32(t.bytes, uint32_t(std::lround(v[i] * 1000000)));
    put32(t.bytes, 1000000);
  }
  return t;
}

}  // namespace

std::vector<uint8_t> write_dng(const DngParams &params, std::span<const uint16_t> mosaic) {
  const int spp = samples_per_pixel(params);
  if (mosaic.size() != size_t(params.width) * params.height * spp)
    throw std::invalid_argument("mosaic size does not match the params");
  const uint32_t data_bytes = uint32_t(mosaic.size() * 2);

  std::vector<Tag> tags;
  tags.push_back(longs(0x00FE, {0}));
  tags.push_back(longs(0x0100, {params.width}));
  tags.push_back(longs(0x0101, {params.height}));
  if (spp == 3) tags.push_back(shorts(0x0102, {16, 16, 16}));
  else tags.push_back(shorts(0x0102, {16}));
  tags.push_back(shorts(0x0103, {1}));
  tags.push_back(shorts(0x0106, {uint16_t(spp == 3 ? 34892 : 32803)}));  // linear raw or CFA
  tags.push_back(ascii(0x010F, params.make));
  tags.push_back(ascii(0x0110, params.model));
  tags.push_back(longs(0x0111, {0}));  // patched below
  tags.push_back(shorts(0x0112, {1}));
  tags.push_back(shorts(0x0115, {uint16_t(spp)}));
  tags.push_back(longs(0x0116, {params.height}));
  tags.push_back(longs(0x0117, {data_bytes}));
  tags.push_back(shorts(0x011C, {1}));
  if (params.cfa == Cfa::LINEAR) {
    // no mosaic tags
  } else if (params.cfa == Cfa::XTRANS) {
    tags.push_back(shorts(0x828D, {6, 6}));
    std::vector<uint8_t> p;
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 6; ++x) p.push_back(uint8_t(cfa_color(params, x, y)));
    tags.push_back(bytes(0x828E, p));
  } else {
    tags.push_back(shorts(0x828D, {2, 2}));
    tags.push_back(bytes(0x828E, {uint8_t(cfa_color(params, 0, 0)), uint8_t(cfa_color(params, 1, 0)),
                                  uint8_t(cfa_color(params, 0, 1)), uint8_t(cfa_color(params, 1, 1))}));
  }
  tags.push_back(shorts(0x8827, {params.iso}));
  tags.push_back(bytes(0xC612, {1, 4, 0, 0}));
  tags.push_back(ascii(0xC614, params.make + " " + params.model));
  if (spp == 1) {
    tags.push_back(bytes(0xC616, {0, 1, 2}));
    tags.push_back(shorts(0xC617, {1}));
  }
  if (params.black_levels_2x2) {
    const auto &b = *params.black_levels_2x2;
    tags.push_back(shorts(0xC619, {2, 2}));
    tags.push_back(shorts(0xC61A, {b[0], b[1], b[2], b[3]}));
  } else {
    tags.push_back(shorts(0xC61A, {params.black_level}));
  }
  tags.push_back(longs(0xC61D, {params.white_level}));
  if (params.default_scale) tags.push_back(rationals(0xC61E, params.default_scale->data(), 2));
  if (params.color_matrix_1) tags.push_back(srationals(0xC621, params.color_matrix_1->data(), 9));
  if (params.color_matrix_2) tags.push_back(srationals(0xC622, params.color_matrix_2->data(), 9));
  if (params.as_shot_neutral) tags.push_back(rationals(0xC628, params.as_shot_neutral->data(), 3));
  if (params.calibration_illuminant_1) tags.push_back(shorts(0xC65A, {*params.calibration_illuminant_1}));
  if (params.calibration_illuminant_2) tags.push_back(shorts(0xC65B, {*params.calibration_illuminant_2}));
  if (params.active_area) {
    const auto &a = *params.active_area;
    tags.push_back(longs(0xC68D, {a[0], a[1], a[2], a[3]}));
  }
  std::sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) { return a.tag < b.tag; });

  // Layout: header, IFD, out-of-line values, samples.
  const uint32_t ifd_offset = 8;
  const uint32_t ifd_size = 2 + 12 * uint32_t(tags.size()) + 4;
  uint32_t extra = ifd_offset + ifd_size;
  uint32_t extra_size = 0;
  for (const Tag &t : tags)
    if (t.bytes.size() > 4) extra_size += uint32_t((t.bytes.size() + 1) & ~size_t(1));
  const uint32_t data_offset = (extra + extra_size + 15) & ~15u;
  for (Tag &t : tags)
    if (t.tag == 0x0111) t.bytes = {uint8_t(data_offset), uint8_t(data_offset >> 8),
                                    uint8_t(data_offset >> 16), uint8_t(data_offset >> 24)};

  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  put32(out, ifd_offset);
  put16(out, uint16_t(tags.size()));
  std::vector<uint8_t> values;
  for (const Tag &t : tags) {
    put16(out, t.tag);
    put16(out, t.type);
    put32(out, t.count);
    if (t.bytes.size() <= 4) {
      std::vector<uint8_t> v = t.bytes;
      v.resize(4, 0);
      out.insert(out.end(), v.begin(), v.end());
    } else {
      put32(out, extra + uint32_t(values.size()));
      values.insert(values.end(), t.bytes.begin(), t.bytes.end());
      if (values.size() & 1) values.push_back(0);
    }
  }
  put32(out, 0);
  out.insert(out.end(), values.begin(), values.end());
  out.resize(data_offset, 0);
  for (uint16_t s : mosaic) put16(out, s);
  return out;
}

bool write_file(const std::filesystem::path &path, std::span<const uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

bool write_scene_dng(const DngParams &params, const std::filesystem::path &path) {
  const std::vector<uint16_t> mosaic = scene_mosaic(params);
  return write_file(path, write_dng(params, mosaic));
}

}  // namespace dngwrite
