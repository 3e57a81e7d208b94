// The symbol-set module's state and life cycle, its options and messages, and the record
// lookups with their one-entry cache.
#include <array>

#include "runtime/strutil.h"
#include "runtime/symset_charmap.h"
#include "runtime/symset.h"
#include "runtime/symset_internal.h"
#include "runtime/symset_roundtrip.h"

SymSetOptions g_symSetOptions;

namespace {

SymSetState g_symsets;

// Built-in records by number, for numbers 0 to 255.
const std::array<const SymSetInfo*, 256>& Index() {
  // Built once and kept through SymSetTerm, since it points only at built-in records. When a
  // number occurs twice the first record stays, as a search in table order would give.
  static const std::array<const SymSetInfo*, 256> index = [] {
    std::array<const SymSetInfo*, 256> t{};
    for (const SymSetInfo& s : SymSetBuiltins())
      if (s.number >= 0 && s.number < 256 && !t[static_cast<std::size_t>(s.number)])
        t[static_cast<std::size_t>(s.number)] = &s;
    return t;
  }();
  return index;
}

// A key kind that belongs to the text overload matches nothing here, so such a lookup ends in
// nullptr.
bool Matches(const SymSetInfo& s, SymSetKeyKind kind, int32_t number) {
  switch (kind) {
    case kSymSetKeyNumber: return s.number == number;
    case kSymSetKeyWinCharSet: return s.winCharSet == number;
    case kSymSetKeyWinCodePage: return s.winCodePage == number;
    case kSymSetKeyOemCodePage: return s.oemCodePage == number;
    default: return false;
  }
}

bool Matches(const SymSetInfo& s, SymSetKeyKind kind, std::string_view text) {
  switch (kind) {
    case kSymSetKeyAbbrev: return StrEqualNoCase(s.abbrev, text);
    case kSymSetKeyDescription: return StrEqualNoCase(s.description, text);
    default: return false;
  }
}

// Steps 3 and 4 of a lookup: the built-in table in its order, then the user-defined sets
// (loaded on the first miss).
template <typename Key>
const SymSetInfo* Search(SymSetKeyKind kind, Key key, bool searchBuiltins) {
  // A caller passes false when the index has already shown that no built-in set has the number.
  if (searchBuiltins)
    for (const SymSetInfo& s : SymSetBuiltins())
      if (Matches(s, kind, key)) return &s;
  SymSetLoadUserSets();
  for (const auto& u : g_symsets.userSets)
    if (Matches(u->info, kind, key)) return &u->info;
  return nullptr;
}

const SymSetInfo* Info(SymSetId set) { return SymSetGet(set); }

}  // namespace

SymSetState& SymSetGetState() { return g_symsets; }

void SymSetForgetLookup() { g_symsets.last.valid = false; }

// Number 210, when not built in, misses the index, then tries the cache, then searches the
// user-defined sets alone. A number outside 0 to 255, or another kind of key, searches both lists.
const SymSetInfo* SymSetFind(SymSetKeyKind kind, int32_t number) {
  // Every built-in number is below 256, so the index stands for the table; a built-in set
  // is found there whatever the last lookup was, which the text path asks for at every
  // character.
  const bool byNumber = kind == kSymSetKeyNumber && number >= 0 && number < 256;
  if (byNumber)
    if (const SymSetInfo* builtin = Index()[static_cast<std::size_t>(number)]) return builtin;
  auto& last = g_symsets.last;
  // The cached result may be nullptr, so a repeated miss costs no search. That is why
  // SymSetSetKeysFile must call SymSetForgetLookup: a set missing before may exist in the new
  // file.
  if (last.valid && !last.isText && last.kind == kind && last.number == number) return last.result;
  const SymSetInfo* found = byNumber ? Search(kind, number, false) : Search(kind, number, true);
  last.valid = true, last.isText = false, last.kind = kind, last.number = number, last.result = found;
  return found;
}

const SymSetInfo* SymSetFind(SymSetKeyKind kind, std::string_view text) {
  auto& last = g_symsets.last;
  // Compared without case, as Matches does, so "ABC" after "abc" is a hit. Number and text lookups
  // share the one entry and displace each other; isText keeps them from being confused.
  if (last.valid && last.isText && last.kind == kind && StrEqualNoCase(last.text, text)) return last.result;
  const SymSetInfo* found = Search(kind, text, true);
  last.valid = true, last.isText = true, last.kind = kind, last.text = std::string(text), last.result = found;
  return found;
}

void SymSetInit(const char* keyFile, SymSetCallback callback, int level, int copyUnchanged, int searchPastOverride) {
  void (*hook)() = g_symsets.keysFileHook;
  SymSetTerm();
  g_symsets.keysFileHook = hook;
  g_symsets.callback = callback;
  // The callback and level must be in place before the key file is named, because
  // SymSetSetKeysFile reports whether it opened, and SymSetTerm has just reset both.
  SymSetSetOptions(level, copyUnchanged, searchPastOverride);
  if (keyFile && *keyFile) SymSetSetKeysFile(keyFile);
  // With no key file named, this first read runs the hook, which may name one. A list "3,1,-1,7"
  // leaves 3 and 1 in the order.
  for (int32_t n : SymSetParseCodeList(SymSetKeyString("Preferences", "SymbolSetOrder", "", 1024))) {
    if (n == kSymSetNone) break;  // -1 ends the list
    g_symsets.order.push_back(n);
  }
  // Builds the table now rather than at the first character lookup.
  Index();
}

void SymSetTerm() {
  SymSetCharMapForget();
  SymSetRoundTripForget();
  SymSetForgetCharLengths();
  SymSetFreeTranslations();
  SymSetBufFreeAll();
  void (*hook)() = g_symsets.keysFileHook;
  // This frees the user-defined records, so pointers to them from SymSetFind or
  // SymSetGetDescription end here; those to built-in records stay good. It also clears
  // keysFileHookCalled, which lets the kept hook run again.
  g_symsets = SymSetState{};
  g_symsets.keysFileHook = hook;
  g_symSetOptions = SymSetOptions{};
}

void SymSetSetOptions(int level, int copyUnchanged, int searchPastOverride) {
  g_symSetOptions = SymSetOptions{level, copyUnchanged, searchPastOverride};
}

// Code 11 has level 1, code 50 level 2 and code 100 level 3; a code outside both ranges, such as
// 150, counts as level 1. A message passes when the option level is at least its own, so level 0
// silences everything.
void SymSetReport(int code, const char* text1, const char* text2) {
  int level = 1;
  if (code >= 50 && code <= 99) level = 2;
  else if (code >= 100 && code <= 149) level = 3;
  if (g_symsets.callback && g_symSetOptions.level >= level)
    g_symsets.callback(code, level, text1 ? text1 : "", text2 ? text2 : "");
}

const SymSetInfo* SymSetGet(SymSetId number) { return SymSetFind(kSymSetKeyNumber, number); }

SymSetId SymSetFromAbbrev(std::string_view abbrev) {
  const SymSetInfo* s = SymSetFind(kSymSetKeyAbbrev, abbrev);
  return s ? s->number : kSymSetNone;
}

SymSetId SymSetFromWinCharSet(int32_t charSet, SymSetId symbolSet) {
  // Several sets may share a character set; the first in table order is taken, and user-defined
  // sets come after the built-in ones.
  const SymSetInfo* s = SymSetFind(kSymSetKeyWinCharSet, charSet);
  if (!s) return kSymSetNone;
  // The symbol character set stands for any symbol font; the caller's set says which.
  if (charSet == 2 && s->number == kSymSetSymbolic && symbolSet != kSymSetNone) return symbolSet;
  return s->number;
}

const char* SymSetGetDescription(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->description : "";
}

const char* SymSetGetAbbrev(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->abbrev : "";
}

int32_t SymSetGetClosestWinCharSet(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->closestWinCharSet : -1;
}

int32_t SymSetGetWinCodePage(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->winCodePage : 0;
}

// An unknown set counts as single-byte, so the class cannot tell whether a set exists.
int32_t SymSetGetClass(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->encodingClass : kSymSetClassSingle;
}

int32_t SymSetGetFontType(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s ? s->fontType : kFontTypeUnknown;
}

// -1 means an unknown set or output language. User-defined sets give 0 for the languages handled
// here, as ReadUserSet stores no replacement, so callers must tell 0 from -1.
SymSetId SymSetGetDeviceSet(SymSetId set, int outputLanguage) {
  const SymSetInfo* s = Info(set);
  if (!s) return kSymSetNone;
  switch (outputLanguage) {
    case 0:
    case 13: return s->pclReplacement;
    case 1: return s->psReplacement;
    case 98: return s->pdfReplacement;
    default: return kSymSetNone;
  }
}

bool SymSetIsAsian(SymSetId set) { return SymSetGetFontType(set) == kFontTypeAsian; }

// True also for lead-byte sets, where one-byte and two-byte characters mix, so it does not promise
// a fixed width. Four-byte and UTF sets give false here but true in SymSetIsMultiByte.
bool SymSetIsTwoByte(SymSetId set) {
  const SymSetInfo* s = Info(set);
  return s && (s->encodingClass == kSymSetClassLeadByte || s->encodingClass == kSymSetClassTwoByte);
}

bool SymSetIsMultiByte(SymSetId set) {
  const SymSetInfo* s = Info(set);
  if (!s) return false;
  switch (s->encodingClass) {
    case kSymSetClassLeadByte:
    case kSymSetClassTwoByte:
    case kSymSetClassFourByte:
    case kSymSetClassUTF7:
    case kSymSetClassUTF8: return true;
    // The reserved and unknown classes land here, so a user-defined set with an unlisted
    // BytesPerCharacter is not multi-byte.
    default: return false;
  }
}

// Decided by number alone, without a lookup, so it neither touches the cache nor loads the
// user-defined sets.
bool SymSetIsUnicodeForm(SymSetId set) {
  switch (set) {
    case kSymSetUnicode:
    case kSymSetUnicodeLE:
    case kSymSetUTF7:
    case kSymSetUTF8:
    case kSymSetUnicodeBEBOM:
    case kSymSetUnicodeBOM: return true;
    default: return false;
  }
}
