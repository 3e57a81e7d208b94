// The process-wide table of GDI objects: fonts, brushes, pens, bitmaps, regions,
// palettes, pictures and contexts, each a 32-bit handle.
//
// A handle is (generation << 22) | (slot + 1): 4,194,303 objects can live at once, and a
// slot's handle changes each time the slot is reused, so a stale handle finds nothing
// (until the slot has been reused 512 times). Stock objects are the values with bit 31
// set and are not in the table. Lookups hand out shared pointers: an object deleted while
// a call still uses it lives until that call ends. One mutex guards the table; the
// objects themselves belong to the thread that draws with them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "port/gdi/gdi_types.h"

namespace port::gdi {

enum class HandleKind : uint8_t { kNone, kFont, kBrush, kPen, kBitmap, kRegion, kPalette, kMetafile, kDc };

// A device-dependent bitmap: pixels 0x00RRGGBB, rows top-down. A monochrome bitmap shows
// every pixel as black or white, whichever is nearer.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitsPixel = 32;  // 1 or 32
  std::vector<uint32_t> pixels;
  // Bytes of one row as GetBitmapBits lays it out (even).
  int32_t WidthBytes() const { return bitsPixel == 1 ? (width + 15) / 16 * 2 : width * 4; }
  uint32_t At(int32_t x, int32_t y) const;  // as the bitmap shows it
};
// The largest bitmap made: 2^28 pixels.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;
// The colour a monochrome surface shows for c.
uint32_t NearestMono(uint32_t rgb);

// A region in device pixels: disjoint rectangles (right and bottom excluded).
struct Region {
  std::vector<Rect> rects;
};

struct Palette {
  std::vector<ColorRef> entries;
};

class HandleTable {
 public:
  static HandleTable& Get();

  // The new handle, 0 when the table is full.
  uint32_t Add(HandleKind kind, std::shared_ptr<void> object);
  // The object of a handle of that kind, or nothing.
  std::shared_ptr<void> Find(uint32_t handle, HandleKind kind) const;
  template <class T>
  std::shared_ptr<T> Find(uint32_t handle, HandleKind kind) const {
    return std::static_pointer_cast<T>(Find(handle, kind));
  }
  HandleKind KindOf(uint32_t handle) const;
  // Removes a handle of that kind: false when there is none or it is selected somewhere.
  // One that only saved states hold stays until the last of them lets it go.
  bool Remove(uint32_t handle, HandleKind kind);
  // Removes it whether selected or not (its owner ends).
  void Drop(uint32_t handle);
  // Selection counts: a selected object is not removed.
  void Retain(uint32_t handle);
  void Release(uint32_t handle);
  int Selections(uint32_t handle) const;
  // Holds by saved device-context states: a held object that was removed ends when it is
  // neither held nor selected any more.
  void Hold(uint32_t handle);
  void Unhold(uint32_t handle);
  std::size_t Live() const;
  // The live handles of a kind.
  std::vector<uint32_t> Handles(HandleKind kind) const;

 private:
  struct Slot {
    uint32_t generation = 0;
    HandleKind kind = HandleKind::kNone;
    int selected = 0;
    int held = 0;
    bool removed = false;  // removed while held: ends when it is let go
    std::shared_ptr<void> object;
  };
  const Slot* SlotOf(uint32_t handle) const;
  void FreeLocked(uint32_t handle, std::shared_ptr<void>& gone);
  // Frees a removed object that nothing holds or selects any more.
  void EndIfLetGoLocked(uint32_t handle, std::shared_ptr<void>& gone);
  // Changes a count of a live handle (never below 0); a removed object let go ends.
  void Count(uint32_t handle, int Slot::*count, int by);
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::size_t live_ = 0;
};

}  // namespace port::gdi
