/*
 * Maps regular files into memory and remembers each view's length under its address, so that
 * unmapping needs only the pointer. A mutex guards this table, letting threads map and unmap
 * different files at once.
 */
#include "corvane/common/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace corvane {

namespace {

// munmap needs the length, which the callers do not keep.
struct Views {
  std::mutex mutex;
  std::map<const void *, uint64_t> lengths;
};

Views &views() {
  static Views *v = new Views();  // also serves unmaps from static destructors
  return *v;
}

}  // namespace

const void *map_file_read_only(const char *path, uint64_t *out_size) {
  if (path == nullptr) return nullptr;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Directories, pipes and devices are turned away before *out_size is touched.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  void *view = nullptr;
  // mmap rejects a length of zero, so an empty file yields null with size 0.
  if (size > 0) {
    void *p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      view = p;
      std::lock_guard<std::mutex> lock(views().mutex);
      views().lengths[view] = size;
    }
  }
  close(fd);  // the mapping keeps the file
  if (out_size != nullptr) *out_size = size;
  return view;
}

void unmap_file(const void *view) {
  if (view == nullptr) return;
  uint64_t length = 0;
  {
    Views &v = views();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.lengths.find(view);
    if (it == v.lengths.end()) return;
    length = it->second;
    // Erased before munmap: once unmapped, the address may be handed to another thread, whose new
    // entry a later erase would remove.
    v.lengths.erase(it);
  }
  munmap(const_cast<void *>(view), length);
}

}  // namespace corvane
