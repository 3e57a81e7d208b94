// Filling an attribute: qvTextAttrSource sets values on a target and marks each one set;
// its finishing step disables on the target every attribute not marked. qvTextAtSrcCopy
// copies from another attribute (0 copy, 1 override, 2 fill the disabled ones);
// qvTextAtSrcSerial writes and reads the archive record (attr_archive.cpp). Each does its
// whole work in its constructor.
#pragma once
#include <cstdint>

#include "lib/richtext/attr.h"

class qvStreamFile;

namespace qvTextBit {
// The flag bits of the archive record; 0x1000 stands for overline and transparency both.
constexpr uint32_t kPooled = 0x1, kFont = 0x2, kTypeface = 0x4, kSize = 0x8, kWeight = 0x10, kItalic = 0x20,
                   kUnderline = 0x40, kColour = 0x80, kColourBg = 0x100, kStyle = 0x200, kShade = 0x400,
                   kShadeScale = 0x800, kOverTrans = 0x1000, kSpacing = 0x2000, kMarginL = 0x4000,
                   kMarginR = 0x8000, kJustV = 0x10000, kJustH = 0x20000, kTabs = 0x40000, kSpecial = 0x80000,
                   kInvisible = 0x100000, kInvisChar = 0x200000, kSpaceBefore = 0x400000, kSpaceAfter = 0x800000,
                   kWierdWrap = 0x1000000, kBaseLine = 0x2000000, kShift = 0x4000000;
constexpr uint32_t kFontGroup = 0x3E;
constexpr uint32_t kGfxGroup = 0x1FC0;
}  // namespace qvTextBit

class qvTextAttrSource {
 public:
  explicit qvTextAttrSource(qvTextAttr& target) : target_(&target) {}
  virtual ~qvTextAttrSource() = default;
  qvTextAttrSource(const qvTextAttrSource&) = delete;
  qvTextAttrSource& operator=(const qvTextAttrSource&) = delete;

 protected:
  // The marks: the flag bits, and for the attributes without a bit of their own
  // (overline and transparency share 0x1000; encoding and strikeout have none) marks
  // beyond the archive's bits.
  static constexpr uint32_t kMarkOverline = 0x8000000, kMarkTransparent = 0x10000000, kMarkEncoding = 0x20000000,
                            kMarkStrikeout = 0x40000000;
  void Mark(uint32_t bits) { marks_ |= bits; }
  int Marked(uint32_t bits) const { return (marks_ & bits) == bits; }
  // Disables every attribute not marked; encoding and strikeout only when `unbitted`.
  void Finish(int unbitted);

  qvTextAttr* target_;
  uint32_t marks_ = 0;
};

class qvTextAtSrcCopy : public qvTextAttrSource {
 public:
  enum Mode { Copy = 0, Override = 1, Fill = 2 };
  qvTextAtSrcCopy(qvTextAttr& target, const qvTextAttr& other, int mode);
};

class qvTextAtSrcSerial : public qvTextAttrSource {
 public:
  // Writes the body of attr (all but the first version).
  qvTextAtSrcSerial(const qvTextAttr& attr, qvStreamFile* f, int usePool);
  // Reads the body into target.
  qvTextAtSrcSerial(qvStreamFile* f, qvTextAttr& target);
};
