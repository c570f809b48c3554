/*
 * Compares a stored object with an example of the known form, sets the surplus members aside and
 * later merges them into a freshly written object. The result is a tree: surplus members are held
 * whole, and a known object or list gets a child only if something surplus lies below it. Writing
 * follows the same tree and passes over a child whose key the object no longer has.
 */
#include "pelmora/photo/UnknownKeys.h"

namespace pelmora::photo {

namespace {

// A static null stands in for a missing member, so the returned reference stays valid and the
// recursion needs no test of its own at each level.
const nlohmann::json &member_or_null(const nlohmann::json &object, const std::string &key) {
  static const nlohmann::json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

}  // namespace

UnknownKeys UnknownKeys::of(const nlohmann::json &stored, const nlohmann::json &known, const nlohmann::json &as_read) {
  UnknownKeys kept;
  if (!stored.is_object() || !known.is_object()) return kept;
  for (const auto &[key, value] : stored.items()) {
    const auto form = known.find(key);
    if (form == known.end()) {
      kept.m_whole[key] = value;
      continue;
    }
    const nlohmann::json &read = member_or_null(as_read, key);
    if (value.is_object() && form->is_object()) {
      UnknownKeys inner = of(value, *form, read);
      if (!inner.empty()) kept.m_objects[key] = std::make_unique<UnknownKeys>(std::move(inner));
    } else if (value.is_array() && form->is_array() && !form->empty() && form->front().is_object()) {
      List list;
      bool any = false;
      for (size_t i = 0; i < value.size(); ++i) {
        // With 3 stored entries and 2 read ones, the last is paired with null.
        const nlohmann::json &entry_read = read.is_array() && i < read.size() ? read[i] : nlohmann::json();
        // Entries without unknown members are stored too, so that index i here remains index i of
        // the list when writing.
        list.entries.push_back(of(value[i], form->front(), entry_read));
        any = any || !list.entries.back().empty();
      }
      if (any) {
        list.as_read = read;
        kept.m_lists[key] = std::move(list);
      }
    }
  }
  return kept;
}

void UnknownKeys::write_into(nlohmann::json &object) const {
  if (!object.is_object()) return;
  for (const auto &[key, value] : m_whole)
    if (!object.contains(key)) object[key] = value;
  for (const auto &[key, inner] : m_objects) {
    const auto it = object.find(key);
    if (it != object.end()) inner->write_into(*it);
  }
  for (const auto &[key, list] : m_lists) {
    const auto it = object.find(key);
    // A list changed since it was read holds other entries: their members went with them.
    if (it == object.end() || *it != list.as_read) continue;
    for (size_t i = 0; i < list.entries.size() && i < it->size(); ++i) list.entries[i].write_into((*it)[i]);
  }
}

}  // namespace pelmora::photo
