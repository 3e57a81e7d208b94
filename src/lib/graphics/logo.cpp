// qvGfxLogo: generating, pixels by colour, copying, equality and the record.
#include "lib/graphics/logo.h"

#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/graphics/devobj_record.h"

namespace {

// Bits a pixel for a colour capacity.
unsigned BitsFor(int colours) { return colours <= 2 ? 1u : colours <= 16 ? 4u : 8u; }

}  // namespace

// The arithmetic is 64-bit, so bits times width cannot wrap for a 32-bit width. For 16 colours and
// width 5: 4 x 5 = 20 bits, (20 + 15) / 16 = 2 words, 4 bytes.
uint64_t GfxLogoRowSize(int colours, uint64_t width) { return (BitsFor(colours) * width + 15) / 16 * 2; }

qvGfxLogo::qvGfxLogo(const qvGfxLogo& o) : qvGfxDevObj(o) {
  Initialize();
  Copy(o);
}

qvGfxLogo::qvGfxLogo(unsigned int width, unsigned int height, const qvUnitSpan& resolution, int colours) {
  Initialize();
  Generate(width, height, resolution, colours);
}

qvGfxLogo::qvGfxLogo(const qvRegObj&) {
  Initialize();
  qvObj::Register(this);
}

qvGfxLogo& qvGfxLogo::operator=(const qvGfxLogo& o) {
  // Without this test, self-assignment would release the pixels in Cleanup() before Copy() could
  // read them.
  if (this == &o) return *this;
  // Copy() leaves data_ alone when the source has no pixels, so the old ones must go first.
  Cleanup();
  qvGfxDevObj::operator=(o);
  Copy(o);
  return *this;
}

void qvGfxLogo::Initialize() {
  width_ = height_ = 0;
  resolution_.Set(qvUnitSpan::UnitInch, 240);
  colours_ = 0;
  palette_.SetCount(0);
  data_.reset();
  rowSize_ = logoSize_ = 0;
}

void qvGfxLogo::Copy(const qvGfxLogo& o) {
  width_ = o.width_, height_ = o.height_;
  resolution_ = o.resolution_;
  colours_ = o.colours_;
  palette_ = o.palette_;
  palette_.SetNullItem(const_cast<qvArchArray<qvGfxColour>&>(o.palette_).NullItem());
  rowSize_ = o.rowSize_, logoSize_ = o.logoSize_;
  // A source with an array of size 0 still gives the copy a non-null one, so IsBuilt() answers the
  // same for both.
  if (o.data_ != nullptr) {
    data_ = std::make_unique<uint8_t[]>(logoSize_);
    if (logoSize_ > 0) std::memcpy(data_.get(), o.data_.get(), logoSize_);
  }
}

// The sizes and colours_ keep their old values here; callers that go on to fill the logo set them
// afterwards.
void qvGfxLogo::Cleanup() {
  data_.reset();
  palette_.SetCount(0);
}

void qvGfxLogo::Setup(unsigned int width, unsigned int height, const qvUnitSpan& resolution) {
  Cleanup();
  width_ = width, height_ = height;
  resolution_ = resolution;
}

void qvGfxLogo::Generate(unsigned int width, unsigned int height, const qvUnitSpan& resolution, int colours) {
  // Setup() runs before the checks, so a refused call has already dropped the old pixels and
  // palette entries.
  Setup(width, height, resolution);
  if (colours > 256) QvExThrow(qvGfxMsg::kLogoColours);
  const int capacity = colours <= 2 ? 2 : colours <= 16 ? 16 : 256;
  const uint64_t rowSize = GfxLogoRowSize(capacity, width);
  // Past this check the product fits the 32-bit logoSize_. With 256 colours, 65536 x 65536 gives
  // 4294967296, one too many, and is refused.
  if (static_cast<double>(rowSize) * height > 4294967295.0) QvExThrow(qvGfxMsg::kLogoTooLarge);
  colours_ = capacity;
  rowSize_ = static_cast<uint32_t>(rowSize);
  logoSize_ = static_cast<uint32_t>(rowSize * height);
  data_ = std::make_unique<uint8_t[]>(logoSize_);  // value-initialised: all black
  palette_.SetNullItem(qvGfxColour::Black());
  // Two-colour logos get their whole palette here, and the order matters: SetPixel() stores 0 or 1
  // directly, without searching the palette. Larger capacities start with no entries and gain them
  // through Colour().
  if (capacity == 2) {
    palette_.Append(qvGfxColour::Black());
    palette_.Append(qvGfxColour::White());
  }
}

void qvGfxLogo::Build() { QvExThrow(qvGfxMsg::kLogoNoBuild); }

void qvGfxLogo::SetRow(unsigned int y, const char* bytes) {
  // A logo without pixels ignores the call; y itself is not checked.
  if (data_ != nullptr && rowSize_ > 0) std::memcpy(Row(y), bytes, rowSize_);
}

void qvGfxLogo::SetLogo(const char* bytes) {
  if (data_ != nullptr && logoSize_ > 0) std::memcpy(data_.get(), bytes, logoSize_);
}

// The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
int qvGfxLogo::GetBit(unsigned int x, unsigned int y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }

void qvGfxLogo::SetBit(unsigned int x, unsigned int y, int value) {
  uint8_t& b = Row(y)[x / 8];
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
  b = static_cast<uint8_t>(value ? b | mask : b & ~mask);
}

int qvGfxLogo::GetNibble(unsigned int x, unsigned int y) const {
  const uint8_t b = Row(y)[x / 2];
  return x % 2 == 0 ? b >> 4 : b & 0x0F;
}

void qvGfxLogo::SetNibble(unsigned int x, unsigned int y, int value) {
  uint8_t& b = Row(y)[x / 2];
  // Masking keeps the value out of the neighbouring pixel. Writing 5 into byte 0xAB gives 0x5B for
  // an even x and 0xA5 for an odd one.
  const uint8_t v = static_cast<uint8_t>(value & 0x0F);
  b = static_cast<uint8_t>(x % 2 == 0 ? (b & 0x0F) | (v << 4) : (b & 0xF0) | v);
}

int qvGfxLogo::GetIndex(unsigned int x, unsigned int y) const {
  switch (colours_) {
    case 2: return GetBit(x, y);
    case 16: return GetNibble(x, y);
    case 256: return Row(y)[x];
    // A logo never generated has colours_ 0 and ends here, before any pixel is addressed.
    default: QvExThrow(qvGfxMsg::kLogoColours);
  }
}

void qvGfxLogo::SetIndex(unsigned int x, unsigned int y, int value) {
  switch (colours_) {
    case 2: SetBit(x, y, value != 0); break;
    case 16: SetNibble(x, y, value); break;
    case 256: Row(y)[x] = static_cast<uint8_t>(value); break;
    default: QvExThrow(qvGfxMsg::kLogoColours);
  }
}

// The search is linear and runs for each pixel painted by colour, up to 256 comparisons. A colour
// already present is reused, so painting adds no duplicates.
int qvGfxLogo::Colour(const qvGfxColour& c) {
  if (colours_ != 16 && colours_ != 256) QvExThrow(qvGfxMsg::kLogoColours);  // never generated
  for (uint32_t i = 0; i < palette_.Count(); ++i)
    if (palette_[i] == c) return static_cast<int>(i);
  // Tested after the search, so a full palette still accepts the colours it holds. It also keeps
  // the new index below the capacity, so it fits the pixel's 4 or 8 bits.
  if (palette_.Count() >= static_cast<uint32_t>(colours_)) QvExThrow(qvGfxMsg::kLogoPaletteFull);
  palette_.Append(c);
  return static_cast<int>(palette_.Count() - 1);
}

void qvGfxLogo::SetPixel(unsigned int x, unsigned int y, const qvGfxColour& colour) {
  if (colours_ == 2)
    SetIndex(x, y, colour.WhiteMono());
  else
    SetIndex(x, y, Colour(colour));
}

void qvGfxLogo::SetPixel(unsigned int x, unsigned int y, int value) {
  // The other branch may have to append black or white, so it too can raise 17890 on a full
  // palette.
  if (colours_ == 2)
    SetIndex(x, y, value != 0);
  else
    SetIndex(x, y, Colour(value ? qvGfxColour::Black() : qvGfxColour::White()));
}

qvGfxColour& qvGfxLogo::GetPixel(unsigned int x, unsigned int y, qvGfxColour& out) const {
  out = palette_[static_cast<uint32_t>(GetIndex(x, y))];
  return out;
}

int qvGfxLogo::GetPixel(unsigned int x, unsigned int y) const {
  const int index = GetIndex(x, y);
  return colours_ == 2 ? index : palette_[static_cast<uint32_t>(index)].WhiteMono();
}

// Compares the stored form, not the look: the same picture with its palette in another order is
// unequal, and the padding bits at row ends count too.
bool qvGfxLogo::operator==(const qvGfxLogo& o) const {
  if (!qvGfxDevObj::operator==(o) || width_ != o.width_ || height_ != o.height_ || resolution_ != o.resolution_ ||
      colours_ != o.colours_ || palette_.Count() != o.palette_.Count())
    return false;
  for (uint32_t i = 0; i < palette_.Count(); ++i)
    if (palette_[i] != o.palette_[i]) return false;
  if ((data_ == nullptr) != (o.data_ == nullptr)) return false;
  if (data_ == nullptr || logoSize_ == 0) return true;
  return logoSize_ == o.logoSize_ && std::memcmp(data_.get(), o.data_.get(), logoSize_) == 0;
}

// The order of the fields here must match the reads in Deserialize().
void qvGfxLogo::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    f->WriteNum(width_);
    f->WriteNum(height_);
    resolution_.Serialize(f, 0);
    f->WriteNum(colours_);
    palette_.Serialize(f, 0);
    f->WriteNum(rowSize_);
    // A logo without pixels writes none.
    const uint32_t size = data_ != nullptr ? logoSize_ : 0;
    f->WriteNum(size);
    if (size > 0) f->Write(data_.get(), size);
  });
}

void qvGfxLogo::Deserialize(qvStreamFile* f) {
  // The old pixels go first, so a record refused part-way leaves a logo without pixels, though
  // fields already read stay changed.
  Cleanup();
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    f->ReadNum(&width_);
    f->ReadNum(&height_);
    GfxReadSpan(resolution_, f);
    f->ReadNum(&colours_);
    palette_.Deserialize(f);
    f->ReadNum(&rowSize_);
    f->ReadNum(&logoSize_);
    // A logo with pixels has a capacity, rows of its width and as many rows as its height.
    if (logoSize_ != 0) {
      const bool capacity = colours_ == 2 || colours_ == 16 || colours_ == 256;
      // Together these tests keep every pixel inside the width and height within the data. The
      // product must be 64-bit: row size 4 and height 1073741825 make 4294967300, which would wrap
      // to 4 in 32 bits and match a logo size of 4.
      if (!capacity || rowSize_ != GfxLogoRowSize(colours_, width_) ||
          uint64_t{rowSize_} * height_ != logoSize_)
        QvExThrow(kGfxRecordCountPast);
      // Colour() relies on the count not exceeding the capacity.
      if (palette_.Count() > static_cast<uint32_t>(colours_)) QvExThrow(kGfxRecordCountPast);
    }
    f->CheckRecordCount(logoSize_, 1);
    // Made even for size 0, so a logo that was read counts as built.
    data_ = std::make_unique<uint8_t[]>(logoSize_);
    if (logoSize_ > 0 && f->Read(data_.get(), logoSize_) != logoSize_) {
      // A short read drops the array, so no partly filled picture is left behind.
      data_.reset();
      QvExThrow(kGfxRecordCountPast);
    }
  });
}
