// pelmora::ThumbnailDatabase: one folder's "pelmora.thumb_db", a file of chained entry tables
// holding each photo's level-3 image (lossless JPEG) with its colour information.
//
// File (little-endian, every block 8-byte aligned): a 64-byte header {"PMTHUMB1", version,
// header size, data end, first table, table capacity, flags}; tables {"TBL1", capacity,
// used, next table, slots of entry offsets}; entries {"ENT1", entry size, source size and
// time, producer version, name length, codec, width, height, scale, payload size, CRC-32 of
// the whole entry, content check, the 184 ColorInfo bytes, the file name, the payload}. Entries
// are only appended: an entry is written whole before its slot, so a crash leaves either an
// entry that nothing reaches or a slot whose entry fails its checks, and either is a miss.
// Files written before the content check hold 0 in its place; such entries are made again.
//
// The file is read and written through pread and pwrite, never mapped: another program may cut
// it short at any time, and touching a mapped page past the end of a file ends the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "pelmora/stored_color_info.h"

namespace pelmora {

inline constexpr const char *k_thumbnail_database_name = "pelmora.thumb_db";

// The code of load's error when the entry was made of another file under the same name, size
// and time: the photo changed, which is no damage.
inline constexpr int32_t k_thumbnail_stale = 1;

// What identifies a stored thumbnail: any part changed makes the entry stale.
struct ThumbnailKey {
  std::string name;  // file name within the folder, UTF-8
  uint64_t source_size = 0;
  int64_t source_mtime = 0;  // file_time_type ticks
  uint32_t producer_version = 0;
  // CRC-32 of the file's first and last 64 KiB, never 0 once read (0: not read). It tells
  // apart photos of one size and time, as `cp -p` or two swapped names leave them.
  uint32_t content_check = 0;
};

// The key of a file as it is now on disk, content check included (two reads of 64 KiB).
corvane::Result<ThumbnailKey> thumbnail_key_of(const std::filesystem::path &file, uint32_t producer_version);
// The same from the file's metadata alone, content check 0: enough for contains().
corvane::Result<ThumbnailKey> thumbnail_metadata_key_of(const std::filesystem::path &file, uint32_t producer_version);
// Fills in the content check of `key`, the key of `file`; fails when the file's size is no
// longer the key's.
corvane::Result<void> read_content_check(const std::filesystem::path &file, ThumbnailKey &key);

struct StoredThumbnail {
  int32_t width = 0;
  int32_t height = 0;
  float scale = 1.0f;
  StoredColorInfo color_info{};
  std::vector<uint16_t> pixels;  // width x height x 3, interleaved
};

class ThumbnailDatabase {
 public:
  // Opens or creates the file and takes its exclusive advisory lock; fails when another
  // process holds it. A file whose header does not hold is made anew (it is a cache). A new
  // file's first table has max(photo_count, 64) slots. Where the file cannot be written (a
  // read-only folder or medium) a valid file is opened for loads only, under a shared lock.
  static corvane::Result<std::unique_ptr<ThumbnailDatabase>> open(const std::filesystem::path &file,
                                                                  uint32_t photo_count);
  // The database of `file` already open in this process (found by canonical path), else one
  // opened as by open. flock refuses a second open file of one process just as it refuses
  // another process, so every user in this process must share the one open file.
  static corvane::Result<std::shared_ptr<ThumbnailDatabase>> open_shared(const std::filesystem::path &file,
                                                                         uint32_t photo_count);
  ~ThumbnailDatabase();
  ThumbnailDatabase(const ThumbnailDatabase &) = delete;
  ThumbnailDatabase &operator=(const ThumbnailDatabase &) = delete;

  // False when opened for loads only; stores then fail.
  bool writable() const { return m_writable; }
  // Whether an entry with this key's name, size, time and producer version and with a content
  // check is stored. Reads nothing: load compares the content check.
  bool contains(const ThumbnailKey &key) const;
  // The entry checked again (bounds, CRC, colour counts, content check) and decoded. A damaged
  // or stale entry is forgotten, so that the next request is a plain miss. Any number of loads
  // may run at once and beside a store: only the index lookup takes the mutex. `key` needs
  // its content check.
  corvane::Result<StoredThumbnail> load(const ThumbnailKey &key);
  // Appends an entry and publishes it; returns its offset. `pixels` as in StoredThumbnail,
  // `key` with its content check. When the bytes no entry reaches outweigh the live
  // entries, the live entries are first moved into a new file put in place of this one.
  corvane::Result<uint64_t> store(const ThumbnailKey &key, const StoredThumbnail &thumbnail);

  size_t entry_count() const;
  size_t table_count() const;
  const std::filesystem::path &path() const { return m_path; }

 private:
  // One open file of the database, holding the lock. A load keeps the one it reads from, so
  // that a compaction can put a new file in place while loads still read the old one.
  struct File {
    explicit File(int fd_) : fd(fd_) {}
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    int fd;
  };
  struct Indexed {
    uint64_t offset;
    uint32_t entry_size;
    uint32_t content_check;
    uint64_t source_size;
    int64_t source_mtime;
    uint32_t producer_version;
  };

  ThumbnailDatabase(std::filesystem::path path, std::shared_ptr<const File> file, bool writable)
      : m_path(std::move(path)), m_writable(writable), m_file(std::move(file)) {}
  // The rest of these run with m_mutex held, those that write with m_store_mutex too.
  corvane::Result<void> create(uint32_t capacity);
  // Reads the index of the file's first `file_size` bytes; false when the header or the
  // table chain does not hold.
  bool read_index(uint64_t file_size);
  // Since the last look another program may have cut the file short: nothing past the cut
  // may be read. A store reads the index again (or makes the file anew), a load only drops
  // the entries past the cut.
  corvane::Result<void> check_size_for_store();
  corvane::Result<void> check_size_for_load();
  corvane::Result<void> write_field(uint64_t offset, const void *value, size_t size);
  void forget(const std::string &name, uint64_t offset);
  uint64_t dead_bytes() const;
  // Moves the live entries into a new file put in place of this one (m_store_mutex held,
  // m_mutex not); false when that could not be done, and this file stays.
  bool compact();

  const std::filesystem::path m_path;
  const bool m_writable;
  std::mutex m_store_mutex;  // stores and compaction, one at a time
  mutable std::mutex m_mutex;  // everything below
  std::shared_ptr<const File> m_file;
  std::unordered_map<std::string, Indexed> m_index;
  uint64_t m_data_end = 0;  // as the header holds it
  uint64_t m_cut_seen = UINT64_MAX;  // the file size a load last found short of m_data_end
  uint32_t m_table_capacity = 0;  // the header's: the first table's slots
  uint64_t m_last_table = 0;
  uint32_t m_last_table_capacity = 0;
  uint32_t m_last_table_used = 0;
  size_t m_tables = 0;
  uint64_t m_table_bytes = 0;
  uint64_t m_live_bytes = 0;  // of the indexed entries
  bool m_compaction_failed = false;  // not tried again while this database is open
};

}  // namespace pelmora
