// CameraMetaData: the camera database read from a cameras.xml file; read-only once built.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rawspeed/Camera.h"

namespace rawspeed {

class CameraMetaData {
 public:
  // Throws CameraMetadataException when the file cannot be read or parsed.
  explicit CameraMetaData(const char *path);
  // From the XML text itself (tests, fuzzing).
  static CameraMetaData fromString(const std::string &xml);

  // By the names the file carries; mode "" matches an entry without mode.
  const Camera *getCamera(const std::string &make, const std::string &model,
                          const std::string &mode) const;
  // Any mode: the entry without mode first, else the first listed.
  const Camera *getCamera(const std::string &make, const std::string &model) const;
  // By normalised make and model (or normalised alias), every mode.
  std::vector<const Camera *> getCanonicalCameras(const std::string &make,
                                                  const std::string &model) const;

  size_t size() const { return cameras_.size(); }

 private:
  CameraMetaData() = default;
  void load(const void *document);

  std::vector<std::unique_ptr<Camera>> cameras_;
  std::map<std::tuple<std::string, std::string, std::string>, const Camera *> by_name_;
  std::map<std::pair<std::string, std::string>, std::vector<const Camera *>> by_canonical_;
};

}  // namespace rawspeed
