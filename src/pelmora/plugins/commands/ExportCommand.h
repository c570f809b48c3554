// pelmora::plugins::commands::ExportCommand: `export` writes the selected edits into "export"
// beside their photos; `export_album` writes them as one numbered album.
#pragma once

#include <string>

#include "pelmora/plugin.h"

namespace pelmora::plugins::commands {

class ExportCommand : public Plugin {
 public:
  explicit ExportCommand(Application *app);
};

// "<album>_<counter, at least three digits>.jpg", at most 99 bytes: a long album name is cut
// (on a character boundary) so that the counter and extension always stay. The name is made
// safe as a file name first, so it never leaves the album folder.
std::string album_file_name(const std::string &album, int counter);

}  // namespace pelmora::plugins::commands
