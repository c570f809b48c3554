// Text helpers shared by commands and their callers: splitting, arguments, file names, processes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Writes the pieces between `separator`s into `out` (empty pieces only with `keep_empty`);
// pieces beyond its size are dropped. Returns the number written.
size_t split_string(std::string_view text, char separator, std::span<std::string_view> out, bool keep_empty);
std::vector<std::string> split_string_to_list(std::string_view text, char separator, bool keep_empty);
std::vector<std::string_view> split_string_to_views(std::string_view text, char separator, bool keep_empty);
// Without blanks and tabs at both ends.
std::string_view trim_blanks(std::string_view text);

// Argument `index` of a command line (0 is the first after the name); runs of blanks count
// as one. Throws std::out_of_range("requesting argument out of range") for an index that
// is negative or beyond the last argument.
std::string get_command_argument(const std::string &line, int index);
// Arguments after the command name; -1 for an empty line.
int count_command_arguments(const std::string &line);

// `name` with every run of characters that file systems refuse replaced by one
// `replacement`, trimmed, never a reserved device name, at most `max_length` long.
std::string sanitize_file_name(const std::string &name, char replacement, int max_length);

// A command text fixed in the source: the shell runs it, so it can never come from input.
class FixedCommand {
 public:
  consteval FixedCommand(const char *text) : m_text(text) {}
  const char *text() const { return m_text; }

 private:
  const char *m_text;
};

// Standard output of the command; "<unknown>" when it cannot be started.
std::string run_process_capture_output(FixedCommand command);

}  // namespace pelmora
