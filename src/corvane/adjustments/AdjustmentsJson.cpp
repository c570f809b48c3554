/*
 * Converts an edit's settings to and from a JSON object. Writing goes by group: a mask picks which
 * keys are set, through the scalar table for single values and by hand for the rest. Reading goes
 * key by key through load_key, which turns a missing key or a throwing conversion into a log line
 * and false, so one bad entry does not stop those after it. Outside the macros a key name stands
 * in both writer and reader, and the two must match for a saved value to load.
 */
#include "corvane/adjustments/AdjustmentsJson.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "corvane/adjustments/JsonInteger.h"
#include "corvane/adjustments/PointListCurves.h"
#include "corvane/adjustments/VectorJson.h"

namespace corvane {

using nlohmann::json;
namespace g = adjustment_groups;

namespace {

// Loads one key: absent keys and failed conversions are logged, and the
// member keeps its value. True when the conversion succeeded.
template <typename Convert>
bool load_key(const json &object, const char *key, Convert &&convert) {
  json::const_iterator it;
  if (!object.is_object() || (it = object.find(key)) == object.end()) {
    spdlog::debug("Failed to load {}: key not found", key);
    return false;
  }
  // An exception from a conversion ends here, so later keys are still read. Nothing is rolled
  // back: a converter that must keep the old value on failure has to finish converting before it
  // assigns.
  try {
    convert(*it);
    return true;
  } catch (const std::exception &e) {
    spdlog::error("Failed to load {}: {}", key, e.what());
  } catch (...) {
    spdlog::error("Failed to load {}: {}", key, "unknown error");
  }
  return false;
}

template <typename T>
T to_number(const json &v) {
  if constexpr (std::is_same_v<T, int32_t>)
    return saturated_int32(v);
  else
    return pelmora::finite_number<T>(v);
}

// The record is assigned only once the number has converted and gone through the record's own
// clamped(), so a conversion that throws leaves the old value.
template <typename T>
void read_record(const json &v, AdjustmentParameter<T> &record) {
  record.value = record.clamped(to_number<T>(v));
}

// Integers stay JSON integers. Widening a float to double is exact: 0.1f is written as
// 0.10000000149011612 and narrows back to the same float on reading.
template <typename T>
void write_record(json &object, const char *key, const AdjustmentParameter<T> &record) {
  if constexpr (std::is_same_v<T, int32_t>)
    object[key] = record.value;
  else
    object[key] = double(record.value);
}

// A pair as a fresh JSON value.
template <typename V>
json pair_json(const V &v) {
  json j;
  pelmora::to_json(j, v);
  return j;
}

json point_list_json(const CurvePoints &points) {
  // A curve emptied of points stays empty: null would read back as the member's default.
  json j = json::array();
  for (const curves::Point &p : points) j.push_back(pair_json(p));
  return j;
}

// An empty list comes out as null, since j turns into an array only at the first push_back.
// read_record_list leaves its target alone on null, so loading such a value keeps the records
// already there.
template <typename T>
json record_list_json(const std::vector<T> &list) {
  json j;
  for (const T &r : list) {
    json e;
    to_json(e, r);
    j.push_back(std::move(e));
  }
  return j;
}

// Reads a point list; after a complete read the points are fitted into the
// list's box, and a tone curve always keeps a segment to evaluate.
void read_point_list(const json &v, CurvePoints &points, PointList list) {
  // Only the SMART list is repaired: with no point or a single one it becomes the straight line
  // from (0, 0) to (1, 1), so a lone point at (0.5, 0.7) is dropped. The other lists may stay
  // empty.
  auto fit = [&] {
    if (list == PointList::SMART && points.size() < 2) points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  };
  // A value that is no array, null for instance, keeps the points held so far but still repairs
  // and clamps them. It returns normally, so load_key reports success and the group is marked as
  // read.
  if (!v.is_array()) {
    fit();
    const PointListBox box = point_list_box(list);
    for (auto &p : points) p = p.cwiseMax(box.min).cwiseMin(box.max);
    return;
  }
  points.clear();
  try {
    for (const json &e : v) {
      curves::Point p;
      pelmora::from_json(e, p);
      points.push_back(p);
    }
  } catch (...) {
    // The old points are already cleared, so the points read before the bad element are what
    // stays, with the SMART repair applied. The rethrow makes load_key log the error and return
    // false, so this key does not mark its group.
    fit();
    throw;
  }
  fit();
  const PointListBox box = point_list_box(list);
  // Each coordinate is limited on its own, after the repair, so points put in by fit pass through
  // the box too.
  for (auto &p : points) p = p.cwiseMax(box.min).cwiseMin(box.max);
}

// A non-array leaves the list as it was and still counts as read. In an array each element yields
// one record, because the record readers catch failures per key: an element that is no object
// becomes a default record, and the list length matches the array.
template <typename T>
void read_record_list(const json &v, std::vector<T> &list) {
  if (!v.is_array()) return;
  list.clear();
  list.reserve(v.size());
  for (const json &e : v) {
    T record;
    from_json(e, record);
    list.push_back(std::move(record));
  }
}

// The first N elements are used: with N = 3, four numbers load as their first three, while two
// throw. Terms are gathered in a local and assigned at the end, so a bad number halfway leaves the
// target whole.
template <typename V, int N>
void read_lens_terms(const json &v, V &terms) {
  if (!v.is_array()) (void)v.get<json::array_t>();  // the library's type error
  if (v.size() < size_t(N))
    throw std::runtime_error("Expected array of at least length " + std::to_string(N) +
                             ", instead got " + std::to_string(v.size()));
  V read;
  for (int i = 0; i < N; ++i) read[i] = pelmora::finite_number<float>(v[size_t(i)]);
  terms = read;
}

template <typename V>
json lens_json(const V &terms) {
  json j = json::array();
  for (int i = 0; i < terms.size(); ++i) j.push_back(double(terms[i]));
  return j;
}

// The SourceIlluminant reader compares against these strings, so a name changed here must change
// there too. The return after the switch covers an enum value outside the listed ones.
const char *mode_name(SourceIlluminant::Mode mode) {
  switch (mode) {
    case SourceIlluminant::Mode::MANUAL: return "manual";
    case SourceIlluminant::Mode::CAMERA_GUESS: return "camera_guess";
    case SourceIlluminant::Mode::AUTO_EDIT: return "auto_edit";
  }
  return "camera_guess";
}

}  // namespace

// Element forms -------------------------------------------------------------

void to_json(json &j, color::ResponseDomain domain) { j = color::responseDomainName(domain); }

void to_json(json &j, const SourceIlluminant &s) {
  j = json::object();
  j["mode"] = mode_name(s.mode);
  // An unset xy is written as no key at all, and the reader clears xy when the key is absent, so
  // the unset state survives a save and load.
  if (s.xy) j["xy"] = pair_json(*s.xy);
}

void from_json(const json &j, SourceIlluminant &out) {
  // Read into a copy: a mode that changed while the xy then failed would be
  // kept without its group being marked, and so never saved.
  SourceIlluminant s = out;
  // A bare pair is a short form: [0.31, 0.33] sets manual mode with that point.
  if (j.is_array()) {
    s.mode = SourceIlluminant::Mode::MANUAL;
    Eigen::Vector2d xy;
    pelmora::from_json(j, xy);
    s.xy = xy;
    out = s;
    return;
  }
  if (!j.is_object()) (void)j.get<json::object_t>();  // the library's type error
  // A missing or unknown mode leaves the mode as it was.
  if (auto it = j.find("mode"); it != j.end()) {
    const std::string name = it->get<std::string>();
    if (name == "manual") s.mode = SourceIlluminant::Mode::MANUAL;
    if (name == "camera_guess") s.mode = SourceIlluminant::Mode::CAMERA_GUESS;
    if (name == "auto_edit") s.mode = SourceIlluminant::Mode::AUTO_EDIT;
  }
  auto it = j.find("xy");
  if (it == j.end()) {
    s.xy.reset();
  } else {
    if (pelmora::json_element_count(*it) != 2) throw std::runtime_error("Not a xy coordinate");
    const double x = pelmora::finite_number<double>((*it)[0]);
    const double y = pelmora::finite_number<double>((*it)[1]);
    s.xy = Eigen::Vector2d(x, y);
  }
  out = s;
}

void to_json(json &j, const HealSpot &h) {
  j = json::object();
  j["pos"] = pair_json(h.pos);
  j["size"] = pair_json(h.size);
  j["src"] = pair_json(h.src);
  j["strength"] = double(h.strength.value);
  j["seed"] = h.seed;
}

// Each key stands alone: a spot with a bad size still gets its pos, src, strength and seed. What
// fails keeps the value h came in with, the default for a list entry.
void from_json(const json &j, HealSpot &h) {
  load_key(j, "pos", [&](const json &v) { pelmora::from_json(v, h.pos); });
  load_key(j, "size", [&](const json &v) { pelmora::from_json(v, h.size); });
  load_key(j, "src", [&](const json &v) { pelmora::from_json(v, h.src); });
  load_key(j, "strength", [&](const json &v) { read_record(v, h.strength); });
  load_key(j, "seed", [&](const json &v) { h.seed = saturated_int32(v); });
}

// One list drives both the writer and the reader of the delta. Each name serves as the member and,
// through #f, as the JSON key, so renaming a member means values saved under the old name are no
// longer found.
#define CV_DELTA_FIELDS(X)                                                                  \
  X(exposure) X(contrast) X(contrast_locality) X(contrast_turning_point) X(temperature) \
      X(tint) X(saturation) X(texture_boost) X(quick_denoise) X(sharpening) X(chroma_denoising)

void to_json(json &j, const GradientDelta &d) {
  j = json::object();
#define CV_WRITE(f) j[#f] = double(d.f);
  CV_DELTA_FIELDS(CV_WRITE)
#undef CV_WRITE
}

void from_json(const json &j, GradientDelta &d) {
#define CV_READ(f) load_key(j, #f, [&](const json &v) { d.f = pelmora::finite_number<float>(v); });
  CV_DELTA_FIELDS(CV_READ)
#undef CV_READ
}

void to_json(json &j, const LinearGradient &gr) {
  j = json::object();
  j["p0"] = pair_json(gr.p0);
  j["p1"] = pair_json(gr.p1);
  to_json(j["delta"], gr.delta);
}

void from_json(const json &j, LinearGradient &gr) {
  load_key(j, "p0", [&](const json &v) { pelmora::from_json(v, gr.p0); });
  load_key(j, "p1", [&](const json &v) { pelmora::from_json(v, gr.p1); });
  // The delta reader logs its own failures instead of throwing, so this key counts as loaded even
  // if fields inside it kept their old values.
  load_key(j, "delta", [&](const json &v) { from_json(v, gr.delta); });
}

void to_json(json &j, const EllipticalGradient &gr) {
  j = json::object();
  j["center"] = pair_json(gr.center);
  j["control_vec_0"] = pair_json(gr.control_vec_0);
  j["control_vec_1"] = pair_json(gr.control_vec_1);
  j["feather"] = double(gr.feather);
  j["outside"] = gr.outside;
  to_json(j["delta"], gr.delta);
}

void from_json(const json &j, EllipticalGradient &gr) {
  load_key(j, "center", [&](const json &v) { pelmora::from_json(v, gr.center); });
  load_key(j, "control_vec_0", [&](const json &v) { pelmora::from_json(v, gr.control_vec_0); });
  load_key(j, "control_vec_1", [&](const json &v) { pelmora::from_json(v, gr.control_vec_1); });
  load_key(j, "feather", [&](const json &v) { gr.feather = pelmora::finite_number<float>(v); });
  load_key(j, "outside", [&](const json &v) { gr.outside = v.get<bool>(); });
  load_key(j, "delta", [&](const json &v) { from_json(v, gr.delta); });
}

void to_json(json &j, const LensDistortion &l) { j = lens_json(l.terms); }
void from_json(const json &j, LensDistortion &l) {
  read_lens_terms<decltype(l.terms), 5>(j, l.terms);
  // The JSON holds only the terms, so kind is set to 0 for what was loaded. When read_lens_terms
  // throws, this line is not reached and kind stays with the old terms.
  l.kind = 0;
}
void to_json(json &j, const LensVignetting &l) { j = lens_json(l.terms); }
void from_json(const json &j, LensVignetting &l) {
  read_lens_terms<decltype(l.terms), 3>(j, l.terms);
  l.kind = 0;
}
void to_json(json &j, const LensTca &l) { j = lens_json(l.terms); }
void from_json(const json &j, LensTca &l) {
  read_lens_terms<decltype(l.terms), 6>(j, l.terms);
  l.kind = 0;
}

// Eigen's vectors live outside corvane, so argument-dependent lookup does not find these
// overloads. They have to be declared ahead of the generic vec lambdas below, which the header
// does.
void to_json(json &j, const Eigen::Vector3f &v) { pelmora::write_fixed_vector(j, v); }
void from_json(const json &j, Eigen::Vector3f &v) { pelmora::read_fixed_vector(j, v); }
void to_json(json &j, const Eigen::Vector4f &v) { pelmora::write_fixed_vector(j, v); }
void from_json(const json &j, Eigen::Vector4f &v) { pelmora::read_fixed_vector(j, v); }

// The adjustments object --------------------------------------------------------

void to_json(json &o, const AdjustmentsModelData &d, AdjustmentGroups groups) {
  // Only null is turned into an object, so an empty mask yields {} rather than null. On a string
  // or number the first key written throws from the library.
  if (o.is_null()) o = json::object();
  auto vec = [](const auto &v) {
    json j;
    to_json(j, v);
    return j;
  };
// Each table row tests its own group and uses its name as both member and key, so a new row is
// saved here and read below without further edits.
#define CORVANE_WRITE_SCALAR(key, group, type, def, lo, hi, render) \
  if (groups & g::group) write_record(o, #key, d.key);
  CORVANE_SCALAR_ADJUSTMENTS(CORVANE_WRITE_SCALAR)
#undef CORVANE_WRITE_SCALAR
  if (groups & g::WHITE_BALANCE) {
    to_json(o["cone_domain"], d.cone_domain);
    to_json(o["source_illuminant"], d.source_illuminant);
    o["destination_illuminant"] = pair_json(d.destination_illuminant);
  }
  if (groups & g::HIGHLIGHT_RECOVERY) o["hlrec_color"] = pair_json(d.hlrec_color);
  if (groups & g::ORIENTATION) o["crop_aspect_ratio"] = d.crop_aspect_ratio;
  if (groups & g::STRAIGHTEN) {
    o["crop_skew"] = pair_json(d.crop_skew);
    o["crop_perspective_correction"] = pair_json(d.crop_perspective_correction);
  }
  if (groups & g::COMPOSITION) o["crop_translate"] = pair_json(d.crop_translate);
  if (groups & g::CONTRAST) o["bezier"] = vec(d.bezier);
  if (groups & g::COLOR_WHEELS) {
    o["color_balance_shadows"] = vec(d.color_balance_shadows);
    o["color_balance_midtones"] = vec(d.color_balance_midtones);
    o["color_balance_highlights"] = vec(d.color_balance_highlights);
  }
  if (groups & g::HOMOMORPHIC_CURVE) o["homomorphic_curve"] = point_list_json(d.homomorphic_curve);
  if (groups & g::CURVE) o["smart_curve"] = point_list_json(d.smart_curve);
  if (groups & g::HUE_HUE_CURVE) o["hsl_hh_curve"] = point_list_json(d.hsl_hh_curve);
  if (groups & g::HUE_SAT_CURVE) o["hsl_hs_curve"] = point_list_json(d.hsl_hs_curve);
  if (groups & g::HUE_LUM_CURVE) o["hsl_hl_curve"] = point_list_json(d.hsl_hl_curve);
  if (groups & g::SPOT_HEALING) o["spot_healing"] = record_list_json(d.spot_healing);
  if (groups & g::GRADIENTS) {
    o["linear_gradients"] = record_list_json(d.linear_gradients);
    o["elliptical_gradients"] = record_list_json(d.elliptical_gradients);
  }
  if (groups & g::LENS_CORRECTIONS) {
    o["max_valid_r"] = double(d.max_valid_r);
    to_json(o["distortion"], d.distortion);
    to_json(o["vignetting"], d.vignetting);
    to_json(o["tca"], d.tca);
  }
}

// A group's bit is set as soon as one of its keys converts: with crop_skew present and
// crop_perspective_correction missing, STRAIGHTEN is returned and the correction keeps its earlier
// value. A value that is no object yields 0.
AdjustmentGroups from_json(const json &o, AdjustmentsModelData &d) {
  AdjustmentGroups read = 0;
  auto key = [&](const char *name, AdjustmentGroups group, auto &&convert) {
    if (load_key(o, name, convert)) read |= group;
  };
  auto pair = [&](const char *name, AdjustmentGroups group, auto &target) {
    key(name, group, [&](const json &v) { pelmora::from_json(v, target); });
  };
  auto vec = [&](const char *name, AdjustmentGroups group, auto &target) {
    key(name, group, [&](const json &v) { from_json(v, target); });
  };
  // The PointList value selects the box the points are clamped to, and SMART also asks for the
  // two-point repair, so it has to match the target.
  auto points = [&](const char *name, AdjustmentGroups group, CurvePoints &target, PointList list) {
    key(name, group, [&](const json &v) { read_point_list(v, target, list); });
  };

#define CORVANE_READ_SCALAR(name, group, type, def, lo, hi, render) \
  key(#name, g::group, [&](const json &v) { read_record(v, d.name); });
  CORVANE_SCALAR_ADJUSTMENTS(CORVANE_READ_SCALAR)
#undef CORVANE_READ_SCALAR
  pair("crop_translate", g::COMPOSITION, d.crop_translate);
  pair("crop_skew", g::STRAIGHTEN, d.crop_skew);
  pair("crop_perspective_correction", g::STRAIGHTEN, d.crop_perspective_correction);
  key("crop_aspect_ratio", g::ORIENTATION,
      [&](const json &v) { d.crop_aspect_ratio = pelmora::finite_number<double>(v); });
  key("cone_domain", g::WHITE_BALANCE,
      [&](const json &v) { d.cone_domain = color::responseDomainFromName(v.get<std::string>()); });
  vec("source_illuminant", g::WHITE_BALANCE, d.source_illuminant);
  pair("destination_illuminant", g::WHITE_BALANCE, d.destination_illuminant);
  pair("hlrec_color", g::HIGHLIGHT_RECOVERY, d.hlrec_color);
  vec("color_balance_shadows", g::COLOR_WHEELS, d.color_balance_shadows);
  vec("color_balance_midtones", g::COLOR_WHEELS, d.color_balance_midtones);
  vec("color_balance_highlights", g::COLOR_WHEELS, d.color_balance_highlights);
  vec("bezier", g::CONTRAST, d.bezier);
  points("smart_curve", g::CURVE, d.smart_curve, PointList::SMART);
  points("homomorphic_curve", g::HOMOMORPHIC_CURVE, d.homomorphic_curve, PointList::HOMOMORPHIC);
  points("hsl_hh_curve", g::HUE_HUE_CURVE, d.hsl_hh_curve, PointList::HUE_HUE);
  points("hsl_hs_curve", g::HUE_SAT_CURVE, d.hsl_hs_curve, PointList::HUE_SAT);
  points("hsl_hl_curve", g::HUE_LUM_CURVE, d.hsl_hl_curve, PointList::HUE_LUM);
  key("spot_healing", g::SPOT_HEALING, [&](const json &v) { read_record_list(v, d.spot_healing); });
  // Both gradient lists share one bit: an object holding only linear_gradients marks GRADIENTS as
  // read and leaves elliptical_gradients as it was.
  key("linear_gradients", g::GRADIENTS, [&](const json &v) { read_record_list(v, d.linear_gradients); });
  key("elliptical_gradients", g::GRADIENTS,
      [&](const json &v) { read_record_list(v, d.elliptical_gradients); });
  key("max_valid_r", g::LENS_CORRECTIONS,
      [&](const json &v) { d.max_valid_r = pelmora::finite_number<float>(v); });
  vec("distortion", g::LENS_CORRECTIONS, d.distortion);
  vec("vignetting", g::LENS_CORRECTIONS, d.vignetting);
  vec("tca", g::LENS_CORRECTIONS, d.tca);
  return read;
}

}  // namespace corvane
