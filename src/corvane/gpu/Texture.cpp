/*
 * Creates, fills, reads back and measures one graphics-layer texture. An allocate call compares
 * the request with the stored description and the handle, and goes on to destroy and create only
 * when they differ. Upload bytes pass through memory_of, which copies from a raw pointer or lends
 * a shared buffer, and for_each_level fixes the order in which levels lie in those bytes. Reading
 * back is asynchronous: read_back queues the copy and names a frame, and read_back_now runs frames
 * until that one is reached. The process-wide serial counter is the one piece of state that
 * textures share.
 */
#include "corvane/gpu/Texture.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/gpu/BytesPerPixel.h"

namespace corvane::gpu {
namespace {

// Shared by 2-D and 3-D allocations of all textures, so a reallocated texture gets a new number
// even when its handle index is reused.
std::atomic<uint32_t> g_allocation_serial{0};

// Holds the buffer alive until the graphics layer has consumed the bytes.
struct LentBuffer {
  // This reference is what keeps the bytes alive: the caller may drop its own shared_ptr right
  // after the upload call, while the graphics layer still reads the memory.
  std::shared_ptr<MemoryBuffer<uint8_t>> buffer;
  uint64_t offset;
};

// Runs as the release callback of makeRef, once the layer is done with the block. Deleting the
// holder drops its reference, which frees the pixels if it was the last one.
void release_lent(void *, void *user) { delete static_cast<LentBuffer *>(user); }

// The bytes [offset, offset + size) of the source as a graphics-layer memory block, or
// null when a lent buffer is too short (which would read past its end).
const bgfx::Memory *memory_of(const TexturePixelSource &source, uint64_t offset, uint32_t size) {
  return std::visit(
      [&](const auto &s) -> const bgfx::Memory * {
        using S = std::decay_t<decltype(s)>;
        // A raw pointer carries no length, so nothing can be checked here: the caller must provide
        // offset + size readable bytes. They are copied at once, and the pointer may die after the
        // call.
        if constexpr (std::is_same_v<S, const uint8_t *>) {
          return bgfx::copy(s + offset, size);
        } else {
          // A null shared_ptr and a buffer without data take the same path as a short one; the log
          // then gives 0 as the size of a null pointer.
          if (!s || !s->data || offset + size > s->byte_size) {
            log::pipeline().error("Texture upload of {} bytes at {} exceeds its buffer of {} bytes.",
                                  size, offset, s ? s->byte_size : 0);
            return nullptr;
          }
          return bgfx::makeRef(s->data.get() + offset, size, release_lent, new LentBuffer{s, offset});
        }
      },
      source);
}

bool fits_16_bits(int32_t v) { return v >= 1 && v <= 0xFFFF; }

// The levels that uploads write and memory accounting counts: level 0, then each level of
// halved sizes, ending after the first level with a size below 2 (depth only for 3-D).
template <typename Fn>
void for_each_level(const Texture &t, Fn &&fn) {
  // An 8 x 4 texture with mips yields 8 x 4, 4 x 2 and 2 x 1, then stops because the height is
  // below 2. Without mips the loop ends after level 0. For 2-D textures d stays 1, so callers can
  // multiply by it regardless.
  int32_t w = t.width, h = t.height, d = t.dimensions == 3 ? t.depth : 1;
  for (uint8_t mip = 0;; ++mip) {
    fn(mip, w, h, d);
    if (!t.has_mips || w < 2 || h < 2 || (t.dimensions == 3 && d < 2)) break;
    w /= 2;
    h /= 2;
    if (t.dimensions == 3) d /= 2;
  }
}

}  // namespace

Texture::~Texture() { destroy(); }

// The exchange leaves the source with an invalid handle, so its destructor releases nothing. Its
// description stays behind, but the allocation checks test the handle first and do not take it for
// a live texture.
Texture::Texture(Texture &&other) noexcept
    : InstanceTracker<Texture>(std::move(other)),
      dimensions(other.dimensions), width(other.width), height(other.height), depth(other.depth),
      region(other.region), has_mips(other.has_mips), flags(other.flags), serial(other.serial),
      allocation_count(other.allocation_count), handle(std::exchange(other.handle, {})),
      format(other.format) {}

// The texture held so far must be destroyed before its handle is overwritten, or it would leak.
// The self check keeps a self-move from destroying the very texture it should keep.
Texture &Texture::operator=(Texture &&other) noexcept {
  if (this != &other) {
    destroy();
    dimensions = other.dimensions;
    width = other.width, height = other.height, depth = other.depth;
    region = other.region;
    has_mips = other.has_mips;
    flags = other.flags;
    serial = other.serial;
    allocation_count = other.allocation_count;
    handle = std::exchange(other.handle, {});
    format = other.format;
  }
  return *this;
}

// Resetting the handle makes a second call do nothing, so the destructor may follow an explicit
// destroy. Size, format and serial are left as they were.
void Texture::destroy() {
  if (!bgfx::isValid(handle)) return;
  log::pipeline().debug("Texture::destroy(handle={}) [w={}, h={}, d={}]", handle.idx, width, height,
                        depth);
  bgfx::destroy(handle);
  handle = {};
}

bool Texture::allocate_2d(int32_t w, int32_t h, bool mips, bgfx::TextureFormat::Enum fmt,
                          uint64_t f) {
  if (is_allocated_2d(w, h, mips, fmt, f)) return false;
  allocate_2d_from(w, h, mips, fmt, f, nullptr);
  return true;
}

bool Texture::allocate_2d_with(int32_t w, int32_t h, bool mips, bgfx::TextureFormat::Enum fmt,
                               uint64_t f, const TexturePixelSource &source) {
  // With a matching allocation the existing texture is kept and its content overwritten, so the
  // result false still means that the upload was attempted.
  if (is_allocated_2d(w, h, mips, fmt, f)) {
    upload_2d(source);
    return false;
  }
  // The levels upload_2d would write, as for_each_level walks them.
  const int32_t bpp = bytes_per_pixel(fmt);
  uint64_t bytes = 0;
  for (int32_t lw = w, lh = h;; lw /= 2, lh /= 2) {
    // For 8 x 4 with mips at 4 bytes per pixel this adds 128, 32 and 8, giving 168. This sum must
    // stay in step with for_each_level, since the block is handed over whole. A negative bpp
    // counts as 0 here and is turned down below.
    bytes += uint64_t(lw) * uint64_t(lh) * uint64_t(std::max(bpp, 0));
    if (!mips || lw < 2 || lh < 2) break;
  }
  // The total is compared with UINT32_MAX before the cast, as a narrowed size would pass for a
  // smaller block. Without a block the texture is still created, with no initial content, and the
  // result is still true; the log tells the difference.
  const bgfx::Memory *mem = bpp > 0 && bytes <= UINT32_MAX ? memory_of(source, 0, uint32_t(bytes)) : nullptr;
  if (mem == nullptr) log::pipeline().error("allocate_2d_with: no initial data of {} bytes.", bytes);
  allocate_2d_from(w, h, mips, fmt, f, mem);
  return true;
}

bool Texture::is_allocated_2d(int32_t w, int32_t h, bool mips, bgfx::TextureFormat::Enum fmt,
                              uint64_t f) const {
  // A destroyed texture keeps its description but must be made again.
  return bgfx::isValid(handle) && dimensions == 2 && format == fmt && width == w && height == h &&
         flags == f && has_mips == mips;
}

void Texture::allocate_2d_from(int32_t w, int32_t h, bool mips, bgfx::TextureFormat::Enum fmt,
                               uint64_t f, const bgfx::Memory *mem) {
  // Has to come before the fields change: it releases the old handle and logs the old size.
  destroy();
  dimensions = 2;
  format = fmt;
  flags = f;
  width = w;
  height = h;
  depth = 1;
  has_mips = mips;
  const bgfx::Caps *caps = bgfx::getCaps();
  CV_ASSERT(fmt < bgfx::TextureFormat::Count && caps != nullptr &&
                (caps->formats[fmt] & bgfx::CAPS_FORMAT_TEXTURE_2D),
            "Format doesn't support BGFX_CAPS_FORMAT_TEXTURE_2D");
  // The layer takes 16-bit sizes; a larger one would silently wrap to a wrong size.
  CV_ASSERT(fits_16_bits(w) && fits_16_bits(h), "Texture size must be 1..65535");
  // The clamp bits are added to the call and not to the flags member. Stored flags would otherwise
  // never equal the requested ones, and each call would allocate again.
  handle = bgfx::createTexture2D(uint16_t(w), uint16_t(h), mips, 1, fmt,
                                 f | bgfx::SAMPLER_U_CLAMP | bgfx::SAMPLER_V_CLAMP, mem);
  // fetch_add returns the value before the increment, so the first allocation gets 0. Relaxed
  // order is enough because the number only has to be distinct and orders no other memory.
  serial = g_allocation_serial.fetch_add(1, std::memory_order_relaxed);
  ++allocation_count;
  log::pipeline().debug("allocate_2d({}, {}, flags=0x{:08x}): createTexture2D() -> handle={}", w, h,
                        f, handle.idx);
}

// Follows the same steps as the 2-D path, with depth as part of the comparison, but always creates
// without initial content; upload_3d supplies it afterwards.
bool Texture::allocate_3d(int32_t w, int32_t h, int32_t d, bool mips,
                          bgfx::TextureFormat::Enum fmt, uint64_t f) {
  if (bgfx::isValid(handle) && dimensions == 3 && format == fmt && width == w && height == h &&
      depth == d && flags == f && has_mips == mips)
    return false;
  destroy();
  dimensions = 3;
  format = fmt;
  flags = f;
  width = w;
  height = h;
  depth = d;
  has_mips = mips;
  const bgfx::Caps *caps = bgfx::getCaps();
  CV_ASSERT(fmt < bgfx::TextureFormat::Count && caps != nullptr &&
                (caps->formats[fmt] & bgfx::CAPS_FORMAT_TEXTURE_3D),
            "Format doesn't support BGFX_CAPS_FORMAT_TEXTURE_3D");
  CV_ASSERT(fits_16_bits(w) && fits_16_bits(h) && fits_16_bits(d), "Texture size must be 1..65535");
  handle = bgfx::createTexture3D(uint16_t(w), uint16_t(h), uint16_t(d), mips, fmt,
                                 f | bgfx::SAMPLER_UVW_CLAMP, nullptr);
  serial = g_allocation_serial.fetch_add(1, std::memory_order_relaxed);
  ++allocation_count;
  return true;
}

// Needs a live allocation, and takes format and level sizes from it, so the source must be laid
// out for the current description.
void Texture::upload_2d(const TexturePixelSource &source) {
  CV_ASSERT(bgfx::isValid(handle), "Valid texture handle");
  const int32_t bpp = bytes_per_pixel(format);
  if (bpp < 0) {
    log::pipeline().error("upload_2d: format {} has no bytes per pixel.", uint32_t(format));
    return;
  }
  uint64_t offset = 0;
  for_each_level(*this, [&](uint8_t mip, int32_t w, int32_t h, int32_t) {
    const uint32_t size = uint32_t(uint64_t(w) * h * bpp);
    if (const bgfx::Memory *mem = memory_of(source, offset, size))
      bgfx::updateTexture2D(handle, 0, mip, 0, 0, uint16_t(w), uint16_t(h), mem);
    // The offset advances even when a level was skipped. Once a level runs past a lent buffer, the
    // later ones start beyond its end and are skipped too, while earlier levels stay queued.
    offset += size;
  });
  log::pipeline().debug("Uploaded 2D texture data.");
}

void Texture::upload_3d(const TexturePixelSource &source) {
  CV_ASSERT(bgfx::isValid(handle), "Valid texture handle");
  const int32_t bpp = bytes_per_pixel(format);
  if (bpp < 0) {
    log::pipeline().error("upload_3d: format {} has no bytes per pixel.", uint32_t(format));
    return;
  }
  uint64_t offset = 0;
  for_each_level(*this, [&](uint8_t mip, int32_t w, int32_t h, int32_t d) {
    // A level is a whole box of slices: 4 x 4 x 4 at 2 bytes takes 128 bytes, followed by 16 and
    // then 2.
    const uint32_t size = uint32_t(uint64_t(w) * h * d * bpp);
    if (const bgfx::Memory *mem = memory_of(source, offset, size))
      bgfx::updateTexture3D(handle, mip, 0, 0, 0, uint16_t(w), uint16_t(h), uint16_t(d), mem);
    offset += size;
  });
  log::pipeline().debug("Uploaded 3D texture data.");
}

// The source begins at the rectangle's first row, not at the texture's origin. Its size counts the
// full pitch for the last row as well, so a lent buffer that ends right after the last pixel of a
// padded row is refused. The caller must pass a live texture and a rectangle inside the level.
void Texture::upload_2d_region(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t mip,
                               uint32_t pitch, const TexturePixelSource &source) {
  if (const bgfx::Memory *mem = memory_of(source, 0, uint32_t(uint64_t(h) * pitch)))
    bgfx::updateTexture2D(handle, 0, mip, uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h), mem,
                          pitch);
}

uint64_t Texture::read_back_size() const {
  const int32_t bpp = bytes_per_pixel(format);
  if (bpp < 0 || !bgfx::isValid(handle)) return 0;
  return uint64_t(width) * uint64_t(height) * uint64_t(bpp);
}

// The bytes arrive later, so dst must stay valid until the returned frame has been reached. The
// checks come before the temporary texture is made, so their early returns have nothing to
// release.
Result<uint32_t> Texture::read_back(void *dst, uint64_t dst_size) {
  const bgfx::Caps *caps = bgfx::getCaps();
  const bool read_back = caps && (caps->supported & bgfx::CAPS_TEXTURE_READ_BACK);
  const bool blit = caps && (caps->supported & bgfx::CAPS_TEXTURE_BLIT);
  log::pipeline().debug("READ_BACK: {}", read_back);
  log::pipeline().debug("TEXTURE_BLIT: {}", blit);
  const uint64_t needed = read_back_size();
  if (needed == 0 || dst == nullptr) {
    log::pipeline().error("read_back: texture {} cannot be read.", handle.idx);
    return Error("gpu", fmt::format("read_back: texture {} cannot be read", handle.idx));
  }
  if (dst_size < needed)
    return Error("gpu", fmt::format("read_back: {} bytes needed, the buffer holds {}", needed, dst_size));
  bgfx::TextureHandle source = handle;
  bgfx::TextureHandle temporary;
  // A texture made without the read-back flag cannot be read directly, so level 0 is first copied
  // into a temporary that has it. The sRGB flag is carried over to keep both textures alike.
  // Without blit support the read goes to the texture itself.
  if (blit) {
    temporary = bgfx::createTexture2D(
        uint16_t(width), uint16_t(height), false, 1, format,
        bgfx::TEXTURE_BLIT_DST | bgfx::TEXTURE_READ_BACK | (flags & bgfx::TEXTURE_SRGB), nullptr);
    bgfx::blit(1, temporary, 0, 0, handle, 0, 0, 0xFFFF, 0xFFFF);
    source = temporary;
  }
  const uint32_t available = bgfx::readTexture(source, dst);
  log::pipeline().debug("Download will be available on frame {}.", available);
  // Destruction waits for the end of the next frame, after the read.
  if (bgfx::isValid(temporary)) bgfx::destroy(temporary);
  return available;
}

// If the read is due on frame 12 and frame() returns 11 and then 12, the second pass succeeds.
// Giving up does not cancel the queued read, so dst must outlive an error too. With max_frames 0
// the read is queued and the error follows at once.
Result<void> Texture::read_back_now(void *dst, uint64_t dst_size, uint32_t max_frames) {
  Result<uint32_t> available = read_back(dst, dst_size);
  if (!available) return std::move(available).error();
  for (uint32_t n = 0; n < max_frames; ++n)
    if (bgfx::frame() >= available.value()) return {};
  return Error("gpu", fmt::format("read_back: frame {} not reached in {} frames", available.value(), max_frames));
}

// The size of the object itself is counted in any case. Device bytes stay 0 without a live handle
// or for a format without a bytes-per-pixel value.
MemoryUsage memory_usage(const Texture &texture) {
  MemoryUsage usage{sizeof(Texture), 0};
  const int32_t bpp = bytes_per_pixel(texture.format);
  if (!bgfx::isValid(texture.handle) || bpp < 0) return usage;
  for_each_level(texture, [&](uint8_t, int32_t w, int32_t h, int32_t d) {
    usage.device_bytes += uint64_t(w) * uint64_t(h) * uint64_t(d) * uint64_t(bpp);
  });
  return usage;
}

}  // namespace corvane::gpu
