// libFuzzer target: arbitrary bytes through the EXIF reader, and what it read
// through the lens-name resolution and the APP1 writer, whose output must read
// back. Any crash, hang or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "taglore/ExifWriter.h"
#include "taglore/MakerNames.h"
#include "taglore/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so that a read one byte past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const taglore::ParseResult r = taglore::parse_buffer(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  if (!r.ok()) return 0;
  const taglore::ExifData &d = r.data();
  (void)d.resolve_lens_name();
  (void)d.largest_image_orientation();
  (void)taglore::normalize_maker(d.string(d.make), d.string(d.model));
  const std::vector<uint8_t> app1 = taglore::write_exif_app1(d, {"fuzz", 1, 1});
  if (app1.size() > 65533) std::abort();
  const std::vector<uint8_t> soi = {0xFF, 0xD8, 0xFF, 0xD9};
  const std::vector<uint8_t> jpeg = taglore::insert_app1(soi, app1);
  const taglore::ParseResult back = taglore::parse_buffer(jpeg.data(), jpeg.size());
  std::string_view make = d.string(d.make).substr(0, 1024);
  while (!make.empty() && make.back() == ' ') make.remove_suffix(1);  // the reader trims what the cut exposed
  if (!back.ok() || back.data().string(back.data().make) != make) std::abort();
  return 0;
}
