// pelmora::GrowableMapping: a file mapped read-write into a reserved address range, so that
// it can grow while the base pointer never moves and readers never see a remap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"

namespace pelmora {

class GrowableMapping {
 public:
  // 64 GiB of address space; only mapped pages cost anything.
  static constexpr size_t k_default_reserve = size_t(64) << 30;

  // Maps the whole of the open file `fd` (not owned), first made a whole number of pages long.
  static corvane::Result<std::unique_ptr<GrowableMapping>> map(int fd, size_t reserve = k_default_reserve);
  ~GrowableMapping();
  GrowableMapping(const GrowableMapping &) = delete;
  GrowableMapping &operator=(const GrowableMapping &) = delete;

  uint8_t *data() const { return m_base; }
  size_t size() const { return m_size; }
  // Lengthens the file to at least `size` bytes (rounded up to pages) and maps the new
  // part behind the old one. Callers serialise growth.
  corvane::Result<void> grow(size_t size);

 private:
  GrowableMapping(int fd, uint8_t *base, size_t reserve) : m_fd(fd), m_base(base), m_reserve(reserve) {}

  int m_fd;
  uint8_t *m_base;
  size_t m_reserve;
  size_t m_size = 0;
};

}  // namespace pelmora
