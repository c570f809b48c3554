/*
 * Builds a NEF as one byte vector. The scene's codes become a strip, either Huffman-coded or as
 * plain 16-bit samples, and a TiffBuilder wraps it together with an Exif IFD and a maker note that
 * is itself a small TIFF. The version bytes are read back from the finished table, so the tree
 * choice follows what the file states. NefFile also carries the expected codes and the strip's
 * place, for comparison with a decoder's output.
 */
#include "NefWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "NefHuffmanEncoder.h"
#include "Scene.h"
#include "TiffBuilder.h"

namespace nefwrite {
namespace {

// Adds 2 for version byte 0x46 and 3 for 14 bits: 12-bit lossy is 0, 12-bit lossless 2, 14-bit
// lossy 3 and 14-bit lossless 5.
int tree_index(const NefParams &params, const std::array<uint8_t, 2> &version) {
  return (version[0] == 0x46 ? 2 : 0) + (params.bits == 14 ? 3 : 0);
}

// LibRaw takes a strip of exactly these sizes for packed or unpacked samples;
// a compressed strip that happens to match one gets a padding byte pair.
bool looks_uncompressed(uint64_t bytes, uint64_t w, uint64_t h) {
  // For 160 x 120 the sizes are 38400, 28800, 57600 and 30720 bytes. The second test doubles the
  // byte count instead of halving w * h * 3, which may be odd.
  return bytes == w * h * 2 || bytes * 2 == w * h * 3 || bytes == w * h * 3 || bytes == (w + 9) / 10 * 16 * h;
}

}  // namespace

std::vector<uint16_t> scene_codes(const NefParams &params) {
  const uint32_t range = code_range(params);
  const double top = double(range - 1);
  std::vector<uint16_t> codes(size_t(params.width) * params.height);
  // Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same noise. The state
  // advances once per photosite in row order; another loop order would change the picture.
  uint32_t s = params.noise_seed * 2654435761u + 12345u;
  for (uint32_t y = 0; y < params.height; ++y)
    for (uint32_t x = 0; x < params.width; ++x) {
      s = s * 1664525u + 1013904223u;
      // The upper 24 bits become a fraction in [0, 1), then a value in [-1, 1). With noise 0.05
      // and top 16383 the offset stays within about 819 codes either way.
      const double noise = (double(s >> 8) / double(1u << 24) * 2.0 - 1.0) * params.noise * top;
      const size_t colour = size_t(nef_cfa_color(x, y));
      const double c = params.flat_rgb ? (*params.flat_rgb)[colour]
                                       : dngwrite::scene_rgb(x, y, params.width, params.height)[colour];
      // Clamping comes before the narrowing, because a dark pixel pushed below 0 would otherwise
      // wrap to a very bright code.
      codes[size_t(y) * params.width + x] = uint16_t(std::clamp(std::lround(c * top + noise), 0L, long(top)));
    }
  return codes;
}

NefFile write_nef(const NefParams &params) {
  NefFile out;
  const std::vector<uint8_t> table = linearization_table(params);
  // table_length may have cut the table to one byte or none; the lost version bytes then count as
  // 0.
  const std::array<uint8_t, 2> version = {table.size() > 0 ? table[0] : uint8_t(0), table.size() > 1 ? table[1] : uint8_t(0)};

  std::vector<uint8_t> strip;
  const std::vector<uint16_t> wanted = scene_codes(params);
  if (params.compression == 34713) {
    const int tree = tree_index(params, version);
    const uint32_t split = params.kind == NefKind::LOSSY_INTERPOLATED ? params.split_row : 0;
    EncodedStrip e = encode_strip(tree, split, params.width, params.height, params.seeds, wanted, code_range(params) - 1);
    strip = std::move(e.bytes);
    out.codes = std::move(e.decoded);
    // A few zero bytes of slack: readers look ahead of the last code.
    strip.resize(strip.size() + 4, 0);
    while (looks_uncompressed(strip.size(), params.width, params.height)) strip.resize(strip.size() + 2, 0);
  } else {
    // Plain samples follow the byte order of the file's header, not that of the maker note.
    for (uint16_t v : wanted) {
      strip.push_back(uint8_t(params.big_endian ? v >> 8 : v));
      strip.push_back(uint8_t(params.big_endian ? v : v >> 8));
    }
    out.codes = wanted;
  }
  // Taken before the strip is moved into the builder; the default byte count and strip_offset both
  // depend on it.
  out.strip_bytes = uint32_t(strip.size());

  tiffwrite::TiffBuilder tiff(params.big_endian);
  const int ifd0 = tiff.add_ifd();
  // Without a thumbnail, raw and ifd0 are the same index, so the raw tags join the camera tags in
  // the first IFD. ifd0 has to be added first, as the TIFF header points to the first IFD.
  const int raw = params.thumbnail ? tiff.add_ifd() : ifd0;
  const int exif = tiff.add_ifd();

  tiff.ascii(ifd0, 0x010F, params.make);
  tiff.ascii(ifd0, 0x0110, params.model);
  tiff.shorts(ifd0, 0x0112, {1});
  tiff.ascii(ifd0, 0x0132, "2024:01:02 03:04:05");
  tiff.ifd_offset(ifd0, 0x8769, exif);
  if (params.thumbnail) {
    // A 16 x 12 grey preview, as the file's first image.
    const int preview = tiff.add_block(std::vector<uint8_t>(16 * 12 * 3, 128));
    tiff.longs(ifd0, 0x00FE, {1});
    tiff.longs(ifd0, 0x0100, {16});
    tiff.longs(ifd0, 0x0101, {12});
    tiff.shorts(ifd0, 0x0102, {8, 8, 8});
    tiff.shorts(ifd0, 0x0103, {1});
    tiff.shorts(ifd0, 0x0106, {2});
    tiff.block_offset(ifd0, 0x0111, preview);
    tiff.shorts(ifd0, 0x0115, {3});
    tiff.longs(ifd0, 0x0116, {12});
    tiff.longs(ifd0, 0x0117, {16 * 12 * 3});
    tiff.ifd_offset(ifd0, 0x014A, raw);
  }

  // Has to stay the last add_block() call, since strip_offset is counted back from the end of the
  // file.
  const int strip_block = tiff.add_block(std::move(strip));
  tiff.longs(raw, 0x00FE, {params.raw_subfile_type});
  tiff.longs(raw, 0x0100, {params.stated_size ? (*params.stated_size)[0] : params.width});
  tiff.longs(raw, 0x0101, {params.stated_size ? (*params.stated_size)[1] : params.height});
  tiff.shorts(raw, 0x0102, {params.bits});
  tiff.shorts(raw, 0x0103, {params.compression});
  tiff.shorts(raw, 0x0106, {32803});
  tiff.block_offset(raw, 0x0111, strip_block);
  tiff.shorts(raw, 0x0115, {1});
  tiff.longs(raw, 0x0116, {params.height});
  tiff.longs(raw, 0x0117, {params.strip_byte_count.value_or(out.strip_bytes)});
  tiff.shorts(raw, 0x011C, {1});
  tiff.shorts(raw, 0x828D, {2, 2});
  // The same pattern nef_cfa_color() gives: red, green on even rows and green, blue on odd ones.
  tiff.bytes(raw, 0x828E, tiffwrite::BYTE, {0, 1, 1, 2});

  tiff.shorts(exif, 0x8827, {params.iso});
  if (params.maker_note) {
    // Offsets inside the note count from its own header, so it can be built alone and placed
    // behind the ten-byte prefix without adjustment. Its byte order may differ from the file's.
    tiffwrite::TiffBuilder note(params.maker_note_big_endian);
    const int n0 = note.add_ifd();
    note.bytes(n0, 0x0001, tiffwrite::UNDEFINED, {'0', '2', '1', '0'});
    note.shorts(n0, 0x0002, {0, params.iso});
    note.bytes(n0, 0x0096, tiffwrite::UNDEFINED, table);
    std::vector<uint8_t> maker = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0};
    const std::vector<uint8_t> nested = note.bytes();
    maker.insert(maker.end(), nested.begin(), nested.end());
    tiff.bytes(exif, 0x927C, tiffwrite::UNDEFINED, std::move(maker));
  }

  out.bytes = tiff.bytes();
  // The strip is the last block; find where it landed.
  out.strip_offset = uint32_t(out.bytes.size() - out.strip_bytes);
  return out;
}

bool write_nef_file(const NefParams &params, const std::filesystem::path &path) {
  const NefFile f = write_nef(params);
  std::ofstream s(path, std::ios::binary | std::ios::trunc);
  s.write(reinterpret_cast<const char *>(f.bytes.data()), std::streamsize(f.bytes.size()));
  // A failed open leaves the stream in a failed state, so the write does nothing and the result is
  // false.
  return bool(s);
}

}  // namespace nefwrite
