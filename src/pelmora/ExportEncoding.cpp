#include "pelmora/ExportEncoding.h"

#include <algorithm>
#include <memory>

#include <turbojpeg.h>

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

corvane::Result<std::vector<uint8_t>> encode_export(const Image &image, int quality,
                                                    std::span<const uint8_t> app1_payload) {
  corvane::Result<std::vector<uint8_t>> jpeg = image.bits == 8
      ? encode_jpeg_8bit(image, quality)
      : corvane::Result<std::vector<uint8_t>>(corvane::Error("export", "16-bit export is not available yet."));
  if (!jpeg || app1_payload.empty()) return jpeg;
  return taglore::insert_app1(jpeg.value(), app1_payload);
}

}  // namespace pelmora
