// pelmora::LogFileSink: the log file "pelmora.log", opened so that a planted link or another user's file is never written.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "base/result.h"

namespace pelmora {

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens `path` without following a link in its last step, refuses anything but a regular
  // file of this user with one name, and only then empties it. Created private (0600).
  static corvane::Result<std::shared_ptr<LogFileSink>> open(const std::string &path);
  ~LogFileSink() override;

 protected:
  void sink_it_(const spdlog::details::log_msg &msg) override;
  void flush_() override;

 private:
  explicit LogFileSink(std::FILE *file) : m_file(file) {}
  std::FILE *m_file;
};

// Opens `path` for appending with the same checks (O_NOFOLLOW, a regular file of this user
// with one name), created private when missing. A descriptor, or -1 with errno set.
int open_own_file_for_append(const char *path);

}  // namespace pelmora
