#include "pelmora/thumbnail_database.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/ljpeg/lossless_jpeg.h"

namespace pelmora {
namespace {

static_assert(std::endian::native == std::endian::little, "the file is little-endian and mapped as it is");

constexpr char k_magic[8] = {'P', 'M', 'T', 'H', 'U', 'M', 'B', '1'};
constexpr uint32_t k_version = 1;
constexpr uint32_t k_table_magic = 0x314C4254;  // "TBL1"
constexpr uint32_t k_entry_magic = 0x31544E45;  // "ENT1"
constexpr uint16_t k_codec_raw = 0;             // interleaved 16-bit samples
constexpr uint16_t k_codec_ljpeg = 1;
constexpr uint32_t k_min_capacity = 64;
constexpr uint32_t k_max_capacity = 1u << 24;
constexpr size_t k_min_growth = size_t(16) << 20;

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

struct TableHeader {
  uint32_t magic;
  uint32_t capacity;
  uint32_t used;
  uint32_t reserved;
  uint64_t next_table;  // 0: the last table
};
static_assert(sizeof(TableHeader) == 24);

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
  uint32_t crc;  // of the whole entry but this field
  uint32_t reserved;
};
static_assert(sizeof(EntryHeader) == 56);
constexpr size_t k_crc_offset = offsetof(EntryHeader, crc);
constexpr size_t k_color_offset = sizeof(EntryHeader);
constexpr size_t k_name_offset = k_color_offset + sizeof(StoredColorInfo);

constexpr uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t(7); }
size_t table_bytes(uint32_t capacity) { return sizeof(TableHeader) + size_t(capacity) * 8; }

uint32_t entry_crc(const uint8_t *entry, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, entry, uInt(k_crc_offset));
  crc = crc32(crc, entry + k_crc_offset + 4, uInt(size - k_crc_offset - 4));
  return uint32_t(crc);
}

corvane::Error system_error(const char *what) {
  return corvane::Error("thumbdb", what, std::error_code(errno, std::system_category()));
}

template <typename T>
T read_at(const uint8_t *base, uint64_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// The structure of the entry at `offset`, all of it inside [0, end).
corvane::Result<EntryHeader> check_entry(const uint8_t *base, uint64_t end, uint64_t offset, bool check_crc) {
  auto bad = [](const char *what) { return corvane::Error("thumbdb", what); };
  if (offset < sizeof(Header) || offset % 8 || offset > end || end - offset < k_name_offset)
    return bad("entry outside the file");
  const EntryHeader e = read_at<EntryHeader>(base, offset);
  if (e.magic != k_entry_magic) return bad("not an entry");
  if (e.entry_size % 8 || e.entry_size > end - offset || e.name_len == 0) return bad("entry outside the file");
  const uint64_t payload_offset = align8(k_name_offset + e.name_len);
  if (payload_offset > e.entry_size || e.payload_size > e.entry_size - payload_offset)
    return bad("entry parts outside the entry");
  if (e.width < 1 || e.height < 1 || e.width > 65535 || e.height > 65535) return bad("entry with an impossible size");
  if (e.codec == k_codec_raw) {
    if (uint64_t(e.payload_size) != uint64_t(e.width) * uint64_t(e.height) * 6) return bad("raw payload of another size");
  } else if (e.codec != k_codec_ljpeg) {
    return bad("entry of an unknown codec");
  }
  std::span<const uint8_t, sizeof(StoredColorInfo)> color(base + offset + k_color_offset, sizeof(StoredColorInfo));
  corvane::Result<corvane::ds::ColorInfo> info = load_color_info(color);
  if (!info) return std::move(info.error());
  if (check_crc && entry_crc(base + offset, e.entry_size) != e.crc) return bad("entry CRC does not match");
  return e;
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

corvane::Result<ThumbnailKey> thumbnail_key_of(const std::filesystem::path &file, uint32_t producer_version) {
  std::error_code ec;
  ThumbnailKey key;
  key.name = file.filename().u8string().size() ? std::string(reinterpret_cast<const char *>(file.filename().u8string().c_str())) : "";
  key.source_size = std::filesystem::file_size(file, ec);
  if (ec) return corvane::Error("thumbdb", "cannot read the size of " + file.string(), ec);
  key.source_mtime = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  if (ec) return corvane::Error("thumbdb", "cannot read the time of " + file.string(), ec);
  key.producer_version = producer_version;
  return key;
}

corvane::Result<std::unique_ptr<ThumbnailDatabase>> ThumbnailDatabase::open(const std::filesystem::path &file,
                                                                            uint32_t photo_count) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return system_error("cannot open the thumbnail database");
  std::unique_ptr<ThumbnailDatabase> db(new ThumbnailDatabase(file, fd));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return corvane::Error("thumbdb", "the thumbnail database is in use by another process");
    return system_error("cannot lock the thumbnail database");
  }
  corvane::Result<std::unique_ptr<GrowableMapping>> map = GrowableMapping::map(fd);
  if (!map) return std::move(map.error());
  db->m_map = std::move(map.value());
  if (!db->read_index()) {
    db->m_index.clear();
    corvane::Result<void> created =
        db->create(std::clamp(photo_count, k_min_capacity, k_max_capacity));
    if (!created) return std::move(created.error());
  }
  return db;
}

corvane::Result<std::shared_ptr<ThumbnailDatabase>> ThumbnailDatabase::open_shared(const std::filesystem::path &file,
                                                                                   uint32_t photo_count) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
  if (ec) canonical = file.lexically_normal();
  const std::string key = canonical.string();
  OpenDatabases &open_dbs = open_databases();
  std::unique_lock<std::mutex> lock(open_dbs.mutex);
  for (auto it = open_dbs.by_path.find(key); it != open_dbs.by_path.end(); it = open_dbs.by_path.find(key)) {
    if (std::shared_ptr<ThumbnailDatabase> live = it->second.lock()) return live;
    open_dbs.closed.wait(lock);  // its last holder is closing it
  }
  corvane::Result<std::unique_ptr<ThumbnailDatabase>> db = open(file, photo_count);
  if (!db) return std::move(db.error());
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

ThumbnailDatabase::~ThumbnailDatabase() {
  m_map.reset();
  ::close(m_fd);  // also lets go of the lock
}

corvane::Result<void> ThumbnailDatabase::create(uint32_t capacity) {
  uint8_t *base = m_map->data();
  // Written behind a header that does not yet hold, so a crash here leaves a file made anew.
  if (m_map->size() >= sizeof(Header)) std::memset(base, 0, sizeof(Header));
  const size_t end = sizeof(Header) + table_bytes(capacity);
  corvane::Result<void> grown = m_map->grow(std::max(end, size_t(1) << 20));
  if (!grown) return grown;
  base = m_map->data();
  std::memset(base, 0, m_map->size());
  TableHeader t{k_table_magic, capacity, 0, 0, 0};
  std::memcpy(base + sizeof(Header), &t, sizeof t);
  Header h{};
  h.version = k_version;
  h.header_size = sizeof(Header);
  h.data_end = end;
  h.first_table = sizeof(Header);
  h.table_capacity = capacity;
  std::memcpy(base, &h, sizeof h);
  std::memcpy(base, k_magic, sizeof k_magic);
  m_last_table = sizeof(Header);
  m_tables = 1;
  return {};
}

bool ThumbnailDatabase::read_index() {
  uint8_t *base = m_map->data();
  const uint64_t size = m_map->size();
  if (size < sizeof(Header)) return false;
  Header h = read_at<Header>(base, 0);
  if (std::memcmp(h.magic, k_magic, sizeof k_magic) != 0 || h.version != k_version || h.header_size != sizeof(Header))
    return false;
  if (h.data_end % 8 || h.data_end < sizeof(Header)) return false;
  // A file cut short keeps what lies before the cut; appends go on from there.
  if (h.data_end > size) {
    h.data_end = size & ~uint64_t(7);
    std::memcpy(base + offsetof(Header, data_end), &h.data_end, sizeof h.data_end);
  }
  const uint64_t end = h.data_end;

  uint64_t table = h.first_table, previous = 0;
  m_tables = 0;
  while (table != 0) {
    bool ok = table >= sizeof(Header) && table % 8 == 0 && table <= end && end - table >= sizeof(TableHeader);
    TableHeader t{};
    if (ok) {
      t = read_at<TableHeader>(base, table);
      ok = t.magic == k_table_magic && t.capacity >= 1 && t.capacity <= k_max_capacity &&
           table_bytes(t.capacity) <= end - table;
    }
    if (!ok) {
      if (previous == 0) return false;
      // A table whose write was torn: the chain ends before it.
      TableHeader p = read_at<TableHeader>(base, previous);
      p.next_table = 0;
      std::memcpy(base + previous, &p, sizeof p);
      break;
    }
    uint32_t used = 0;
    for (uint32_t i = 0; i < t.capacity; ++i) {
      const uint64_t offset = read_at<uint64_t>(base, table + sizeof(TableHeader) + uint64_t(i) * 8);
      if (offset == 0) continue;
      used = i + 1;
      corvane::Result<EntryHeader> e = check_entry(base, end, offset, false);
      if (!e) continue;
      std::string name(reinterpret_cast<const char *>(base + offset + k_name_offset), e.value().name_len);
      m_index[std::move(name)] = {offset, e.value().source_size, e.value().source_mtime, e.value().producer_version};
    }
    // A slot written before its count was: the count follows the slots.
    if (used != t.used) {
      t.used = used;
      std::memcpy(base + table, &t, sizeof t);
    }
    ++m_tables;
    m_last_table = table;
    previous = table;
    // Tables are appended, so a link backwards is damage (and would loop).
    if (t.next_table != 0 && t.next_table <= table) {
      t.next_table = 0;
      std::memcpy(base + table, &t, sizeof t);
    }
    table = t.next_table;
  }
  return m_tables > 0;
}

bool ThumbnailDatabase::contains(const ThumbnailKey &key) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_index.find(key.name);
  return it != m_index.end() && it->second.source_size == key.source_size &&
         it->second.source_mtime == key.source_mtime && it->second.producer_version == key.producer_version;
}

corvane::Result<StoredThumbnail> ThumbnailDatabase::load(const ThumbnailKey &key) {
  uint64_t offset = 0, end = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_index.find(key.name);
    if (it == m_index.end() || it->second.source_size != key.source_size ||
        it->second.source_mtime != key.source_mtime || it->second.producer_version != key.producer_version)
      return corvane::Error("thumbdb", "no entry for " + key.name);
    offset = it->second.offset;
    end = read_at<Header>(m_map->data(), 0).data_end;
  }
  // Entries never change once published and the base never moves: read without the lock.
  const uint8_t *base = m_map->data();
  auto fail = [&](corvane::Error error) -> corvane::Result<StoredThumbnail> {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_index.find(key.name);
    if (it != m_index.end() && it->second.offset == offset) m_index.erase(it);
    return error;
  };
  corvane::Result<EntryHeader> checked = check_entry(base, end, offset, true);
  if (!checked) return fail(std::move(checked.error()));
  const EntryHeader &e = checked.value();
  if (std::string_view(reinterpret_cast<const char *>(base + offset + k_name_offset), e.name_len) != key.name)
    return fail(corvane::Error("thumbdb", "entry of another file"));

  StoredThumbnail out;
  out.width = e.width;
  out.height = e.height;
  out.scale = e.scale;
  std::memcpy(out.color_info.data(), base + offset + k_color_offset, out.color_info.size());
  out.pixels.resize(size_t(e.width) * size_t(e.height) * 3);
  const uint8_t *payload = base + offset + align8(k_name_offset + e.name_len);
  if (e.codec == k_codec_raw) {
    std::memcpy(out.pixels.data(), payload, e.payload_size);
    return out;
  }
  const std::span<const uint8_t> jpeg(payload, e.payload_size);
  corvane::Result<ljpeg::FrameInfo> info = ljpeg::read_frame_info(jpeg);
  if (!info) return fail(std::move(info.error()));
  if (info.value().width != e.width || info.value().height != e.height || info.value().components != 3)
    return fail(corvane::Error("thumbdb", "payload of another size than its entry"));
  corvane::Result<void> decoded = ljpeg::decode16(jpeg, out.pixels);
  if (!decoded) return fail(std::move(decoded.error()));
  return out;
}

corvane::Result<uint64_t> ThumbnailDatabase::append(std::span<const uint8_t> block) {
  uint8_t *base = m_map->data();
  Header h = read_at<Header>(base, 0);
  const uint64_t offset = h.data_end;
  if (offset + block.size() > m_map->size()) {
    corvane::Result<void> grown =
        m_map->grow(std::max({size_t(offset + block.size()), m_map->size() * 2, k_min_growth}));
    if (!grown) return std::move(grown.error());
  }
  std::memcpy(base + offset, block.data(), block.size());
  h.data_end = offset + block.size();
  std::memcpy(base + offsetof(Header, data_end), &h.data_end, sizeof h.data_end);
  return offset;
}

corvane::Result<uint64_t> ThumbnailDatabase::store(const ThumbnailKey &key, const StoredThumbnail &t) {
  if (key.name.empty() || key.name.size() > 65535) return corvane::Error("thumbdb", "file name of impossible length");
  if (t.width < 1 || t.height < 1 || t.width > 65535 || t.height > 65535 ||
      t.pixels.size() != size_t(t.width) * size_t(t.height) * 3)
    return corvane::Error("thumbdb", "thumbnail of an impossible size");
  if (!load_color_info(t.color_info)) return corvane::Error("thumbdb", "colour information with impossible counts");

  std::vector<uint8_t> payload;
  uint16_t codec = k_codec_ljpeg;
  corvane::Result<std::vector<uint8_t>> jpeg = ljpeg::encode16(t.pixels, t.width, t.height, 3);
  if (jpeg && jpeg.value().size() < t.pixels.size() * 2) {
    payload = std::move(jpeg.value());
  } else {
    codec = k_codec_raw;
    payload.resize(t.pixels.size() * 2);
    std::memcpy(payload.data(), t.pixels.data(), payload.size());
  }
  const uint64_t payload_offset = align8(k_name_offset + key.name.size());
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
  std::memcpy(entry.data(), &e, sizeof e);
  std::memcpy(entry.data() + k_color_offset, t.color_info.data(), t.color_info.size());
  std::memcpy(entry.data() + k_name_offset, key.name.data(), key.name.size());
  std::memcpy(entry.data() + payload_offset, payload.data(), payload.size());
  const uint32_t crc = entry_crc(entry.data(), entry.size());
  std::memcpy(entry.data() + k_crc_offset, &crc, sizeof crc);

  std::lock_guard<std::mutex> lock(m_mutex);
  corvane::Result<uint64_t> offset = append(entry);
  if (!offset) return offset;
  uint8_t *base = m_map->data();
  TableHeader table = read_at<TableHeader>(base, m_last_table);
  if (table.used >= table.capacity) {
    // A full table: the next one is written whole before the old one links to it.
    std::vector<uint8_t> block(table_bytes(table.capacity), 0);
    const TableHeader fresh{k_table_magic, table.capacity, 0, 0, 0};
    std::memcpy(block.data(), &fresh, sizeof fresh);
    corvane::Result<uint64_t> next = append(block);
    if (!next) return next;
    table.next_table = next.value();
    std::memcpy(base + m_last_table + offsetof(TableHeader, next_table), &table.next_table, 8);
    m_last_table = next.value();
    ++m_tables;
    table = fresh;
  }
  std::memcpy(base + m_last_table + sizeof(TableHeader) + uint64_t(table.used) * 8, &offset.value(), 8);
  ++table.used;
  std::memcpy(base + m_last_table + offsetof(TableHeader, used), &table.used, 4);
  m_index[key.name] = {offset.value(), key.source_size, key.source_mtime, key.producer_version};
  return offset;
}

size_t ThumbnailDatabase::entry_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_index.size();
}

size_t ThumbnailDatabase::table_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tables;
}

}  // namespace pelmora
