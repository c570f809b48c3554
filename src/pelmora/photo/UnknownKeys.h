// pelmora::photo::UnknownKeys: what a stored JSON object holds that this version does not know, kept to be written back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pelmora::photo {

// A sidecar written by a newer version may hold members this one does not read, at any
// depth. They are taken aside when the object is read and put back when it is written, so
// that a save here loses none of them.
class UnknownKeys {
 public:
  // What `stored` holds beyond `known`, a complete example of what this version writes (a
  // list there holds one entry, the form of every entry). A member whose key `known` lacks
  // is kept whole. An object known as an object is looked into. A list of objects is looked
  // into entry by entry; its entries' unknown members belong to those entries, so they are
  // put back only while the list is as this version wrote it right after reading
  // (`as_read`, the same part of what it would then write).
  static UnknownKeys of(const nlohmann::json &stored, const nlohmann::json &known, const nlohmann::json &as_read);

  // Adds what was kept to `object`, where it has no such member of its own.
  void write_into(nlohmann::json &object) const;
  bool empty() const { return m_whole.empty() && m_objects.empty() && m_lists.empty(); }

  // Keeps a known member whole as well: one that this version could not take (stored
  // features of a newer analysis) and that is written back until this version has its own.
  void keep_whole(const std::string &key, nlohmann::json value) { m_whole[key] = std::move(value); }

 private:
  struct List {
    nlohmann::json as_read;
    std::vector<UnknownKeys> entries;
  };

  std::map<std::string, nlohmann::json> m_whole;
  std::map<std::string, std::unique_ptr<UnknownKeys>> m_objects;
  std::map<std::string, List> m_lists;
};

}  // namespace pelmora::photo
