// Section layouts of the compiled form (offsets are file offsets; numbers are text).
//
// Field section, per page behind its 8-character field count: one 60-byte record per
// field:
//   OFFSET SIZE DESCRIPTION
//        0   20 field name, NUL-padded (first byte NUL: no name)
//       20   40 blank-separated: x, y, characters per line (real), lines (real), font
//               index (negative: its absolute value), kind, extra leading, alignment,
//               rotation
//
// Field details, per page behind its 8-character count, one entry per field: 4-char
// decimal n and n + 1 bytes of blank-separated integers t1..; form number s and s bytes
// of counted strings (4-char decimal m, m + 1 bytes each).
//
// Named items: uint16 little-endian (unused), uint16 LE count c; c pairs of uint16 LE
// (name length with its NUL, data size); then per item the name and the data.
//
// Tray assignments: per entry a 4-char decimal n, n + 1 bytes "tray assigned"; form
// number m; when m > 0 a 4-char decimal k and k + 1 bytes of name; the rest of m skipped.
//
// Colour palettes: "P" count digits ":" name NUL, then per colour "C" "idx r g b" ":"
// name NUL.
#include "printagent/merge/form_sections.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "printagent/merge/form_docvars.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/mdf_format.h"
#include "printagent/merge/plain_text_sets.h"
#include "printagent/merge/string_pool.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

bool ReadSectionNumber8(int32_t& v) {
  char f[8];
  if (!MdfReadExact(f, 8)) return false;
  v = ParseMdfNumber(f, 8);
  return true;
}

bool Fits(int64_t n) { return n >= 0 && n <= ImFsize() - ImFtell(); }

bool SeekTo(int64_t offset) { return offset >= 1 && offset <= ImFsize() && ImFseek(offset, 0) == 0; }

int FieldWidth(const FontDef& f, double chars) {
  const JobState& j = Job();
  double w = static_cast<double>(f.charWidth) * chars;
  if (SymSetIsAsian(f.symbolSet)) {
    if (j.OutputLanguage == 6 || f.symbolSet == 10 || (f.symbolSet == 37 && f.widths.empty())) w *= 2;
  }
  return w >= INT32_MAX ? INT32_MAX : w <= INT32_MIN ? INT32_MIN : static_cast<int>(w);
}

// The last document variable handed out, kept for the same name and symbol sets.
struct DocVarResult {
  bool valid = false;
  std::string name;
  int from = 0;
  int to = 0;
  std::string source;  // the item's text as the form holds it
  std::string value;
};

DocVarResult& KeptDocVar() {
  static DocVarResult kept;
  return kept;
}

void ForgetDocVarResult() { KeptDocVar() = DocVarResult{}; }

int& FallbackCount() {
  static int count = 0;
  return count;
}

int InternFieldName(const char* raw, int32_t& id) {
  const std::string_view name(raw, strnlen(raw, 20));
  id = 0;
  if (name.empty()) return 0;
  JobState& j = Job();
  const int from = j.active.docvarsymbolset < 0 ? 2 : j.active.docvarsymbolset;
  const int to = j.active.fieldsymbolset < 0 ? from : j.active.fieldsymbolset;
  // A name in printable ASCII is mostly taken over as it is (as ConvertJobText would
  // give it), straight from the record.
  if (from == to || j.plainTextSets.Unchanged(from, to, name)) {
    id = StrPoolIntern(name);
    return id < 0 ? -4 : 0;
  }
  std::string converted;
  if (ConvertJobText(from, to, name, converted) != 0) return -4;
  id = StrPoolIntern(converted);
  return id < 0 ? -4 : 0;
}

}  // namespace

int LoadPageFields(FormPage& page) {
  JobState& j = Job();
  if (page.fieldsLoaded) return 0;
  if (page.fieldCount < 0 || page.fieldCount > ImFsize() / 60) return -5;
  if (ImFseek(page.fieldSection, 0) != 0) return -5;
  page.fields.assign(static_cast<std::size_t>(page.fieldCount), FormField{});
  const int fonts = static_cast<int>(j.regularFonts.size());
  const FontDef none{};  // the font of every field of a form without fonts
  // A form in memory lends its records in place of a read of each one; the stream is left
  // behind the last record looked at, however the loop ends, as the reads would leave it.
  const char* block = ImFpeek(page.fields.size() * 60);
  std::size_t taken = 0;
  struct Behind {
    const char* block;
    const int64_t start;
    const std::size_t& taken;
    ~Behind() {
      if (block != nullptr) ImFseek(start + static_cast<int64_t>(taken) * 60, 0);
    }
  } behind{block, page.fieldSection, taken};
  for (FormField& f : page.fields) {
    char rec[61] = {};
    if (block != nullptr) std::memcpy(rec, block + 60 * taken, 60);
    else if (!MdfReadExact(rec, 60)) return -5;
    ++taken;
    if (InternFieldName(rec, f.nameId) != 0) {
      MsgReport(-4);
      return -4;
    }
    char* p = rec + 20;
    f.x = static_cast<int32_t>(MdfReadInteger(p));
    f.y = static_cast<int32_t>(MdfReadInteger(p));
    const double chars = MdfReadReal(p);
    const double lines = MdfReadReal(p);
    const long fontNumber = MdfReadInteger(p);
    // A font number past the int range is no font of the form either (reported below).
    int font = fontNumber < -INT32_MAX || fontNumber > INT32_MAX ? INT32_MAX : static_cast<int>(std::labs(fontNumber));
    f.kind = static_cast<int32_t>(MdfReadInteger(p));
    const long leading = MdfReadInteger(p);
    // Sizes that are not numbers of the int range cannot come from the form compiler.
    auto inIntRange = [](double v) { return v >= INT32_MIN && v <= INT32_MAX; };  // false for NaN
    if (!inIntRange(chars) || !inIntRange(lines) || !inIntRange(static_cast<double>(leading))) return -7;
    f.alignment = static_cast<int32_t>(MdfReadInteger(p));
    f.rotation = static_cast<int32_t>(MdfReadInteger(p));
    if (font >= fonts) {
      const char* n = StrPoolGet(f.nameId);
      MsgReportStrInt(-155, n != nullptr && f.nameId != 0 ? n : "", page.number);
      ++FallbackCount();
      font = fonts > 1 ? 1 : 0;
    }
    f.font = font;
    f.lines = static_cast<int32_t>(lines);
    f.charsPerLine = static_cast<int32_t>(chars);
    const FontDef& fd = fonts > 0 ? j.regularFonts[static_cast<std::size_t>(font)] : none;
    const int64_t spacing = leading + fd.height;
    f.lineSpacing100 = static_cast<int32_t>(spacing * 100);
    f.depth = static_cast<int32_t>((f.lines - 1) * spacing + fd.height);
    f.width = FieldWidth(fd, chars);
  }
  page.fieldsLoaded = true;
  return 0;
}

int FieldFontFallbacks() { return FallbackCount(); }

int LoadAllPageFields(int64_t offset) {
  JobState& j = Job();
  if (!SeekTo(offset)) return -7;
  for (FormPage& page : j.formpages) {
    int32_t count = 0;
    if (!ReadSectionNumber8(count)) return -5;
    if (count < 0) return -7;
    if (!Fits(int64_t{count} * 60)) return -5;
    page.fieldCount = count;
    page.fieldSection = ImFtell();
    page.fieldsLoaded = false;
    if (int r = LoadPageFields(page); r != 0) return r;
  }
  return 0;
}

namespace {

int ReadCounted4(std::string& out, bool& present) {
  char c[4];
  present = false;
  if (!MdfReadExact(c, 4)) return -5;
  const int32_t m = ParseMdfDecimal(c, 4);
  if (m < 0 || !Fits(int64_t{m} + 1)) return -5;
  std::string s(static_cast<std::size_t>(m) + 1, '\0');
  if (!MdfReadExact(s.data(), s.size())) return -5;
  s.resize(static_cast<std::size_t>(m));
  if (m > 0) {
    out = std::move(s);
    present = true;
  }
  return 0;
}

int LoadDetails(FormPage& page, bool newer) {
  JobState& j = Job();
  page.details.assign(page.fields.size(), FieldDetail{});
  for (std::size_t i = 0; i < page.details.size(); ++i) {
    FieldDetail& d = page.details[i];
    char c[4];
    if (!MdfReadExact(c, 4)) return -5;
    const int32_t n = ParseMdfDecimal(c, 4);
    if (n < 0 || n >= 1000 || !Fits(int64_t{n} + 1)) return -5;
    char text[1001] = {};
    if (!MdfReadExact(text, static_cast<std::size_t>(n) + 1)) return -5;
    long t[32] = {};
    int count = 0;
    char* p = text;
    while (count < 32) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      t[count++] = v;
      p = end;
    }
    auto T = [&](int k) { return k <= count ? t[k - 1] : 0; };
    d.type = static_cast<uint8_t>(T(1));
    for (int k = 0; k < 5; ++k) d.settings[k] = static_cast<uint8_t>(T(2 + k));
    d.trailing[1] = static_cast<uint8_t>(T(9));
    d.trailing[0] = static_cast<uint8_t>(T(10));
    d.paramFlag = static_cast<uint8_t>(T(14));
    d.settings[5] = static_cast<uint8_t>(T(16));
    d.colour = static_cast<uint8_t>(T(20));
    int k = 21;
    const bool label = j.OutputLanguage == 14 || j.OutputLanguage == 15;
    if (label) d.values[0] = static_cast<int32_t>(T(k++));
    if (label && d.paramFlag != 0) d.values[1] = static_cast<int32_t>(T(k++));
    if (newer) {
      d.values[2] = static_cast<int32_t>(T(k++));
      d.values[3] = static_cast<int32_t>(T(k++));
      d.values[4] = static_cast<int32_t>(T(k++));
      d.trailing[2] = static_cast<uint8_t>(T(k++));
    }
    int32_t s = 0;
    if (!ReadSectionNumber8(s)) return -5;
    if (s < 0 || !Fits(s)) return -5;
    const int64_t start = ImFtell();
    const int strings = newer ? 2 : 5;
    for (int sIndex = 1; sIndex <= strings && ImFtell() - start < s; ++sIndex) {
      std::string value;
      bool present = false;
      if (int r = ReadCounted4(value, present); r != 0) return r;
      if (!present) continue;
      if (sIndex == 2) d.texts[1] = value;
      if (newer && sIndex == 1) {
        const int id = StrPoolIntern(value);
        if (id < 0) {
          MsgReport(-4);
          return -4;
        }
        page.fields[i].nameId = id;
      }
    }
    if (newer) ImFseek(start + s, 0);
    FormField& f = page.fields[i];
    if (!j.regularFonts.empty() && SymSetIsAsian(j.regularFonts[static_cast<std::size_t>(f.font)].symbolSet) &&
        d.type == 1)
      f.width /= 2;
  }
  return 0;
}

}  // namespace

int LoadAllFieldDetails(int64_t offset, bool newer) {
  JobState& j = Job();
  if (!SeekTo(offset)) return -7;
  for (FormPage& page : j.formpages) {
    int32_t count = 0;
    if (!ReadSectionNumber8(count)) return -5;
    if (count < 0) return -7;
    (newer ? page.detailSectionNew : page.detailSectionOld) = ImFtell();
    if (int r = LoadDetails(page, newer); r != 0) return r;
  }
  return 0;
}

int LoadFieldDetails(FormPage& page) {
  if (!page.details.empty() || page.detailSectionNew <= 0) return 0;
  if (!SeekTo(page.detailSectionNew)) return -5;
  return LoadDetails(page, true);
}

int LoadFieldDetailsOld(FormPage& page) {
  if (!page.details.empty() || page.detailSectionOld <= 0) return 0;
  if (!SeekTo(page.detailSectionOld)) return -5;
  return LoadDetails(page, false);
}

void FreeFieldDetails() {
  for (FormPage& p : Job().formpages) p.details.clear();
}

int LoadNamedItems(int64_t offset, bool report) {
  std::vector<NamedItem>& items = Job().loadedForm.namedItems;
  items.clear();
  ForgetDocVarResult();  // the kept value belongs to the items being replaced
  if (offset <= 0) return 0;
  auto fail = [&](int r) {
    if (report) MsgReport(r);
    items.clear();
    return r;
  };
  if (!SeekTo(offset)) return fail(-5);
  unsigned char head[4];
  if (!MdfReadExact(head, 4)) return fail(-5);
  const int count = head[2] | (head[3] << 8);
  if (!Fits(int64_t{count} * 4)) return fail(-5);
  std::vector<std::pair<int, int>> sizes(static_cast<std::size_t>(count));
  for (auto& [nameLength, dataSize] : sizes) {
    unsigned char b[4];
    if (!MdfReadExact(b, 4)) return fail(-5);
    nameLength = b[0] | (b[1] << 8);
    dataSize = b[2] | (b[3] << 8);
  }
  for (const auto& [nameLength, dataSize] : sizes) {
    if (!Fits(int64_t{nameLength} + dataSize)) return fail(-5);
    std::string name(static_cast<std::size_t>(nameLength), '\0');
    if (!MdfReadExact(name.data(), name.size())) return fail(-5);
    name.resize(strnlen(name.c_str(), name.size()));
    NamedItem item;
    item.name = std::move(name);
    item.offset = ImFtell();
    item.size = dataSize;
    ImFseek(dataSize, 1);
    items.push_back(std::move(item));
  }
  return 0;
}

int LoadNamedItem(const std::string& name, int& index) {
  std::vector<NamedItem>& items = Job().loadedForm.namedItems;
  for (std::size_t i = 0; i < items.size(); ++i) {
    NamedItem& item = items[i];
    if (!StrEqualNoCase(item.name, name)) continue;
    index = static_cast<int>(i);
    if (!item.loaded) {
      std::string data(static_cast<std::size_t>(item.size), '\0');
      if (ImFseek(item.offset, 0) != 0 || !MdfReadExact(data.data(), data.size())) return -5;
      StrRemoveChar(data, '\r');
      item.data = std::move(data);
      item.loaded = true;
    }
    return 0;
  }
  return -137;
}

int GetDocVar(const char* name, std::string& value) {
  value.clear();
  JobState& j = Job();
  const std::string wanted = name != nullptr ? name : "";
  // Before the form starts, its file is opened only for the look-up. The form may name
  // its document-variable symbol set, so the sets are taken after it is open.
  bool lightLoaded = false;
  if (!j.formstream)
    if (int r = EnsureFormFileOpen(lightLoaded); r != 0) return r;
  const int from = j.active.docvarsymbolset < 0 ? 2 : j.active.docvarsymbolset;
  const int to = j.active.fieldsymbolset < 0 ? from : j.active.fieldsymbolset;
  int index = -1;
  int r = LoadNamedItem(wanted, index);
  if (r == 0) {
    const std::string& data = j.loadedForm.namedItems[static_cast<std::size_t>(index)].data;
    DocVarResult& kept = KeptDocVar();
    // The kept value serves only the same item text: another form (or job) may hold an
    // item of the same name.
    if (!(kept.valid && kept.from == from && kept.to == to && kept.name == wanted && kept.source == data)) {
      std::string converted = data;
      if (from != to && !data.empty() && SymSetConvertAlloc(from, to, data.data(), data.size(), converted) != 0) {
        r = -4;
      } else {
        kept = DocVarResult{true, wanted, from, to, data, std::move(converted)};
      }
    }
    if (r == 0) value = kept.value;
  }
  if (lightLoaded) CloseFormForDocVars();
  return r;
}

void FreeNamedItems() {
  Job().loadedForm.namedItems.clear();
  ForgetDocVarResult();
}

int LoadTrayAssignments(int64_t offset, int count) {
  std::vector<TrayAssignment>& trays = Job().loadedForm.trays;
  trays.clear();
  if (offset <= 0 || count <= 0) return 0;
  if (!SeekTo(offset)) return -5;
  if (count > ImFsize() / 13) return -5;  // each entry takes at least 4 + 1 + 8 bytes
  for (int i = 0; i < count; ++i) {
    std::string text;
    bool present = false;
    if (int r = ReadCounted4(text, present); r != 0) return r;
    TrayAssignment t;
    char* p = text.data();
    t.tray = static_cast<int32_t>(std::strtol(p, &p, 10));
    t.assigned = static_cast<int32_t>(std::strtol(p, &p, 10));
    int32_t m = 0;
    if (!ReadSectionNumber8(m)) return -5;
    if (m < 0 || !Fits(m)) return -5;
    const int64_t start = ImFtell();
    if (m > 0) {
      std::string name;
      if (int r = ReadCounted4(name, present); r != 0) return r;
      t.name = name.substr(0, 49);
    }
    ImFseek(start + m, 0);
    trays.push_back(std::move(t));
  }
  MsgReportStr(-700, "Input Tray Assignments:");
  for (const TrayAssignment& t : trays) {
    char line[128];
    std::snprintf(line, sizeof line, "% 4d % 4d  (%s)", t.tray, t.assigned, t.name.c_str());
    MsgReportStr(-700, line);
  }
  return 0;
}

namespace {

bool ReadByte(int& c) {
  unsigned char b = 0;
  if (!MdfReadExact(&b, 1)) return false;
  c = b;
  return true;
}

// Text up to the terminator byte (not kept); false at the end of the file.
bool ReadUntil(int terminator, std::string& out) {
  out.clear();
  for (int c = 0;;) {
    if (!ReadByte(c)) return false;
    if (c == terminator) return true;
    out += static_cast<char>(c);
  }
}

}  // namespace

int LoadColourPalettes(int64_t offset) {
  std::vector<ColourPalette>& palettes = Job().loadedForm.palettes;
  palettes.clear();
  if (offset <= 0) return 0;
  auto malformed = [&] {
    palettes.clear();
    MsgReport(-240);
    return -240;
  };
  int c = 0;
  if (!SeekTo(offset) || !ReadByte(c) || c != 'P') return malformed();
  std::string digits;
  if (!ReadUntil(':', digits) || digits.empty() || digits.size() > 9) return malformed();
  for (char d : digits)
    if (d < '0' || d > '9') return malformed();
  const long count = std::strtol(digits.c_str(), nullptr, 10);
  if (count > ImFsize()) return malformed();  // every colour takes bytes of the file
  ColourPalette palette;
  if (!ReadUntil(0, palette.name)) return malformed();
  for (long i = 0; i < count; ++i) {
    std::string values;
    if (!ReadByte(c) || c != 'C' || !ReadUntil(':', values)) return malformed();
    PaletteColour colour;
    char* p = values.data();
    std::strtol(p, &p, 10);
    colour.red = static_cast<int32_t>(std::strtol(p, &p, 10));
    colour.green = static_cast<int32_t>(std::strtol(p, &p, 10));
    colour.blue = static_cast<int32_t>(std::strtol(p, &p, 10));
    if (!ReadUntil(0, colour.name)) return malformed();
    palette.colours.push_back(std::move(colour));
  }
  palettes.push_back(std::move(palette));
  return 0;
}

void GetPaletteColour(int p, int n, int& red, int& green, int& blue) {
  red = green = blue = 0;
  const auto& palettes = Job().loadedForm.palettes;
  if (p < 0 || p >= static_cast<int>(palettes.size())) return;
  const auto& colours = palettes[static_cast<std::size_t>(p)].colours;
  if (n < 0 || n >= static_cast<int>(colours.size())) return;
  const PaletteColour& c = colours[static_cast<std::size_t>(n)];
  red = c.red;
  green = c.green;
  blue = c.blue;
}

int GetPaletteSize(int p) {
  const auto& palettes = Job().loadedForm.palettes;
  if (p < 0 || p >= static_cast<int>(palettes.size())) return 0;
  return static_cast<int>(palettes[static_cast<std::size_t>(p)].colours.size());
}

int FindNamedColour(const std::string& name) {
  for (const ColourPalette& p : Job().loadedForm.palettes)
    for (std::size_t i = 0; i < p.colours.size(); ++i)
      if (StrEqualNoCase(p.colours[i].name, name)) return static_cast<int>(i);
  return -1;
}
