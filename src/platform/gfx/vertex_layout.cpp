/*
 * Builds a vertex layout by appending attributes in call order: each add packs the format into a
 * 16-bit code, takes the running stride as the attribute's offset and then grows the stride.
 * decode unpacks the code again.
 */
#include "platform/gfx/gfx.h"

namespace gfx {
namespace {

uint16_t attrib_bytes(uint8_t num, AttribType::Enum type) {
  switch (type) {
    case AttribType::Uint8: return num;
    case AttribType::Uint10: return 4;  // packed 10:10:10:2
    case AttribType::Int16:
    case AttribType::Half: return uint16_t(2 * num);
    default: return uint16_t(4 * num);
  }
}

}  // namespace

VertexLayout &VertexLayout::begin(RendererType::Enum) {
  *this = VertexLayout{};
  return *this;
}

VertexLayout &VertexLayout::add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type,
                                bool normalized, bool as_int) {
  num = num < 1 ? 1 : (num > 4 ? 4 : num);
  // Bits 0-1 hold num - 1, bits 2-4 the type, bit 5 normalized and bit 6 as_int. The added 1 keeps
  // the code of an added attribute from being 0, and decode takes it off first.
  m_attributes[attrib] =
      uint16_t(1 + ((num - 1) | (uint16_t(type) << 2) | (normalized << 5) | (as_int << 6)));
  m_offset[attrib] = m_stride;
  m_stride = uint16_t(m_stride + attrib_bytes(num, type));
  return *this;
}

VertexLayout &VertexLayout::skip(uint8_t bytes) {
  m_stride = uint16_t(m_stride + bytes);
  return *this;
}

void VertexLayout::end() {}

void VertexLayout::decode(Attrib::Enum attrib, uint8_t &num, AttribType::Enum &type,
                          bool &normalized, bool &as_int) const {
  const uint16_t code = uint16_t(m_attributes[attrib] - 1);
  num = uint8_t((code & 3) + 1);
  type = AttribType::Enum((code >> 2) & 7);
  normalized = (code >> 5) & 1;
  as_int = (code >> 6) & 1;
}

}  // namespace gfx
