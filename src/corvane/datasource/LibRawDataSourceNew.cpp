/*
 * Decodes a mapped raw file with LibRaw and turns its mosaic into a planar 16-bit image.
 * step_libraw_decode() unpacks the samples, records size, colour and expansion factor in the data
 * source and picks the queue for the next step. step_libraw_demosaic() takes over the same
 * processor and uses the engine's demosaic for layouts that libraw_cfa_layout() recognises, or
 * LibRaw's slow one for the rest. take_libraw_image() then moves the result out. Black levels are
 * adjusted during decoding, and the demosaic step depends on that.
 */
#include "corvane/datasource/LibRawDataSourceNew.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/color/IlluminantGuess.h"
#include "corvane/color/Constants.h"
#include "corvane/color/PseudoInverse.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/datasource/BitRange.h"
#include "corvane/datasource/DataSourceNew.h"
#include "corvane/datasource/LBP_FCImageU16.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/OutputImage.h"
#include "corvane/datasource/WhiteBalance.h"
#include "corvane/image_processing/Demosaic.h"
#include "pipelines/entry_points.h"
#include "platform/rawspeed/LibRawInputCheck.h"

namespace corvane::ds {
namespace {

// LibRaw's mark for a calibration illuminant the file does not name.
constexpr uint16_t NO_ILLUMINANT = 65535;

ColorMatrix rows_of(const float m[][3], int rows) {
  ColorMatrix out(rows, 3);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = m[r][c];
  return out;
}

// Tries the sources from best to weakest: two DNG matrices, one DNG matrix, LibRaw's cam_xyz, the
// inverse of its rgb_cam, and finally the identity.
void colour_part(LibRaw &p, ColorInfo &info, const ColorVector &wb) {
  const auto &col = p.imgdata.color;
  const int colors = std::clamp(p.imgdata.idata.colors, 1, 4);
  ColorMatrix m[2];
  uint16_t code[2];
  int present = 0;
  for (int i = 0; i < 2; ++i) {
    // The middle coefficient stands for the whole matrix: zero there means the slot counts as
    // empty.
    const float v = col.dng_color[i].colormatrix[1][1];
    if (v == 0.0f) continue;
    uint16_t ill = col.dng_color[i].illuminant;
    // A second matrix without its light cannot be placed: one matrix only.
    if (ill == NO_ILLUMINANT && present == 1) continue;
    // A first matrix without one counts as measured under D65, as in EXIF.
    if (ill == NO_ILLUMINANT) ill = 21;
    // Filled slots are packed to the front, so a file with only its second matrix still ends up
    // with it in m[0].
    m[present] = rows_of(col.dng_color[i].colormatrix, colors);
    code[present] = ill;
    ++present;
  }
  if (present == 2) {
    refine_illuminant_guess(info, m[0], code[0], m[1], code[1], wb);
    return;
  }
  if (present == 1) {
    guess_illuminant(info, m[0], code[0], wb);
    return;
  }

  ColorMatrix xyz_to_cam;
  bool found = false;
  bool any = false;
  for (int r = 0; r < colors; ++r)
    for (int c = 0; c < 3; ++c) any |= col.cam_xyz[r][c] != 0.0f;
  if (any) {
    xyz_to_cam = rows_of(col.cam_xyz, colors);
    found = true;
  } else {
    any = false;
    Eigen::Matrix<float, 3, Eigen::Dynamic> rgb_cam(3, colors);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < colors; ++c) {
        rgb_cam(r, c) = col.rgb_cam[r][c];
        any |= rgb_cam(r, c) != 0.0f;
      }
    if (any) {
      const Eigen::Matrix3f srgb_to_xyz = color::sRGBToXYZMatrix().cast<float>();
      // rgb_cam leads from camera to sRGB, the opposite of the direction needed. Chaining it to
      // XYZ gives a 3 x colors matrix, and with four colours that is not square, hence the
      // pseudo-inverse.
      const Eigen::MatrixXf cam_to_xyz = srgb_to_xyz * rgb_cam;
      xyz_to_cam = pseudo_inverse(cam_to_xyz);
      found = true;
    }
  }
  if (found) {
    const auto &x = xyz_to_cam;
    log::ds().debug("XYZ to RAW: {} {} {} ; {} {} {} ; {} {} {}", x(0, 0), x(0, 1), x(0, 2), x(1, 0),
                    x(1, 1), x(1, 2), x(2, 0), x(2, 1), x(2, 2));
    // An inverse with infinities or NaN is dropped, and the identity below is used.
    if (xyz_to_cam.allFinite()) {
      guess_illuminant(info, xyz_to_cam, 21, wb);
      return;
    }
  }
  info.set_identity(colors);
}

// The white level the decode step measures from; never 0.
unsigned white_level(const LibRaw &p) {
  const auto &c = p.imgdata.color;
  // linear_max wins over maximum. With neither, the bit depth gives full scale: 14 bits make
  // 16384.
  if (c.linear_max[0] != 0) return unsigned(c.linear_max[0]);
  if (c.maximum != 0) return c.maximum;
  return 1u << std::clamp(int(c.raw_bps), 1, 16);
}

bool engine_can_demosaic(LibRaw &p) {
  // Must stay the same test as the one in step_libraw_demosaic(), because the queue chosen from it
  // has to suit the path taken there.
  return libraw_cfa_layout(p).kind != CfaLayout::OTHER && p.imgdata.rawdata.raw_image != nullptr;
}

std::string photo_name(const DataSource &ds) {
  std::string name = ds.path.generic_string();
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

Result<std::unique_ptr<LoadingByProduct>> step_libraw_decode(DataSource *ds, LoadingByProduct *mapped) {
  // A missing by-product fails here as well, since a dynamic_cast of null yields null.
  auto *file = dynamic_cast<LBP_MappedFile *>(mapped);
  if (!file) return Error("libraw", "open_buffer failed", LIBRAW_IO_ERROR);
  // Shapes on which LibRaw itself would read out of bounds never reach it.
  if (const std::string problem = rawspeed::libraw_input_problem(file->data(), file->size()); !problem.empty())
    return Error("libraw", "open_buffer failed", LIBRAW_FILE_UNSUPPORTED, problem);
  auto lbp = std::make_unique<LibRaw_LBP>();
  int rc;
  // LibRaw reports through codes; anything thrown (allocation) stops here too.
  try {
    lbp->processor = std::make_unique<LibRawProcessor>();
    rc = lbp->processor->open_buffer(const_cast<uint8_t *>(file->data()), file->size());
  } catch (...) {
    rc = LIBRAW_UNSPECIFIED_ERROR;
  }
  if (rc != LIBRAW_SUCCESS) return Error("libraw", "open_buffer failed", rc);
  LibRawProcessor &p = *lbp->processor;
  // Checked before unpack() starts reading at that offset.
  if (p.raw_data_offset() < 0 || uint64_t(p.raw_data_offset()) >= file->size())
    return Error("libraw", "unpack failed", LIBRAW_IO_ERROR, "raw data lies outside the file");
  try {
    rc = p.unpack();
  } catch (...) {
    rc = LIBRAW_UNSPECIFIED_ERROR;
  }
  if (rc != LIBRAW_SUCCESS) return Error("libraw", "unpack failed", rc);

  auto &d = p.imgdata;
  ColorInfo info;
  info.expansion_factor = 1.0f;
  info.width = d.sizes.width;
  info.height = d.sizes.height;
  const int colors = std::clamp(d.idata.colors, 1, 4);
  log::ds().debug("Channels: {}", d.idata.colors);
  ColorVector wb(colors);
  for (int i = 0; i < colors; ++i) wb[i] = d.color.cam_mul[i];
  log::ds().debug("WB: {} {} {}", wb[0], colors > 1 ? wb[1] : 0.0f, colors > 2 ? wb[2] : 0.0f);
  colour_part(p, info, usable_wb(wb));

  const auto &c = d.color;
  log::ds().debug("Maximum: {}, Linear Max: {} {} {} {}", c.maximum, c.linear_max[0], c.linear_max[1],
                  c.linear_max[2], c.linear_max[3]);
  log::ds().debug("Black: {}, CBlack: {} {} {} {}", c.black, c.cblack[0], c.cblack[1], c.cblack[2], c.cblack[3]);
  // Has to come before the levels are read, both below and in step_libraw_demosaic(), which takes
  // cblack alone as the black level of each channel.
  p.adjust_bl();

  const int white = int(white_level(p));
  // The largest level, as the demosaic driver's shift uses it: the factor
  // must complete exactly that shift to 16 bits.
  int black = int(c.black);
  for (int i = 0; i < 4; ++i) black = std::max(black, int(c.cblack[i]));
  log::ds().debug("Black: {}, White: {}", black, white);
  // White 16383 over black 1008 leaves 15375 levels, about 13.9 bits: shift 2 and a factor of
  // about 1.066.
  const BitRange range = bit_range(white, black);
  // Only a warning: the factor stays 1.0 and loading goes on.
  if (!range.valid) log::ds().warn("{}: white {} not above black {}", corvane::outside(photo_name(*ds)), white, black);
  log::ds().debug("Bitrange: {} bits  Shift: {}  Expansion factor: {}", range.bits, range.shift, range.expansion);
  info.expansion_factor = range.expansion;
  info.reserved = 0;

  ds->color_info = info;
  ds->decoder = Decoder::LIBRAW;
  // Known only after unpacking. The engine's demosaic runs as a pipeline worker job, LibRaw's own
  // as a CPU worker job.
  ds->steps[2].queue = engine_can_demosaic(p) ? 1 : 0;

  lbp->host_bytes = sizeof(LibRaw) + 2ull * d.rawdata.sizes.iheight * d.rawdata.sizes.iwidth;
  return std::unique_ptr<LoadingByProduct>(std::move(lbp));
}

Result<std::unique_ptr<LoadingByProduct>> step_libraw_demosaic(DataSource *ds, LoadingByProduct *decoded) {
  auto *in = dynamic_cast<LibRaw_LBP *>(decoded);
  if (!in || !in->processor) return Error("libraw", "demosaic failed", 0, "no decoded raw image");
  // Ownership leaves the input here, so a second call on the same by-product ends in the error
  // above.
  std::unique_ptr<LibRawProcessor> processor = std::move(in->processor);
  LibRawProcessor &p = *processor;
  auto &d = p.imgdata;
  const std::string name = photo_name(*ds);
  const int w = d.sizes.width, h = d.sizes.height;
  const CfaLayout layout = libraw_cfa_layout(p);
  auto out = std::make_unique<LibRaw_LBP>();

  if (layout.kind != CfaLayout::OTHER && d.rawdata.raw_image != nullptr) {
    const auto &s = d.rawdata.sizes;
    DemosaicTask task;
    // The view starts at the first visible row, and its x begins at -left_margin, so (0, 0) is the
    // first visible pixel while the side margins stay readable. raw_pitch counts bytes, so half of
    // it is the row stride in samples.
    task.cfa_image = view_of<2>(d.rawdata.raw_image + size_t(s.top_margin) * (s.raw_pitch / 2),
                                {{{-int32_t(s.left_margin), s.raw_width, 1, 0},
                                  {0, s.iheight, int32_t(s.raw_pitch / 2), 0}}});
    task.cfa = layout;
    for (int i = 0; i < 4; ++i) task.black_levels[i] = uint16_t(d.color.cblack[i]);
    // The 16-bit fallback of white_level() is 65536, which would turn into 0 without the limit.
    task.white_point = uint16_t(std::min(white_level(p), 65535u));
    auto output = allocate_output(w, h, "libraw");
    if (!output) return std::move(output).error();
    task.output = std::move(output).value();
    if (auto r = image_processing::demosaic_uint16(task, name); !r) return std::move(r.error());
    out->image = std::move(task.output);
    out->host_bytes = sizeof(LibRaw) + 6ull * s.iheight * s.iwidth;
    // Adds to the byte counts, so it has to follow the assignment to host_bytes, which would
    // otherwise wipe out the image's share.
    account(*out, out->image);
    out->processor = std::move(processor);
    return std::unique_ptr<LoadingByProduct>(std::move(out));
  }

  log::ds().warn("Demosaicing {} with libraw: will be *very* slow.", corvane::outside(name));
  auto &params = d.params;
  // Asks for plain camera values: 16 bits, linear gamma, unit multipliers, raw colour space, no
  // rotation and no automatic brightening. White balance and matrices are not applied here;
  // decoding has already put the colour data into color_info.
  params.output_bps = 16;
  params.gamm[0] = params.gamm[1] = 1.0;
  for (float &m : params.user_mul) m = 1.0f;
  params.use_camera_wb = 0;
  params.output_color = 0;
  params.user_flip = 0;
  params.user_qual = 0;
  params.no_auto_bright = 1;
  params.no_interpolation = 0;
  int rc;
  try {
    rc = p.dcraw_process();
  } catch (...) {
    rc = LIBRAW_UNSPECIFIED_ERROR;
  }
  if (rc != LIBRAW_SUCCESS) return Error("libraw", "dcraw_process failed", rc, libraw_strerror(rc));
  // After processing, image holds width x height pixels: LibRaw's stretch of
  // non-square pixels (and its Fuji rotation) changes those and leaves
  // iwidth / iheight as they were. Out of memory, LibRaw reports success
  // with an empty frame.
  const int pw = d.sizes.width, ph = d.sizes.height;
  if (d.image == nullptr || pw <= 0 || ph <= 0)
    return Error("libraw", "dcraw_process failed", LIBRAW_UNSPECIFIED_ERROR, "no processed image");
  // LibRaw stores four channels side by side, so a step in x is 4 samples and a row is 4 * pw:
  // 24000 for a width of 6000.
  ImageU16 source = view_of<3>(&d.image[0][0], {{{0, pw, 4, 0}, {0, ph, 4 * pw, 0}, {0, 4, 1, 0}}});
  // This output stays on the host whatever the compute API: the CPU copy
  // keeps it there, so the centre pixel below is the real one.
  auto allocated = allocate_host_output(pw, ph, "libraw");
  if (!allocated) return std::move(allocated).error();
  ImageU16 dest = std::move(allocated).value();
  rc = corvane_copy_u16_3d_from_interleaved_cpu(source.raw(), dest.raw());
  if (rc != 0) return Error("libraw", "failed to deinterleave", rc, "halide pipeline error");
  // Planes lie pw * ph samples apart, so the same offset plus one or two planes reaches the other
  // channels.
  const uint16_t *centre = dest.data() + size_t(ph / 2) * pw + pw / 2;
  const size_t plane = size_t(pw) * ph;
  log::ds().debug("center pixel: {} {} {}", centre[0], centre[plane], centre[2 * plane]);
  out->image = std::move(dest);
  out->host_bytes = sizeof(LibRaw) + 2ull * d.rawdata.sizes.iheight * d.rawdata.sizes.iwidth;
  account(*out, out->image);
  out->processor = std::move(processor);
  return std::unique_ptr<LoadingByProduct>(std::move(out));
}

Result<ImageU16> take_libraw_image(DataSource *, LoadingByProduct *last) {
  auto *lbp = dynamic_cast<LibRaw_LBP *>(last);
  if (!lbp) return Error("libraw", "no image to take");
  // Leaves the by-product without its pixels, so this works once.
  return std::move(lbp->image);
}

CfaLayout libraw_cfa_layout(LibRaw &p) {
  const auto &id = p.imgdata.idata;
  if (id.filters >= 1000 && std::strncmp(id.cdesc, "RGBG", 4) == 0) {
    // Colours of the top-left 2 x 2 tile, row by row, with 3 as the second green.
    const int c[4] = {p.COLOR(0, 0), p.COLOR(0, 1), p.COLOR(1, 0), p.COLOR(1, 1)};
    static constexpr int PATTERNS[4][4] = {{0, 1, 3, 2}, {1, 0, 2, 3}, {3, 2, 0, 1}, {2, 3, 1, 0}};
    // The column and row of red within the tile: {1, 0, 2, 3} has red at the top right, so its
    // offset is (1, 0).
    static constexpr int OFFSETS[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k)
      if (std::equal(c, c + 4, PATTERNS[k])) return {CfaLayout::BAYER, OFFSETS[k][0], OFFSETS[k][1]};
    return {CfaLayout::OTHER, 0, 0};
  }
  if (id.filters == 9) {
    static constexpr char REF[3][7] = {"GBRGRB", "RGGBGG", "BGGRGG"};
    static constexpr char NAMES[] = "RGBG";
    // Tries all 36 shifts, i for columns and j for rows, and the first match wins. Comparing stops
    // at the first differing cell.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        bool match = true;
        // Both green codes, 1 and 3, read as G in NAMES, so they compare alike here, unlike in the
        // Bayer tiles above.
        for (int r = 0; r < 3 && match; ++r)
          for (int k = 0; k < 6 && match; ++k) match = NAMES[p.fcol(j + r, i + k) & 3] == REF[r][k];
        if (match) {
          log::ds().debug("Found XTrans filter at offset {},{}", i, j);
          return {CfaLayout::XTRANS, i, j};
        }
      }
  }
  // Sends the photo to LibRaw's own demosaic, as an unmatched Bayer tile does.
  return {CfaLayout::OTHER, 0, 0};
}

}  // namespace corvane::ds
