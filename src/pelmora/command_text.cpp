/*
 * Cuts command lines into pieces, turns names into ones a file system accepts, and runs fixed
 * shell commands. The span and view splitters return pieces that point into the caller's text, so
 * that text must outlive them; the list form and the argument lookup return copies. Argument
 * lookup and argument count rest on the same fixed-size split, so they agree on how a line
 * divides.
 */
#include "pelmora/command_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <sys/wait.h>

namespace pelmora {

// A separator at the very end leaves `start` equal to the text's size, where substr still works
// and gives one last empty piece: "a,,b," yields "a", "", "b", "" with `keep_empty` and "a", "b"
// without. Skipped pieces take no slot in `out`.
size_t split_string(std::string_view text, char separator, std::span<std::string_view> out, bool keep_empty) {
  size_t count = 0;
  size_t start = 0;
  while (count < out.size()) {
    const size_t end = text.find(separator, start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty() || keep_empty) out[count++] = piece;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return count;
}

std::vector<std::string_view> split_string_to_views(std::string_view text, char separator, bool keep_empty) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty() || keep_empty) pieces.push_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

std::vector<std::string> split_string_to_list(std::string_view text, char separator, bool keep_empty) {
  std::vector<std::string> list;
  for (std::string_view piece : split_string_to_views(text, separator, keep_empty)) list.emplace_back(piece);
  return list;
}

std::string_view trim_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

namespace {
constexpr size_t kMaxCommandPieces = 32;
}

std::string get_command_argument(const std::string &line, int index) {
  std::array<std::string_view, kMaxCommandPieces> pieces;
  const size_t count = split_string(line, ' ', pieces, false);
  // Adding one to the index instead of taking one from `count` keeps an empty line (count 0) from
  // wrapping round. For "say a b" the count is 3: index 1 reads pieces[2], index 2 throws.
  if (index < 0 || size_t(index) + 1 >= count) throw std::out_of_range("requesting argument out of range");
  return std::string(pieces[size_t(index) + 1]);
}

int count_command_arguments(const std::string &line) {
  std::array<std::string_view, kMaxCommandPieces> pieces;
  // The command name takes one of the kMaxCommandPieces slots, so the result is at most 31.
  return int(split_string(line, ' ', pieces, false)) - 1;
}

std::string sanitize_file_name(const std::string &name, char replacement, int max_length) {
  // Taking unsigned char keeps bytes from 0x80 up, as in UTF-8, from turning negative and passing
  // for control characters.
  auto invalid = [](unsigned char c) {
    return c < 0x20 || c == 0x7F || std::string_view("\"'*/:<>?\\`|~").find(char(c)) != std::string_view::npos;
  };
  std::string out;
  out.reserve(name.size());
  bool in_run = false;
  for (unsigned char c : name) {
    if (invalid(c)) {
      if (!in_run) out += replacement;
      in_run = true;
    } else {
      out += char(c);
      in_run = false;
    }
  }
  // A name of blanks only gives npos here; min turns that into the whole length, so all of it goes
  // and "file" takes its place below.
  out.erase(0, std::min(out.size(), out.find_first_not_of(' ')));
  const size_t last = out.find_last_not_of(". ");
  out.erase(last == std::string::npos ? 0 : last + 1);
  if (out.empty()) out = "file";

  // Only the part before the first dot is compared, whatever its case: "con.txt" has the stem
  // "CON" and becomes "_con.txt".
  std::string stem = out.substr(0, out.find('.'));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  static constexpr std::array<std::string_view, 22> kReserved{
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (std::find(kReserved.begin(), kReserved.end(), stem) != kReserved.end()) out.insert(out.begin(), '_');
  if (max_length >= 0 && out.size() > size_t(max_length)) out.resize(size_t(max_length));
  return out;
}

std::string run_process_capture_output(FixedCommand command) {
  FILE *pipe = popen(command.text(), "r");
  if (!pipe) {
    spdlog::default_logger_raw()->warn("Could not execute: {}", command.text());
    return "<unknown>";
  }
  std::string output;
  char buf[128];
  while (std::fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = pclose(pipe);
  // A failing command is only logged; what it printed is still returned. pclose gives a wait
  // status, not the exit code: exit code 1 arrives as 256 and is logged as 1.
  if (status != 0)
    spdlog::default_logger_raw()->warn("Command {} ended with status {}.", command.text(),
                                       WIFEXITED(status) ? WEXITSTATUS(status) : status);
  return output;
}

}  // namespace pelmora
