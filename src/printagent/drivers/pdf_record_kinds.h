// The record kinds of the PDF preparation file (see pdf_prep.cpp for its layout), their
// words, and the lookup from a word's four bytes to its kind.
#pragma once

#include <cstdint>
#include <string_view>

namespace pdf {

// Record kinds of the preparation file, numbered in the order of the reader's table.
enum RecordKind : int {
  kRecXOBJ = 1,
  kRecFONT,
  kRecENCD,
  kRecHEDR,
  kRecXGRA,
  kRecPAGE,
  kRecPGCT,
  kRecFORM,
  kRecCWTH,
  kRecFDSC,
  kRecFELD,
  kRecFNTF,
  kRecFDST,
  kRecFCID,
  kRecXCMP,
  kRecSREF,
  kRecPREF,
  kRecCMAP,
  kRecSUBF,
  kRecCTOG,
  kRecEGRA,
};
inline constexpr int kRecordKinds = 21;
// The kind's word, "" for a number that is no kind.
const char* RecordKindName(int kind);

// The kind words, in the order of RecordKind.
inline constexpr std::string_view kRecordKindWords[kRecordKinds] = {
    "XOBJ", "FONT", "ENCD", "HEDR", "XGRA", "PAGE", "PGCT", "FORM", "CWTH", "FDSC", "FELD",
    "FNTF", "FDST", "FCID", "XCMP", "SREF", "PREF", "CMAP", "SUBF", "CTOG", "EGRA"};

// A kind word is looked up for every record of the file, so the words sit in a table of
// 32 slots by a hash of their four bytes taken as one number (first byte lowest): the top
// five bits of that number times a multiplier found by trying, which gives each word a
// slot of its own (checked below).
namespace kind_slots {
inline constexpr uint32_t kMultiplier = 0x4FEA852Bu;
constexpr uint32_t Packed(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
constexpr uint32_t Packed(std::string_view w) {
  const uint8_t b[4] = {static_cast<uint8_t>(w[0]), static_cast<uint8_t>(w[1]), static_cast<uint8_t>(w[2]),
                        static_cast<uint8_t>(w[3])};
  return Packed(b);
}
constexpr unsigned Slot(uint32_t packed) { return (packed * kMultiplier) >> 27; }
struct Entry {
  uint32_t packed = 0;
  int kind = 0;
};
struct Table {
  Entry slots[32];
};
constexpr Table Build() {
  Table t{};
  for (int i = 0; i < kRecordKinds; ++i) {
    const uint32_t packed = Packed(kRecordKindWords[i]);
    t.slots[Slot(packed)] = {packed, i + 1};
  }
  return t;
}
inline constexpr Table kTable = Build();
// No two words share a slot: each finds its own kind.
static_assert([] {
  for (int i = 0; i < kRecordKinds; ++i)
    if (kTable.slots[Slot(Packed(kRecordKindWords[i]))].kind != i + 1) return false;
  return true;
}());
}  // namespace kind_slots

// The record kind whose word is the four bytes at p, 0 for none.
inline int RecordKindAt(const uint8_t* p) {
  const uint32_t packed = kind_slots::Packed(p);
  const kind_slots::Entry& e = kind_slots::kTable.slots[kind_slots::Slot(packed)];
  return e.packed == packed ? e.kind : 0;
}

}  // namespace pdf
