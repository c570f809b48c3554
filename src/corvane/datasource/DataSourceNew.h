// DataSource: one raw photo file as a chain of loading steps to its level-0 image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "corvane/color/ColorInfo.h"
#include "base/result.h"
#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/image_processing/ImageBuffers.h"
#include "taglore/ExifData.h"

namespace rawspeed {
class CameraMetaData;
class Camera;
}  // namespace rawspeed

namespace corvane::ds {

enum class Decoder : uint32_t { NONE = 0, RAWSPEED = 1, LIBRAW = 2, NIKON_NEF = 3 };

class DataSource;
using StepFunction = Result<std::unique_ptr<LoadingByProduct>> (*)(DataSource *ds,
                                                                   LoadingByProduct *previous);
using ImageTaker = Result<ImageU16> (*)(DataSource *ds, LoadingByProduct *last);

struct LoadingStep {
  const char *name = nullptr;
  // 0: a CPU worker job of cost 1.0; 1: a job of the pipeline worker, cost 0.4.
  uint8_t queue = 0;
  StepFunction function = nullptr;
};

// Binds the RawSpeed back-end without the decoder choice.
struct BindRawSpeed {};

class DataSource {
 public:
  DataSource(const rawspeed::CameraMetaData *camera_metadata, const std::filesystem::path &path);
  DataSource(BindRawSpeed, const rawspeed::CameraMetaData *camera_metadata,
             const std::filesystem::path &path);
  // Binds the LibRaw back-end without the decoder choice.
  explicit DataSource(const std::filesystem::path &path);
  // Binds the own NEF back-end to a file whose EXIF record is already known.
  DataSource(const rawspeed::CameraMetaData *camera_metadata, const taglore::ExifData &exif,
             const std::filesystem::path &path);

  std::filesystem::path path;
  std::optional<ColorInfo> color_info;
  std::optional<taglore::ExifData> exif_data;
  Decoder decoder = Decoder::NONE;
  uint32_t step_count = 3;
  LoadingStep steps[4];  // slot 3 is spare
  ImageTaker take_image = nullptr;
  const rawspeed::CameraMetaData *camera_metadata = nullptr;
  const rawspeed::Camera *camera = nullptr;
};

// "load_file": maps the whole file read-only.
Result<std::unique_ptr<LoadingByProduct>> step_memory_map_file(DataSource *ds, LoadingByProduct *previous);
// "decode_file": chooses a back-end (extension, PM_FORCE_RAW_DECODER) and decodes.
Result<std::unique_ptr<LoadingByProduct>> step_decode_file(DataSource *ds, LoadingByProduct *previous);
// Moves the image out of an LBP_FCImageU16.
Result<ImageU16> take_fc_image(DataSource *ds, LoadingByProduct *last);

// Runs the steps in order and takes the image; what the engine's loading jobs
// do one job per step.
Result<ImageU16> run_all_steps(DataSource &ds);

}  // namespace corvane::ds
