/*
 * Turns raw bytes in memory into a RawDecoder that holds an opened LibRaw processor, and reports
 * each failure as one of this layer's exceptions.
 */
#include "platform/rawspeed/RawParser.h"

#include <string>

#include "platform/rawspeed/LibRawInputCheck.h"
#include "platform/rawspeed/LibRawInstance.h"
#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {

std::unique_ptr<RawDecoder> RawParser::getDecoder(const CameraMetaData *) {
  // No raw format fits in fewer bytes than a TIFF header and one IFD entry.
  if (data_ == nullptr || size_ < 32) throw IOException("File too small");
  // This has to run before open_buffer, which is where LibRaw starts to parse the bytes.
  if (const std::string problem = libraw_input_problem(data_, size_); !problem.empty())
    throw RawDecoderException(problem);
  std::unique_ptr<detail::LibRawInstance> p;
  int rc;
  try {
    p = std::make_unique<detail::LibRawInstance>();
    // open_buffer takes a non-const pointer, hence the cast.
    rc = p->open_buffer(const_cast<uint8_t *>(data_), size_);
  } catch (const std::exception &e) {
    throw RawDecoderException(std::string("No decoder found: ") + e.what());
  } catch (...) {
    throw RawDecoderException("No decoder found");
  }
  if (rc == LIBRAW_IO_ERROR) throw IOException(libraw_strerror(rc));
  if (rc != LIBRAW_SUCCESS) throw RawDecoderException(std::string("No decoder found. ") + libraw_strerror(rc));
  // The sign is tested first, because a negative offset would turn into a huge unsigned number.
  if (p->raw_data_offset() < 0 || uint64_t(p->raw_data_offset()) >= size_)
    throw IOException("raw data lies outside the file");
  return std::make_unique<RawDecoder>(std::move(p));
}

}  // namespace rawspeed
