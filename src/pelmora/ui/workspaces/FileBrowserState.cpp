/*
 * Keeps the file browser's focussed path and expanded folders in one shared object and converts
 * them to and from a small JSON file. Saving rewrites the whole file, while loading checks the
 * type of each value before it takes it over.
 */
#include "pelmora/ui/workspaces/FileBrowserState.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

namespace pelmora::ui::workspaces {

namespace {

std::string stored_form(const std::filesystem::path &p) {
  std::string text = p.string();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

bool FileBrowserState::expand(const std::filesystem::path &path) {
  // Paths compare by their elements, not by what is on disk: "a/b" and "a/b/" count as two
  // folders.
  if (std::find(expanded.begin(), expanded.end(), path) != expanded.end()) return false;
  expanded.push_back(path);
  return true;
}

bool FileBrowserState::collapse(const std::filesystem::path &path) {
  const auto it = std::find(expanded.begin(), expanded.end(), path);
  if (it == expanded.end()) return false;
  expanded.erase(it);
  return true;
}

FileBrowserState &file_browser_state() {
  static FileBrowserState state;
  return state;
}

std::string file_browser_state_text(const FileBrowserState &state) {
  nlohmann::json j = nlohmann::json::object();
  // The first push_back turns null into an array; with no folder expanded null is written, which
  // load_file_browser_state takes as an empty list.
  nlohmann::json expanded = nullptr;
  for (const std::filesystem::path &p : state.expanded) expanded.push_back(stored_form(p));
  j["expanded"] = std::move(expanded);
  j["focussed"] = stored_form(state.focussed);
  // A file of our own, read back only by us: one line. Bytes that are not UTF-8 become
  // U+FFFD, so the file always stays readable.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void save_file_browser_state(const FileBrowserState &state, const std::filesystem::path &file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return;
  out << file_browser_state_text(state);
}

bool load_file_browser_state(FileBrowserState &state, const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // With exceptions switched off, a syntax error yields a discarded value, which the next line
  // tests for.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  const auto focussed = j.find("focussed");
  if (focussed == j.end() || !focussed->is_string()) return false;
  state.focussed = std::filesystem::path(focussed->get<std::string>());
  state.expanded.clear();
  const auto expanded = j.find("expanded");
  if (expanded == j.end() || expanded->is_null()) return true;
  if (expanded->is_string()) {
    state.expanded.emplace_back(expanded->get<std::string>());
    return true;
  }
  if (!expanded->is_array() && !expanded->is_object()) return false;
  // For an object this walks the values and ignores the keys. A list of "a", 3, "b" ends with
  // false and only "a" in expanded.
  for (const nlohmann::json &e : *expanded) {
    if (!e.is_string()) return false;
    state.expanded.emplace_back(e.get<std::string>());
  }
  return true;
}

}  // namespace pelmora::ui::workspaces
