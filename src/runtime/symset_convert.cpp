// Conversion between symbol sets.
//
// The way of one text, from set F to set T:
//   T = -2             each byte becomes '*' (lowest bit set) or '%'
//   F = T              copied
//   F or T a Unicode form (103, 107, 108, 117, 118)
//                      decoded to 102 first / encoded from 102 last; 102 stands in
//   direct descriptor  translated by it (table, pairs, function, identity for 102-102)
//   none               through 102 when F to 102 and 102 to T both exist and neither set
//                      is Symbolic (7); otherwise reported once (code 50) and copied
//                      unchanged or blanked by the copy option
// The length is the same way run with a sink that only counts, so that a conversion
// always fits the length computed for it.
#include "runtime/symset_convert.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "runtime/symset_buffers.h"
#include "runtime/symset_charmap.h"
#include "runtime/symset_codecs.h"
#include "runtime/symset_internal.h"
#include "runtime/symset_roundtrip.h"
#include "runtime/symset_translation.h"

namespace {

SymSetId Pivoted(SymSetId set) { return SymSetIsUnicodeForm(set) ? kSymSetUnicode : set; }

bool Usable(SymSetTranslation* t) { return t && SymSetTranslationReady(*t); }

void CopyOrBlank(std::string_view source, SymSetSink& out) {
  if (SymSetGetOptions().copyUnchanged) {
    for (std::size_t i = 0; i < source.size() && out.Room(1); ++i) out.Put(static_cast<uint8_t>(source[i]));
  } else if (out.counting()) {
    for (std::size_t i = 0; i < source.size(); ++i) out.Put(' ');
  } else {
    while (out.Room(1)) out.Put(' ');  // the whole destination
  }
}

bool Run(SymSetId from, SymSetId to, std::string_view source, SymSetSink& out);

std::size_t Count(SymSetId from, SymSetId to, std::string_view source, bool& ok) {
  SymSetSink counter(nullptr, 0);
  ok = Run(from, to, source, counter);
  return counter.used();
}

// From F to T through 102, when both halves exist and may be used.
bool ThroughUnicode(SymSetId from, SymSetId to, std::string_view source, SymSetSink& out, bool& done) {
  done = false;
  if (from == kSymSetSymbolic || to == kSymSetSymbolic || SymSetIsUnicodeForm(from) || SymSetIsUnicodeForm(to))
    return true;
  if (!Usable(SymSetFindTranslation(from, kSymSetUnicode)) || !Usable(SymSetFindTranslation(kSymSetUnicode, to)))
    return true;
  done = true;
  bool ok = true;
  std::size_t length = Count(from, kSymSetUnicode, source, ok);
  if (!ok) return false;
  SymSetScratch unicode(length);
  if (!unicode) return false;
  SymSetSink mid(unicode.data(), length);
  if (!Run(from, kSymSetUnicode, source, mid)) return false;
  return Run(kSymSetUnicode, to, std::string_view(unicode.data(), mid.used()), out);
}

bool Run(SymSetId from, SymSetId to, std::string_view source, SymSetSink& out) {
  if (to == kSymSetBytes) {
    for (std::size_t i = 0; i < source.size() && out.Room(1); ++i) out.Put((source[i] & 1) ? '*' : '%');
    return true;
  }
  if (from == to) {
    for (std::size_t i = 0; i < source.size() && out.Room(1); ++i) out.Put(static_cast<uint8_t>(source[i]));
    return true;
  }
  SymSetTranslation* t = SymSetFindTranslation(Pivoted(from), Pivoted(to));
  // A translation that could not be loaded counts as none for every question but this
  // one: its texts are copied as on the first attempt, every time, so that a length and
  // the conversion after it agree.
  if (!t) t = SymSetFindFailedTranslation(Pivoted(from), Pivoted(to));
  if (!t) {
    bool done = false;
    if (!ThroughUnicode(from, to, source, out, done)) return false;
    if (done) return true;
    SymSetReportMissing(from, to);
    CopyOrBlank(source, out);
    return true;
  }
  // A pair or function translation that cannot be loaded copies the text as it came; a
  // byte table that cannot be loaded still widens its bytes for a two-byte target.
  if (!SymSetTranslationReady(*t) && t->kind != kSymSetByteTable && t->kind != kSymSetWideTable) {
    for (std::size_t i = 0; i < source.size() && out.Room(1); ++i) out.Put(static_cast<uint8_t>(source[i]));
    return true;
  }

  // Decode a Unicode-form source into 102. A UTF-7 or UTF-8 text that does not decode is
  // taken as it is.
  std::string_view work = source;
  std::optional<SymSetScratch> decoded;
  if (from != kSymSetUnicode && SymSetIsUnicodeForm(from)) {
    // Every source byte gives at most one unit (two bytes).
    decoded.emplace(2 * source.size() + 2);
    if (!*decoded) return false;
    SymSetSink sink(decoded->data(), 2 * source.size() + 2);
    bool ok = true;
    if (from == kSymSetUTF8) SymSetUtf8Decode(source, sink);
    else if (from == kSymSetUTF7) ok = SymSetUtf7Decode(source, sink);
    else SymSetFromByteOrder(from, source, sink);
    if (ok) work = std::string_view(decoded->data(), sink.used());
  }

  const auto* bytes = reinterpret_cast<const uint8_t*>(work.data());
  if (to == kSymSetUnicode || !SymSetIsUnicodeForm(to)) {
    SymSetTranslate(*t, bytes, work.size(), out);
    return true;
  }
  // Translate into 102, then encode into the target's form.
  std::size_t size = 2 * work.size() + 2;
  SymSetScratch unicode(size);
  if (!unicode) return false;
  SymSetSink mid(unicode.data(), size);
  SymSetTranslate(*t, bytes, work.size(), mid);
  std::string_view text(unicode.data(), mid.used());
  if (to == kSymSetUTF8) SymSetUtf8Encode(text, out);
  else if (to == kSymSetUTF7) SymSetUtf7Encode(text, out);
  else SymSetToByteOrder(to, text, out);
  return true;
}

// The converted length; false when the conversion cannot run (no scratch buffer free).
bool Length(SymSetId from, SymSetId to, std::string_view source, std::size_t& n) {
  bool ok = true;
  n = Count(from, to, source, ok);
  if (!ok) return false;
  if (!source.empty() && n == 0) {
    SymSetReportMissing(from, to);
    n = source.size();
  }
  return true;
}

// The conversion run once into room for 8 bytes a source byte (a single byte becomes at
// most 5 in UTF-7, through UTF-16, and a mark takes 2). Writers ask for at most 2 bytes at
// a time, so a run that leaves 2 bytes of room was never cut: it wrote what counting it
// gives, and what the conversion after the count writes. Nothing (the length is counted
// first, as ever) while missing pairs are reported at every run, and with the copy option
// off, whose blanks fill any room.
std::optional<bool> ConvertOnce(SymSetId from, SymSetId to, std::string_view source, std::string& out) {
  if (SymSetMissingListFull() || SymSetGetOptions().copyUnchanged == 0 || source.size() > (SIZE_MAX - 8) / 8)
    return std::nullopt;
  const std::size_t room = 8 * source.size() + 8;
  out.assign(room, '\0');
  SymSetSink sink(out.data(), room);
  if (!Run(from, to, source, sink)) {
    out.clear();
    return false;
  }
  if (sink.room() < 2) {  // cannot happen by the arithmetic above; counted as before if it did
    out.clear();
    return std::nullopt;
  }
  if (sink.used() > 0) {
    out.resize(sink.used());
    return true;
  }
  // Nothing written counts as missing (see Length), which can change how the same text
  // converts next.
  SymSetReportMissing(from, to);
  out.assign(source.size(), '\0');
  SymSetSink again(out.data(), out.size());
  if (Run(from, to, source, again)) return true;
  out.clear();
  return false;
}

// The character that starts text, as the source set measures it.
std::string_view FirstChar(std::string_view text, SymSetId set) { return text.substr(0, SymSetNextChar(text, set)); }

std::string ConvertText(SymSetId from, SymSetId to, std::string_view text) {
  std::string out;
  if (SymSetConvertAlloc(from, to, text.data(), text.size(), out) != 0) out.clear();
  return out;
}

// Narrows the options for a search and restores them after it.
class SearchOptions {
 public:
  SearchOptions() : saved_(SymSetGetOptions()) {
    SymSetSetOptions(saved_.level == 3 ? 3 : 1, 0, saved_.searchPastOverride);
  }
  ~SearchOptions() { SymSetSetOptions(saved_.level, saved_.copyUnchanged, saved_.searchPastOverride); }
  SearchOptions(const SearchOptions&) = delete;
  SearchOptions& operator=(const SearchOptions&) = delete;
  bool searchPastOverride() const { return saved_.searchPastOverride != 0; }

 private:
  SymSetOptions saved_;
};

}  // namespace

char* SymSetConvert(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength, char* destination,
                    std::size_t destinationSize) {
  if (!source || !destination || sourceLength == 0 || destinationSize == 0) return nullptr;
  try {
    SymSetSink out(destination, destinationSize);
    return Run(from, to, std::string_view(source, sourceLength), out) ? destination : nullptr;
  } catch (const std::bad_alloc&) {
    SymSetReport(kSymSetMsgMemory, "SymSetConvert", nullptr);
    return nullptr;
  }
}

std::size_t SymSetConvertedLength(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength) {
  if (!source || sourceLength == 0) return 0;
  try {
    std::size_t n = 0;
    return Length(from, to, std::string_view(source, sourceLength), n) ? n : sourceLength;
  } catch (const std::bad_alloc&) {
    SymSetReport(kSymSetMsgMemory, "SymSetConvertedLength", nullptr);
    return sourceLength;
  }
}

int SymSetConvertAlloc(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength, std::string& out) {
  out.clear();
  if (sourceLength == 0) return 0;
  if (!source) return -99;
  try {
    if (std::optional<bool> done = ConvertOnce(from, to, std::string_view(source, sourceLength), out))
      return *done ? 0 : -99;
    std::size_t length = 0;
    if (!Length(from, to, std::string_view(source, sourceLength), length)) return -99;
    out.assign(length, '\0');
    if (!SymSetConvert(from, to, source, sourceLength, out.data(), out.size())) {
      out.clear();
      return -99;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    out.clear();
    SymSetReport(kSymSetMsgMemory, "SymSetConvertAlloc", nullptr);
    return -99;
  }
}

char* SymSetConvertChar(SymSetId from, SymSetId to, std::string_view text, char* buffer) {
  std::memset(buffer, 0, kSymSetCharBuffer);
  std::string_view ch = FirstChar(text, from);
  if (ch.empty() || SymSetCharMapFind(from, to, ch, buffer)) return buffer;
  if (SymSetConvert(from, to, ch.data(), ch.size(), buffer, kSymSetCharBuffer)) SymSetCharMapStore(from, to, ch, buffer);
  return buffer;
}

bool SymSetCanConvert(SymSetId from, SymSetId to) {
  if (from == to || to == kSymSetBytes) return true;
  if (Usable(SymSetFindTranslation(Pivoted(from), Pivoted(to)))) return true;
  if (from == kSymSetSymbolic || to == kSymSetSymbolic || SymSetIsUnicodeForm(from) || SymSetIsUnicodeForm(to))
    return false;
  return Usable(SymSetFindTranslation(from, kSymSetUnicode)) && Usable(SymSetFindTranslation(kSymSetUnicode, to));
}

std::optional<bool> SymSetKeepsPrintableAscii(SymSetId from, SymSetId to) {
  // The two ways of Run through a descriptor of 102: a set's bytes translated into units
  // that are encoded as UTF-8, or UTF-8 decoded into units (a printable byte is the unit
  // 0 and the byte) translated into a set's bytes. UTF-8 writes a unit under 128 as its
  // low byte, and decodes a byte under 128 into such a unit.
  SymSetTranslation* t = nullptr;
  bool fromUnits = false;
  if (to == kSymSetUTF8 && from != kSymSetBytes && !SymSetIsUnicodeForm(from)) {
    t = SymSetFindTranslation(from, kSymSetUnicode);
  } else if (from == kSymSetUTF8 && to != kSymSetBytes && !SymSetIsUnicodeForm(to)) {
    t = SymSetFindTranslation(kSymSetUnicode, to);
    fromUnits = true;
  }
  if (!t || !SymSetTranslationReady(*t)) return std::nullopt;
  return SymSetTableKeepsAscii(*t, fromUnits, !fromUnits);
}

std::size_t SymSetGetReplacementChar(SymSetId from, SymSetId to, char* buffer) {
  std::memset(buffer, 0, kSymSetReplacementBuffer);
  SymSetId target = Pivoted(to);
  std::string raw;  // in the target set, or in 102 for a Unicode form
  if (SymSetTranslation* t = SymSetFindTranslation(Pivoted(from), target); Usable(t)) {
    // One byte for a single-byte target, and for a double-byte one unless the default is a
    // double-byte character there; two bytes, high first, for the others.
    int cls = SymSetGetClass(target);
    auto high = static_cast<uint8_t>(t->defaultCode >> 8);
    bool twoBytes = cls == kSymSetClassTwoByte || (cls == kSymSetClassLeadByte && SymSetIsLeadByte(target, high));
    if (cls == kSymSetClassSingle || !twoBytes) raw.assign(1, static_cast<char>(t->defaultByte));
    else raw = {static_cast<char>(high), static_cast<char>(t->defaultCode & 0xFF)};
  } else if (SymSetTranslation* u = SymSetFindTranslation(Pivoted(from), kSymSetUnicode); Usable(u)) {
    char unit[2] = {static_cast<char>(u->defaultCode >> 8), static_cast<char>(u->defaultCode & 0xFF)};
    raw = ConvertText(kSymSetUnicode, target, std::string_view(unit, 2));
  }
  if (raw.empty()) raw = " ";
  // A character in the middle of a text carries no byte-order mark.
  if (to != kSymSetUnicode && SymSetIsUnicodeForm(to)) {
    SymSetId form = to == kSymSetUnicodeBEBOM ? kSymSetUnicode : to == kSymSetUnicodeBOM ? kSymSetUnicodeLE : to;
    if (form != kSymSetUnicode) raw = ConvertText(kSymSetUnicode, form, raw);
  }
  std::size_t n = raw.size() < kSymSetReplacementBuffer ? raw.size() : kSymSetReplacementBuffer;
  std::memcpy(buffer, raw.data(), n);
  return n;
}

bool SymSetCharRoundTrips(std::string_view text, SymSetId from, SymSetId to) {
  if (from == to) return true;
  std::string_view ch = FirstChar(text, from);
  if (ch.empty()) return true;
  if (ch.size() == 1)
    if (std::optional<bool> known = SymSetRoundTripFind(from, to, static_cast<unsigned char>(ch[0]))) return *known;
  std::string there = ConvertText(from, to, ch);
  const bool survives = ConvertText(to, from, there) == ch;
  if (ch.size() == 1 && !there.empty()) SymSetRoundTripLearn(from, to);
  return survives;
}

SymSetId SymSetFindSetForChar(std::string_view text, SymSetId from, const SymSetId* candidates) {
  SearchOptions options;
  std::string_view ch = FirstChar(text, from);
  SymSetId answer = kSymSetNone;
  if (!candidates || ch.empty()) return answer;
  for (const SymSetId* c = candidates; *c != kSymSetNone; ++c) {
    if (!SymSetCanConvert(from, *c)) continue;
    std::string there = ConvertText(from, *c, ch);
    if (ConvertText(*c, from, there) == ch) return *c;
    if (*c >= 120 && *c <= 139 && !options.searchPastOverride()) break;
    if (answer == kSymSetNone) {
      char replacement[kSymSetReplacementBuffer];
      std::size_t n = SymSetGetReplacementChar(from, *c, replacement);
      if (there != std::string_view(replacement, n)) answer = *c;
    }
  }
  return answer;
}

int SymSetFindSetsForChar(std::string_view text, SymSetId from, const SymSetId* candidates, SymSetId* result) {
  SearchOptions options;
  std::string_view ch = FirstChar(text, from);
  int count = 0;
  if (candidates && !ch.empty())
    for (const SymSetId* c = candidates; *c != kSymSetNone; ++c)
      if (SymSetCanConvert(from, *c) && ConvertText(*c, from, ConvertText(from, *c, ch)) == ch) result[count++] = *c;
  result[count] = kSymSetNone;
  return count;
}
