/*
 * Drives an opened LibRaw processor in two steps: decodeRaw unpacks the samples into a RawImage,
 * then decodeMetaData fills that same image with names, levels, matrix and colour pattern.
 * Ownership of the processor passes to the image in the first step, because the samples stay in
 * LibRaw's memory; the second step reaches it through view_. Camera database entries are chosen in
 * one place, which both the support check and the metadata step use.
 */
#include "platform/rawspeed/RawDecoder.h"

#include <algorithm>
#include <string>

#include "platform/rawspeed/LibRawInstance.h"
#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {
namespace {

// LibRaw's colour indices: 0 red, 1 green, 2 blue, 3 second green.
CFAColor cfa_color(int libraw_color) {
  switch (libraw_color) {
    case 0: return CFAColor::RED;
    case 1: case 3: return CFAColor::GREEN;
    case 2: return CFAColor::BLUE;
    default: return CFAColor::UNKNOWN;
  }
}

// Folds negative values too: wrap(-4, 6) is -4, then 2, then 2.
int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

RawDecoder::RawDecoder(std::unique_ptr<detail::LibRawInstance> processor)
    : processor_(std::move(processor)), view_(processor_.get()) {}

RawDecoder::~RawDecoder() = default;

// Picks one entry among all modes of the camera: the exact preferred mode, then one that starts
// with the bit depth, then the first listed. Returns null without a database or a match, and
// callers must allow for that.
const Camera *RawDecoder::find_camera(const CameraMetaData *meta) const {
  if (meta == nullptr) return nullptr;
  const auto &id = view_->imgdata.idata;
  const std::vector<const Camera *> all = meta->getCanonicalCameras(id.make, id.model);
  if (all.empty()) return nullptr;
  // The mode names the bit depth and packing; LibRaw reports only the depth.
  const std::string preferred = id.dng_version ? "dng" : "";
  // With raw_bps 14 this is "14bit", which also matches longer mode names that begin so.
  const std::string depth = std::to_string(view_->imgdata.color.raw_bps) + "bit";
  for (const Camera *c : all)
    if (c->mode == preferred) return c;
  for (const Camera *c : all)
    if (c->mode.starts_with(depth)) return c;
  return all.front();
}

// A camera the database does not know passes; only an explicit UNSUPPORTED entry throws.
void RawDecoder::checkSupport(const CameraMetaData *meta) {
  const Camera *c = find_camera(meta);
  if (c && c->supportStatus == Camera::SupportStatus::UNSUPPORTED)
    throw RawDecoderException("Camera not supported (explicit). Sorry.");
}

RawImage RawDecoder::decodeRaw() {
  // A successful decode moves the processor away, so a second call ends here.
  if (!processor_) throw RawDecoderException("raw image already decoded");
  int rc;
  // Whatever unpack throws is turned into this layer's own exception type, so callers need not
  // know LibRaw's.
  try {
    rc = processor_->unpack();
  } catch (...) {
    throw RawDecoderException("unpack failed");
  }
  if (rc == LIBRAW_IO_ERROR) throw IOException(libraw_strerror(rc));
  if (rc != LIBRAW_SUCCESS) throw RawDecoderException(libraw_strerror(rc));

  auto &d = processor_->imgdata;
  const auto &s = d.rawdata.sizes;
  if (processor_->is_fuji_rotated()) throw RawDecoderException("rotated sensor layout not supported");
  uint8_t *samples;
  uint32_t cpp;
  // LibRaw sets the pointer that fits the data: one sample per pixel for a mosaic, three for full
  // colour.
  if (d.rawdata.raw_image) {
    samples = reinterpret_cast<uint8_t *>(d.rawdata.raw_image);
    cpp = 1;
  } else if (d.rawdata.color3_image) {
    samples = reinterpret_cast<uint8_t *>(d.rawdata.color3_image);
    cpp = 3;
  } else if (d.rawdata.color4_image) {
    // Four components per pixel: the full-colour copy takes three.
    throw RawDecoderException("4-component full-colour raw data not supported");
  } else {
    throw RawDecoderException("no 16-bit raw samples");
  }
  // The sum is made in 64 bits so that large margins cannot wrap around and pass the test.
  if (uint64_t(s.left_margin) + s.width > s.raw_width || uint64_t(s.top_margin) + s.height > s.raw_height)
    throw RawDecoderException("visible area outside the raw frame");

  auto image = std::make_shared<RawImageData>();
  // The move changes the owner but not the processor's address, so samples and view_ still point
  // to live memory. The image then keeps the processor alive for as long as it exists.
  std::shared_ptr<detail::LibRawInstance> owner(std::move(processor_));
  image->setData(samples, {s.raw_width, s.raw_height}, s.raw_pitch, cpp, RawImageType::UINT16, owner);
  image->setCrop({s.left_margin, s.top_margin}, {s.width, s.height});
  image->isCFA = cpp == 1;
  // The caller and mRaw share one image, so decodeMetaData also fills the one already returned.
  mRaw = image;
  return image;
}

void RawDecoder::decodeMetaData(const CameraMetaData *meta) {
  if (!mRaw) throw RawDecoderException("decodeMetaData before decodeRaw");
  detail::LibRawInstance &p = *view_;
  auto &d = p.imgdata;
  RawImageData &img = *mRaw;

  ImageMetaData &md = img.metadata;
  md.make = d.idata.make;
  md.model = d.idata.model;
  md.isoSpeed = int(d.other.iso_speed);
  // The lookup can come back empty; the canonical names then stay empty, and matrix and white
  // level come from LibRaw's own values.
  const Camera *cam = find_camera(meta);
  if (cam) {
    md.mode = cam->mode;
    md.canonical_make = cam->canonical_make;
    md.canonical_model = d.idata.model;
    md.canonical_id = cam->canonical_id;
  }

  const int colors = std::clamp(d.idata.colors, 1, 4);
  // The first three multipliers must be positive to count as known; the fourth is copied as it is,
  // even when zero.
  if (d.color.cam_mul[0] > 0 && d.color.cam_mul[1] > 0 && d.color.cam_mul[2] > 0)
    md.wbCoeffs = std::array<float, 4>{d.color.cam_mul[0], d.color.cam_mul[1], d.color.cam_mul[2],
                                       d.color.cam_mul[3]};

  // Matrix: none for a DNG with its own calibration, whose tags (both
  // matrices with their illuminants) the caller reads; otherwise the
  // database's, else LibRaw's camera table (never for DNGs).
  md.colorMatrix.clear();
  // A non-zero middle element is taken as the sign that the file filled in that matrix.
  const bool dng_own_matrix = d.idata.dng_version && (d.color.dng_color[0].colormatrix[1][1] != 0.0f ||
                                                      d.color.dng_color[1].colormatrix[1][1] != 0.0f);
  if (dng_own_matrix) {
  } else if (cam && !cam->color_matrix.empty()) {
    md.colorMatrix = cam->color_matrix;
  } else if (!d.idata.dng_version) {
    // An all-zero table means LibRaw knows no matrix, and colorMatrix then stays empty.
    bool any = false;
    std::vector<NotARational> m;
    for (int r = 0; r < colors; ++r)
      for (int c = 0; c < 3; ++c) {
        any |= d.color.cam_xyz[r][c] != 0.0f;
        // Stored as ten-thousandths: 0.25 becomes 2500/10000.
        m.push_back({int(d.color.cam_xyz[r][c] * 10000.0f), 10000});
      }
    if (any) md.colorMatrix = std::move(m);
  }

  // adjust_bl leaves the common black in `black` and the full per-colour
  // levels in cblack[0..3].
  p.adjust_bl();
  const auto &cb = d.color.cblack;
  // LibRaw keeps a Bayer layout as a bit mask in filters, with values of 1000 and up; smaller
  // values are codes, such as 9 for X-Trans.
  if (img.isCFA && d.idata.filters >= 1000) {
    img.blackLevel = int(d.color.black);
    Array2DRef grid{2, 2, 2, {}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) grid.values.push_back(int(cb[p.COLOR(y, x) & 3]));
    img.blackLevelSeparate = std::move(grid);
  } else {
    unsigned black = d.color.black;
    // One level has to serve all channels here, so the highest is taken: black 64 with channel
    // levels 60, 66, 64 and 64 gives 66.
    for (int c = 0; c < std::min(colors, 4); ++c) black = std::max(black, cb[c]);
    img.blackLevel = int(black);
  }

  // White: a DNG names its own; otherwise the database's sensor entry.
  img.whitePoint.reset();
  const unsigned file_white = d.color.linear_max[0] ? unsigned(d.color.linear_max[0]) : d.color.maximum;
  // A known camera without a sensor entry for this ISO leaves whitePoint unset, as does a file
  // white of zero.
  if (d.idata.dng_version || !cam) {
    if (file_white) img.whitePoint = int(file_white);
  } else if (const CameraSensorInfo *sensor = cam->getSensorInfo(md.isoSpeed)) {
    img.whitePoint = sensor->whiteLevel;
  }

  // CFA: Bayer relative to the crop, X-Trans relative to the uncropped frame.
  if (img.isCFA) {
    const auto &s = d.sizes;
    if (d.idata.filters >= 1000) {
      img.cfa.setSize({2, 2});
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) img.cfa.setColorAt({x, y}, cfa_color(p.COLOR(y, x)));
    } else if (d.idata.filters == 9) {
      img.cfa.setSize({6, 6});
      // fcol counts from the visible area, so the margins are subtracted: with a top margin of 4,
      // frame row 0 is pattern row 2.
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
          img.cfa.setColorAt({x, y}, cfa_color(p.fcol(wrap(y - s.top_margin, 6), wrap(x - s.left_margin, 6))));
    } else {
      img.cfa.setSize({0, 0});
    }
  }
}

}  // namespace rawspeed
