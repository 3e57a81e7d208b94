// The compiled form file. Every number in it is text: "decimal" fields hold leading
// blanks, an optional sign and digits; "form number" fields are decimal when the top
// bit of their first byte is clear, else exactly 8 characters of hexadecimal with that
// bit cleared (0xB0 '0' '0' '0' 'F' 'F' 'F' 'F' is 0xFFFF). Byte order does not arise:
// there are no binary numbers outside the named items (form_sections.cpp).
//
// A "blob" field holds the file offset of: a form number n, then n bytes. Offset 0 or
// n 0 is an absent blob.
//
// Header, 248 bytes at offset 0 (and at each library chain link):
//   OFFSET SIZE DESCRIPTION
//        0    3 magic "iMf"
//        4    4 kept bytes
//        8   12 timestamp text
//       23    1 scramble mode (only 0 is accepted)
//       24    4 decimal: page count
//       28    8 blob: document prologue
//       36    8 blob: macro-begin format       44 8 blob: macro-end format
//       52    8 blob: macro-call format        60 8 blob: page-end data
//       68    8 form number: page table offset (1 or more)
//       76    8 form number: field section offset (empty: no fields)
//       84    8 form number: regular font table offset
//       92    4 decimal: regular font count
//       96    8 blob: cursor template         104 8 blob: print command template
//      112    4 decimal: repeat page (0-based) 116 4 decimal: overlayfont
//      120    8 blob: begin-page data
//      128    1 signed byte: default page orientation
//      129    1 prefixchar                     134 2 decimal: multi
//      136    4 decimal: date                  140 4 decimal: time
//      144    4 decimal: ncopies
//      148    8 form number: barcode font parameter offset (empty: none)
//      156    4 decimal: device type           160 8 decimal: device flags
//      168    1 fieldchar                      169 1 data symbol set (1 is stored as 2)
//      170    8 blob: kept-macro texts
//      202    1 newlinechar                    204 8 decimal: macronum
//      212    4 decimal: overlaylpp            216 10 text: outloc
//      226    6 decimal: x dpi (0: 300)        232 8 decimal: y dpi (0: 300)
//      240    8 form number: library record offset (empty: one form, no record)
//
// Library record, 632 bytes (all fields optional):
//   OFFSET SIZE DESCRIPTION
//        0    8 blob: macro-begin for letter T    8 8 blob: macro-end for letter T
//       16    8 blob: epilogue                   24 8 page orientation list (4 chars/page)
//       32    8 field details, older layout      72 8 named items
//       80    8 regular font name list           88 8 page layout list (60 bytes/page)
//       96    8 blob: job slots                 112 80 10 blobs: printer options
//      192   44 text: ICF name                  236 8 resource index
//      244    8 colour palettes                 252 32 text: document-variable symbol set
//      284   72 9 x 8 decimal thousandths       356 8 page extension list
//      364    8 field details, newer layout     372 8 next form header in the chain
//      388    6 decimal: image x dpi            394 6 decimal: image y dpi
//      400    4 form number: scalable count     404 8 scalable font table
//      412    8 scalable font name list         420 4 decimal: tray assignment count
//      424    8 tray assignments                436 196 text: duplex word
//
// Font table entry: a 40-byte text (from offset 9: skipped, height, width, w, symbol
// set, flags); form number s and s download bytes (skipped, position kept); form number
// t and t descriptor bytes; w width entries of 4 decimal characters.
// Barcode font parameter record: 56 characters per regular font.
// Page table entry: form number n, n bytes of fixed page content.
// Page layout entry: 60-byte text: origin x, origin y, print width, print height, page
// width, page height, [page name].
// Page extension entry: form number r, r bytes (0: page number, 6: origin-unset flag,
// 12: duplex letter, 14: binding letter); form number m, a counted text within m.
#include "printagent/merge/form_loader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "port/paths.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/merge/form_language.h"
#include "printagent/merge/form_path_check.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/plain_text_sets.h"
#include "printagent/merge/resources.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/kept_fields.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/merge/template_cache.h"
#include "printagent/merge/url_refs.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

const char* H(const char* header, int offset) { return header + offset; }

int64_t Position() { return ImFtell(); }

// An offset that must lie inside the file.
bool SeekInside(int64_t offset) { return offset >= 1 && offset <= ImFsize() && ImFseek(offset, 0) == 0; }

// Reads an 8-character form number from the stream.
bool ReadNumber8(int32_t& value) {
  char field[8];
  if (!MdfReadExact(field, sizeof field)) return false;
  value = ParseMdfNumber(field, sizeof field);
  return true;
}

// A count of bytes that must still be in the file behind the current position.
bool FitsInFile(int64_t n) { return n >= 0 && n <= ImFsize() - Position(); }

std::string TextField(const char* p, std::size_t width) {
  std::size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(p, n);
}

// output: the job's output handle for the Windows font widths of regular fonts (null for
// the scalable table).
int LoadFontTable(std::vector<FontDef>& fonts, int64_t offset, int count, OutputHandle* output) {
  const bool regular = output != nullptr;
  fonts.clear();
  if (count <= 0) return 0;
  if (!SeekInside(offset)) return -7;
  // Each entry takes at least 40 + 8 + 8 bytes: a count beyond that is impossible.
  if (count > ImFsize() / 56) return -7;
  fonts.resize(static_cast<std::size_t>(count));
  JobState& j = Job();
  for (std::size_t index = 0; index < fonts.size(); ++index) {
    FontDef& f = fonts[index];
    char rec[kMdfFontRecordSize + 1] = {};
    if (!MdfReadExact(rec, kMdfFontRecordSize)) return -5;
    const MdfFontNumbers numbers = ParseMdfFontRecord(rec);
    f.height = numbers.height;
    f.charWidth = numbers.charWidth;
    const int w = numbers.widthCount;
    f.symbolSet = numbers.symbolSet;
    f.flags = numbers.flags;
    if (regular && j.OutputLanguage == 6 && j.UnicodeWindowsPrinting) f.symbolSet = 103;
    int32_t s = 0;
    if (!ReadNumber8(s)) return -5;
    if (!FitsInFile(s)) return -5;
    f.downloadOffset = Position();
    f.downloadSize = s;
    ImFseek(s, 1);
    int32_t t = 0;
    if (!ReadNumber8(t)) return -5;
    if (!FitsInFile(t)) return -5;
    f.descriptor.resize(static_cast<std::size_t>(t));
    if (!MdfReadExact(f.descriptor.data(), f.descriptor.size())) return -5;
    if (w < 0 || !FitsInFile(int64_t{w} * 4)) return -5;
    // A Windows printer takes the widths of its own matching font when there is one.
    if (regular && w > 0 && j.OutputLanguage == 6 && j.UnicodeWindowsPrinting) {
      if (int r = EnsureOutputOpen(*output); r != 0) return r;
      if (LoadWindowsFontWidths(static_cast<int>(index)) == 0) {
        ImFseek(int64_t{w} * 4, 1);
        continue;
      }
    }
    f.widths.resize(static_cast<std::size_t>(w));
    for (int32_t& width : f.widths) {
      char e[4];
      if (!MdfReadExact(e, 4)) return -5;
      width = ParseMdfDecimal(e, 4);
    }
  }
  return 0;
}

// One 56-character record per regular font; the all-zero text means none.
int LoadBarcodeParams(int64_t offset, int xdpi) {
  JobState& j = Job();
  if (offset <= 0) return -7;
  if (!SeekInside(offset)) return -7;
  static const std::string none = [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += "0   ";
    return s;
  }();
  for (FontDef& f : j.regularFonts) {
    char rec[57] = {};
    if (!MdfReadExact(rec, 56)) return -5;
    if (std::memcmp(rec, none.data(), 56) == 0) continue;
    auto params = std::make_shared<std::vector<int32_t>>(12, 0);
    (*params)[0] = f.height;
    const char* p = rec;
    for (int i = 1; i <= 11; ++i) {
      while (*p == ' ') ++p;
      char* end = nullptr;
      (*params)[static_cast<std::size_t>(i)] = static_cast<int32_t>(std::strtol(p, &end, 10));
      p = end;
    }
    if ((*params)[1] == 21 || (*params)[1] == 25) (*params)[8] = xdpi;
    f.barcodeParams = std::move(params);
  }
  return 0;
}

// A name converted from the document-variable set into the field set; false when out
// of memory or the conversion fails.
bool ConvertName(const std::string& in, std::string& out) {
  const JobState& j = Job();
  const int from = j.active.docvarsymbolset < 0 ? 2 : j.active.docvarsymbolset;
  const int to = j.active.fieldsymbolset < 0 ? from : j.active.fieldsymbolset;
  if (in.empty() || from == to) {
    out = in;
    return true;
  }
  // Through the job's pairs: a page name in printable ASCII is mostly taken as it is.
  return ConvertJobText(from, to, in, out) == 0;
}

// Reads and checks the header at the current position.
int ReadHeader(char* header, bool report, const std::string& path) {
  if (!MdfReadExact(header, kMdfHeaderSize)) {
    if (report) MsgReportStr(-5, path.c_str());
    return -5;
  }
  return 0;
}

int CheckHeader(const char* header, bool report, const std::string& path) {
  const JobState& j = Job();
  const auto mode = static_cast<unsigned char>(header[23]);
  // Only unscrambled forms are accepted: the scrambling scheme is the compiler's own.
  const bool magic = std::memcmp(header, "iMf", 3) == 0;
  const bool modeOk = MdfScrambleAccepted(mode) && j.active.encode <= 0;
  if (!magic || !modeOk) {
    if (report) MsgReportStr(-7, path.c_str());
    return -7;
  }
  return 0;
}

int ReadLibraryRecord(const char* header, char* record) {
  const int32_t off = ParseMdfNumber(H(header, 240));
  if (off <= 0 || !SeekInside(off)) return -7;
  if (!MdfReadExact(record, kMdfLibrarySize)) return -5;
  return 0;
}

bool FieldSet(const char* p) { return p[0] != 0; }

}  // namespace

int ReadFormString(const char* offsetField, FormBlob& blob) {
  blob = FormBlob{};
  const int32_t off = ParseMdfNumber(offsetField);
  if (off <= 0) return 0;
  if (off > ImFsize() || ImFseek(off, 0) != 0) return -5;
  int32_t n = 0;
  if (!ReadNumber8(n)) return -5;
  if (n <= 0) return 0;
  if (!FitsInFile(n)) return -5;
  blob.bytes.resize(static_cast<std::size_t>(n));
  if (!MdfReadExact(blob.bytes.data(), blob.bytes.size())) return -5;
  blob.present = true;
  return 0;
}

int ReadRecordString(std::string& out, bool& present, int64_t& consumed, int64_t recordSize) {
  out.clear();
  present = false;
  if (consumed >= recordSize) return 0;
  int32_t n = 0;
  if (!ReadNumber8(n)) return -5;
  if (n < 0 || !FitsInFile(int64_t{n} + 1)) return -5;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  if (!MdfReadExact(text.data(), text.size())) return -5;
  consumed += int64_t{n} + 9;
  text.resize(static_cast<std::size_t>(n));
  if (n == 0) return 0;
  out = std::move(text);
  present = true;
  return 0;
}

int OutputLanguageForDevice(int d) {
  if (d == 1 || d == 2) return 0;
  if (d == 3 || d == 4) return 2;
  if (d == 10) return 1;
  if (d == 11) return 4;
  if (d == 12) return 5;
  return d;
}

int EnsureOutputOpen(OutputHandle& output) {
  JobState& j = Job();
  if (output != kOutputClosed) return 0;
  if (OpenOutputDestination(output) != 1) return -2;
  j.outputstream = output;
  return 0;
}

void ApplyJitOptions() {
  JobState& j = Job();
  int macro = 1;
  int font = 1;
  for (int b = 3; b < 10; ++b) {
    const FormBlob& blob = j.loadedForm.printerOptions[b];
    if (!blob.present || blob.bytes.size() < 10) continue;
    const std::string head = blob.bytes.substr(0, 255);
    if (!StrEqualNoCase(std::string_view(head).substr(0, 10), "JITOPTIONS")) continue;
    const std::size_t s1 = head.find('/');
    if (s1 == std::string::npos) continue;
    macro = std::atoi(head.c_str() + s1 + 1);
    const std::size_t s2 = head.find('/', s1 + 1);
    if (s2 != std::string::npos) font = std::atoi(head.c_str() + s2 + 1);
  }
  const char type = j.active.macrotype;
  if (type == 'P' || type == 'H' || macro == 0) j.JustInTimeMacros = 0;
  if (font == 0) j.JustInTimeFonts = 0;
}

std::string ResolveFormPath(const char* name) {
  JobState& j = Job();
  // Only the path this call answers as an entry of the held directory is opened there.
  j.formDirectory.entryPath.clear();
  j.formDirectory.entryVersion = FormFileVersion{};
  std::string n = name != nullptr ? name : "";
  if (!n.empty() && n.back() == '.') n.pop_back();
  if (n.empty()) return {};
  const OptText& base = j.active.zFormFilePath;
  OptText resolved = ResolveFileOrURL(n.c_str(), IsUnsetText(base) ? nullptr : base->c_str());
  if (!resolved || resolved->empty()) return {};
  std::string path = port::MapPath(*resolved);
  // A form named by a job stays inside the configured form directory.
  if (!IsUnsetText(base)) {
    // The directory is resolved once a job (a form may be named again for every record);
    // the form's own path is checked at every call, as a link in it may change.
    FormDirectory& dir = j.formDirectory;
    if (!dir.resolved || dir.given != *base) {
      dir.given = *base;
      dir.path = port::ResolvedPath(port::MapPath(*base));
      dir.plain = IsPlainResolvedDir(dir.path.native());
      dir.handle = dir.plain ? FormDirHandle(dir.path) : FormDirHandle{};
      dir.resolved = true;
    }
    // A form named by its name in the directory is an entry of the directory held open,
    // and the form stream opens it there (ImFopen).
    if (IsPlainFormEntry(dir.handle, FormEntryName(path, dir.path.native()), &dir.entryVersion)) {
      dir.entryPath = path;
      return path;
    }
    // Nearly always the path resolves: its resolution answers both questions.
    if (std::optional<FormPathCheck> quick = CheckFormPathQuickly(path, dir.path, dir.plain)) {
      if (!quick->inside) return {};
      return path;
    }
    if (!port::IsInsideResolvedDir(path, dir.path)) return {};
  }
  if (!port::FileExists(path))
    if (std::optional<std::string> found = port::FindIgnoringCase(path)) path = *found;
  return path;
}

int LoadFormPages(const char* header, const char* record) {
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  j.formpages.clear();
  const int count = lf.pageCount;
  if (count < 0) return -7;
  // Every page takes at least its 8-character size in the page table.
  if (count > ImFsize() / 8) return -7;
  j.formpages.resize(static_cast<std::size_t>(count));
  if (!SeekInside(ParseMdfNumber(H(header, 68)))) return -7;
  for (int i = 0; i < count; ++i) {
    FormPage& p = j.formpages[static_cast<std::size_t>(i)];
    p.macro = -1;
    p.orientation = static_cast<signed char>(header[128]);
    int32_t size = 0;
    if (!ReadNumber8(size)) return -5;
    if (size < 0) return -7;
    if (!FitsInFile(size)) return -5;
    p.dataOffset = Position();
    p.dataSize = size;
    ImFseek(size, 1);
    p.originX = static_cast<int32_t>(j.xdpi * 0.25 + 0.5);
    p.originY = static_cast<int32_t>(j.ydpi * 0.25 + 0.5);
    p.printWidth = 8 * j.xdpi;
    p.printHeight = static_cast<int32_t>(j.ydpi * 10.25 + 0.5);
    p.pageWidth = p.printWidth;
    p.pageHeight = p.printHeight;
    p.number = i + 1;
    p.originUnset = 0;
  }
  if (record == nullptr) return 0;
  if (FieldSet(H(record, 24)) && count > 0) {
    if (!SeekInside(ParseMdfNumber(H(record, 24)))) return -7;
    for (FormPage& p : j.formpages) {
      char o[4];
      if (!MdfReadExact(o, 4)) return -5;
      p.orientation = ParseMdfDecimal(o, 4);
    }
  }
  if (FieldSet(H(record, 88)) && count > 0) {
    if (!SeekInside(ParseMdfNumber(H(record, 88)))) return -7;
    for (FormPage& p : j.formpages) {
      char rec[61] = {};
      if (!MdfReadExact(rec, 60)) return -5;
      int32_t v[6] = {};
      const char* s = rec;
      for (int32_t& x : v) {
        while (*s == ' ') ++s;
        char* end = nullptr;
        x = static_cast<int32_t>(std::strtol(s, &end, 10));
        s = end;
      }
      p.originX = v[0];
      p.originY = v[1];
      p.printWidth = v[2];
      p.printHeight = v[3];
      p.pageWidth = v[4];
      p.pageHeight = v[5];
      if (v[0] == 0 && v[1] == 0) p.originUnset = 1;
      while (*s == ' ') ++s;
      std::string token;
      while (*s != 0 && *s != ' ') token += *s++;
      std::string converted;
      if (!ConvertName(token, converted)) {
        MsgReport(-4);
        return -4;
      }
      p.name = converted.substr(0, 152);
    }
  }
  if (FieldSet(H(record, 356)) && count > 0) {
    if (!SeekInside(ParseMdfNumber(H(record, 356)))) return -7;
    for (FormPage& p : j.formpages) {
      int32_t r = 0;
      if (!ReadNumber8(r)) return -5;
      if (r < 0 || !FitsInFile(r)) return -5;
      if (r > 0) {
        char b[16] = {};
        if (!MdfReadExact(b, static_cast<std::size_t>(std::min(r, 16)))) return -5;
        p.number = ParseMdfDecimal(b, 6);
        const int wasUnset = p.originUnset;
        p.originUnset = ParseMdfDecimal(b + 6, 6);
        if (j.OutputLanguage != 98 && p.originUnset == 0 && wasUnset == 1) p.originUnset = 1;
        const int d = std::toupper(static_cast<unsigned char>(b[12]));
        if (d == 'D') {
          p.duplexMark = 2;
          const int m = std::toupper(static_cast<unsigned char>(b[14]));
          if (m == 'M') p.bindingMark = 1;
          if (m == 'S') p.bindingMark = 2;
        } else if (d == 'H') {
          p.duplexMark = 1;
        } else if (d == 'T') {
          p.duplexMark = 3;
        }
        if (r > 16) ImFseek(r - 16, 1);
      }
      int32_t m = 0;
      if (!ReadNumber8(m)) return -5;
      if (m < 0 || !FitsInFile(m)) return -5;
      const int64_t start = Position();
      int64_t consumed = 0;
      std::string text;
      bool present = false;
      if (int e = ReadRecordString(text, present, consumed, m); e != 0) return e;
      if (present) {
        std::string converted;
        if (!ConvertName(text, converted)) {
          MsgReport(-4);
          return -4;
        }
        p.name = converted.substr(0, 152);
      }
      ImFseek(start + m, 0);
    }
  }
  return 0;
}

void CloseFormForDocVars() {
  JobState& j = Job();
  if (j.loadedForm.lightLoaded) ImFclose();
  j.loadedForm.lightLoaded = false;
}

int LoadMdfForDocVars(const char* name) {
  JobState& j = Job();
  CloseFormForDocVars();
  ResetOptions(j.mdf);
  std::string path = ResolveFormPath(name);
  if (path.empty()) return -6;
  if (std::optional<std::string> converted = ConvertTemplate(path)) path = *converted;
  if (!ImFopen(path.c_str(), "rb")) return -6;
  j.loadedForm.lightLoaded = true;
  j.loadedForm.path = path;
  char header[kMdfHeaderSize];
  if (int r = ReadHeader(header, false, path); r != 0) return r;
  if (int r = CheckHeader(header, false, path); r != 0) return r;
  j.loadedForm.pageCount = ParseMdfDecimal(H(header, 24), 4);
  j.xdpi = ParseMdfDecimal(H(header, 226), 6);
  j.ydpi = ParseMdfDecimal(H(header, 232), 8);
  if (j.xdpi == 0) j.xdpi = 300;
  if (j.ydpi == 0) j.ydpi = 300;
  // A plain form (no library record) has no document variables but still has pages.
  if (!FieldSet(H(header, 240))) return LoadFormPages(header, nullptr) == 0 ? 0 : -7;
  char record[kMdfLibrarySize];
  if (int r = ReadLibraryRecord(header, record); r != 0) return r;
  if (FieldSet(H(record, 252))) {
    const SymSetId set = SymSetFromName(TextField(H(record, 252), 32));
    if (set >= 0) j.active.docvarsymbolset = set;
  }
  if (int r = LoadNamedItems(ParseMdfNumber(H(record, 72)), false); r != 0) return r == -4 ? -5 : r;
  const int r = LoadFormPages(header, record);
  return r == 0 || r == -5 ? r : -7;
}


int LoadMdf(const char* name, OutputHandle& output) {
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  CloseFormForDocVars();
  ResetOptions(j.mdf);
  std::string path = ResolveFormPath(name);
  if (path.empty()) return -6;
  if (std::optional<std::string> converted = ConvertTemplate(path)) path = *converted;

  ResourceFreeIndex();
  // The same form again keeps its field names: its field tables may be used again below.
  FreePageFieldData(KeepFieldNamesFor(path));
  lf = LoadedForm{};
  if (!ImFopen(path.c_str(), "rb")) {
    ForgetKeptFields();
    MsgReportStr(-6, path.c_str());
    return -6;
  }
  CheckKeptFieldsAgainstOpenForm();
  lf.path = path;
  MsgReportStr(-289, path.c_str());

  char header[kMdfHeaderSize];
  if (int r = ReadHeader(header, true, path); r != 0) return r;
  if (int r = CheckHeader(header, true, path); r != 0) return r;
  j.scrambleMode = static_cast<unsigned char>(header[23]);

  // Library selection: follow the chain to the member asked for.
  const OptText& member = j.active.zLibraryMember;
  char record[kMdfLibrarySize] = {};
  if (!IsUnsetText(member)) {
    if (!FieldSet(H(header, 240))) {
      MsgReportStr(-248, path.c_str());
      return -7;
    }
    // Each link moves to a header behind the previous record; a chain can visit at
    // most as many headers as the file holds.
    for (int64_t links = 0;; ++links) {
      if (links > ImFsize() / static_cast<int64_t>(kMdfHeaderSize)) {
        MsgReportStr(-7, path.c_str());
        return -7;
      }
      if (int r = ReadLibraryRecord(header, record); r != 0) {
        if (r == -7) MsgReportStr(-7, path.c_str());
        return r;
      }
      if (StrEqualNoCase(TextField(H(record, 192), 44), *member)) break;
      if (!FieldSet(H(record, 372))) {
        MsgReportStr(-247, member->c_str());
        return -7;
      }
      const int32_t next = ParseMdfNumber(H(record, 372));
      if (!SeekInside(next) || !MdfReadExact(header, kMdfHeaderSize)) {
        MsgReportStr(-5, path.c_str());
        return -5;
      }
      if (int r = CheckHeader(header, true, path); r != 0) return r;
    }
  }
  std::memcpy(lf.keptBytes, H(header, 4), 4);
  lf.timestamp = TextField(H(header, 8), 12);

  // Header settings.
  MergeOptions& m = j.mdf;
  lf.pageCount = ParseMdfDecimal(H(header, 24), 4);
  j.repeatpage = ParseMdfDecimal(H(header, 112), 4);
  const auto dataSet = static_cast<signed char>(header[169]);
  lf.dataSymbolSet = dataSet == 1 ? 2 : dataSet;
  m.inputsymbolset = lf.dataSymbolSet;
  m.overlayfont = ParseMdfDecimal(H(header, 116), 4);
  m.overlaylpp = ParseMdfDecimal(H(header, 212), 4);
  m.ncopies = ParseMdfDecimal(H(header, 144), 4);
  m.multi = ParseMdfDecimal(H(header, 134), 2);
  m.date = ParseMdfDecimal(H(header, 136), 4);
  m.time = ParseMdfDecimal(H(header, 140), 4);
  lf.deviceType = ParseMdfDecimal(H(header, 156), 4);
  // A form of another printer language than the job's is refused before it changes the
  // job's language or writes anything.
  if (int r = CheckFormLanguage(path, OutputLanguageForDevice(lf.deviceType)); r != 0) return r;
  j.deviceFlags = static_cast<uint32_t>(ParseMdfDecimal(H(header, 160), 8));
  m.macronum = ParseMdfDecimal(H(header, 204), 8);
  m.macrotype = m.macronum > 1 ? 'P' : 'T';
  m.prefixchar = header[129];
  m.newlinechar = header[202];
  m.fieldchar = header[168];
  m.comma = ',';
  m.quote = '"';
  j.xdpi = ParseMdfDecimal(H(header, 226), 6);
  j.ydpi = ParseMdfDecimal(H(header, 232), 8);
  if (j.xdpi == 0) j.xdpi = 300;
  if (j.ydpi == 0) j.ydpi = 300;
  CreateDefaultTabs();
  j.OutputLanguage = OutputLanguageForDevice(lf.deviceType);

  // Header blobs.
  drivers::FormPrologueReplaced();
  for (auto [offset, blob] : {std::pair{28, &lf.prologue}, {36, &lf.macroBegin}, {44, &lf.macroEnd},
                              {52, &lf.macroCall}, {170, &lf.keptMacros}, {96, &lf.cursorTemplate},
                              {104, &lf.printTemplate}, {120, &lf.beginPage}, {60, &lf.pageEnd}}) {
    if (ReadFormString(H(header, offset), *blob) != 0) {
      MsgReportStr(-5, path.c_str());
      return -5;
    }
  }
  j.formheader.keptmacrocall = lf.keptMacros.bytes;
  if (j.OutputLanguage == 1) {
    if (!lf.macroBegin.present && !lf.macroEnd.present && !lf.macroCall.present) m.macronum = -1;
    else if ((j.deviceFlags & 0x4000) == 0) m.macronum = 1;
  }
  m.outloc = TextField(H(header, 216), 10);

  // Library record.
  const bool hasLibrary = FieldSet(H(header, 240));
  lf.hasLibrary = hasLibrary;
  if (hasLibrary) {
    if (IsUnsetText(member)) {
      if (int r = ReadLibraryRecord(header, record); r != 0) {
        if (r == -7) MsgReportStr(-7, path.c_str());
        return r;
      }
    }
    lf.regularFontNames = ParseMdfNumber(H(record, 80));
    lf.scalableFontNames = ParseMdfNumber(H(record, 412));
    for (auto [offset, blob] : {std::pair{0, &lf.libMacroBegin}, {8, &lf.libMacroEnd}, {16, &lf.epilogue}}) {
      if (ReadFormString(H(record, offset), *blob) != 0) {
        MsgReportStr(-5, path.c_str());
        return -5;
      }
    }
    if (FieldSet(H(record, 252))) {
      const SymSetId set = SymSetFromName(TextField(H(record, 252), 32));
      if (set >= 0) m.docvarsymbolset = set;
    }
  } else {
    std::memset(record, 0, sizeof record);
  }
  if (IsUnsetText(j.command.zLibraryMember) && FieldSet(H(record, 192)))
    j.command.zLibraryMember = TextField(H(record, 192), 44);
  lf.namedItemSection = ParseMdfNumber(H(record, 72));
  if (int r = LoadNamedItems(lf.namedItemSection, true); r != 0) return r;
  if (ReadFormString(H(record, 96), lf.jobSlotBlob) != 0) return -5;
  for (int b = 0; b < 10; ++b)
    if (ReadFormString(H(record, 112 + 8 * b), lf.printerOptions[b]) != 0) return -5;
  ApplyJitOptions();
  j.IcfName = TextField(H(record, 192), 44);

  if (!lf.libMacroBegin.present) lf.libMacroBegin = lf.macroBegin;
  if (!lf.libMacroEnd.present) lf.libMacroEnd = lf.macroEnd;
  if (!lf.epilogue.present) lf.epilogue = lf.prologue;

  // Pages.
  if (int r = LoadFormPages(header, hasLibrary ? record : nullptr); r != 0) {
    if (r != -5) MsgReportStr(r, path.c_str());
    return r;
  }

  // Fonts.
  const int fontCount = ParseMdfDecimal(H(header, 92), 4);
  if (int r = LoadFontTable(j.regularFonts, ParseMdfNumber(H(header, 84)), fontCount, &output); r != 0) {
    if (r == -7) MsgReportStr(-7, path.c_str());
    return r;
  }
  if (FieldSet(H(header, 148))) {
    if (int r = LoadBarcodeParams(ParseMdfNumber(H(header, 148)), j.xdpi); r != 0) {
      if (r == -7) MsgReportStr(-7, path.c_str());
      return r;
    }
  }
  const int scalableCount = ParseMdfNumber(H(record, 400), 4);
  if (int r = LoadFontTable(j.scalableFonts, ParseMdfNumber(H(record, 404)), scalableCount, nullptr); r != 0) {
    if (r == -7) MsgReportStr(-7, path.c_str());
    return r;
  }

  // Regular fonts with download data share it with their matching scalable font; the
  // form's font symbol sets are listed for the in-line fonts.
  if (LinkScalableFonts() != 0) return -182;
  if (j.AutoFontSymbolSet)
    if (int r = BuildFontSymbolSetLists(); r != 0) return r;

  // Fields and their details, read again only when the kept tables of this form do not fit.
  if (FieldSet(H(header, 76))) {
    const int64_t fieldOffset = ParseMdfNumber(H(header, 76));
    const bool newer = FieldSet(H(record, 364));
    const bool details = newer || FieldSet(H(record, 32));
    const int64_t detailOffset = details ? ParseMdfNumber(H(record, newer ? 364 : 32)) : 0;
    if (!RestoreKeptFields(fieldOffset, detailOffset, newer)) {
      const int fallbacks = FieldFontFallbacks();
      if (int r = LoadAllPageFields(fieldOffset); r != 0) {
        if (r == -7) MsgReportStr(-7, path.c_str());
        return r;
      }
      if (details) {
        if (int r = LoadAllFieldDetails(detailOffset, newer); r != 0) {
          if (r == -7) MsgReportStr(-7, path.c_str());
          return r;
        }
      }
      KeepFields(fieldOffset, detailOffset, newer, fallbacks);
    }
  } else {
    ForgetKeptFields();
  }
  lf.resourceIndex = ParseMdfNumber(H(record, 236));
  if (int r = LoadColourPalettes(ParseMdfNumber(H(record, 244))); r != 0) return r;
  if (FieldSet(H(record, 284)))
    for (int i = 0; i < 9; ++i) lf.thousandths[i] = ParseMdfDecimal(H(record, 284 + 8 * i), 8);
  lf.imageXdpi = ParseMdfDecimal(H(record, 388), 6);
  lf.imageYdpi = ParseMdfDecimal(H(record, 394), 6);
  if (lf.imageXdpi == 0) lf.imageXdpi = j.xdpi;
  if (lf.imageYdpi == 0) lf.imageYdpi = j.ydpi;
  if (int r = LoadTrayAssignments(ParseMdfNumber(H(record, 424)), ParseMdfDecimal(H(record, 420), 4)); r != 0)
    return r;
  lf.duplexWord = TextField(H(record, 436), 196);
  if (!lf.duplexWord.empty())
    if (int r = SetDuplexOption(lf.duplexWord.c_str(), m); r < 0) return r;

  // ZPL printers take their copy and replicate counts from the form's document variables.
  if (j.OutputLanguage == 90 || j.OutputLanguage == 14) {
    std::string v;
    if (GetDocVar("ZPLCOPIES", v) == 0) m.ncopies = std::atoi(v.c_str());
    if (GetDocVar("ZPLREPLICATES", v) == 0) m.nreplicates = std::atoi(v.c_str());
  }

  if (int r = BuildEffectiveOptions(); r != 0) return r;
  if (j.printedpagenum < 0) j.printedpagenum = j.active.dollarpagenum;
  return EnsureOutputOpen(output);
}
