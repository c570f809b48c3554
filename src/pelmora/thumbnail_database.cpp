/*
 * Stores thumbnails in a single file: a header, appended entries, and chained tables of slots
 * holding the entries' offsets. An in-memory index by photo name is built from the tables at
 * opening and answers lookups; load then reads and verifies the entry itself. store appends the
 * entry, moves the data end and fills a slot, in that order, so an interrupted store leaves the
 * earlier entries reachable. compact rewrites the live entries to a new file once dead space
 * outweighs them. m_store_mutex serialises writers and is taken before m_mutex, which guards the
 * index.
 */
#include "pelmora/thumbnail_database.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/ljpeg/lossless_jpeg.h"

namespace pelmora {
namespace {

static_assert(std::endian::native == std::endian::little, "the file is little-endian and read as it is");

constexpr char k_magic[8] = {'P', 'M', 'T', 'H', 'U', 'M', 'B', '1'};
constexpr uint32_t k_version = 1;
constexpr uint32_t k_table_magic = 0x314C4254;  // "TBL1"
constexpr uint32_t k_entry_magic = 0x31544E45;  // "ENT1"
constexpr uint16_t k_codec_raw = 0;             // interleaved 16-bit samples
constexpr uint16_t k_codec_ljpeg = 1;
// Bounds for the slots of one table. At the upper one, 16777216 slots, a table takes 128 MiB plus
// its 24-byte header.
constexpr uint32_t k_min_capacity = 64;
constexpr uint32_t k_max_capacity = 1u << 24;
// The content check covers this much of each end of a photo.
constexpr size_t k_content_span = size_t(64) << 10;

// Lies at offset 0 and is written as it stands in memory, so changing a field changes the file
// format. store rewrites data_end alone in it. read_index takes table sizes from each TableHeader,
// not from table_capacity here.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t header_size;
  uint64_t data_end;  // the append pointer
  uint64_t first_table;
  uint32_t table_capacity;
  uint32_t flags;
  uint8_t reserved[24];
};
static_assert(sizeof(Header) == 64);

// Followed directly by capacity slots of 8 bytes, each the file offset of an entry or 0 when free.
// used is one more than the index of the last filled slot, which is where store puts the next one.
struct TableHeader {
  uint32_t magic;
  uint32_t capacity;
  uint32_t used;
  uint32_t reserved;
  uint64_t next_table;  // 0: the last table
};
static_assert(sizeof(TableHeader) == 24);

// An entry is this header, the colour information from byte 56, the name from byte 240 and the
// payload from the next multiple of 8. A name of 12 bytes ends at 252, so its payload starts at
// 256.
struct EntryHeader {
  uint32_t magic;
  uint32_t entry_size;
  uint64_t source_size;
  int64_t source_mtime;
  uint32_t producer_version;
  uint16_t name_len;
  uint16_t codec;
  int32_t width;
  int32_t height;
  float scale;
  uint32_t payload_size;
  uint32_t crc;            // of the whole entry but this field
  uint32_t content_check;  // 0 in files written before there was one
};
static_assert(sizeof(EntryHeader) == 56);
constexpr size_t k_crc_offset = offsetof(EntryHeader, crc);
constexpr size_t k_color_offset = sizeof(EntryHeader);
constexpr size_t k_name_offset = k_color_offset + sizeof(StoredColorInfo);

// Rounds up by adding 7 and clearing the low three bits: 252 gives 256, and 256 stays.
constexpr uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t(7); }
// A table of 64 slots takes 24 + 512 = 536 bytes, so a new file with it is 600 bytes long.
size_t table_bytes(uint32_t capacity) { return sizeof(TableHeader) + size_t(capacity) * 8; }

// Covers bytes 0 to 47, skips the 4 bytes of the crc field and goes on from byte 52, so the result
// is the same whether or not the field is filled in. size must be at least 52, which check_entry
// ensures for stored entries.
uint32_t entry_crc(const uint8_t *entry, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, entry, uInt(k_crc_offset));
  crc = crc32(crc, entry + k_crc_offset + 4, uInt(size - k_crc_offset - 4));
  return uint32_t(crc);
}

// Reads errno, so it has to be called before anything that may change it, such as closing a file.
corvane::Error system_error(const char *what) {
  return corvane::Error("thumbdb", what, std::error_code(errno, std::system_category()));
}

template <typename T>
T read_at(const uint8_t *base, uint64_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// False when the file ends before `size` bytes from `offset`, or on an error.
bool read_exact(int fd, void *out, size_t size, uint64_t offset) {
  auto *p = static_cast<uint8_t *>(out);
  while (size > 0) {
    // pread takes the offset as an argument and leaves the file position alone, so threads can
    // share one descriptor.
    const ssize_t got = ::pread(fd, p, size, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= size_t(got);
    offset += uint64_t(got);
  }
  return true;
}

corvane::Result<void> write_all(int fd, const void *data, size_t size, uint64_t offset) {
  const auto *p = static_cast<const uint8_t *>(data);
  while (size > 0) {
    // A short write is carried on from where it stopped. After a failure part way, the bytes
    // already written stay in the file; store cuts them off again.
    const ssize_t put = ::pwrite(fd, p, size, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return system_error("cannot write the thumbnail database");
    // Treated as a failure, since going round again could loop for ever.
    if (put == 0) return corvane::Error("thumbdb", "cannot write the thumbnail database: nothing written");
    p += put;
    size -= size_t(put);
    offset += uint64_t(put);
  }
  return {};
}

// The structure of an entry that may take `room` bytes, from its first k_name_offset bytes.
corvane::Result<EntryHeader> check_entry(const uint8_t *prefix, uint64_t room) {
  // The checks run from the outside in, each length against room already proven. The CRC is not
  // tested: read_index has just the first 240 bytes at hand, while load and compact hold the whole
  // entry and compare it themselves.
  auto bad = [](const char *what) { return corvane::Error("thumbdb", what); };
  if (room < k_name_offset) return bad("entry outside the file");
  const EntryHeader e = read_at<EntryHeader>(prefix, 0);
  if (e.magic != k_entry_magic) return bad("not an entry");
  if (e.entry_size % 8 || e.entry_size > room || e.name_len == 0) return bad("entry outside the file");
  const uint64_t payload_offset = align8(k_name_offset + e.name_len);
  // payload_offset is compared first, so the subtraction cannot wrap below zero.
  if (payload_offset > e.entry_size || e.payload_size > e.entry_size - payload_offset)
    return bad("entry parts outside the entry");
  if (e.width < 1 || e.height < 1 || e.width > 65535 || e.height > 65535) return bad("entry with an impossible size");
  if (e.codec == k_codec_raw) {
    // Three 16-bit samples make 6 bytes a pixel: 100 by 50 pixels need exactly 30000. load relies
    // on this when it copies a raw payload into pixels.
    if (uint64_t(e.payload_size) != uint64_t(e.width) * uint64_t(e.height) * 6) return bad("raw payload of another size");
  } else if (e.codec != k_codec_ljpeg) {
    return bad("entry of an unknown codec");
  }
  // The decoded value is thrown away; decoding serves to refuse bad counts before load hands the
  // bytes out.
  std::span<const uint8_t, sizeof(StoredColorInfo)> color(prefix + k_color_offset, sizeof(StoredColorInfo));
  corvane::Result<corvane::ds::ColorInfo> info = load_color_info(color);
  if (!info) return std::move(info.error());
  return e;
}

// The name is the index key and the content check is compared apart, so neither is looked at here.
bool same_metadata(const ThumbnailKey &key, uint64_t source_size, int64_t source_mtime, uint32_t producer_version) {
  return source_size == key.source_size && source_mtime == key.source_mtime && producer_version == key.producer_version;
}

// Where a compaction writes the new file before it takes the database's name.
std::filesystem::path compaction_path(const std::filesystem::path &file) {
  // "photos/thumbs.db" gives "photos/.thumbs.db.compacting". Staying in the same folder lets the
  // rename replace the old file in one step.
  return file.parent_path() / ("." + file.filename().string() + ".compacting");
}

// The databases open in this process by canonical path. An entry stays until its database is
// closed, so that nobody opens the file while its last holder is still letting go of the lock.
struct OpenDatabases {
  std::mutex mutex;
  std::condition_variable closed;
  std::unordered_map<std::string, std::weak_ptr<ThumbnailDatabase>> by_path;
};

OpenDatabases &open_databases() {
  // Never destroyed: a database may be let go during exit.
  static OpenDatabases *open = new OpenDatabases;
  return *open;
}

}  // namespace

corvane::Result<ThumbnailKey> thumbnail_metadata_key_of(const std::filesystem::path &file, uint32_t producer_version) {
  std::error_code ec;
  ThumbnailKey key;
  // The file name without its folder identifies a photo here, so photos of the same name in two
  // folders need two databases.
  key.name = file.filename().u8string().size() ? std::string(reinterpret_cast<const char *>(file.filename().u8string().c_str())) : "";
  key.source_size = std::filesystem::file_size(file, ec);
  if (ec) return corvane::Error("thumbdb", "cannot read the size of the photo", ec);
  key.source_mtime = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  if (ec) return corvane::Error("thumbdb", "cannot read the time of the photo", ec);
  key.producer_version = producer_version;
  return key;
}

corvane::Result<void> read_content_check(const std::filesystem::path &file, ThumbnailKey &key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error("cannot open the photo");
  struct stat st {};
  const bool sized = fstat(fd, &st) == 0;
  const uint64_t size = sized ? uint64_t(st.st_size) : 0;
  // The whole of a small file, else its first and last k_content_span bytes.
  std::vector<uint8_t> ends(std::min<uint64_t>(size, 2 * k_content_span));
  // A photo of 100000 bytes is read whole, as 65536 and 34464 bytes. One of 200000 bytes gives its
  // first 65536 and, from offset 134464, its last 65536.
  const size_t head = std::min(ends.size(), k_content_span);
  // A size other than the key's, or an incomplete read, counts as a photo changed after its
  // metadata was taken.
  const bool whole = sized && size == key.source_size && read_exact(fd, ends.data(), head, 0) &&
                    read_exact(fd, ends.data() + head, ends.size() - head, size - (ends.size() - head));
  ::close(fd);
  if (!sized) return corvane::Error("thumbdb", "cannot read the size of the photo");
  if (!whole) return corvane::Error("thumbdb", "the photo changed since its size was read", k_thumbnail_stale);
  const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), ends.data(), uInt(ends.size())));
  // 0 stands for no check at all, so a CRC that happens to be 0, as for an empty photo, is stored
  // as 1.
  key.content_check = crc != 0 ? crc : 1;
  return {};
}

// The metadata comes first because read_content_check compares the size in the key with that of
// the opened file. The metadata key alone is enough for contains; load and store refuse a content
// check of 0.
corvane::Result<ThumbnailKey> thumbnail_key_of(const std::filesystem::path &file, uint32_t producer_version) {
  corvane::Result<ThumbnailKey> key = thumbnail_metadata_key_of(file, producer_version);
  if (!key) return key;
  corvane::Result<void> checked = read_content_check(file, key.value());
  if (!checked) return std::move(checked.error());
  return key;
}

ThumbnailDatabase::File::~File() { ::close(fd); }  // also lets go of the lock

corvane::Result<std::unique_ptr<ThumbnailDatabase>> ThumbnailDatabase::open(const std::filesystem::path &file,
                                                                            uint32_t photo_count) {
  // A compaction puts a new file in place under the lock of the old one: a lock taken on a
  // file that no longer has the name is taken again on the one that has it.
  for (int attempt = 0;; ++attempt) {
    bool writable = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A refused permission or a read-only file system leads to a second, read-only attempt; other
    // failures are reported as they are.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      writable = false;
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) return corvane::Error("thumbdb", "the thumbnail database cannot be created");
    }
    if (fd < 0) return system_error("cannot open the thumbnail database");
    // File owns the descriptor from here on, so each return on failure and each retry below closes
    // it and drops the lock.
    auto held = std::make_shared<const File>(fd);
    // A writer locks alone, read-only users share, and nobody waits. flock ties the lock to the
    // opened file, so a second open within this process would be refused too; open_shared avoids
    // that by handing out one object.
    if (flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return corvane::Error("thumbdb", "the thumbnail database is in use by another process");
      return system_error("cannot lock the thumbnail database");
    }
    struct stat locked {}, named {};
    if (fstat(fd, &locked) != 0) return system_error("cannot read the size of the thumbnail database");
    // Device and inode tell whether the locked file still carries the name. After 16 retries the
    // loop gives up, so it cannot go on for ever.
    if (::stat(file.c_str(), &named) != 0 || named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
      if (attempt < 16) continue;
      return corvane::Error("thumbdb", "the thumbnail database keeps being replaced");
    }

    std::unique_ptr<ThumbnailDatabase> db(new ThumbnailDatabase(file, std::move(held), writable));
    // Taken in the same order as in store. Declared after db, both are released before an error
    // return destroys it.
    std::lock_guard<std::mutex> store_lock(db->m_store_mutex);
    std::lock_guard<std::mutex> lock(db->m_mutex);
    if (writable) ::unlink(compaction_path(file).c_str());  // left by a compaction that was cut off
    // A new file is too short for a header and ends up here as well. A photo_count of 10 gives 64
    // slots, one of 500 gives 500.
    if (!db->read_index(uint64_t(locked.st_size))) {
      if (!writable) return corvane::Error("thumbdb", "the thumbnail database is damaged and cannot be written");
      corvane::Result<void> created = db->create(std::clamp(photo_count, k_min_capacity, k_max_capacity));
      if (!created) return std::move(created.error());
    }
    return db;
  }
}

corvane::Result<std::shared_ptr<ThumbnailDatabase>> ThumbnailDatabase::open_shared(const std::filesystem::path &file,
                                                                                   uint32_t photo_count) {
  std::error_code ec;
  // Resolves links and relative parts, so different spellings of one path meet in one registry
  // entry; where that fails, the normalised text has to do.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
  if (ec) canonical = file.lexically_normal();
  const std::string key = canonical.string();
  OpenDatabases &open_dbs = open_databases();
  std::unique_lock<std::mutex> lock(open_dbs.mutex);
  // Waiting releases the mutex so that the closing thread can finish, and the key is looked up
  // afresh because yet another thread may have opened the database meanwhile. One that is already
  // open is returned whatever photo_count says.
  for (auto it = open_dbs.by_path.find(key); it != open_dbs.by_path.end(); it = open_dbs.by_path.find(key)) {
    if (std::shared_ptr<ThumbnailDatabase> live = it->second.lock()) return live;
    open_dbs.closed.wait(lock);  // its last holder is closing it
  }
  // The registry mutex stays held, so two threads cannot both open the same file through here.
  corvane::Result<std::unique_ptr<ThumbnailDatabase>> db = open(file, photo_count);
  if (!db) return std::move(db.error());
  // The file is closed before the registry entry goes, so a waiting thread finds the lock free.
  // The deleter takes the registry mutex itself: letting go of the last pointer while holding that
  // mutex would deadlock.
  std::shared_ptr<ThumbnailDatabase> shared(db.value().release(), [key](ThumbnailDatabase *closing) {
    OpenDatabases &dbs = open_databases();
    std::lock_guard<std::mutex> closing_lock(dbs.mutex);
    delete closing;
    dbs.by_path.erase(key);
    dbs.closed.notify_all();
  });
  open_dbs.by_path[key] = shared;
  return shared;
}

ThumbnailDatabase::~ThumbnailDatabase() = default;

corvane::Result<void> ThumbnailDatabase::write_field(uint64_t offset, const void *value, size_t size) {
  return write_all(m_file->fd, value, size, offset);
}

corvane::Result<void> ThumbnailDatabase::create(uint32_t capacity) {
  m_index.clear();
  m_live_bytes = 0;
  m_tables = 0;
  m_table_bytes = 0;
  m_data_end = 0;
  // UINT64_MAX stands for no cut noticed yet, so check_size_for_load will examine the next one.
  m_cut_seen = UINT64_MAX;
  const int fd = m_file->fd;
  // Emptied first and the header written last, so a crash here leaves a file made anew.
  if (ftruncate(fd, 0) != 0) return system_error("cannot empty the thumbnail database");
  std::vector<uint8_t> table(table_bytes(capacity), 0);
  const TableHeader t{k_table_magic, capacity, 0, 0, 0};
  std::memcpy(table.data(), &t, sizeof t);
  corvane::Result<void> written = write_all(fd, table.data(), table.size(), sizeof(Header));
  if (!written) return written;
  Header h{};
  std::memcpy(h.magic, k_magic, sizeof k_magic);
  h.version = k_version;
  h.header_size = sizeof(Header);
  // With 64 slots this is 64 + 536 = 600, where the first entry will go.
  h.data_end = sizeof(Header) + table.size();
  h.first_table = sizeof(Header);
  h.table_capacity = capacity;
  written = write_all(fd, &h, sizeof h, 0);
  if (!written) return written;
  m_data_end = h.data_end;
  m_table_capacity = capacity;
  m_last_table = sizeof(Header);
  m_last_table_capacity = capacity;
  m_last_table_used = 0;
  m_tables = 1;
  m_table_bytes = table.size();
  return {};
}

// Rebuilds the index from the tables and mends what an interrupted write left. False means that
// there is no usable header or first table, and a caller that may write then starts the file anew.
// A bad entry is skipped without giving up the rest.
bool ThumbnailDatabase::read_index(uint64_t file_size) {
  m_index.clear();
  m_live_bytes = 0;
  m_tables = 0;
  m_table_bytes = 0;
  m_cut_seen = UINT64_MAX;
  const int fd = m_file->fd;
  Header h{};
  if (file_size < sizeof h || !read_exact(fd, &h, sizeof h, 0)) return false;
  if (std::memcmp(h.magic, k_magic, sizeof k_magic) != 0 || h.version != k_version || h.header_size != sizeof(Header))
    return false;
  if (h.data_end % 8 || h.data_end < sizeof(Header)) return false;
  // A file cut short keeps what lies before the cut; appends go on from there. Repairs are
  // only written where the file can be written; the index holds either way.
  if (h.data_end > file_size) {
    // Rounded down to a multiple of 8: a file cut at 1003 bytes continues at 1000.
    h.data_end = file_size & ~uint64_t(7);
    if (m_writable) (void)write_field(offsetof(Header, data_end), &h.data_end, sizeof h.data_end);
  }
  const uint64_t end = h.data_end;
  m_data_end = end;

  uint64_t table = h.first_table, previous = 0;
  std::vector<uint64_t> slots;
  uint8_t prefix[k_name_offset];
  while (table != 0) {
    // Each comparison prepares the next: table <= end has to hold before end - table is taken, and
    // the capacity is bounded before room for the slots is allocated.
    bool ok = table >= sizeof(Header) && table % 8 == 0 && table <= end && end - table >= sizeof(TableHeader);
    TableHeader t{};
    if (ok) {
      ok = read_exact(fd, &t, sizeof t, table) && t.magic == k_table_magic && t.capacity >= 1 &&
           t.capacity <= k_max_capacity && table_bytes(t.capacity) <= end - table;
    }
    if (ok) {
      slots.resize(t.capacity);
      ok = read_exact(fd, slots.data(), slots.size() * 8, table + sizeof(TableHeader));
    }
    if (!ok) {
      if (previous == 0) return false;
      // A table whose write was torn: the chain ends before it.
      const uint64_t none = 0;
      if (m_writable) (void)write_field(previous + offsetof(TableHeader, next_table), &none, sizeof none);
      break;
    }
    uint32_t used = 0;
    // Scans all slots and not just the first t.used, because store writes a slot before the count.
    for (uint32_t i = 0; i < t.capacity; ++i) {
      const uint64_t offset = slots[i];
      if (offset == 0) continue;
      // Counted even when the entry turns out to be bad, so that new slots go after it: with slots
      // 0 and 2 filled, used is 3.
      used = i + 1;
      if (offset < sizeof(Header) || offset % 8 || offset > end || end - offset < k_name_offset ||
          !read_exact(fd, prefix, sizeof prefix, offset))
        continue;
      corvane::Result<EntryHeader> e = check_entry(prefix, end - offset);
      if (!e) continue;
      std::string name(e.value().name_len, '\0');
      if (!read_exact(fd, name.data(), name.size(), offset + k_name_offset)) continue;
      const EntryHeader &entry = e.value();
      // Slots are filled in the order of storing, so the last one of a name wins. An entry with a
      // content check of 0 is indexed too, but contains passes over it and load does not return
      // it.
      Indexed &slot = m_index[std::move(name)];
      m_live_bytes -= slot.entry_size;  // a later entry of the same name replaces it
      slot = {offset, entry.entry_size, entry.content_check, entry.source_size, entry.source_mtime,
              entry.producer_version};
      m_live_bytes += entry.entry_size;
    }
    // A slot written before its count was: the count follows the slots.
    if (used != t.used) {
      t.used = used;
      if (m_writable) (void)write_field(table + offsetof(TableHeader, used), &t.used, sizeof t.used);
    }
    // A file made anew or compacted takes the first table's size again.
    if (previous == 0) m_table_capacity = t.capacity;
    ++m_tables;
    m_table_bytes += table_bytes(t.capacity);
    m_last_table = table;
    m_last_table_capacity = t.capacity;
    m_last_table_used = t.used;
    previous = table;
    // Tables are appended, so a link backwards is damage (and would loop).
    if (t.next_table != 0 && t.next_table <= table) {
      t.next_table = 0;
      if (m_writable) (void)write_field(table + offsetof(TableHeader, next_table), &t.next_table, sizeof t.next_table);
    }
    table = t.next_table;
  }
  return m_tables > 0;
}

corvane::Result<void> ThumbnailDatabase::check_size_for_store() {
  struct stat st {};
  if (fstat(m_file->fd, &st) != 0) return system_error("cannot read the size of the thumbnail database");
  // A file shorter than the data end was cut meanwhile. Appending at the old position would leave
  // a gap, so the index is read again from what remains; failing that, the file is made anew.
  if (uint64_t(st.st_size) >= m_data_end) return {};
  const uint32_t capacity = std::clamp(m_table_capacity, k_min_capacity, k_max_capacity);
  if (read_index(uint64_t(st.st_size))) return {};
  return create(capacity);
}

// Runs under m_mutex alone, while a store may be writing its entry, so it drops entries from
// memory and leaves mending the file to check_size_for_store.
corvane::Result<void> ThumbnailDatabase::check_size_for_load() {
  struct stat st {};
  if (fstat(m_file->fd, &st) != 0) return system_error("cannot read the size of the thumbnail database");
  const uint64_t size = uint64_t(st.st_size);
  // m_cut_seen saves repeating the scan for a known cut: after one to 6000 bytes, loads return
  // here until the file is shorter than that.
  if (size >= m_data_end || size >= m_cut_seen) return {};
  m_cut_seen = size;
  for (auto it = m_index.begin(); it != m_index.end();) {
    // At a size of 6000, an entry of 800 bytes at 5000 stays, while one at 5600 would end at 6400
    // and goes.
    if (it->second.offset + it->second.entry_size > size) {
      m_live_bytes -= it->second.entry_size;
      it = m_index.erase(it);
    } else {
      ++it;
    }
  }
  return {};
}

// Needs m_mutex held. The offset tells whether the index still holds the entry that proved bad; a
// store may have put a new one under the name since. The file is not touched, so the space counts
// as dead.
void ThumbnailDatabase::forget(const std::string &name, uint64_t offset) {
  auto it = m_index.find(name);
  if (it == m_index.end() || it->second.offset != offset) return;
  m_live_bytes -= it->second.entry_size;
  m_index.erase(it);
}

// With a data end of 10600, of which 600 bytes are header and table and 4000 are live entries,
// 6000 are dead.
uint64_t ThumbnailDatabase::dead_bytes() const {
  const uint64_t used = sizeof(Header) + m_table_bytes + m_live_bytes;
  return m_data_end > used ? m_data_end - used : 0;
}

// Compares metadata alone, so it can be asked without reading the photo. True does not promise
// that load succeeds, as load also compares the content check and verifies the entry.
bool ThumbnailDatabase::contains(const ThumbnailKey &key) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_index.find(key.name);
  return it != m_index.end() && it->second.content_check != 0 &&
         same_metadata(key, it->second.source_size, it->second.source_mtime, it->second.producer_version);
}

corvane::Result<StoredThumbnail> ThumbnailDatabase::load(const ThumbnailKey &key) {
  if (key.content_check == 0) return corvane::Error("thumbdb", "a key without its content check");
  Indexed found{};
  std::shared_ptr<const File> file;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    corvane::Result<void> sized = check_size_for_load();
    if (!sized) return std::move(sized.error());
    auto it = m_index.find(key.name);
    if (it == m_index.end() ||
        !same_metadata(key, it->second.source_size, it->second.source_mtime, it->second.producer_version))
      return corvane::Error("thumbdb", "no entry for the photo");
    if (it->second.content_check != key.content_check) {
      // From now on contains reports the photo as absent, until a new thumbnail is stored.
      forget(key.name, it->second.offset);
      return corvane::Error("thumbdb", "the entry was made of another photo of this name, size and time",
                            k_thumbnail_stale);
    }
    found = it->second;
    // Keeps the old file open if a compaction puts another in place, so that offset and file still
    // belong together.
    file = m_file;
  }
  auto fail = [&](corvane::Error error) -> corvane::Result<StoredThumbnail> {
    std::lock_guard<std::mutex> lock(m_mutex);
    // After a compaction the offset belongs to the old file and says nothing about the new one, so
    // the index is left alone.
    if (file == m_file) forget(key.name, found.offset);
    return error;
  };
  // Published entries never change, and a compaction leaves the file it replaces as it was:
  // read without the lock. A file cut short since gives a short read, never a fault.
  const std::unique_ptr<uint8_t[]> entry = std::make_unique_for_overwrite<uint8_t[]>(found.entry_size);
  if (!read_exact(file->fd, entry.get(), found.entry_size, found.offset))
    return fail(corvane::Error("thumbdb", "entry cut off by the end of the file"));
  // The buffer size is passed as the room, so no part the entry describes can reach past the
  // buffer.
  corvane::Result<EntryHeader> checked = check_entry(entry.get(), found.entry_size);
  if (!checked) return fail(std::move(checked.error()));
  const EntryHeader &e = checked.value();
  if (e.entry_size != found.entry_size || entry_crc(entry.get(), found.entry_size) != e.crc)
    return fail(corvane::Error("thumbdb", "entry CRC does not match"));
  // The CRC shows that the entry is whole; this shows that it is the one asked for.
  if (std::string_view(reinterpret_cast<const char *>(entry.get() + k_name_offset), e.name_len) != key.name ||
      e.content_check != key.content_check)
    return fail(corvane::Error("thumbdb", "entry of another file"));

  StoredThumbnail out;
  out.width = e.width;
  out.height = e.height;
  out.scale = e.scale;
  std::memcpy(out.color_info.data(), entry.get() + k_color_offset, out.color_info.size());
  out.pixels.resize(size_t(e.width) * size_t(e.height) * 3);
  const uint8_t *payload = entry.get() + align8(k_name_offset + e.name_len);
  if (e.codec == k_codec_raw) {
    std::memcpy(out.pixels.data(), payload, e.payload_size);
    return out;
  }
  const std::span<const uint8_t> jpeg(payload, e.payload_size);
  corvane::Result<ljpeg::FrameInfo> info = ljpeg::read_frame_info(jpeg);
  if (!info) return fail(std::move(info.error()));
  // Compared before decoding, because pixels was sized from the entry and not from the frame
  // inside the payload.
  if (info.value().width != e.width || info.value().height != e.height || info.value().components != 3)
    return fail(corvane::Error("thumbdb", "payload of another size than its entry"));
  corvane::Result<void> decoded = ljpeg::decode16(jpeg, out.pixels);
  if (!decoded) return fail(std::move(decoded.error()));
  return out;
}

// Expects m_store_mutex held and m_mutex free: no store can add entries during the copy, while
// loads may still forget some. False means that the old file stays in use, and store then carries
// on with it.
bool ThumbnailDatabase::compact() {
  struct Live {
    std::string name;
    Indexed at;
  };
  std::vector<Live> live;
  std::shared_ptr<const File> old;
  uint32_t capacity = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &[name, at] : m_index) live.push_back({name, at});
    old = m_file;
    // At least as many slots as live entries, so that one table holds them all: 300 entries spread
    // over tables of 64 slots get one table of 300.
    capacity = std::clamp(std::max(m_table_capacity, uint32_t(std::min<size_t>(live.size(), k_max_capacity))),
                          k_min_capacity, k_max_capacity);
  }
  if (live.size() > capacity) return false;
  // In file order, so that equal databases compact to equal files.
  std::sort(live.begin(), live.end(), [](const Live &a, const Live &b) { return a.at.offset < b.at.offset; });

  const std::filesystem::path temp = compaction_path(m_path);
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  auto next = std::make_shared<const File>(fd);
  auto abandon = [&] {
    ::unlink(temp.c_str());
    return false;
  };
  // Locked before it takes the name, so that no other process finds it unlocked.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return abandon();

  // Loads go on beside the copy: they read the old file, which nobody changes meanwhile.
  std::vector<uint64_t> slots(capacity, 0);
  std::vector<uint8_t> entry;
  // Entries start after the single table, which is written once its slots are known.
  uint64_t end = sizeof(Header) + table_bytes(capacity);
  uint32_t used = 0;
  for (Live &l : live) {
    entry.resize(l.at.entry_size);
    // An entry that no longer holds is left behind: it would fail its load anyway.
    if (!read_exact(old->fd, entry.data(), entry.size(), l.at.offset)) {
      // 0 marks the entry as left behind; it cannot be a real offset, because the header is there.
      l.at.offset = 0;
      continue;
    }
    corvane::Result<EntryHeader> e = check_entry(entry.data(), entry.size());
    if (!e || entry_crc(entry.data(), entry.size()) != e.value().crc) {
      l.at.offset = 0;
      continue;
    }
    // Copied byte for byte: an entry does not record its own place in the file, so its CRC stays
    // valid.
    if (!write_all(fd, entry.data(), entry.size(), end)) return abandon();
    l.at.offset = end;
    slots[used++] = end;
    end += entry.size();
  }
  std::vector<uint8_t> table(table_bytes(capacity), 0);
  const TableHeader t{k_table_magic, capacity, used, 0, 0};
  std::memcpy(table.data(), &t, sizeof t);
  std::memcpy(table.data() + sizeof t, slots.data(), slots.size() * 8);
  Header h{};
  std::memcpy(h.magic, k_magic, sizeof k_magic);
  h.version = k_version;
  h.header_size = sizeof(Header);
  h.data_end = end;
  h.first_table = sizeof(Header);
  h.table_capacity = capacity;
  if (!write_all(fd, table.data(), table.size(), sizeof(Header)) || !write_all(fd, &h, sizeof h, 0)) return abandon();
  // On disk before it replaces the old file, so that a power cut leaves one or the other.
  if (fdatasync(fd) != 0) return abandon();

  // Loads that need the index wait from here on, so they see the old file with the old offsets or
  // the new file with the new ones, not a mixture.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (::rename(temp.c_str(), m_path.c_str()) != 0) return abandon();
  m_file = std::move(next);
  m_live_bytes = 0;
  for (const Live &l : live) {
    auto it = m_index.find(l.name);
    // Forgotten by a load meanwhile, or left behind above.
    if (it == m_index.end()) continue;
    if (l.at.offset == 0) {
      m_index.erase(it);
      continue;
    }
    it->second.offset = l.at.offset;
    m_live_bytes += it->second.entry_size;
  }
  m_data_end = end;
  m_cut_seen = UINT64_MAX;
  m_table_capacity = capacity;
  m_last_table = sizeof(Header);
  m_last_table_capacity = capacity;
  m_last_table_used = used;
  m_tables = 1;
  m_table_bytes = table.size();
  return true;
}

// Checking, encoding and the CRC come before the first mutex is taken, so several threads can
// prepare entries at once; the writing is serialised. Returns the file offset of the new entry.
corvane::Result<uint64_t> ThumbnailDatabase::store(const ThumbnailKey &key, const StoredThumbnail &t) {
  if (!m_writable) return corvane::Error("thumbdb", "the thumbnail database can only be read");
  if (key.name.empty() || key.name.size() > 65535) return corvane::Error("thumbdb", "file name of impossible length");
  if (key.content_check == 0) return corvane::Error("thumbdb", "a key without its content check");
  if (t.width < 1 || t.height < 1 || t.width > 65535 || t.height > 65535 ||
      t.pixels.size() != size_t(t.width) * size_t(t.height) * 3)
    return corvane::Error("thumbdb", "thumbnail of an impossible size");
  // check_entry would refuse such an entry when it is loaded, so it is not written at all.
  if (!load_color_info(t.color_info)) return corvane::Error("thumbdb", "colour information with impossible counts");

  std::vector<uint8_t> payload;
  uint16_t codec = k_codec_ljpeg;
  corvane::Result<std::vector<uint8_t>> jpeg = ljpeg::encode16(t.pixels, t.width, t.height, 3);
  // Raw samples are used when encoding fails or saves nothing. 100 by 50 pixels are 15000 samples
  // or 30000 bytes, so a result of 30000 bytes or more is dropped.
  if (jpeg && jpeg.value().size() < t.pixels.size() * 2) {
    payload = std::move(jpeg.value());
  } else {
    codec = k_codec_raw;
    payload.resize(t.pixels.size() * 2);
    std::memcpy(payload.data(), t.pixels.data(), payload.size());
  }
  const uint64_t payload_offset = align8(k_name_offset + key.name.size());
  // Rounding the end as well keeps the data end, and with it the next entry or table, at a
  // multiple of 8.
  const uint64_t entry_size = align8(payload_offset + payload.size());
  if (entry_size > UINT32_MAX) return corvane::Error("thumbdb", "thumbnail too large for an entry");

  // Zero first, so that padding and unused ColorInfo entries never carry stale bytes.
  std::vector<uint8_t> entry(entry_size, 0);
  EntryHeader e{};
  e.magic = k_entry_magic;
  e.entry_size = uint32_t(entry_size);
  e.source_size = key.source_size;
  e.source_mtime = key.source_mtime;
  e.producer_version = key.producer_version;
  e.name_len = uint16_t(key.name.size());
  e.codec = codec;
  e.width = t.width;
  e.height = t.height;
  e.scale = t.scale;
  e.payload_size = uint32_t(payload.size());
  e.content_check = key.content_check;
  std::memcpy(entry.data(), &e, sizeof e);
  std::memcpy(entry.data() + k_color_offset, t.color_info.data(), t.color_info.size());
  std::memcpy(entry.data() + k_name_offset, key.name.data(), key.name.size());
  std::memcpy(entry.data() + payload_offset, payload.data(), payload.size());
  const uint32_t crc = entry_crc(entry.data(), entry.size());
  std::memcpy(entry.data() + k_crc_offset, &crc, sizeof crc);

  std::lock_guard<std::mutex> store_lock(m_store_mutex);
  bool compact_first = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    corvane::Result<void> sized = check_size_for_store();
    if (!sized) return std::move(sized.error());
    // 6000 dead bytes against 4000 live ones start a compaction. After one has failed, the flag
    // keeps later stores from repeating the copy.
    compact_first = !m_compaction_failed && dead_bytes() > m_live_bytes;
  }
  if (compact_first && !compact()) m_compaction_failed = true;

  // Taken after the compaction, which may have replaced m_file and moved m_data_end. m_store_mutex
  // is enough for reading both, as they change under it.
  const int fd = m_file->fd;
  // The part of a block that did get written (the disk filled up) is given back.
  auto give_back = [fd](uint64_t offset) { (void)!ftruncate(fd, off_t(offset)); };
  // The entry goes past the data end, where nothing reads, so loads go on meanwhile.
  const uint64_t offset = m_data_end;
  corvane::Result<void> written = write_all(fd, entry.data(), entry.size(), offset);
  if (!written) {
    give_back(offset);
    return std::move(written.error());
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  auto move_data_end = [&](uint64_t end) {
    corvane::Result<void> moved = write_field(offsetof(Header, data_end), &end, sizeof end);
    // Memory follows the file: when the write fails, m_data_end stays and the next store uses the
    // same place again.
    if (moved) m_data_end = end;
    return moved;
  };
  // The data end must cover the entry before a slot names it, since read_index skips entries
  // beyond it. If a later step fails, the entry remains as dead bytes.
  if (written = move_data_end(offset + entry.size()); !written) return std::move(written.error());
  if (m_last_table_used >= m_last_table_capacity) {
    // A full table: the next one is written whole before the old one links to it.
    const uint64_t table = m_data_end;
    // The new table has as many slots as the one before: with 64, the 65th slot needed starts a
    // second table.
    std::vector<uint8_t> block(table_bytes(m_last_table_capacity), 0);
    const TableHeader fresh{k_table_magic, m_last_table_capacity, 0, 0, 0};
    std::memcpy(block.data(), &fresh, sizeof fresh);
    if (written = write_all(fd, block.data(), block.size(), table); !written) {
      give_back(table);
      return std::move(written.error());
    }
    // Moved past the table before the link is written, as read_index accepts no table beyond the
    // data end.
    if (written = move_data_end(table + block.size()); !written) return std::move(written.error());
    if (written = write_field(m_last_table + offsetof(TableHeader, next_table), &table, sizeof table); !written)
      return std::move(written.error());
    m_last_table = table;
    m_last_table_used = 0;
    m_table_bytes += block.size();
    ++m_tables;
  }
  // With the table at 64 and 3 slots in use, this is 64 + 24 + 24 = 112.
  const uint64_t slot_at = m_last_table + sizeof(TableHeader) + uint64_t(m_last_table_used) * 8;
  // This write makes the entry reachable in the file. If the count after it is not written,
  // read_index corrects it from the slots.
  if (written = write_field(slot_at, &offset, sizeof offset); !written) return std::move(written.error());
  ++m_last_table_used;
  if (written = write_field(m_last_table + offsetof(TableHeader, used), &m_last_table_used, sizeof m_last_table_used);
      !written)
    return std::move(written.error());
  // Comes last, so that a load finds the entry once its slot and count are written. An older entry
  // of the same name stops counting as live here.
  Indexed &slot = m_index[key.name];
  m_live_bytes -= slot.entry_size;
  slot = {offset, uint32_t(entry_size), key.content_check, key.source_size, key.source_mtime, key.producer_version};
  m_live_bytes += entry_size;
  return offset;
}

// Counts names in the index; replaced and forgotten entries are left out although they may still
// take up room in the file.
size_t ThumbnailDatabase::entry_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_index.size();
}

// A new or compacted file has 1, and store adds one when it finds the last table full.
size_t ThumbnailDatabase::table_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tables;
}

}  // namespace pelmora
