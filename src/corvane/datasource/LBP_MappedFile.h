// LBP_MappedFile: the by-product of "load_file", a mapped raw file.
#pragma once

#include <cstdint>

#include "corvane/common/file_map.h"
#include "corvane/datasource/LoadingByProduct.h"

namespace corvane::ds {

class LBP_MappedFile : public LoadingByProduct {
 public:
  // Takes over a view of map_file_read_only.
  LBP_MappedFile(const void *view, uint64_t size) : view_(static_cast<const uint8_t *>(view)), size_(size) {
    host_bytes = size;
  }
  ~LBP_MappedFile() override { unmap_file(view_); }
  LBP_MappedFile(const LBP_MappedFile &) = delete;
  LBP_MappedFile &operator=(const LBP_MappedFile &) = delete;

  uint64_t size() const { return size_; }
  const uint8_t *data() const { return view_; }

 private:
  const uint8_t *view_;
  uint64_t size_;
};

}  // namespace corvane::ds
