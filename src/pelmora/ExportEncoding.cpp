#include "pelmora/ExportEncoding.h"

#include <algorithm>
#include <memory>

#include <turbojpeg.h>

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

}  // namespace

corvane::Result<std::vector<uint8_t>> encode_jpeg_8bit(const Image &image, int quality) {
  if (image.bits != 8) return corvane::Error("export", "The JPEG encoder takes 8-bit images only.");
  if (image.width == 0 || image.height == 0 || !image.pixels)
    return corvane::Error("export", "Nothing to encode: the image is empty.");
  if (image.width > k_max_jpeg_side || image.height > k_max_jpeg_side)
    return corvane::Error("export", "The image is too large for a JPEG file.");
  std::unique_ptr<void, TjHandle> tj(tjInitCompress());
  if (!tj) return corvane::Error("export", "Cannot start the JPEG encoder.");
  unsigned char *out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.get(), image.pixels.get(), int(image.width), int(image.row_stride), int(image.height),
                             TJPF_RGBX, &out, &size, TJSAMP_444, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  std::unique_ptr<unsigned char, TjBuffer> owned(out);
  if (rc != 0) return corvane::Error("export", "JPEG compression failed", 0, tjGetErrorStr2(tj.get()));
  return std::vector<uint8_t>(out, out + size);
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
                                                    std::span<const uint8_t> app1_payload) {
  corvane::Result<std::vector<uint8_t>> jpeg = image.bits == 8 ? encode_jpeg_8bit(image, quality) : encode_lossless_16bit(image);
  if (!jpeg || app1_payload.empty()) return jpeg;
  return taglore::insert_app1(jpeg.value(), app1_payload);
}

}  // namespace pelmora
