// The shot information of the develop workspace: the exposure strip and the box texts made
// from a photo's EXIF record.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "pelmora/exif/ExifData.h"
#include "vunt/Container.h"
#include "vunt/Label.h"

namespace pelmora::ui::components {

struct ShotStripTexts {
  std::string iso, shutter, aperture, focal_length;
};
// "ISO %d", the exposure time reduced ("1/250 s", "N/A" without a denominator), "f/%.1f" and
// "%.0f mm"; an f-number or focal length the record lacks shows "-".
ShotStripTexts shot_strip_texts(const ExifData &exif);

struct ShotBoxTexts {
  std::string date_time, filename, author, camera, lens, resolution;
};
ShotBoxTexts shot_box_texts(const ExifData &exif, const std::filesystem::path &photo_path, float width, float height);

// The photo's file name as the interface shows it: UTF-8, forward slashes.
std::string display_file_name(const std::filesystem::path &path);

// Four labels in a row: "ISO", "Shutter", "Aperture", "FocalLen".
class ShotInfoStrip : public vunt::Container {
 public:
  explicit ShotInfoStrip(const char *name);
  void update(const ExifData &exif);
  void clear();

  vunt::Label *m_iso, *m_shutter, *m_aperture, *m_focal_length;
};

// The box of the left pane: a strip over six labels.
class ShotInfoBox : public vunt::Container {
 public:
  ShotInfoBox();

  ShotInfoStrip *m_strip;
  vunt::Label *m_date_time, *m_camera, *m_lens, *m_author, *m_filename, *m_resolution;
};

}  // namespace pelmora::ui::components
