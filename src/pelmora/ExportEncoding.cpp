#include "pelmora/ExportEncoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <turbojpeg.h>

#include "corvane/jrs/JobSystem.h"
#include "platform/ljpeg/lossless_jpeg.h"
#include "taglore/ExifWriter.h"

namespace pelmora {

namespace {

struct TjHandle {
  void operator()(void *h) const { tjDestroy(h); }
};
struct TjBuffer {
  void operator()(unsigned char *p) const { tjFree(p); }
};

constexpr uint32_t k_max_jpeg_side = 65535;  // the frame header's 16-bit fields
constexpr size_t k_max_app1_payload = 65533;
constexpr uint32_t k_mcu = 8;  // 4:4:4: one 8 x 8 block of each component
// Bands of about this many MCU rows; a band costs one encoder start and two marker bytes.
constexpr uint32_t k_band_mcu_rows = 16;

corvane::Error too_large_segment() {
  return corvane::Error("export", "The EXIF segment is larger than a JPEG segment holds.");
}

uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// One band's JPEG as TurboJPEG wrote it, and where its parts lie.
struct Band {
  std::unique_ptr<unsigned char, TjBuffer> bytes;
  size_t size = 0;
  size_t app0_end = 2;   // past SOI and any JFIF segment
  size_t sof_height = 0;  // the frame header's height field
  size_t sos = 0;         // the scan header's marker
  size_t data = 0;        // the entropy-coded data, up to the end marker
  std::string error;
};

// Finds the parts of a baseline JPEG TurboJPEG wrote: markers with lengths up to the scan.
bool locate(Band &b) {
  const uint8_t *p = b.bytes.get();
  if (b.size < 6 || p[0] != 0xFF || p[1] != 0xD8 || p[b.size - 2] != 0xFF || p[b.size - 1] != 0xD9) return false;
  for (size_t at = 2; at + 4 <= b.size;) {
    if (p[at] != 0xFF) return false;
    const uint8_t marker = p[at + 1];
    const size_t end = at + 2 + be16(p + at + 2);
    if (end > b.size - 2) return false;
    if (marker == 0xE0 && at == 2) b.app0_end = end;
    if (marker == 0xC0) b.sof_height = at + 5;
    if (marker == 0xDA) {
      b.sos = at;
      b.data = end;
      return b.sof_height != 0;
    }
    at = end;
  }
  return false;
}

void encode_band(const Image &image, int quality, uint32_t first_row, uint32_t rows, Band &out) {
  std::unique_ptr<void, TjHandle> tj(tjInitCompress());
  if (!tj) {
    out.error = "Cannot start the JPEG encoder.";
    return;
  }
  unsigned char *bytes = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.get(), image.row(first_row), int(image.width), int(image.row_stride), int(rows),
                             TJPF_RGBX, &bytes, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  out.bytes.reset(bytes);
  out.size = size;
  if (rc != 0) {
    out.error = tjGetErrorStr2(tj.get());
    return;
  }
  if (!locate(out)) out.error = "unexpected encoder output";
}

// Every band carries the same tables: only the height differs, and the first band's
// headers serve for the whole image.
bool same_headers(const Band &a, const Band &b) {
  if (a.data != b.data || a.sof_height != b.sof_height || a.app0_end != b.app0_end) return false;
  const uint8_t *p = a.bytes.get(), *q = b.bytes.get();
  return std::memcmp(p, q, a.sof_height) == 0 && std::memcmp(p + a.sof_height + 2, q + b.sof_height + 2,
                                                             a.data - a.sof_height - 2) == 0;
}

// The first band's headers with the whole height, the APP1 segment, a restart interval of one
// band when there are several, then each band's data with a restart marker between two.
std::vector<uint8_t> join(const std::vector<Band> &bands, uint32_t height, uint32_t band_mcus,
                          std::span<const uint8_t> app1) {
  const Band &first = bands[0];
  const uint8_t *p = first.bytes.get();
  const bool restarts = bands.size() > 1;
  size_t total = first.data + (app1.empty() ? 0 : 4 + app1.size()) + (restarts ? 6 : 0);
  for (const Band &b : bands) total += b.size - b.data;  // its data, then a marker or the end
  std::vector<uint8_t> out;
  out.reserve(total);
  auto append = [&](const uint8_t *bytes, size_t n) { out.insert(out.end(), bytes, bytes + n); };
  append(p, first.app0_end);
  if (!app1.empty()) {
    const uint8_t head[4] = {0xFF, 0xE1, uint8_t((app1.size() + 2) >> 8), uint8_t(app1.size() + 2)};
    append(head, 4);
    append(app1.data(), app1.size());
  }
  const size_t height_at = out.size() + (first.sof_height - first.app0_end);
  append(p + first.app0_end, first.sos - first.app0_end);
  out[height_at] = uint8_t(height >> 8);
  out[height_at + 1] = uint8_t(height);
  if (restarts) {
    const uint8_t dri[6] = {0xFF, 0xDD, 0, 4, uint8_t(band_mcus >> 8), uint8_t(band_mcus)};
    append(dri, 6);
  }
  append(p + first.sos, first.data - first.sos);
  for (size_t i = 0; i < bands.size(); ++i) {
    append(bands[i].bytes.get() + bands[i].data, bands[i].size - 2 - bands[i].data);
    const uint8_t marker[2] = {0xFF, uint8_t(i + 1 < bands.size() ? 0xD0 + i % 8 : 0xD9)};
    append(marker, 2);
  }
  return out;
}

}  // namespace

ParallelFor parallel_for_of(corvane::jrs::JobSystem &job_system) {
  return [js = &job_system](int count, const std::function<void(int)> &body) {
    const halide_task_t task = [](void *, int i, uint8_t *closure) {
      (*reinterpret_cast<const std::function<void(int)> *>(closure))(i);
      return 0;
    };
    js->do_par_for(nullptr, task, 0, count, reinterpret_cast<uint8_t *>(const_cast<std::function<void(int)> *>(&body)));
  };
}

corvane::Result<std::vector<uint8_t>> encode_jpeg_8bit(const Image &image, int quality,
                                                       std::span<const uint8_t> app1_payload,
                                                       const ParallelFor &parallel) {
  if (image.bits != 8) return corvane::Error("export", "The JPEG encoder takes 8-bit images only.");
  if (image.width == 0 || image.height == 0 || !image.pixels)
    return corvane::Error("export", "Nothing to encode: the image is empty.");
  if (image.width > k_max_jpeg_side || image.height > k_max_jpeg_side)
    return corvane::Error("export", "The image is too large for a JPEG file.");
  if (app1_payload.size() > k_max_app1_payload) return too_large_segment();
  quality = std::clamp(quality, 1, 100);

  // A restart interval counts MCUs in 16 bits: a band of whole MCU rows stays within it.
  const uint32_t row_mcus = (image.width + k_mcu - 1) / k_mcu;
  const uint32_t band_rows = k_mcu * std::min(k_band_mcu_rows, 65535 / row_mcus);
  const int count = int((image.height + band_rows - 1) / band_rows);
  std::vector<Band> bands(static_cast<size_t>(count));
  auto body = [&](int i) {
    const uint32_t first = uint32_t(i) * band_rows;
    encode_band(image, quality, first, std::min(band_rows, image.height - first), bands[size_t(i)]);
  };
  if (parallel && count > 1) {
    parallel(count, body);
  } else {
    for (int i = 0; i < count; ++i) body(i);
  }
  for (const Band &b : bands)
    if (!b.error.empty()) return corvane::Error("export", "JPEG compression failed", 0, b.error);
  for (const Band &b : bands)
    if (!same_headers(bands[0], b)) return corvane::Error("export", "JPEG compression failed", 0, "bands differ in their tables");
  return join(bands, image.height, row_mcus * (band_rows / k_mcu), app1_payload);
}

corvane::Result<std::vector<uint8_t>> encode_lossless_16bit(const Image &image) {
  if (image.bits != 16) return corvane::Error("export", "The lossless encoder takes 16-bit images only.");
  if (image.width == 0 || image.height == 0 || !image.pixels)
    return corvane::Error("export", "Nothing to encode: the image is empty.");
  if (image.width > k_max_jpeg_side || image.height > k_max_jpeg_side)
    return corvane::Error("export", "The image is too large for a JPEG file.");
  // Three components: alpha is not part of the picture.
  std::vector<uint16_t> rgb(size_t(image.width) * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint16_t *in = reinterpret_cast<const uint16_t *>(image.row(y));
    uint16_t *out = rgb.data() + size_t(y) * image.width * 3;
    for (uint32_t x = 0; x < image.width; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
  return ljpeg::encode16(rgb, int32_t(image.width), int32_t(image.height), 3);
}

corvane::Result<std::vector<uint8_t>> encode_export(const Image &image, int quality,
                                                    std::span<const uint8_t> app1_payload,
                                                    const ParallelFor &parallel) {
  if (image.bits == 8) return encode_jpeg_8bit(image, quality, app1_payload, parallel);
  if (app1_payload.size() > k_max_app1_payload) return too_large_segment();
  corvane::Result<std::vector<uint8_t>> jpeg = encode_lossless_16bit(image);
  if (!jpeg || app1_payload.empty()) return jpeg;
  return taglore::insert_app1(jpeg.value(), app1_payload);
}

}  // namespace pelmora
