#include "printagent/merge/inline_fonts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <variant>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/inline_field.h"
#include "printagent/merge/int_template.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/text_measure.h"
#include "runtime/ascii.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset_convert.h"

namespace {

constexpr int kWidthEntries = 224;
constexpr std::size_t kPCLXLSizeOffset = 23;
constexpr std::size_t kAsianNameBytes = 64;

using ascii::IsDigit;

std::string CutAtParen(const std::string& name) {
  std::string s = name.substr(0, name.find('('));
  StrTrim(s);
  return s;
}

std::string WithSymbolSet(const std::string& name, int set) {
  return name + " (" + SymSetGetAbbrev(set) + ")";
}

// The entry's name converted from its symbol set into the field symbol set.
std::string AsianName(const FontInfo& entry) {
  std::string out;
  if (SymSetConvertAlloc(entry.symbolSet, Job().active.fieldsymbolset, entry.name.data(), entry.name.size(), out) != 0)
    return entry.name;
  if (out.size() > kAsianNameBytes) out.resize(kAsianNameBytes);
  return out;
}

bool AttributesMatch(const FontInfo& key, const FontInfo& e, bool exact) {
  auto weight = [](int32_t k, int32_t v) { return k == -1 ? v > 0 : k == -2 ? true : k == v; };
  return (key.id == -1 || key.id == e.id) && weight(key.B, e.B) && weight(key.I, e.I) && (!exact || key.S == e.S) &&
         (!exact || key.P == -1 || key.P == e.P) && (key.F == -1 || key.F == e.F) &&
         (key.symbolSet == -1 || key.symbolSet == e.symbolSet) && (key.flags == 0 || (key.flags & e.flags) != 0);
}

bool NameMatches(const FontInfo& key, const FontInfo& e, int pass) {
  auto compare = [&](const std::string& entryName) {
    switch (pass) {
      case 2:
        if (key.symbolSet == -1) return StrEqualNoCase(key.name, CutAtParen(entryName));
        return StrEqualNoCase(WithSymbolSet(key.name, key.symbolSet), entryName);
      case 3:
        if (key.symbolSet == e.symbolSet && !ItcStartsNoCase(entryName, "*NoPrint*")) return true;
        return StrEqualNoCase(key.name, entryName);
      default:
        return StrEqualNoCase(key.name, entryName);
    }
  };
  if (compare(e.name)) return true;
  return SymSetIsAsian(e.symbolSet) && compare(AsianName(e));
}

// The description of the current level's font, or a key that matches by name only.
FontInfo CurrentFontKey() {
  // A level without a font takes the field's first, so that a font command at the start
  // of a text starts from the field's font.
  if (GetITCFont() < 0) EnsureFormatLevel();
  FontInfo key;
  if (GetFontInfo(GetITCFont(), key) == 0) return key;
  key = FontInfo{};
  key.id = key.P = key.F = key.symbolSet = -1;
  key.B = key.I = -2;
  return key;
}

std::string CurrentFontName() {
  const auto& infos = Job().regularFontInfo;
  const int f = GetITCFont();
  if (f < 0 || static_cast<std::size_t>(f) >= infos.size()) return {};
  return infos[static_cast<std::size_t>(f)].name;
}

// --- The device select command of a scaled font -------------------------------------

using TemplateValue = std::variant<int, double>;

// Fills a font's command template from the form with the values in order: the integer
// conversions take their value truncated, the real ones (f F e E g G) their value with
// the precision asked (6 when none), written in the classic format whatever the locale.
// Anything else is copied as it stands, so a template can never read a value it was not
// given.
std::string FormatFontTemplate(std::string_view tmpl, const std::vector<TemplateValue>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '%') {
      out += tmpl[i];
      continue;
    }
    std::size_t j = i + 1;
    while (j < tmpl.size() && std::strchr("-+ #0", tmpl[j]) != nullptr) ++j;
    std::size_t widthAt = j;
    while (j < tmpl.size() && IsDigit(tmpl[j]) && j - widthAt < 2) ++j;
    int precision = -1;
    if (j < tmpl.size() && tmpl[j] == '.') {
      std::size_t p = ++j;
      while (j < tmpl.size() && IsDigit(tmpl[j]) && j - p < 2) ++j;
      precision = j > p ? std::atoi(std::string(tmpl.substr(p, j - p)).c_str()) : 0;
    }
    while (j < tmpl.size() && (tmpl[j] == 'h' || tmpl[j] == 'l')) ++j;
    if (j >= tmpl.size()) {
      out.append(tmpl.substr(i));
      break;
    }
    const char conv = tmpl[j];
    const std::string_view spec = tmpl.substr(i, j - i + 1);
    if (conv == '%') {
      out += '%';
    } else if (std::strchr("diuxXoc", conv) != nullptr && next < values.size()) {
      const TemplateValue& v = values[next++];
      const int n = std::holds_alternative<int>(v) ? std::get<int>(v) : static_cast<int>(std::get<double>(v));
      out += FormatIntTemplate(spec, std::span<const int>(&n, 1));
    } else if (std::strchr("fFeEgG", conv) != nullptr && next < values.size()) {
      const TemplateValue& v = values[next++];
      const double d = std::holds_alternative<double>(v) ? std::get<double>(v) : std::get<int>(v);
      char buffer[64];
      const std::chars_format format = (conv == 'e' || conv == 'E')   ? std::chars_format::scientific
                                       : (conv == 'g' || conv == 'G') ? std::chars_format::general
                                                                      : std::chars_format::fixed;
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, format, precision < 0 ? 6 : precision);
      std::string number = r.ec == std::errc() ? std::string(buffer, r.ptr) : "0";
      const int width = widthAt < j && IsDigit(tmpl[widthAt]) ? std::atoi(std::string(tmpl.substr(widthAt)).c_str()) : 0;
      const bool left = spec.find('-') != std::string_view::npos && spec.find('-') < widthAt - i;
      while (static_cast<int>(number.size()) < width) number = left ? number + ' ' : ' ' + number;
      out += number;
    } else {
      out.append(spec);
    }
    i = j;
  }
  return out;
}

std::string ScaledSelectCommand(const FontDef& def, const FontInfo& info, int size, int newP, int newWidth) {
  const JobState& j = Job();
  const int xdpi = j.xdpi;
  switch (j.OutputLanguage) {
    case kLangPostScript:
      return FormatFontTemplate(def.descriptor, {size * 0.1});
    case kLangCSI: {
      const int a = size > 0 ? 72000 / size : 0;
      const int b = static_cast<int>(static_cast<int64_t>(size) * xdpi / 720);
      if (def.symbolSet == kSymSetShiftJIS) return FormatFontTemplate(def.descriptor, {a, b, 2 * a, b});
      if (info.P != 0) return FormatFontTemplate(def.descriptor, {a, b});
      return FormatFontTemplate(def.descriptor, {b});
    }
    case kLangPCLXL: {
      std::string d = def.descriptor;
      // The size in dots as a little-endian IEEE single-precision number at byte 23.
      const float dots = static_cast<float>(size * 0.1 * xdpi / 72.0);
      uint32_t bits = 0;
      std::memcpy(&bits, &dots, sizeof bits);
      if (d.size() >= kPCLXLSizeOffset + 4)
        for (int k = 0; k < 4; ++k) d[kPCLXLSizeOffset + static_cast<std::size_t>(k)] = static_cast<char>((bits >> (8 * k)) & 0xFF);
      return d;
    }
    case kLangESCPage:
      return FormatFontTemplate(def.descriptor, {static_cast<int>(static_cast<int64_t>(size) * xdpi / 720), newWidth});
    default:
      if (info.P != 0) return FormatFontTemplate(def.descriptor, {newP * 0.01, size * 0.1});
      return FormatFontTemplate(def.descriptor, {size * 0.1});
  }
}

// --- The font-by-symbol-set cache -------------------------------------------------------

struct SymSetCacheEntry {
  int base = 0;
  std::vector<SymSetId> sets;  // without the -1 end
  int flags = 0;
  int result = -1;
};
std::vector<SymSetCacheEntry> g_symSetCache;

// Scalable fonts scaled to a new regular font so far: a choice may name such a font, which a
// form load takes away again.
uint64_t g_scaledFontsMade = 0;

// What the fonts chosen for characters (and the fonts found by symbol set) depend on besides
// the character, its font and the data's set: the output language, the symbol set tables,
// the form's fonts and the symbol set lists made from them. A form loaded again with all of
// these as they were keeps the choices made for it; any difference forgets them. Choices
// after a report that no font prints a character are forgotten too, so that the report is
// made again as before.
struct FontChoiceInputs {
  int language = -1;
  uint64_t epoch = 0;
  uint64_t scaledFontsMade = 0;
  uint64_t noFontReports = 0;
  std::vector<std::pair<int32_t, int32_t>> regularSets, scalableSets;  // each font's set and flags
  std::vector<FontInfo> regular, scalable;
  std::vector<SymSetId> fontSets, overrideSets;
  bool operator==(const FontChoiceInputs&) const = default;
};
std::optional<FontChoiceInputs> g_choiceInputs;

std::vector<std::pair<int32_t, int32_t>> SetsAndFlags(const std::vector<FontDef>& fonts) {
  std::vector<std::pair<int32_t, int32_t>> v;
  v.reserve(fonts.size());
  for (const FontDef& f : fonts) v.emplace_back(f.symbolSet, f.flags);
  return v;
}

// Whether kept holds the set and flags of each of fonts (SetsAndFlags(fonts) == kept).
bool SameSetsAndFlags(const std::vector<std::pair<int32_t, int32_t>>& kept, const std::vector<FontDef>& fonts) {
  if (kept.size() != fonts.size()) return false;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (kept[i].first != fonts[i].symbolSet || kept[i].second != fonts[i].flags) return false;
  return true;
}

void Trace(const std::string& text) { MsgReportStr(-700, text.c_str()); }
// A trace line below the logged levels is not built (a form's font scan runs at every
// form start, and a form may start again for every record).
bool Tracing() { return MsgHasEffect(-700); }

std::string FontTraceName(int font) {
  const auto& infos = Job().regularFontInfo;
  if (font < 0 || static_cast<std::size_t>(font) >= infos.size()) return "Unknown";
  return infos[static_cast<std::size_t>(font)].name;
}

// --- Saved font names for a change of form -------------------------------------------

std::vector<std::optional<FontInfo>> g_savedFonts;  // per level; none: the level had no font

int SetLevelFont(int font) {
  CurrentITCFormat().font = font;
  return 0;
}

// \b and \i: which attribute the command sets.
int WeightCommand(std::string_view text, const ITCCommand& c, bool quiet, bool bold) {
  const std::string_view arg = c.Argument(text);
  int value = -1;
  if (!arg.empty()) {
    if (!IsDigit(arg[0])) {
      MsgReportStr(-161, ItcCommandText(text, c).c_str());
      return -99;
    }
    value = static_cast<int>(std::strtol(std::string(arg.substr(0, 10)).c_str(), nullptr, 10));
  }
  FontInfo key = CurrentFontKey();
  key.id = -1;
  (bold ? key.B : key.I) = value;
  const int found = FindFont(key, true, true);
  if (found >= 0) return SetLevelFont(found);
  if (!quiet) MsgReportIntStr(bold ? -177 : -178, value, CurrentFontName().c_str());
  return 0;
}

int QuietWeight(bool bold) {
  const std::string text = std::string(1, ItcPrefix()) + (bold ? "b0." : "i0.");
  ITCCommand c;
  ITCParseCommand(text, 0, c);
  return WeightCommand(text, c, true, bold);
}

}  // namespace

int SetDefaultFont() {
  const FormField* f = ItcCurrentField();
  if (f == nullptr) {
    CurrentITCFormat().font = -1;
    return -99;
  }
  CurrentITCFormat().font = f->font;
  return 0;
}

int GetFontInfo(int n, FontInfo& out) {
  if (EnsureFontNames() != 0) {
    MsgReport(-182);
    return -182;
  }
  const auto& infos = Job().regularFontInfo;
  if (n < 0 || static_cast<std::size_t>(n) >= infos.size()) {
    MsgReportInt(-169, n);
    return -169;
  }
  out = infos[static_cast<std::size_t>(n)];
  return 0;
}

int FontMatch(const FontInfo& key, const std::vector<FontInfo>& table, bool exact, bool onePass, bool nameFree) {
  const int passes = onePass ? 1 : nameFree ? 3 : 2;
  for (int pass = 1; pass <= passes; ++pass)
    for (std::size_t i = 0; i < table.size(); ++i)
      if (AttributesMatch(key, table[i], exact) && NameMatches(key, table[i], pass)) return static_cast<int>(i);
  return -1;
}

int FindFont(FontInfo key, bool exact, bool windowsFallback) {
  if (EnsureFontNames() != 0) {
    MsgReport(-182);
    return -1;
  }
  const JobState& j = Job();
  const bool windows = j.OutputLanguage == kLangWindows;
  const bool nameFree = windowsFallback && !windows;
  for (bool windowsDone = false;;) {
    const int found = FontMatch(key, j.regularFontInfo, exact, false, nameFree);
    if (found >= 0) return found;
    if (!j.scalableFonts.empty()) {
      if (EnsureScalableFontNames() != 0) {
        MsgReport(-182);
        return -1;
      }
      const int k = FontMatch(key, j.scalableFontInfo, false, false, nameFree);
      if (k >= 0) {
        const int scaled = CreateScaledFont(k, key.S);
        if (scaled >= 0) return scaled;
      }
    }
    if (!windows || windowsDone) return -1;
    windowsDone = true;
    std::string face;
    if (MatchWindowsFont(key, !windowsFallback, face) != 0) return -1;
    key.id = -1;
    key.name = face;
  }
}

int CreateScaledFont(int k, int size) {
  JobState& j = Job();
  if (k < 0 || static_cast<std::size_t>(k) >= j.scalableFonts.size() ||
      static_cast<std::size_t>(k) >= j.scalableFontInfo.size())
    return -1;
  const FontDef& sdef = j.scalableFonts[static_cast<std::size_t>(k)];
  const FontInfo& sinfo = j.scalableFontInfo[static_cast<std::size_t>(k)];
  // A size the scalable font cannot be scaled from or to gives no font.
  if (size <= 0 || sinfo.S <= 0) return -1;
  // The regular tables must stay parallel: names come first when they are still missing.
  if (j.regularFontInfo.size() != j.regularFonts.size()) return -1;
  try {
    const double r = static_cast<double>(size) / sinfo.S;
    FontDef def = sdef;
    FontInfo info = sinfo;
    def.scalableLink = k;
    def.downloaded = sdef.downloaded;
    info.S = size;
    const int newP = static_cast<int>(sinfo.P / r + 0.5);
    info.P = newP;
    def.charWidth = static_cast<int32_t>(sdef.charWidth * r + 0.5);
    def.height = static_cast<int32_t>(sdef.height * r + 0.5);
    const std::size_t n = std::min<std::size_t>(def.widths.size(), kWidthEntries);
    for (std::size_t i = 0; i < n; ++i) def.widths[i] = static_cast<int32_t>(sdef.widths[i] * r);
    def.descriptor = ScaledSelectCommand(sdef, sinfo, size, newP, def.charWidth);
    j.regularFonts.push_back(std::move(def));
    j.regularFontInfo.push_back(std::move(info));
    ++g_scaledFontsMade;
  } catch (const std::bad_alloc&) {
    MsgReport(-4);
    return -1;
  }
  return static_cast<int>(j.regularFonts.size()) - 1;
}

int FindFontByName(const std::string& name, bool readSymbolSet) {
  const FontInfo current = CurrentFontKey();
  FontInfo key = current;
  key.id = key.P = key.F = -1;
  key.flags = 0;
  if (readSymbolSet) {
    const std::size_t open = name.rfind('('), close = name.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      const SymSetId s = SymSetFromAbbrev(name.substr(open + 1, close - open - 1));
      if (s >= 0) key.symbolSet = s;
    }
  } else {
    key.symbolSet = -1;
  }
  key.name = name;
  if (const int found = FindFont(key, true, false); found >= 0) return found;
  FontInfo second = current;
  second.B = second.I = -2;
  second.id = second.P = second.F = -1;
  second.flags = 0;
  if (!readSymbolSet) second.symbolSet = -1;
  second.name = name;
  return FindFont(second, true, true);
}

// The decimal argument of \f and \fs; false after -168 (none) or -161 (not a number).
bool NumberArgument(std::string_view text, const ITCCommand& c, long& n) {
  const std::string_view arg = c.Argument(text);
  if (arg.empty() || !IsDigit(arg[0])) {
    MsgReportStr(arg.empty() ? -168 : -161, ItcCommandText(text, c).c_str());
    return false;
  }
  n = std::strtol(std::string(arg.substr(0, 10)).c_str(), nullptr, 10);
  return true;
}

int FontByNumber(std::string_view text, const ITCCommand& c) {
  long n = 0;
  if (!NumberArgument(text, c, n)) return -99;
  if (n < 0 || n >= static_cast<long>(Job().regularFonts.size())) {
    MsgReportInt(-169, static_cast<int>(n));
    return -99;
  }
  return SetLevelFont(static_cast<int>(n));
}

int FontByName(std::string_view text, const ITCCommand& c) {
  int result = 0;
  std::vector<std::string> items;
  if (ITCArgSplit(c.Argument(text), items) == 0) {
    MsgReportStr(-168, ItcCommandText(text, c).c_str());
  } else {
    const std::string& name = items[0];
    int found = FindFontByName(name, Job().AutoFontSymbolSet == 0);
    if (found < 0 && Job().OutputLanguage == kLangWindows) {
      FontInfo key = CurrentFontKey();
      key.S = 100;
      key.name = name;
      std::string face;
      if (MatchWindowsFont(key, false, face) == 0) found = FindFontByName(name, Job().AutoFontSymbolSet == 0);
    }
    if (found < 0) {
      if (EnsureFontNames() != 0) MsgReport(-182);
      else MsgReportStr(-170, name.c_str());
      result = -99;
    } else {
      SetLevelFont(found);
    }
  }
  // \fn selects the regular face of the font.
  BoldOff();
  ItalicOff();
  return result;
}

int FontSize(std::string_view text, const ITCCommand& c) {
  long size = 0;
  if (!NumberArgument(text, c, size)) return -99;
  FontInfo key = CurrentFontKey();
  key.S = static_cast<int32_t>(std::min<long>(size, INT32_MAX));
  if (key.P != 0) key.P = -1;
  const int found = FindFont(key, true, true);
  if (found >= 0) return SetLevelFont(found);
  MsgReportIntStr(-186, key.S, CurrentFontName().c_str());
  return 0;
}

int BoldCommand(std::string_view text, const ITCCommand& c, bool quiet) { return WeightCommand(text, c, quiet, true); }
int ItalicCommand(std::string_view text, const ITCCommand& c, bool quiet) {
  return WeightCommand(text, c, quiet, false);
}
void BoldOff() { QuietWeight(true); }
void ItalicOff() { QuietWeight(false); }

int NormalCommand(std::string_view text, const ITCCommand& c) {
  if (!c.Argument(text).empty()) {
    MsgReportStr(-161, ItcCommandText(text, c).c_str());
    return -99;
  }
  UnderlineOff();
  ItalicOff();
  BoldOff();
  SubSuperOff();
  return 0;
}

int PlainCommand(std::string_view text, const ITCCommand& c) {
  if (!c.Argument(text).empty()) {
    MsgReportStr(-161, ItcCommandText(text, c).c_str());
    return -99;
  }
  if (SetDefaultFont() != 0) {
    MsgReport(-172);
    return -99;
  }
  UnderlineOff();
  SubSuperOff();
  return 0;
}

void ClearFontBySymbolSetCache() { g_symSetCache.clear(); }

int GetFontBySymbolSet(int base, const SymSetId* list, int flags) {
  if (list == nullptr || list[0] < 0) return -1;
  std::vector<SymSetId> sets;
  for (const SymSetId* s = list; *s >= 0; ++s) sets.push_back(*s);
  Trace("GetFontBySymbolSet...");
  for (const SymSetCacheEntry& e : g_symSetCache)
    if (e.base == base && e.flags == flags && e.sets == sets) {
      Trace("\tFound in cache...font(" + FontTraceName(e.result) + ").");
      return e.result;
    }
  FontInfo baseInfo;
  {
    const auto& infos = Job().regularFontInfo;
    if (EnsureFontNames() != 0 || base < 0 || static_cast<std::size_t>(base) >= infos.size()) return -1;
    baseInfo = infos[static_cast<std::size_t>(base)];
  }
  const bool windows = Job().OutputLanguage == kLangWindows;
  char line[320];
  for (int pass = 1; pass <= 4; ++pass) {
    std::snprintf(line, sizeof line, "\tPass#%d:...", pass);
    Trace(line);
    for (SymSetId s : sets) {
      FontInfo key = baseInfo;
      key.name = CutAtParen(baseInfo.name);
      if (!windows) key.name = WithSymbolSet(key.name, s);
      key.symbolSet = s;
      key.flags = flags;
      key.id = key.P = key.F = -1;
      if (pass == 2 || pass == 4) key.B = key.I = -2;
      std::snprintf(line, sizeof line, "\tLooking for [%s] B(%d) I(%d) SS(%d) Flags[%d].", key.name.c_str(), key.B,
                    key.I, key.symbolSet, key.flags);
      Trace(line);
      const int found = FindFont(key, true, pass >= 3);
      if (found < 0) continue;
      const FontInfo& hit = Job().regularFontInfo[static_cast<std::size_t>(found)];
      std::snprintf(line, sizeof line, "\tFound       [%s] B(%d) I(%d) SS(%d) Flags[%d].", hit.name.c_str(), hit.B,
                    hit.I, hit.symbolSet, hit.flags);
      Trace(line);
      // Lists longer than an entry holds are answered but not remembered.
      if (g_symSetCache.size() < kFontBySymSetCacheSize && sets.size() <= kFontBySymSetCacheSets)
        g_symSetCache.push_back({base, sets, flags, found});
      return found;
    }
  }
  return -1;
}

int LinkScalableFonts() {
  JobState& j = Job();
  if (j.scalableFonts.empty()) return 0;
  for (std::size_t i = 0; i < j.regularFonts.size(); ++i) {
    FontDef& def = j.regularFonts[i];
    if (def.downloadSize <= 0) continue;
    if (EnsureFontNames() != 0 || EnsureScalableFontNames() != 0 || i >= j.regularFontInfo.size()) {
      MsgReport(-182);
      return -1;
    }
    FontInfo key = j.regularFontInfo[i];
    key.P = -1;
    const int k = FontMatch(key, j.scalableFontInfo, false, true, false);
    if (k < 0) continue;
    def.scalableLink = k;
    FontDef& sdef = j.scalableFonts[static_cast<std::size_t>(k)];
    if (def.downloadSize > sdef.downloadSize) {
      sdef.downloadOffset = def.downloadOffset;
      sdef.downloadSize = def.downloadSize;
    }
  }
  return 0;
}

void AddUsedSymbolSet(int set, std::vector<SymSetId>& fontSets, std::vector<SymSetId>& overrideSets) {
  if (set == kSymSetSymbolic || set < 0) return;
  const bool isOverride = set >= 120 && set <= 139;
  std::vector<SymSetId>& list = isOverride ? overrideSets : fontSets;
  if (std::find(list.begin(), list.end(), set) != list.end()) return;
  if (list.size() >= static_cast<std::size_t>(isOverride ? kMaxOverrideSymbolSets : kMaxFontSymbolSets)) return;
  list.push_back(set);
}

int BuildFontSymbolSetLists() {
  JobState& j = Job();
  if (j.OutputLanguage == kLangWindows)
    if (int r = EnsureOutputOpen(j.outputstream); r != 0) return r;
  std::vector<SymSetId> fonts, overrides;
  const bool named = EnsureFontNames() == 0;
  const bool tracing = Tracing();
  char line[320];
  auto scan = [&](const std::vector<FontDef>& defs, const std::vector<FontInfo>& infos, const char* kind,
                  bool independentBits) {
    for (std::size_t i = 0; i < defs.size(); ++i) {
      const FontDef& d = defs[i];
      if (tracing && named && i < infos.size()) {
        const FontInfo& f = infos[i];
        std::snprintf(line, sizeof line, "%s Font %d:(%s) SS(%d) B(%d) I(%d) S(%d) P(%d) F(%d) Flags(%d)", kind,
                      static_cast<int>(i), f.name.empty() ? "Barcode" : f.name.c_str(), f.symbolSet, f.B, f.I, f.S,
                      f.P, f.F, f.flags);
        Trace(line);
      }
      AddUsedSymbolSet(d.symbolSet, fonts, overrides);
      if ((d.flags & 2) != 0) AddUsedSymbolSet(120, fonts, overrides);
      if ((d.flags & 4) != 0 && (independentBits || (d.flags & 2) == 0))
        AddUsedSymbolSet(SymSetGetDeviceSet(d.symbolSet, j.OutputLanguage), fonts, overrides);
    }
  };
  scan(j.regularFonts, j.regularFontInfo, "Regular", false);
  if (!j.scalableFonts.empty()) {
    EnsureScalableFontNames();
    scan(j.scalableFonts, j.scalableFontInfo, "Scalable", true);
  }
  if (j.OutputLanguage == kLangWindows) {
    std::vector<int32_t> wf, wo;
    ListWindowsFonts(wf, wo);
    for (int32_t s : wf) AddUsedSymbolSet(s, fonts, overrides);
    for (int32_t s : wo) AddUsedSymbolSet(s, fonts, overrides);
  }
  SymSetSortByPreference(fonts.data(), static_cast<int>(fonts.size()));
  SymSetSortByPreference(overrides.data(), static_cast<int>(overrides.size()));
  for (std::size_t i = 0; tracing && i < fonts.size(); ++i) {
    std::snprintf(line, sizeof line, "Font Symbolset %d:(%d).", static_cast<int>(i), fonts[i]);
    Trace(line);
  }
  for (std::size_t i = 0; tracing && i < overrides.size(); ++i) {
    std::snprintf(line, sizeof line, "Override Symbolset %d:(%d).", static_cast<int>(i), overrides[i]);
    Trace(line);
  }
  fonts.push_back(kSymSetNone);
  overrides.push_back(kSymSetNone);
  // The Windows printer's fonts come from the system and are not compared.
  // The kept inputs are compared with the job's in place: a form started again for every
  // record copies its fonts' names only when they changed.
  const bool comparable = named && j.OutputLanguage != kLangWindows &&
                          (j.scalableFonts.empty() || j.scalableFontInfo.size() == j.scalableFonts.size());
  const bool same = comparable && g_choiceInputs && g_choiceInputs->language == j.OutputLanguage &&
                    g_choiceInputs->epoch == SymbolSetEpoch() && g_choiceInputs->scaledFontsMade == g_scaledFontsMade &&
                    g_choiceInputs->noFontReports == NoFontForCharReports() &&
                    SameSetsAndFlags(g_choiceInputs->regularSets, j.regularFonts) &&
                    SameSetsAndFlags(g_choiceInputs->scalableSets, j.scalableFonts) &&
                    g_choiceInputs->regular == j.regularFontInfo && g_choiceInputs->scalable == j.scalableFontInfo &&
                    g_choiceInputs->fontSets == fonts && g_choiceInputs->overrideSets == overrides;
  if (!same) {
    ClearFontBySymbolSetCache();
    ClearCharFontCache();
    g_choiceInputs.reset();
    if (comparable)
      g_choiceInputs = FontChoiceInputs{j.OutputLanguage,
                                        SymbolSetEpoch(),
                                        g_scaledFontsMade,
                                        NoFontForCharReports(),
                                        SetsAndFlags(j.regularFonts),
                                        SetsAndFlags(j.scalableFonts),
                                        j.regularFontInfo,
                                        j.scalableFontInfo,
                                        fonts,
                                        overrides};
  }
  FormSymbolSetLists& lists = FormFontSymbolSets();
  lists.fontSets = std::move(fonts);
  lists.overrideSets = std::move(overrides);
  return 0;
}

int SaveITCFontNames() {
  g_savedFonts.clear();
  const JobState& j = Job();
  if (j.active.ITCNewFieldReset == 1) return 1;
  if (j.regularFonts.empty()) return 0;
  try {
    const int current = ITCFormatIndex();
    g_savedFonts.reserve(static_cast<std::size_t>(current) + 1);
    for (int level = 0; level <= current; ++level) {
      const int font = ITCFormatFontAt(level);
      if (font >= 0 && static_cast<std::size_t>(font) < j.regularFontInfo.size())
        g_savedFonts.emplace_back(j.regularFontInfo[static_cast<std::size_t>(font)]);
      else
        g_savedFonts.emplace_back();
    }
  } catch (const std::bad_alloc&) {
    g_savedFonts.clear();
    MsgReportStr(-163, "SaveITCFontNames()");
    return 0;
  }
  return 1;
}

int PopITCFonts() {
  const JobState& j = Job();
  if (j.active.ITCNewFieldReset == 1) return 1;
  const int current = ITCFormatIndex();
  const int none = j.regularFonts.empty() ? 0 : 1;
  if (g_savedFonts.empty()) {
    if (current >= 1)
      for (int level = 0; level <= current; ++level) SetITCFormatFontAt(level, none);
    return 1;
  }
  for (int level = 0; level <= current; ++level) {
    if (static_cast<std::size_t>(level) >= g_savedFonts.size()) {
      MsgReportStr(-400, "PopITCFonts(): more frames on stack than were saved by PushITCFonts()");
      break;
    }
    if (!g_savedFonts[static_cast<std::size_t>(level)]) continue;
    const FontInfo saved = *g_savedFonts[static_cast<std::size_t>(level)];
    const int byName = FindFontByName(saved.name, true);
    if (byName < 0) {
      if (j.regularFonts.empty()) MsgReport(-182);
      else MsgReportStr(-254, saved.name.c_str());
      SetITCFormatFontAt(level, none);
      continue;
    }
    FontInfo key = saved;
    key.id = j.regularFontInfo[static_cast<std::size_t>(byName)].id;
    const int exact = FindFont(key, true, true);
    if (exact >= 0) {
      SetITCFormatFontAt(level, exact);
    } else {
      MsgReportStr(-255, saved.name.c_str());
      SetITCFormatFontAt(level, byName);
    }
  }
  g_savedFonts.clear();
  return 1;
}

int ResetFieldITCFormat() {
  // SetDefaultFont and SetFieldDefaultColour with the current field found once: every
  // ^field comes here.
  ITCFormat& level = ResetITCFormatToBase();
  // The current field as ItcCurrentField gives it, found here without the call.
  const FormPage* page = CurrentFormPage();
  const int index = Job().curfield;
  const FormField* f = page != nullptr && index >= 0 && static_cast<std::size_t>(index) < page->fields.size()
                           ? &page->fields[static_cast<std::size_t>(index)]
                           : nullptr;
  level.font = f != nullptr ? f->font : -1;
  level.colour = f != nullptr ? FieldDefaultColour() : -1;
  return 0;
}
