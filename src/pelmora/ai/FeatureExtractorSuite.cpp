/*
 * Turns one decoded photo in camera values into its feature record, and builds the start-up jobs
 * that provide the extractor. The extraction first derives a brightness from the luminance
 * histogram and folds it into a camera-to-display matrix, then measures statistics on the image as
 * shot, and only then turns it upright for object detection and region colours. Faces are sought
 * on a separate 8-bit picture that may come from a larger level. Both detectors sit in job-system
 * resources, and each is skipped while its resource is not ready. Region colours come last because
 * they need the boxes the detectors leave in the record.
 */
#include "pelmora/ai/FeatureExtractorSuite.h"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>
#include <opencv2/core.hpp>

#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/common/cpu_features.h"
#include "corvane/jrs/JobTask.h"
#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/ColorStatistics.h"
#include "pipelines/layout_entry_points.h"
#include "pipelines/statistics_entry_points.h"

namespace pelmora::ai {
namespace {

using corvane::HalideBuffer;
using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;

// One value for all three jobs, so their order comes from the dependencies of the suite job and
// not from priority.
constexpr int32_t k_start_up_priority = 20000;

template <typename T>
corvane::jrs::ResRef<T> make_resource(corvane::jrs::JobSystem &js, const char *name) {
  corvane::jrs::ResSlot<T> slot;
  slot.setup(name, "");
  return slot.acquire(&js, true).first;
}

HalideBuffer<uint16_t, 3> planar_u16(int w, int h) {
  HalideBuffer<uint16_t, 3> b(w, h, 3);
  b.allocate_host();
  return b;
}

// A view of `image` that does not own its memory.
HalideBuffer<uint16_t, 3> view_of(const HalideBuffer<uint16_t, 3> &image) {
  // The crop spans the full range of every dimension, so nothing is copied and `image` must
  // outlive the result.
  return image.cropped({{{image.dim[0].min, image.dim[0].extent},
                         {image.dim[1].min, image.dim[1].extent},
                         {image.dim[2].min, image.dim[2].extent}}});
}

// The image turned upright by an EXIF orientation; mirroring is never applied.
HalideBuffer<uint16_t, 3> upright(const HalideBuffer<uint16_t, 3> &lod, int orientation, corvane::TimerNode *timer) {
  // Mirrored orientations get the rotation of their unmirrored neighbour (4 as 3, 5 as 6, 7 as 8),
  // and 2 is left as it is. The default case returns a view, so the caller has to keep `lod`
  // alive.
  const int w = lod.dim[0].extent, h = lod.dim[1].extent;
  auto rotate = [&](const char *name, int ow, int oh, int (*fn)(halide_buffer_t *, halide_buffer_t *)) {
    corvane::TimerNode *t = timer->start_child(name);
    HalideBuffer<uint16_t, 3> out = planar_u16(ow, oh);
    (void)fn(const_cast<HalideBuffer<uint16_t, 3> &>(lod).raw(), out.raw());
    t->stop();
    return out;
  };
  // Quarter turns swap the sides: a 6000 x 4000 image with orientation 6 becomes 4000 x 6000.
  switch (orientation) {
    case 3:
    case 4:
      return rotate("rotate_upside_down", w, h, corvane_rotate_ud);
    case 5:
    case 6:
      return rotate("rotate_cw", h, w, corvane_rotate_cw);
    case 7:
    case 8:
      return rotate("rotate_ccw", h, w, corvane_rotate_ccw);
    default:
      return view_of(lod);
  }
}

// The face input as 8-bit BGR: the face level shrunk by halves while it stays at least
// k_face_level_min_width wide, turned by the colour matrix, then turned upright.
cv::Mat face_input(const HalideBuffer<uint16_t, 3> &level, const Eigen::Matrix3f &bgr_matrix, int orientation,
                   corvane::TimerNode *timer) {
  // Halving stops before the width would drop below 1500: 6000 gives 1500, while 4000 stops at
  // 2000 because 1000 is too narrow. A level that is already narrower is used as it is, never
  // enlarged.
  int w = level.dim[0].extent, h = level.dim[1].extent;
  while (w / 2 >= k_face_level_min_width) {
    w /= 2;
    h /= 2;
  }
  // Declared outside the branch because `source` may point to it until the colour transform has
  // run.
  HalideBuffer<uint16_t, 3> shrunk;
  const HalideBuffer<uint16_t, 3> *source = &level;
  if (w != level.dim[0].extent) {
    shrunk = planar_u16(w, h);
    (void)corvane_bilinear_resizer_u16(const_cast<HalideBuffer<uint16_t, 3> &>(level).raw(), shrunk.raw());
    source = &shrunk;
  }
  HalideBuffer<float, 1> matrix(9);
  matrix.allocate_host();
  // The coefficients are laid out column by column, so the entry in row 0, column 2 lands at index
  // 6. Swapping the two factors would apply the transposed matrix.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) matrix.data()[c * 3 + r] = bgr_matrix(r, c);
  cv::Mat bgr(h, w, CV_8UC3);
  HalideBuffer<uint8_t, 3> out(w, h, 3);
  // These strides describe interleaved pixels: channels 1 byte apart, pixels 3 bytes, rows by
  // OpenCV's own step. The transform thus writes straight into `bgr`, which owns the memory and
  // has to outlive `out`.
  out.dim[0].stride = 3;
  out.dim[1].stride = int32_t(bgr.step[0]);
  out.dim[2].stride = 1;
  out.set_host(bgr.data);
  corvane::TimerNode *t = timer->start_child("color_transform");
  (void)corvane_linear_color_transform_sqrt_interleaved_u16_to_u8(const_cast<HalideBuffer<uint16_t, 3> *>(source)->raw(),
                                                                  matrix.raw(), out.raw());
  t->stop();
  cv::Mat turned;
  // The cases must stay the same as in upright(), since the face boxes found here are later used
  // on the image turned there.
  switch (orientation) {
    case 3:
    case 4:
      cv::rotate(bgr, turned, cv::ROTATE_180);
      return turned;
    case 5:
    case 6:
      cv::rotate(bgr, turned, cv::ROTATE_90_CLOCKWISE);
      return turned;
    case 7:
    case 8:
      cv::rotate(bgr, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
      return turned;
    default:
      return bgr;
  }
}

}  // namespace

// The weak references are declared before the strong ones and so are initialised first, copying
// from the parameters before these are moved from. Reordering the members in the class would break
// that.
FeatureExtractorSuite_Impl::FeatureExtractorSuite_Impl(DarknetRef darknet, FaceDetectionRef face_detection)
    : m_darknet_weak(darknet), m_darknet(std::move(darknet)), m_face_weak(face_detection), m_face(std::move(face_detection)) {}

FeatureExtractorSuite_Impl::~FeatureExtractorSuite_Impl() {
  m_face.reset();
  m_face_weak.reset();
  m_darknet.reset();
  m_darknet_weak.reset();
}

// Runs start to finish on the calling thread and writes its results straight into `f`. The version
// is raised only at the very end, so an exception on the way leaves the record below 0.21 and a
// later call does the work again.
void FeatureExtractorSuite_Impl::extract(PhotoFeatures &f, const corvane::ds::ColorInfo &color_info,
                                         corvane::TimerSuite &timers, const corvane::EngineDataFrameLOD &lod,
                                         int orientation, const corvane::EngineDataFrameLOD *face_lod) const {
  if (f.version_at_least(0, 21)) return;
  corvane::TimerNode *timer = timers.start("feature_extraction");
  const HalideBuffer<uint16_t, 3> &image = lod.image;
  (void)const_cast<HalideBuffer<uint16_t, 3> &>(image).copy_to_host(nullptr);

  // A: the camera's white to D65 (Von Kries); S: XYZ to linear sRGB; C: camera to XYZ.
  const Eigen::Matrix3f a = color::chromaticAdaptationMatrix(color::vonKriesMatrix(),
                                                             color::xyToXYZ(color_info.illuminant_xy, 1.0),
                                                             color::whitepointD65XYZ())
                                .cast<float>();
  const Eigen::Matrix3f s = color::sRGBToXYZMatrix().inverse().cast<float>();
  // Row 1 of this matrix yields Y, so it also supplies the luminance weights of the histogram
  // below. The whole matrix is used again for the region colours.
  const Eigen::Matrix3f c = color_info.camera_to_xyz_matrix(color::whitepointD65xy()).leftCols<3>();

  // Histogram of the camera channels and the luminance, scaled to 65535 per channel.
  HalideBuffer<uint32_t, 2> counts(4, 1024);
  counts.allocate_host();
  HalideBuffer<uint16_t, 2> entries(4, 1024);
  entries.allocate_host();
  (void)corvane_histogram_u16(const_cast<HalideBuffer<uint16_t, 3> &>(image).raw(), c(1, 0), c(1, 1), c(1, 2),
                              counts.raw());
  (void)corvane_normalize_histogram_u32_u16(counts.raw(), entries.raw());
  (void)entries.copy_to_host(nullptr);
  // Four values per bin, 1024 bins: channel k of bin b is at b * 4 + k, with luminance as channel
  // 3. The luminance of bin 10 is entry 43.
  f.raw_histogram.assign(entries.data(), entries.data() + 4096);

  // Luminance point: the first bin at which 99.9 % of the luminance entries are reached.
  uint64_t total = 0;
  for (int b = 0; b < 1024; ++b) total += f.raw_histogram[size_t(b) * 4 + 3];
  // Leaving out the top 0.1 % keeps a few very bright pixels from setting the brightness. A total
  // of 65535 gives a threshold of 65469; a total of 0 gives 0, which bin 0 already reaches.
  const uint64_t threshold = uint64_t(double(total) * 0.999);
  uint64_t running = 0;
  int point_bin = 1023;
  for (int b = 0; b < 1024; ++b) {
    running += f.raw_histogram[size_t(b) * 4 + 3];
    if (running >= threshold) {
      point_bin = b;
      break;
    }
  }
  // An almost black image reaches it in bin 0: its brightness is scaled as if it were bin 1,
  // instead of by infinity.
  const float luminance_point = float(std::max(point_bin, 1)) / 1024.0f;
  ai_log().debug("Luminance point: {}", float(point_bin) / 1024.0f);
  // Bin 256 is a luminance point of 0.25 and a scale of 4; the clamp to bin 1 caps the scale at
  // 1024.
  const float brightness = 1.0f / luminance_point;

  // Display matrix: a camera white maps to sRGB whose weakest channel is the brightness scale.
  Eigen::Matrix3f m = s * a * c;
  // The row sums are the matrix applied to camera (1, 1, 1). With sums of 0.8, 1.0 and 1.2 and a
  // brightness of 4 the factor is 5, giving 4, 5 and 6. A zero, negative or non-finite minimum
  // leaves the matrix unscaled, as dividing by it would flip signs or spread infinities.
  const float weakest = m.rowwise().sum().minCoeff();
  if (weakest > 0.0f && std::isfinite(weakest)) m *= brightness / weakest;

  corvane::TimerNode *t = timer->start_child("extract_nonclipping_mean");
  const Eigen::Matrix3d t_double = color_info.camera_to_xyz_matrix(color::whitepointD65xy()).leftCols<3>().cast<double>();
  extract_nonclipping_statistics(f, image, t_double, t_double.row(1).transpose());
  t->stop();

  // Still in camera values. It may be a mere view of `lod.image`, and from here on `w` and `h` are
  // the sides after turning.
  const HalideBuffer<uint16_t, 3> upright_image = upright(image, orientation, timer);
  const int w = upright_image.dim[0].extent, h = upright_image.dim[1].extent;

  // The state is tested before the value is fetched, and then both the result and the pointer
  // inside it, so an absent detector just leaves `f.objects` as it was.
  if (m_darknet && m_darknet.state() == corvane::jrs::ResourceState::READY) {
    if (corvane::Result<const std::unique_ptr<DarknetObjectDetection> *> detector = m_darknet.get();
        detector && *detector.value()) {
      DarknetObjectDetection &od = **detector.value();
      int nw = 0, nh = 0, nc = 0;
      od.input_size(nw, nh, nc);
      // A detector that reports no input size is not run, which also avoids allocating empty
      // buffers.
      if (nw > 0 && nh > 0) {
        // The whole image goes to the network's size without padding. Resizing comes before the
        // colour transform, so the matrix is applied only to the network's few pixels.
        HalideBuffer<float, 3> resized(nw, nh, 3), input(nw, nh, 3);
        resized.allocate_host();
        input.allocate_host();
        t = timer->start_child("resize_to_network_input");
        (void)corvane_bilinear_resizer_u16_to_f32(const_cast<HalideBuffer<uint16_t, 3> &>(upright_image).raw(),
                                                  resized.raw());
        t->stop();
        ai_log().debug("Resizing done");
        HalideBuffer<float, 1> matrix(9);
        matrix.allocate_host();
        // The object network gets twice the display scale that the face picture gets; `m` itself
        // stays unchanged because the face branch still needs it.
        const Eigen::Matrix3f m2 = 2.0f * m;
        for (int col = 0; col < 3; ++col)
          for (int row = 0; row < 3; ++row) matrix.data()[col * 3 + row] = m2(row, col);
        t = timer->start_child("color_transform");
        (void)corvane_linear_color_transform_sqrt_f32(resized.raw(), matrix.raw(), input.raw());
        t->stop();
        t = timer->start_child("object_detection");
        f.objects = od.detect(input);
        t->stop();
      }
    }
  }

  if (m_face && m_face.state() == corvane::jrs::ResourceState::READY) {
    if (corvane::Result<const std::unique_ptr<LibfacedetctionFaceDetection> *> detector = m_face.get();
        detector && *detector.value()) {
      Eigen::Matrix3f p = Eigen::Matrix3f::Zero();
      // This permutation swaps the first and third row of `m`, so the colour transform delivers
      // blue, green, red directly and no separate channel swap is needed.
      p(0, 2) = p(1, 1) = p(2, 0) = 1.0f;
      const cv::Mat bgr = face_input(face_lod ? face_lod->image : image, p * m, orientation, timer);
      // Wraps the OpenCV pixels without copying them; `bgr` has to stay alive until detect()
      // returns. Size and step are taken after the turn, when the sides may have been swapped.
      HalideBuffer<uint8_t, 3> face_buffer(bgr.cols, bgr.rows, 3);
      face_buffer.dim[0].stride = 3;
      face_buffer.dim[1].stride = int32_t(bgr.step[0]);
      face_buffer.dim[2].stride = 1;
      face_buffer.set_host(bgr.data);
      f.faces = (**detector.value()).detect(face_buffer);
    }
  }

  t = timer->start_child("face_color_extraction");
  // Region colours use the camera-to-XYZ matrix on the camera values, not the display matrix, so
  // the brightness scale does not enter them.
  for (Face &face : f.faces) extract_region_color(face.face_rectangle, 4.0f, upright_image, c);
  t->stop();
  t = timer->start_child("object_color_extraction");
  for (DetectedObject &o : f.objects) extract_region_color(o, 2.5f, upright_image, c);
  timer->stop();

  // Taken from the turned image: 6000 x 4000 with orientation 6 gives about 0.67. An image without
  // height gets 1.5 instead of a division by zero.
  f.aspect = h > 0 ? float(w) / float(h) : 1.5f;
  f.version_major = 0;
  f.version_minor = 21;
}

// Returns right after launching the jobs, so the caller holds a reference whose value arrives
// later.
SuiteRef make_feature_extractors(corvane::jrs::JobSystem &js, int compute_api, const FeatureExtractorPaths &paths) {
  DarknetRef darknet = make_resource<std::unique_ptr<DarknetObjectDetection>>(js, "darknet");
  FaceDetectionRef face = make_resource<std::unique_ptr<LibfacedetctionFaceDetection>>(js, "libfacedetection");
  SuiteRef suite = make_resource<std::unique_ptr<FeatureExtractorSuite>>(js, "feature_extraction_suite");
  // The suite is built before either detector is loaded, which works because it holds only
  // references and checks their state at each extraction. The shared pointer keeps the task's
  // closure copyable; the suite is moved out of it when the job runs, so it can be delivered only
  // once.
  auto impl = std::make_shared<std::unique_ptr<FeatureExtractorSuite>>(
      std::make_unique<FeatureExtractorSuite_Impl>(darknet, face));

  std::shared_ptr<Job> load_darknet = js.create_job("Load Darknet");
  load_darknet->kind = Job::CPU;
  load_darknet->cost = 1.0f;
  load_darknet->set_fixed_priority(k_start_up_priority);
  load_darknet->set_products(darknet);
  // The folder is copied into the closure because `paths` may be gone when the job runs. The
  // resource gets a value only if loading succeeded.
  load_darknet->set_task(
      [compute_api, folder = paths.darknet_folder](corvane::jrs::ResRef<std::unique_ptr<DarknetObjectDetection>> &out) {
        auto detector = std::make_unique<DarknetObjectDetection>(compute_api, corvane::cpu_feature_mask(), folder);
        if (detector->load()) out.set_value(std::move(detector));
      },
      TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<std::unique_ptr<DarknetObjectDetection>>, Uints<0>>{});

  std::shared_ptr<Job> load_face = js.create_job("Load LibFacedetection");
  load_face->kind = Job::CPU;
  load_face->cost = 1.0f;
  load_face->set_fixed_priority(k_start_up_priority);
  load_face->set_products(face);
  load_face->set_task(
      [model = paths.face_model](corvane::jrs::ResRef<std::unique_ptr<LibfacedetctionFaceDetection>> &out) {
        auto detector = std::make_unique<LibfacedetctionFaceDetection>(model);
        if (detector->load()) out.set_value(std::move(detector));
      },
      TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<std::unique_ptr<LibfacedetctionFaceDetection>>, Uints<0>>{});

  std::shared_ptr<Job> make_suite = js.create_job("FeatureExtractorSuite");
  make_suite->kind = Job::CPU;
  make_suite->cost = 0.0f;
  make_suite->set_fixed_priority(k_start_up_priority);
  // Only the object detector is optional: it reaches the task as a result that may hold no
  // detector, while the face detector arrives as a plain reference.
  const corvane::jrs::ResRef<std::unique_ptr<DarknetObjectDetection>, corvane::jrs::k_optional> optional_darknet(darknet);
  make_suite->set_dependencies(optional_darknet, face);
  make_suite->set_products(suite);
  // The task ignores both detector arguments; they are there to make the job wait. The flags in
  // its type list must follow the order given to set_dependencies.
  make_suite->set_task(
      [impl](corvane::Result<const std::unique_ptr<DarknetObjectDetection> *>,
             const std::unique_ptr<LibfacedetctionFaceDetection> &,
             corvane::jrs::ResRef<std::unique_ptr<FeatureExtractorSuite>> &out) {
        ai_log().info("Feature extractors ready.");
        out.set_value(std::move(*impl));
      },
      TypeSpec<Types<std::unique_ptr<DarknetObjectDetection>, std::unique_ptr<LibfacedetctionFaceDetection>>,
               Uints<corvane::jrs::k_optional, 0>>{},
      TypeSpec<Types<std::unique_ptr<FeatureExtractorSuite>>, Uints<0>>{});

  // Launched only after products, dependencies and tasks are all in place.
  load_darknet->launch();
  load_face->launch();
  make_suite->launch();
  return suite;
}

}  // namespace pelmora::ai
