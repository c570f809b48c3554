// A LibRaw processor that also exposes its black-level step and raw data offset.
#pragma once

#include <libraw/libraw.h>

namespace rawspeed::detail {

class LibRawInstance : public LibRaw {
 public:
  LibRawInstance() : LibRaw(0) {}
  using LibRaw::adjust_bl;  // protected in LibRaw 0.20

  // Where the raw samples start in the file; LibRaw reads past the end of a
  // file as zeros, so a start outside it must be refused by the caller.
  INT64 raw_data_offset() const { return libraw_internal_data.unpacker_data.data_offset; }
};

}  // namespace rawspeed::detail
