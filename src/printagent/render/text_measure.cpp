#include "printagent/render/text_measure.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/render/char_font_cache.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/symset_convert.h"

namespace {

bool g_doubleByte = false;
std::vector<FontWidthRanges> g_widthRanges;  // by font index
FormSymbolSetLists g_lists;

// The choices remembered per form; further choices are made but not stored.
CharFontCache g_cache;

const FontDef* Font(int font) {
  const auto& fonts = Job().regularFonts;
  if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return nullptr;
  return &fonts[static_cast<std::size_t>(font)];
}

bool IsAsianSet(SymSetId set) { return SymSetGetFontType(set) == kFontTypeAsian; }

// The first character of text converted from one set into another, with its length in
// the target set (at most 3 bytes).
struct ConvertedChar {
  char bytes[kSymSetCharBuffer] = {};
  std::size_t length = 1;
  std::string_view view() const { return {bytes, length}; }
};

ConvertedChar ConvertChar(SymSetId from, SymSetId to, std::string_view text) {
  ConvertedChar c;
  SymSetConvertChar(from, to, text, c.bytes);
  c.length = std::clamp<std::size_t>(static_cast<std::size_t>(SymSetCharLen(to, static_cast<unsigned char>(c.bytes[0]))), 1,
                                     kSymSetCharBuffer);
  return c;
}

// The width of a font without width data: its character width, doubled for a double-byte
// character of an Asian font where the device prints those twice as wide.
int PlainWidth(const FontDef& f, bool doubleByte) {
  int w = f.charWidth;
  if (doubleByte && IsAsianSet(f.symbolSet) &&
      (f.symbolSet == kSymSetShiftJIS || f.symbolSet == 37 || Job().OutputLanguage == 6))
    w *= 2;
  return w;
}

}  // namespace

FormSymbolSetLists& FormFontSymbolSets() { return g_lists; }

void SetShiftState(bool doubleByte) { g_doubleByte = doubleByte; }
bool GetShiftState() { return g_doubleByte; }

int GetCharWidth(std::string_view text, int font, SymSetId dataSet) {
  const FontDef* f = Font(font);
  if (f == nullptr || text.empty()) return 0;
  const ConvertedChar converted = ConvertChar(dataSet, f->symbolSet, text);
  const bool doubleByte = converted.length == 2;  // a lead byte of the font's set
  SetShiftState(doubleByte);
  const unsigned char first = static_cast<unsigned char>(text[0]);
  const bool ebcdic = dataSet == 40 || dataSet == 42;
  if (first < (ebcdic ? 64 : 32)) return 0;
  const FontWidthRanges* ranges = GetWidthRanges(font);
  const bool hasRanges = ranges != nullptr && !ranges->ranges.empty();
  if ((f->widths.empty() && !hasRanges) || (ebcdic && doubleByte)) return PlainWidth(*f, doubleByte);
  if (!hasRanges) {
    SymSetId measuring = f->symbolSet;
    const auto& infos = Job().regularFontInfo;
    if (static_cast<std::size_t>(font) < infos.size()) measuring = infos[static_cast<std::size_t>(font)].symbolSet;
    const ConvertedChar m = measuring == f->symbolSet ? converted : ConvertChar(dataSet, measuring, text);
    int code = static_cast<unsigned char>(m.bytes[0]);
    if (code < 32) code = 32;
    const std::size_t index = static_cast<std::size_t>(code - 32);
    int w = index < f->widths.size() ? f->widths[index] : 0;
    if (IsAsianSet(f->symbolSet) && Job().OutputLanguage == 6 && doubleByte) w *= 2;
    return w;
  }
  return GetRangeWidth(ConvertChar(dataSet, ranges->symbolSet, text).view(), font);
}

int GetRangeWidth(std::string_view c, int font) {
  const FontWidthRanges* r = GetWidthRanges(font);
  if (r == nullptr || c.empty()) return 0;
  int32_t code = static_cast<unsigned char>(c[0]);
  if (c.size() >= 2 && SymSetCharLen(r->symbolSet, static_cast<unsigned char>(c[0])) == 2)
    code = code << 8 | static_cast<unsigned char>(c[1]);
  return static_cast<std::size_t>(code) < r->byCode.size() ? r->byCode[static_cast<std::size_t>(code)] : 0;
}

int BuildWidthRanges(const int32_t* widths, int count, SymSetId symbolSet, int font) {
  if (font < 0) return -1;
  FontWidthRanges built;
  built.symbolSet = symbolSet;
  for (int i = 0; i < count; ++i) {
    if (built.ranges.empty() || built.ranges.back().width != widths[i])
      built.ranges.push_back({i, i, widths[i]});
    else
      built.ranges.back().last = i;
  }
  built.ranges.shrink_to_fit();
  if (count > 0) built.byCode.assign(widths, widths + count);
  if (g_widthRanges.size() <= static_cast<std::size_t>(font)) g_widthRanges.resize(static_cast<std::size_t>(font) + 1);
  g_widthRanges[static_cast<std::size_t>(font)] = std::move(built);
  return 0;
}

const FontWidthRanges* GetWidthRanges(int font) {
  if (font < 0 || static_cast<std::size_t>(font) >= g_widthRanges.size()) return nullptr;
  return &g_widthRanges[static_cast<std::size_t>(font)];
}

void ClearWidthRanges() { g_widthRanges.clear(); }

int MeasureChar(std::string_view text, int font) {
  const JobState& j = Job();
  const SymSetId field = j.active.fieldsymbolset;
  if (j.UTF8TextConvert != 0 && field == kSymSetUTF8) {
    const FontDef* f = Font(font);
    if (f != nullptr && (f->symbolSet == kSymSetSymbolic || f->symbolSet == 255)) {
      const std::size_t n = SymSetNextChar(text, kSymSetUTF8);
      std::string converted;
      if (SymSetConvertAlloc(kSymSetUTF8, j.active.inputsymbolset, text.data(), n, converted) == 0 &&
          !converted.empty())
        return GetCharWidth(converted, font, j.active.inputsymbolset);
    }
  }
  return GetCharWidth(text, font, field);
}

int MeasureRun(std::string_view text, std::size_t length, int font) {
  text = text.substr(0, length);
  const SymSetId set = Job().active.fieldsymbolset;
  SetShiftState(false);
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    width += MeasureChar(text.substr(i), font);
    std::size_t n = SymSetNextChar(text.substr(i), set);
    i += n == 0 ? 1 : n;
  }
  return width;
}

int MeasureString(std::string_view text, int font) { return MeasureRun(text, text.size(), font); }

void ClearCharFontCache() { g_cache.Clear(); }
uint64_t CharFontChoicesCleared() { return g_cache.clears(); }

namespace {
uint64_t g_noFontReports = 0;
}  // namespace

uint64_t NoFontForCharReports() { return g_noFontReports; }

int GetFontForChar(int font, std::string_view text) {
  bool repeatable = false;
  return GetFontForChar(font, text, repeatable);
}

namespace {

// The bytes of the character at the start of text that key a choice (at most four).
std::string_view ChoiceKey(std::string_view text, SymSetId data) {
  std::size_t length = SymSetNextChar(text, data);
  if (length == 0) length = 1;
  if (length > 4) length = 4;
  return text.substr(0, length);
}

}  // namespace

std::optional<int> KnownFontForChar(int font, std::string_view text) {
  const FontDef* f = Font(font);
  if (text.empty() || f == nullptr || f->symbolSet == kSymSetSymbolic || f->symbolSet == 255) return font;
  const SymSetId data = Job().active.fieldsymbolset;
  if (f->symbolSet == data && !g_lists.overrideSets) return font;
  return g_cache.Find(font, data, ChoiceKey(text, data));
}

namespace {

// Keeps chosen as the font of the character c; repeatable tells whether the cache kept it.
int RememberChoice(int font, SymSetId data, std::string_view c, int chosen, bool& repeatable) {
  const std::size_t kept = g_cache.size();
  g_cache.Remember(font, data, c, chosen);
  repeatable = g_cache.size() > kept;
  return chosen;
}

// Room for the sets a search finds: on the stack for lists of the usual length, so that
// a search allocates nothing.
class SetBuffer {
 public:
  explicit SetBuffer(std::size_t n) {
    if (n > inline_.size()) {
      heap_.assign(n, kSymSetNone);
      data_ = heap_.data();
    }
  }
  SetBuffer(const SetBuffer&) = delete;
  SetBuffer& operator=(const SetBuffer&) = delete;
  SymSetId* data() { return data_; }

 private:
  std::array<SymSetId, 32> inline_{};
  std::vector<SymSetId> heap_;
  SymSetId* data_ = inline_.data();
};

// The search for a font that prints the character (one whose choice is not known yet):
// the font chosen, remembered as the choice; none when no font prints it, with nothing
// remembered or reported (GetFontForChar reports it). repeatable as GetFontForChar's.
std::optional<int> SearchFontForChar(int font, std::string_view text, bool& repeatable) {
  const JobState& j = Job();
  const FontDef* f = Font(font);
  const SymSetId data = j.active.fieldsymbolset;
  const std::string_view c = ChoiceKey(text, data);

  auto remember = [&](int chosen) { return RememberChoice(font, data, c, chosen, repeatable); };

  // The candidate sets, each list's found in turn (SymSetFindSetsForChar ends what it
  // writes with kSymSetNone, which the next list's or the end overwrites or keeps).
  const std::size_t room = (g_lists.overrideSets ? g_lists.overrideSets->size() + 1 : 0) +
                           (g_lists.fontSets ? g_lists.fontSets->size() + 1 : 0) + 1;
  SetBuffer candidates(room);
  std::size_t count = 0;
  int flags = 0;
  if (g_lists.overrideSets) {
    const int n = SymSetFindSetsForChar(c, data, g_lists.overrideSets->data(), candidates.data());
    const SymSetId device = SymSetGetDeviceSet(f->symbolSet, j.OutputLanguage);
    for (int i = 0; i < n; ++i) {
      const SymSetId s = candidates.data()[i];
      if ((s == 120 && (f->flags & 2) != 0) || (s == device && (f->flags & 4) != 0)) return remember(font);
      flags |= s == 120 ? 2 : 4;
    }
    count = static_cast<std::size_t>(n);
  }
  if (count == 0 && SymSetCharRoundTrips(c, data, f->symbolSet)) return remember(font);

  if (g_lists.fontSets)
    count += static_cast<std::size_t>(SymSetFindSetsForChar(c, data, g_lists.fontSets->data(), candidates.data() + count));
  candidates.data()[count] = kSymSetNone;
  const int chosen = GetFontBySymbolSet(font, candidates.data(), flags);
  if (chosen >= 0) return remember(chosen);
  return std::nullopt;
}

// Reports that no font prints the character at the start of text.
void ReportNoFontForChar(std::string_view text) {
  ++g_noFontReports;
  const JobState& j = Job();
  const SymSetId data = j.active.fieldsymbolset;
  const std::string_view c = ChoiceKey(text, data);
  if (data == kSymSetUTF8 && j.UTF8TextConvert != 0) {
    char u[kSymSetCharBuffer] = {};
    SymSetConvertChar(kSymSetUTF8, kSymSetUnicode, c, u);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%2.2X%2.2X", static_cast<unsigned char>(u[0]), static_cast<unsigned char>(u[1]));
    MsgReportStr(-391, hex);
  } else {
    std::string converted;
    if (SymSetConvertAlloc(data, j.active.inputsymbolset, c.data(), c.size(), converted) != 0) converted.assign(c);
    std::string hex;
    for (unsigned char b : converted) {
      char two[4];
      std::snprintf(two, sizeof two, "%2.2X", b);
      hex += two;
    }
    MsgReportStr2(-392, SymSetGetDescription(j.active.inputsymbolset), hex.c_str());
  }
}

}  // namespace

int GetFontForChar(int font, std::string_view text, bool& repeatable) {
  repeatable = true;
  if (const std::optional<int> known = KnownFontForChar(font, text)) return *known;
  if (const std::optional<int> chosen = SearchFontForChar(font, text, repeatable)) return *chosen;
  // No font's own set holds the character, so the font asked for prints it: the report
  // names it only when the set that font's text is given in cannot show it either.
  const JobState& j = Job();
  const SymSetId data = j.active.fieldsymbolset;
  const std::string_view c = ChoiceKey(text, data);
  const SymSetId own = Font(font)->symbolSet;
  const SymSetId shown = j.OutputLanguage == kLangPDF ? drivers::PdfShownSet(own) : own;
  if (!SymSetCharRoundTrips(c, data, shown))
    ReportNoFontForChar(text);
  else if (shown != own && !SymSetCharRoundTrips(c, data, own))
    // Printed through the PDF form's encoding, which the next form may not share: the
    // count makes the next form's load forget the choice, as it does after a report.
    ++g_noFontReports;
  return RememberChoice(font, data, c, font, repeatable);
}

std::optional<int> FontForCharQuietly(int font, std::string_view text) {
  if (const std::optional<int> known = KnownFontForChar(font, text)) return known;
  // A choice the cache cannot keep would be made again, so it is left to GetFontForChar.
  if (g_cache.size() >= CharFontCache::kCapacity) return std::nullopt;
  bool repeatable = true;
  return SearchFontForChar(font, text, repeatable);
}
