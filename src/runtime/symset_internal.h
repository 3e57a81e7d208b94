// What the symbol-set files share among themselves: the module state, the built-in table,
// the key-file readers and the byte sink the translations write through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset.h"

// Message codes passed to the callback.
inline constexpr int kSymSetMsgOpen = 10;
inline constexpr int kSymSetMsgMemory = 11;
inline constexpr int kSymSetMsgNoTranslation = 50;
inline constexpr int kSymSetMsgInfo = 100;

// A user-defined set of the key file with the storage its record points into.
struct SymSetUserSet {
  SymSetInfo info{};
  std::vector<uint8_t> leadBytes;  // pairs, ended by a zero pair
};

struct SymSetState {
  std::string keyFile;  // as found; empty when none is named
  void (*keysFileHook)() = nullptr;
  bool keysFileHookCalled = false;
  SymSetCallback callback = nullptr;
  // unique_ptr keeps each record where it is while the list grows.
  std::vector<std::unique_ptr<SymSetUserSet>> userSets;
  bool userSetsLoaded = false;
  std::vector<SymSetId> order;  // "SymbolSetOrder"
  // The last lookup, as a one-entry cache.
  struct {
    bool valid = false;
    int kind = 0;
    bool isText = false;
    int32_t number = 0;
    std::string text;
    const SymSetInfo* result = nullptr;
  } last;
};

SymSetState& SymSetGetState();

// The built-in table in its order.
std::span<const SymSetInfo> SymSetBuiltins();
// The 82 built-in encoding names and the set each names.
struct SymSetEncodingName {
  const char* name;
  SymSetId set;
};
std::span<const SymSetEncodingName> SymSetEncodingNames();

// Key kinds of SymSetFind.
enum SymSetKeyKind { kSymSetKeyNumber, kSymSetKeyWinCharSet, kSymSetKeyAbbrev, kSymSetKeyWinCodePage,
                     kSymSetKeyOemCodePage, kSymSetKeyDescription };
const SymSetInfo* SymSetFind(SymSetKeyKind kind, int32_t number);
const SymSetInfo* SymSetFind(SymSetKeyKind kind, std::string_view text);
void SymSetForgetLookup();

// The Unicode forms: 102 itself and the sets that pass through it.
bool SymSetIsUnicodeForm(SymSetId set);

// Key-file values; with no key file named every key reads as missing (the default).
std::string SymSetKeyString(std::string_view section, std::string_view key, std::string_view def = {},
                            std::size_t size = 256);
int SymSetKeyInt(std::string_view section, std::string_view key, int def);
// The keys of a section (at most maxChars of names); empty when there are none.
std::vector<std::string> SymSetKeyNames(std::string_view section, std::size_t maxChars);
// The codes of a comma-separated list, each read with SymSetParseCode.
std::vector<int32_t> SymSetParseCodeList(std::string_view text);
// The directory of the key file, with its separator; "" when none is named.
std::string SymSetKeysDirectory();

// Where a translation writes: a bounded buffer, or (with a null buffer) nowhere, only
// counting. Writers check Room() before a character so that a character is written whole
// or not at all.
class SymSetSink {
 public:
  SymSetSink(char* dst, std::size_t size) : dst_(dst), size_(dst ? size : SIZE_MAX) {}
  bool Room(std::size_t n) const { return size_ - used_ >= n; }
  void Put(uint8_t b) {
    if (dst_) dst_[used_] = static_cast<char>(b);
    ++used_;
  }
  // A 16-bit unit, high byte first.
  void PutBE(uint16_t u) {
    Put(static_cast<uint8_t>(u >> 8));
    Put(static_cast<uint8_t>(u & 0xFF));
  }
  std::size_t used() const { return used_; }
  std::size_t room() const { return size_ - used_; }
  bool counting() const { return dst_ == nullptr; }

 private:
  char* dst_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Whether each byte is a lead byte of the set, as SymSetIsLeadByte tells, in one go.
void SymSetLeadBytes(SymSetId set, std::array<bool, 256>& lead);

// Drops the character-length tables of the sets (SymSetTerm, a new key file: a user-defined
// set may appear).
void SymSetForgetCharLengths();

// Frees what the translation and buffer files hold (SymSetTerm).
void SymSetFreeTranslations();
void SymSetBufFreeAll();
