/*
 * Converts analysis records to and from JSON, nesting objects and faces inside the photo's record.
 * Writers start from an empty object and fill it member by member; readers take each key
 * separately through load_json_key(), with an element reader where the value is a list or a nested
 * record. Both directions must use the same key names, and NaN travels as null.
 */
#include "pelmora/ai/PhotoFeaturesJson.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/Base64Json.h"
#include "pelmora/ai/JsonValue.h"

namespace pelmora::ai {
namespace {

// An exposure value the EXIF data lacked is written as null; null reads back as that.
void read_optional_float(const nlohmann::json &j, float &out) {
  // Null has to be caught before the ordinary number reader. NaN is set explicitly because the
  // field may hold a value from before, such as its default of 0, which would look like a real
  // exposure value.
  if (j.is_null()) {
    out = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  read_json_value(j, out);
}

// NaN is written as null, in memory as in the text.
nlohmann::json number_or_null(double v) { return std::isnan(v) ? nlohmann::json(nullptr) : nlohmann::json(v); }

// These two wrappers give the list and key loaders one plain function to call. The name from_json
// is overloaded here and could not be passed as a template argument by itself.
void read_object(const nlohmann::json &j, DetectedObject &object) { from_json(j, object); }
void read_face(const nlohmann::json &j, Face &face) { from_json(j, face); }

}  // namespace

void to_json(nlohmann::json &j, const DetectedObject &object) {
  j = nlohmann::json::object();
  // The namespace is spelled out because the to_json overloads of pelmora::ai hide those of the
  // enclosing namespace. Indexing with a new key inserts a null member, which the call then fills.
  pelmora::to_json(j["center"], object.center);
  pelmora::to_json(j["extent"], object.extent);
  j["what"] = object.what;
  // The float is widened to double, so 0.6f is held as about 0.60000002; narrowing it again on
  // reading gives the same float.
  j["confidence"] = number_or_null(object.confidence);
  pelmora::to_json(j["mean_color"], object.mean_color);
  pelmora::to_json(j["covar_color"], object.covar_color);
}

void from_json(const nlohmann::json &j, DetectedObject &object) {
  load_json_key(j, "center", object.center);
  load_json_key(j, "extent", object.extent);
  load_json_key(j, "what", object.what);
  load_json_key(j, "confidence", object.confidence);
  load_json_key(j, "mean_color", object.mean_color);
  load_json_key(j, "covar_color", object.covar_color);
}

void to_json(nlohmann::json &j, const Face &face) {
  j = nlohmann::json::object();
  to_json(j["face_rectangle"], face.face_rectangle);
  // The member starts as null and becomes an array at the first push_back, so a face without
  // landmarks keeps null.
  nlohmann::json &landmarks = j["landmarks"];
  for (const Eigen::Vector2f &point : face.landmarks) {
    nlohmann::json p;
    pelmora::to_json(p, point);
    landmarks.push_back(std::move(p));
  }
  j["left_eye_open"] = face.left_eye_open;
  j["right_eye_open"] = face.right_eye_open;
}

void from_json(const nlohmann::json &j, Face &face) {
  // The rectangle is a nested record, so it needs read_object; its own keys are then loaded one by
  // one, and one bad key does not discard the others.
  load_json_key(j, "face_rectangle", face.face_rectangle, read_object);
  // The list type has a fixed capacity of 5, matching the five points the face detector produces.
  // The inner function reads one point.
  load_json_key(j, "landmarks", face.landmarks, [](const nlohmann::json &value, FixedList<Eigen::Vector2f, 5> &list) {
    load_json_list(value, list, [](const nlohmann::json &e, Eigen::Vector2f &p) { pelmora::from_json(e, p); });
  });
  load_json_key(j, "left_eye_open", face.left_eye_open);
  load_json_key(j, "right_eye_open", face.right_eye_open);
}

void to_json(nlohmann::json &j, const PhotoFeatures &f) {
  j = nlohmann::json::object();
  pelmora::to_json(j["src_illum_camera_guess"], f.src_illum_camera_guess);
  j["version_major"] = f.version_major;
  j["version_minor"] = f.version_minor;
  j["aspect"] = number_or_null(f.aspect);
  // This reference stays valid while other members are added, because the default JSON object is a
  // node-based map. The same holds for the faces below.
  nlohmann::json &objects = j["objects"];
  for (const DetectedObject &object : f.objects) {
    nlohmann::json o;
    to_json(o, object);
    objects.push_back(std::move(o));
  }
  nlohmann::json &faces = j["faces"];
  for (const Face &face : f.faces) {
    nlohmann::json o;
    to_json(o, face);
    faces.push_back(std::move(o));
  }
  pelmora::to_json(j["nonclipping_highlight_mean_color"], f.nonclipping_highlight_mean_color);
  pelmora::to_json(j["nonclipping_highlight_covar_color"], f.nonclipping_highlight_covar_color);
  j["nonclipping_fraction"] = number_or_null(f.nonclipping_fraction);
  pelmora::to_json(j["nonclipping_mean_color"], f.nonclipping_mean_color);
  pelmora::to_json(j["nonclipping_covar_color"], f.nonclipping_covar_color);
  corvane::to_json(j["raw_histogram"], f.raw_histogram);
  // Unlike the three values below, a missing EXIF ISO is replaced by 100 in set_exposure_info(),
  // so null is not how absence is normally recorded here.
  j["iso"] = number_or_null(f.iso);
  j["f_stop"] = number_or_null(f.f_stop);
  j["focal_length"] = number_or_null(f.focal_length);
  j["exposure_time"] = number_or_null(f.exposure_time);
}

void from_json(const nlohmann::json &j, PhotoFeatures &f) {
  load_json_key(j, "src_illum_camera_guess", f.src_illum_camera_guess);
  // The version is loaded like any other key and nothing is rejected here; load_checked() compares
  // it after the whole record has been read.
  load_json_key(j, "version_major", f.version_major);
  load_json_key(j, "version_minor", f.version_minor);
  load_json_key(j, "aspect", f.aspect);
  load_json_key(j, "objects", f.objects, [](const nlohmann::json &value, std::vector<DetectedObject> &list) {
    load_json_list(value, list, read_object);
  });
  load_json_key(j, "faces", f.faces, [](const nlohmann::json &value, std::vector<Face> &list) {
    load_json_list(value, list, read_face);
  });
  load_json_key(j, "nonclipping_highlight_mean_color", f.nonclipping_highlight_mean_color);
  load_json_key(j, "nonclipping_highlight_covar_color", f.nonclipping_highlight_covar_color);
  load_json_key(j, "nonclipping_fraction", f.nonclipping_fraction);
  load_json_key(j, "nonclipping_mean_color", f.nonclipping_mean_color);
  load_json_key(j, "nonclipping_covar_color", f.nonclipping_covar_color);
  // If this key is missing, the vector keeps its old contents; load_checked() relies on the
  // resulting size.
  load_json_key(j, "raw_histogram", f.raw_histogram,
                [](const nlohmann::json &value, std::vector<uint16_t> &h) { corvane::from_json(value, h); });
  load_json_key(j, "iso", f.iso);
  // These three readers complete the round trip: a photo without an f-number has NaN, is written
  // as null and reads back as NaN.
  load_json_key(j, "f_stop", f.f_stop, read_optional_float);
  load_json_key(j, "focal_length", f.focal_length, read_optional_float);
  load_json_key(j, "exposure_time", f.exposure_time, read_optional_float);
}

}  // namespace pelmora::ai
