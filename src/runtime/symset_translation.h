// Translation descriptors: one per ordered pair of symbol sets that converts directly.
//
//   kind  form                                      made from
//   0     256-byte table (single-byte to single)    built-in table, or identity + overrides
//   1     256 16-bit codes (single-byte to wider)   default character + table file + overrides
//   2     sorted pairs + overrides (wider sources)  table file (+ overrides)
//   3     function                                  built-in (Shift-JIS/JIS, double-byte
//                                                   replacement)
//
// The 18 built-in descriptors come first, then the user translations of the key file's
// "Translate %d to %d" sections, created on first use. A descriptor is made ready once
// (table file loaded, key-file overrides applied); one that fails counts as missing from
// then on. Pairs without any translation are remembered in the known-missing list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/symset.h"
#include "runtime/symset_internal.h"

enum SymSetTranslationKind : int {
  kSymSetByteTable = 0,
  kSymSetWideTable = 1,
  kSymSetPairTable = 2,
  kSymSetFunction = 3,
  kSymSetIdentity = 4,  // 102 to 102
};

struct SymSetPair {
  uint16_t source;
  uint16_t target;
};

// One key-file override of a pair table: a range of source codes mapped to a fixed code
// or shifted by an offset.
struct SymSetOverride {
  int32_t first;
  int32_t last;
  bool fixed;
  int32_t target;
  int32_t offset;
};

struct SymSetPairs {
  std::vector<SymSetPair> pairs;  // sorted by source, one entry per source
  uint16_t defaultChar = 0x20;
  std::vector<SymSetOverride> overrides;
};

// Writes the translation of source into sink (which may only count) and gives false
// when it cannot translate at all.
using SymSetTranslateFn = bool (*)(SymSetId from, SymSetId to, const uint8_t* source, std::size_t length,
                                   SymSetSink& sink);

struct SymSetTranslation {
  SymSetId source = -1;
  SymSetId target = -1;
  int kind = kSymSetByteTable;
  std::array<uint8_t, 256> bytes{};   // kind 0
  std::array<uint16_t, 256> codes{};  // kind 1
  std::unique_ptr<SymSetPairs> pairs;  // kind 2, once loaded
  std::vector<uint16_t> direct;        // kind 2: the target of each of the 65536 codes, built once used a while
  std::size_t lookedUp = 0;            // kind 2: source bytes translated before the table was built
  SymSetTranslateFn function = nullptr;  // kind 3
  std::string tableFile;  // kind 2 user translations
  bool loaded = false;
  bool failed = false;
  uint8_t defaultByte = 0x20;
  uint16_t defaultCode = 0x20;
  // Lead bytes of both sets, looked up at the first translation.
  bool leadsKnown = false;
  std::array<bool, 256> sourceLead{};
  std::array<bool, 256> targetLead{};
};

// The descriptor for the pair, or nullptr (the pair is then on the known-missing list).
SymSetTranslation* SymSetFindTranslation(SymSetId from, SymSetId to);
// The descriptor for the pair that failed to load, or nullptr. It no longer translates,
// but still says how a text of the pair is copied.
SymSetTranslation* SymSetFindFailedTranslation(SymSetId from, SymSetId to);
// Makes the descriptor ready once; true when it is loaded and has not failed.
bool SymSetTranslationReady(SymSetTranslation& t);
// Creates the user translation of a key-file section (nullptr for sources of classes
// without a translation kind).
SymSetTranslation* SymSetAddUserTranslation(SymSetId from, SymSetId to);
// Applies the key file's overrides for the descriptor's pair; false when its table file
// cannot be loaded.
bool SymSetLoadOverrides(SymSetTranslation& t);
// The target code of a pair table for a source code.
uint16_t SymSetMapCode(const SymSetPairs& p, uint16_t code);
// Whether a ready pair or wide table gives each printable ASCII character (32 to 126) as
// that character, read from its codes as SymSetTranslate reads them: with fromUnits each
// comes as the two bytes of a 16-bit unit (a text of 102), else as its byte; with
// intoUnits each goes out as a unit, else as a byte. Nothing where the tables do not
// answer alone (another kind, a printable byte that leads a code, bytes or units not as
// asked).
std::optional<bool> SymSetTableKeepsAscii(SymSetTranslation& t, bool fromUnits, bool intoUnits);

// Runs the descriptor over source into sink: the table, pair or function translation, or
// the identity. A descriptor that is not ready copies (a byte table widening each byte to
// a 16-bit unit for a two-byte target).
void SymSetTranslate(SymSetTranslation& t, const uint8_t* source, std::size_t length, SymSetSink& sink);

// The known-missing list (at most 512 pairs).
bool SymSetIsKnownMissing(SymSetId from, SymSetId to);
void SymSetAddMissing(SymSetId from, SymSetId to);
// True once the list is full: a missing pair is then reported at every conversion.
bool SymSetMissingListFull();
// Reports code 50 for the pair unless it was reported before; the pair counts as missing
// from then on.
void SymSetReportMissing(SymSetId from, SymSetId to);

// The built-in functions (kind 3).
bool SymSetShiftJISToJIS(SymSetId from, SymSetId to, const uint8_t* source, std::size_t length, SymSetSink& sink);
bool SymSetJISToShiftJIS(SymSetId from, SymSetId to, const uint8_t* source, std::size_t length, SymSetSink& sink);
bool SymSetDoubleByteReplace(SymSetId from, SymSetId to, const uint8_t* source, std::size_t length,
                             SymSetSink& sink);
// One code of the Shift-JIS and JIS arithmetic, for the functions above and their tests.
uint16_t SymSetShiftJISCodeToJIS(uint16_t code);
uint16_t SymSetJISCodeToShiftJIS(uint16_t code);

// The 14 built-in byte tables, in the order of kSymSetByteTableInfos.
const std::array<uint8_t, 256>& SymSetBuiltinByteTable(std::size_t index);
