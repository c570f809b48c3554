/*
 * Loads a camera database from an XML file or string through pugixml and answers look-ups by name.
 * Both entry points parse the text and pass the document to load, which builds one Camera per
 * element with the helpers here and then enters it in two indexes, one by file names and one by
 * canonical names. The camera list owns the objects and the indexes hold plain pointers to them,
 * so returned pointers depend on the database staying alive. Malformed colour data ends the load
 * with an exception.
 */
#include "platform/rawspeed/CameraMetaData.h"

#include <charconv>
#include <sstream>

#include <pugixml.hpp>

#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {
namespace {

std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  const auto e = s.find_last_not_of(" \t\r\n");
  // A blank string has no first character to keep, so it must be caught before substr is given
  // npos.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Stops at the first token that is not an integer: "100 200 x 400" yields 100 and 200.
std::vector<int> ints(const char *text) {
  std::vector<int> out;
  std::istringstream in(text);
  int v;
  while (in >> v) out.push_back(v);
  return out;
}

CFAColor color_from_name(std::string name) {
  name = trimmed(name);
  if (name == "RED") return CFAColor::RED;
  if (name == "GREEN") return CFAColor::GREEN;
  if (name == "BLUE") return CFAColor::BLUE;
  if (name == "CYAN") return CFAColor::CYAN;
  if (name == "MAGENTA") return CFAColor::MAGENTA;
  if (name == "YELLOW") return CFAColor::YELLOW;
  if (name == "WHITE") return CFAColor::WHITE;
  if (name == "FUJI_GREEN" || name == "FUJIGREEN") return CFAColor::FUJI_GREEN;
  throw CameraMetadataException("unknown CFA colour '" + name + "'");
}

CFAColor color_from_letter(char c) {
  switch (c) {
    case 'R': return CFAColor::RED;
    case 'G': return CFAColor::GREEN;
    case 'B': return CFAColor::BLUE;
    case 'C': return CFAColor::CYAN;
    case 'M': return CFAColor::MAGENTA;
    case 'Y': return CFAColor::YELLOW;
    case 'W': return CFAColor::WHITE;
    case 'F': return CFAColor::FUJI_GREEN;
    default: throw CameraMetadataException(std::string("unknown CFA colour letter '") + c + "'");
  }
}

// A CFA element takes precedence over CFA2, and with neither the camera keeps its default pattern.
// Coordinates default to -1 so that a missing attribute is not taken for column or row 0.
void read_cfa(const pugi::xml_node &n, Camera &cam) {
  if (auto cfa = n.child("CFA")) {
    cam.cfa.setSize({cfa.attribute("width").as_int(), cfa.attribute("height").as_int()});
    for (auto c : cfa.children("Color"))
      cam.cfa.setColorAt({c.attribute("x").as_int(-1), c.attribute("y").as_int(-1)},
                         color_from_name(c.child_value()));
  } else if (auto cfa2 = n.child("CFA2")) {
    const iPoint2D size{cfa2.attribute("width").as_int(), cfa2.attribute("height").as_int()};
    cam.cfa.setSize(size);
    for (auto c : cfa2.children("Color"))
      cam.cfa.setColorAt({c.attribute("x").as_int(-1), c.attribute("y").as_int(-1)},
                         color_from_name(c.child_value()));
    for (auto row : cfa2.children("ColorRow")) {
      const int y = row.attribute("y").as_int(-1);
      const std::string letters = trimmed(row.child_value());
      // One letter per column is required, and the check keeps the index in the loop below within
      // the string.
      if (int(letters.size()) != size.x) throw CameraMetadataException("CFA2 row of wrong length");
      for (int x = 0; x < size.x; ++x) cam.cfa.setColorAt({x, y}, color_from_letter(letters[size_t(x)]));
    }
  }
}

// Numeric attributes that are absent read as 0. An iso_list without a leading number gives an
// empty list and so a single entry with the plain range.
void read_sensor(const pugi::xml_node &s, Camera &cam) {
  CameraSensorInfo info;
  info.blackLevel = s.attribute("black").as_int();
  info.whiteLevel = s.attribute("white").as_int();
  info.minIso = s.attribute("iso_min").as_int();
  info.maxIso = s.attribute("iso_max").as_int();
  if (auto list = s.attribute("iso_list")) info.isoList = ints(list.value());
  if (auto bc = s.attribute("black_colors")) info.blackLevelSeparate = ints(bc.value());
  // One line per listed ISO, as if each were its own range.
  if (!info.isoList.empty()) {
    for (int iso : info.isoList) {
      // Each copy keeps the levels and the range and narrows only the list: "100 200" gives two
      // entries, one for 100 and one for 200.
      CameraSensorInfo one = info;
      one.isoList = {iso};
      cam.sensorInfo.push_back(one);
    }
  } else {
    cam.sensorInfo.push_back(info);
  }
}

// A missing attribute arrives as an empty string and counts as supported; unrecognised text
// becomes UNKNOWN.
Camera::SupportStatus support_from(const char *text) {
  const std::string s = text;
  if (s.empty() || s == "yes") return Camera::SupportStatus::SUPPORTED;
  if (s == "no") return Camera::SupportStatus::UNSUPPORTED;
  if (s == "no-samples") return Camera::SupportStatus::NO_SAMPLES;
  return Camera::SupportStatus::UNKNOWN;
}

}  // namespace

CameraMetaData::CameraMetaData(const char *path) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_file(path);
  if (!r)
    throw CameraMetadataException(std::string("cannot read camera database '") + (path ? path : "") +
                                  "': " + r.description());
  load(&doc);
}

CameraMetaData CameraMetaData::fromString(const std::string &xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  if (!r) throw CameraMetadataException(std::string("cannot parse camera database: ") + r.description());
  CameraMetaData meta;
  meta.load(&doc);
  return meta;
}

void CameraMetaData::load(const void *document) {
  // The cast is unchecked, so callers must pass a pugi::xml_document. It need only live through
  // this call, since the names are copied into strings.
  const auto &doc = *static_cast<const pugi::xml_document *>(document);
  const pugi::xml_node root = doc.child("Cameras");
  if (!root) throw CameraMetadataException("camera database has no <Cameras> element");
  for (pugi::xml_node n : root.children("Camera")) {
    auto cam = std::make_unique<Camera>();
    cam->make = trimmed(n.attribute("make").value());
    cam->model = trimmed(n.attribute("model").value());
    cam->mode = trimmed(n.attribute("mode").value());
    cam->supportStatus = support_from(n.attribute("supported").value());
    cam->decoderVersion = n.attribute("decoder_version").as_int();
    if (auto id = n.child("ID")) {
      cam->canonical_make = trimmed(id.attribute("make").value());
      cam->canonical_model = trimmed(id.attribute("model").value());
      cam->canonical_id = trimmed(id.child_value());
    } else {
      // Without an ID element the file's names serve as canonical ones, so the camera can still be
      // found in by_canonical_.
      cam->canonical_make = cam->make;
      cam->canonical_model = cam->model;
      cam->canonical_id = cam->make + " " + cam->model;
    }
    try {
      read_cfa(n, *cam);
    } catch (const RawDecoderException &e) {
      // Rethrown with make and model added, as the CFA helpers do not know which camera they are
      // filling.
      throw CameraMetadataException("bad CFA for " + cam->make + " " + cam->model + ": " + e.what());
    }
    if (auto crop = n.child("Crop")) {
      cam->cropPos = {crop.attribute("x").as_int(), crop.attribute("y").as_int()};
      cam->cropSize = {crop.attribute("width").as_int(), crop.attribute("height").as_int()};
    }
    for (auto s : n.children("Sensor")) read_sensor(s, *cam);
    for (auto a : n.child("Aliases").children("Alias")) {
      cam->aliases.push_back(trimmed(a.child_value()));
      const char *id = a.attribute("id").value();
      // An alias without an id stands for itself. Pushing to both lists in each round keeps them
      // pairwise.
      cam->canonical_aliases.push_back(*id ? trimmed(id) : trimmed(a.child_value()));
    }
    // When a hint name is repeated, the last value stays.
    for (auto h : n.child("Hints").children("Hint"))
      cam->hints[h.attribute("name").value()] = h.attribute("value").value();
    if (auto m = n.child("ColorMatrices").child("ColorMatrix")) {
      const int planes = m.attribute("planes").as_int(3);
      if (planes < 1 || planes > 4) throw CameraMetadataException("colour matrix plane count out of range");
      // Starts at zero, so a plane without a row stays zero. Without a planes attribute there are
      // 3 planes and 9 values.
      std::vector<NotARational> values(size_t(planes) * 3);
      for (auto row : m.children("ColorMatrixRow")) {
        const int plane = row.attribute("plane").as_int(-1);
        const std::vector<int> v = ints(row.child_value());
        // A missing plane attribute reads as -1 and is refused here, before it can index the
        // matrix.
        if (plane < 0 || plane >= planes || v.size() != 3)
          throw CameraMetadataException("bad colour matrix row for " + cam->make + " " + cam->model);
        for (int c = 0; c < 3; ++c) values[size_t(plane) * 3 + c] = {v[size_t(c)], 10000};
      }
      cam->color_matrix = std::move(values);
    }

    // Moving the unique_ptr into cameras_ below does not move the Camera, so the pointers stored
    // in the indexes stay good.
    const Camera *c = cam.get();
    by_name_.emplace(std::make_tuple(c->make, c->model, c->mode), c);
    for (const std::string &alias : c->aliases) by_name_.emplace(std::make_tuple(c->make, alias, c->mode), c);
    // Several cameras may share a canonical name, for instance modes of one model, so each key
    // holds a list.
    by_canonical_[{c->canonical_make, c->canonical_model}].push_back(c);
    // An alias equal to the canonical model is skipped, as it would list the camera twice under
    // one key.
    for (const std::string &alias : c->canonical_aliases)
      if (alias != c->canonical_model) by_canonical_[{c->canonical_make, alias}].push_back(c);
    cameras_.push_back(std::move(cam));
  }
}

// Make and model are trimmed like the stored keys, but mode must match exactly. Returns null when
// there is no such entry.
const Camera *CameraMetaData::getCamera(const std::string &make, const std::string &model,
                                        const std::string &mode) const {
  const auto it = by_name_.find({trimmed(make), trimmed(model), mode});
  return it == by_name_.end() ? nullptr : it->second;
}

const Camera *CameraMetaData::getCamera(const std::string &make, const std::string &model) const {
  if (const Camera *c = getCamera(make, model, "")) return c;
  // Keys sort by make, model, then mode, so searching with an empty mode lands on the model's
  // first mode: with "12bit" and "14bit" it is "12bit". If the model is absent the iterator points
  // at another key or the end, hence the comparison.
  const auto lo = by_name_.lower_bound({trimmed(make), trimmed(model), ""});
  if (lo != by_name_.end() && std::get<0>(lo->first) == trimmed(make) &&
      std::get<1>(lo->first) == trimmed(model))
    return lo->second;
  return nullptr;
}

std::vector<const Camera *> CameraMetaData::getCanonicalCameras(const std::string &make,
                                                                const std::string &model) const {
  // Names are compared as given, without the trimming done in getCamera; an unknown pair gives an
  // empty list.
  const auto it = by_canonical_.find({make, model});
  return it == by_canonical_.end() ? std::vector<const Camera *>{} : it->second;
}

}  // namespace rawspeed
