// qvGfxLogo: a device-independent raster picture of 2, 16 or 256 colours with its palette
// and the size of one pixel (1/300 inch unless a reader or caller says otherwise).
//
// Pixels: row y starts at byte y x row size, the top row first; rows are padded to 16
// bits: row size = ((bits x width + 15) / 16) x 2.
//   2 colours    1 bit a pixel, pixel x is bit 7 - x % 8 of byte x / 8; 0 is palette
//                entry 0 (black), 1 entry 1 (white)
//   16 colours   4 bits, pixel x in byte x / 2, the high nibble for even x
//   256 colours  8 bits, pixel x is byte x
//
// Record: [type id] | device-object record | version 0 (u) | width (u) | height (u) |
//   resolution (qvUnitSpan record) | colours (s) | palette (qvArchArray record: version,
//   count, grow step, colour records) | row size (u) | logo size (u) | logo size bytes
// A record whose row size does not fit its width and colours, whose logo size is not row
// size x height, or whose pixels the record does not hold is refused (16670) before
// anything is allocated for it.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/arch_array.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/devobj.h"
#include "lib/graphics/gfx_ids.h"

class qvGfxLogo : public qvGfxDevObj {
 public:
  qvGfxLogo() { Initialize(); }
  qvGfxLogo(const qvGfxLogo& o);
  qvGfxLogo(unsigned int width, unsigned int height, const qvUnitSpan& resolution, int colours);
  explicit qvGfxLogo(const qvRegObj&);
  qvGfxLogo& operator=(const qvGfxLogo& o);
  ~qvGfxLogo() override = default;

  qvObj* NewInstance() const override { return new (std::nothrow) qvGfxLogo(); }
  uint16_t Type() const override { return qvGfxType::kLogo; }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  virtual int IsBuilt() const { return data_ != nullptr; }
  // Raises 17459: a plain logo has nothing to build its pixels from.
  virtual void Build();

  // Pixel data for the size and colour count (2 or less: 2; up to 16: 16; up to 256: 256;
  // more raises 17888); pixel data past 4294967295 bytes raises 17889. The pixels start
  // black (0).
  void Generate(unsigned int width, unsigned int height, const qvUnitSpan& resolution, int colours);

  unsigned int Width() const { return width_; }
  unsigned int Height() const { return height_; }
  const qvUnitSpan& Resolution() const { return resolution_; }
  int Colours() const { return colours_; }
  int Monochrome() const { return colours_ == 2; }
  unsigned int RowSize() const { return rowSize_; }
  unsigned int LogoSize() const { return logoSize_; }
  const qvArchArray<qvGfxColour>& Palette() const { return palette_; }
  const char* GetLogo() const { return reinterpret_cast<const char*>(data_.get()); }
  const char* GetRow(unsigned int y) const { return reinterpret_cast<const char*>(Row(y)); }
  // Row size bytes into row y (below the height); logo size bytes over the pixels.
  void SetRow(unsigned int y, const char* bytes);
  void SetLogo(const char* bytes);

  // Coordinates are the caller's to keep inside a generated logo.
  void SetPixel(unsigned int x, unsigned int y, const qvGfxColour& colour);
  // Two colours: non-zero is white. 16 and 256: non-zero paints black, 0 white.
  void SetPixel(unsigned int x, unsigned int y, int value);
  qvGfxColour& GetPixel(unsigned int x, unsigned int y, qvGfxColour& out) const;
  // Two colours: the bit; otherwise whether the pixel's colour is light.
  int GetPixel(unsigned int x, unsigned int y) const;

  bool operator==(const qvGfxLogo& o) const;
  bool operator!=(const qvGfxLogo& o) const { return !(*this == o); }

 protected:
  // Releases the pixels and empties the palette, then takes the three values.
  void Setup(unsigned int width, unsigned int height, const qvUnitSpan& resolution);

 private:
  void Initialize();
  void Copy(const qvGfxLogo& o);
  void Cleanup();
  uint8_t* Row(unsigned int y) const { return data_.get() + static_cast<std::size_t>(y) * rowSize_; }
  int GetBit(unsigned int x, unsigned int y) const;
  void SetBit(unsigned int x, unsigned int y, int value);
  int GetNibble(unsigned int x, unsigned int y) const;
  void SetNibble(unsigned int x, unsigned int y, int value);
  int GetIndex(unsigned int x, unsigned int y) const;
  void SetIndex(unsigned int x, unsigned int y, int value);
  // The palette index of the colour, appended when new; 17890 when the palette is full.
  int Colour(const qvGfxColour& c);

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  qvUnitSpan resolution_;
  int32_t colours_ = 0;
  qvArchArray<qvGfxColour> palette_;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t rowSize_ = 0;
  uint32_t logoSize_ = 0;
};

// The row size of a logo: bits a pixel for the colour capacity (1, 4 or 8) and the width.
uint64_t GfxLogoRowSize(int colours, uint64_t width);
