// The "JPEG Compress / EXIF" step of an export: an image read back from the GPU as a JPEG file's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"
#include "pelmora/photo/Image.h"

namespace corvane::jrs {
class JobSystem;
}

namespace pelmora {

// Runs body(0) .. body(count - 1), several at once where it can, and returns when every one
// has run. The bodies do not throw.
using ParallelFor = std::function<void(int count, const std::function<void(int)> &body)>;

// The job system's parallel loop: its idle workers and the calling thread share the bodies,
// so a job may use it without waiting for a worker of its own.
ParallelFor parallel_for_of(corvane::jrs::JobSystem &job_system);

// Baseline JPEG of an 8-bit RGBA image (alpha dropped), 4:4:4, accurate DCT; `quality` is
// clamped to 1..100. With `app1_payload` ("Exif\0\0" and the TIFF) an APP1 segment right after
// the JFIF segment. A large image is encoded in bands of rows, each its own restart interval,
// through `parallel` (one after another without it): the decoded pixels are those of one
// pass over the whole image. Reads the image's rows where they are. Errors (category
// "export") for an empty, 16-bit or oversized image and a payload larger than a segment.
corvane::Result<std::vector<uint8_t>> encode_jpeg_8bit(const Image &image, int quality,
                                                       std::span<const uint8_t> app1_payload = {},
                                                       const ParallelFor &parallel = {});

// Lossless JPEG (SOF3, 16-bit, three components) of a 16-bit RGBA image, alpha dropped: the
// distribution's TurboJPEG has no 16-bit or lossless calls.
corvane::Result<std::vector<uint8_t>> encode_lossless_16bit(const Image &image);

// The image's JPEG: 8 bits as encode_jpeg_8bit, 16 bits lossless (quality does not apply);
// with an APP1 segment of `app1_payload` right after the start marker and any JFIF segment
// when it is not empty (an error when it is larger than a segment holds).
corvane::Result<std::vector<uint8_t>> encode_export(const Image &image, int quality,
                                                    std::span<const uint8_t> app1_payload,
                                                    const ParallelFor &parallel = {});

}  // namespace pelmora
