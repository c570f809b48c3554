#include "pelmora/log_file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pelmora {

namespace {

// 0, or the errno that says why `fd` is no file of ours to write.
int refusal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  // Another user's file, or a second name of one (a hard link planted beside ours).
  if (st.st_uid != geteuid() || st.st_nlink != 1) return EPERM;
  return 0;
}

int open_checked(const char *path, int flags) {
  // O_NONBLOCK: a FIFO in the file's place must not hang the start; it is refused below.
  const int fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  if (const int why = refusal(fd); why != 0) {
    ::close(fd);
    errno = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int open_own_file_for_append(const char *path) { return open_checked(path, O_WRONLY | O_CREAT | O_APPEND); }

corvane::Result<std::shared_ptr<LogFileSink>> LogFileSink::open(const std::string &path) {
  const int fd = open_checked(path.c_str(), O_WRONLY | O_CREAT);
  const auto failure = [&path](int error) {
    return corvane::Error("logging", "Cannot open " + path, std::error_code(error, std::system_category()));
  };
  if (fd < 0) return failure(errno);
  if (ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return failure(error);
  }
  std::FILE *file = fdopen(fd, "w");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return failure(error);
  }
  return std::shared_ptr<LogFileSink>(new LogFileSink(file));
}

LogFileSink::~LogFileSink() { std::fclose(m_file); }

void LogFileSink::sink_it_(const spdlog::details::log_msg &msg) {
  spdlog::memory_buf_t text;
  formatter_->format(msg, text);
  if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
    throw spdlog::spdlog_ex("Cannot write the log file", errno);
}

void LogFileSink::flush_() { std::fflush(m_file); }

}  // namespace pelmora
