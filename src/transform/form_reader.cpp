/*
 * Reads a compiled form file and gives out its fields one after the other. FormReaderOpen checks
 * the header, loads fonts, page boxes and properties, and notes where the fields and their details
 * begin; FormReaderNextField then moves along both and fills the single current field.
 * FormReaderNumber and FormReaderString answer from that state by id, so field and page values
 * belong to the latest FormReaderNextField call. The sections share one file position, so each is
 * sought before it is read.
 */
#include "transform/form_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printagent/merge/mdf_format.h"
#include "runtime/strutil.h"

namespace {

// The property ids 310 ... 380 in the order the string ids 24 to 31 give them.
constexpr const char* kPropertyOrder[] = {"FormName", "Description", "Designer", "CreationDate",
                                          "Version",  "VersionDate", "Contact",  "MessageType"};

// Filled from up to three sections of the file by ReadFonts; what a missing or short section does
// not give stays zero or empty. extended is set only by a metrics record that differs from the
// all-zero pattern.
struct ReaderFont {
  std::string name;
  std::array<int32_t, 6> numbers{};
  int32_t lineHeight = 0;
  int32_t charWidth = 0;
  bool extended = false;
  std::array<int32_t, 12> metrics{};
};

struct ReaderPage {
  std::array<int32_t, 4> box{};
  std::string name;
};

// The name and the numbers up to rotation come from the field record, width and height are worked
// out from the font, and attribute and strings come from the field details. Without a font or
// details those parts keep 0 or stay empty.
struct ReaderField {
  std::string name;
  int32_t x = 0, y = 0, chars = 0, lines = 0, font = 0;
  int32_t kind = 0, leading = 0, align = 0, rotation = 0;
  int32_t width = 0, height = 0;
  int32_t attribute = 0;
  std::array<std::string, 5> strings{};  // ids 20, 21, 22, 23 and the fifth
};

bool g_simpleFields = false;

// Put together byte by byte, so the result does not depend on the byte order of the machine.
int32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
int64_t Le32(const unsigned char* p) {
  // The top byte is shifted as unsigned, because 128 or more shifted by 24 does not fit an int.
  // The result lies between 0 and 4294967295.
  return static_cast<int64_t>(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// A decimal number at p (blanks, a sign, digits, a fraction; no exponents, no "nan" or
// "inf"); false when p holds none. p moves past it.
bool ReadReal(const char*& p, double& out) {
  while (*p == ' ' || *p == '\t') ++p;
  // q runs ahead and p follows only on success: for abc the result is false and p still stands on
  // a.
  const char* q = p;
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  double v = 0;
  bool digits = false;
  for (; *q >= '0' && *q <= '9'; ++q, digits = true) v = v * 10 + (*q - '0');
  if (*q == '.') {
    double scale = 0.1;
    for (++q; *q >= '0' && *q <= '9'; ++q, digits = true, scale /= 10) v += (*q - '0') * scale;
  }
  // A sign or a point alone is refused, while 5. and .5 both count as numbers.
  if (!digits) return false;
  out = negative ? -v : v;
  p = q;
  return true;
}

int32_t ToInt32(double d) {
  // The comparison is negated so that a NaN comes in here too and gives 0. Converting a double
  // outside the int32 range is undefined in C++, so both ends are clamped first; inside the range
  // the fraction is cut off, 12.9 to 12 and -12.9 to -12.
  if (!(d > -2147483648.0)) return d < 0 ? INT32_MIN : 0;
  return d > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(d);
}

// Blank-separated decimal numbers of a NUL-ended text; reals are truncated.
template <std::size_t N>
void Numbers(const char* p, std::array<int32_t, N>& out) {
  for (int32_t& v : out) {
    double d = 0;
    // ReadReal does not move past something that is no number, so everything from there on becomes
    // 0: the text 12 x 7 gives 12, 0, 0.
    v = ReadReal(p, d) ? ToInt32(d) : 0;
  }
}

}  // namespace

// The state of one open form. pageIndex, fieldsLeft and fieldPos hold the place of the field walk,
// detailPos and detailsLeft that of the detail walk beside it. pageIndex is -1 before the first
// field and equals pageCount after the last. The raw header and library stay in memory because
// numbers are still parsed from them later.
struct FormReader {
  std::FILE* file = nullptr;
  int64_t size = 0;
  int pageCount = 0;
  int pageIndex = -1;
  int64_t fieldsLeft = 0;
  std::array<char, kMdfHeaderSize> header{};
  std::array<char, kMdfLibrarySize> library{};
  bool hasLibrary = false;
  int version = 0;
  std::vector<ReaderPage> pages;
  std::array<std::string, 8> properties{};  // in kPropertyOrder
  std::vector<ReaderFont> fonts;
  ReaderField field;
  // The next field record while fieldsLeft is above 0, otherwise the field count of the next page.
  int64_t fieldPos = 0;
  int64_t detailPos = 0;  // 0: no field details
  bool newerDetails = false;
  int64_t detailsLeft = 0;

  // The reader owns the file, so deleting it is what closes the file.
  ~FormReader() {
    if (file != nullptr) std::fclose(file);
  }
  // fseeko itself accepts a position past the end of a file; the test against size makes a wrong
  // offset fail here instead of at a later read.
  bool Seek(int64_t at) { return at >= 0 && at <= size && fseeko(file, at, SEEK_SET) == 0; }
  int64_t Tell() { return ftello(file); }
  // True only when all n bytes came. After a short read the buffer is partly filled and the file
  // position has moved.
  bool Read(void* buffer, std::size_t n) { return FormReaderRead(*this, buffer, n) == n; }
  bool Number8(int32_t& v) {
    char f[8];
    if (!Read(f, 8)) return false;
    v = ParseMdfNumber(f, 8);
    return true;
  }
  bool Decimal4(int32_t& v) {
    char f[4];
    if (!Read(f, 4)) return false;
    v = ParseMdfDecimal(f, 4);
    return true;
  }
  // n is compared with what is left of the file and not added to the position, so a huge length
  // cannot overflow the sum.
  bool Skip(int64_t n) { return n >= 0 && n <= size - Tell() && fseeko(file, n, SEEK_CUR) == 0; }
  const char* H(std::size_t at) const { return header.data() + at; }
  const char* L(std::size_t at) const { return library.data() + at; }
};

void FormReaderDeleter::operator()(FormReader* r) const { delete r; }

std::size_t FormReaderRead(FormReader& r, void* buffer, std::size_t n) { return std::fread(buffer, 1, n, r.file); }

void FormReaderSetSimpleFields(bool on) { g_simpleFields = on; }

namespace {

// The three font sections; a short read leaves what was read (not reported).
void ReadFonts(FormReader& r, int count) {
  // A count above size / 40 is not accepted. fonts then stays empty, FieldFont finds nothing, and
  // the fields keep width and height 0.
  if (count <= 0 || count > r.size / 40) return;
  r.fonts.assign(static_cast<std::size_t>(count), ReaderFont{});
  const int32_t names = r.hasLibrary ? ParseMdfNumber(r.L(kMdfLibFontNamesAt)) : 0;
  if (names > 0 && r.Seek(names)) {
    for (ReaderFont& f : r.fonts) {
      // One byte longer than the record, so the text always ends in a NUL where Numbers has to
      // stop.
      char rec[81] = {};
      // A short read ends only this section; the next two are still tried.
      if (!r.Read(rec, 80)) break;
      f.name.assign(rec, strnlen(rec, 22));
      Numbers(rec + 22, f.numbers);
    }
  }
  const int32_t barcode = ParseMdfNumber(r.H(kMdfBarcodeParamsAt));
  if (barcode > 0 && r.Seek(barcode)) {
    std::string none;
    // Fourteen times a zero and three blanks makes 56 bytes. A record equal to this leaves the
    // font not extended.
    for (int i = 0; i < 14; ++i) none += "0   ";
    for (ReaderFont& f : r.fonts) {
      char rec[57] = {};
      if (!r.Read(rec, 56)) break;
      if (std::memcmp(rec, none.data(), 56) == 0) continue;
      f.extended = true;
      std::array<int32_t, 11> v{};
      Numbers(rec, v);
      // The eleven numbers fill the places 1 to 11; place 0 gets the line height from the font
      // table below.
      f.metrics[0] = 0;
      std::copy(v.begin(), v.end(), f.metrics.begin() + 1);
    }
  }
  const int32_t table = ParseMdfNumber(r.H(kMdfFontTableAt));
  if (table <= 0 || !r.Seek(table)) return;
  for (ReaderFont& f : r.fonts) {
    char rec[kMdfFontRecordSize + 1] = {};
    if (!r.Read(rec, kMdfFontRecordSize)) return;
    const MdfFontNumbers n = ParseMdfFontRecord(rec);
    f.lineHeight = n.height;
    f.charWidth = n.charWidth;
    f.metrics[0] = n.height;
    int32_t s = 0, t = 0;
    // Font records differ in length: the fixed part is followed by two blocks, each with its
    // length in front, and by widthCount entries of 4 bytes. All must be stepped over to reach the
    // next record, and when that fails the fonts after this one keep height and width 0.
    if (!r.Number8(s) || !r.Skip(s) || !r.Number8(t) || !r.Skip(t) || !r.Skip(int64_t{n.widthCount} * 4)) return;
  }
}

int ReadPageBoxes(FormReader& r) {
  const int32_t at = r.hasLibrary ? ParseMdfNumber(r.L(kMdfLibPageLayoutAt)) : 0;
  if (at <= 0) return 0;
  // Boxes that are absent or out of reach simply stay zero; only a layout section in a form
  // without pages is an error.
  if (r.pageCount < 1) return 6;
  if (!r.Seek(at)) return 0;
  for (ReaderPage& p : r.pages) {
    char rec[61] = {};
    if (!r.Read(rec, 60)) break;
    Numbers(rec, p.box);
  }
  return 0;
}

// The "IfD " block: 7 when it is not one; errors after its first 10 bytes are not reported.
int ReadDescription(FormReader& r) {
  const int32_t at = ParseMdfNumber(r.H(kMdfDescriptionAt));
  if (at <= 0) return 0;
  unsigned char block[10];
  if (!r.Seek(at) || !r.Read(block, 10)) return 2;
  if (std::memcmp(block, "IfD ", 4) != 0) return 7;
  r.version = ParseMdfDecimal(reinterpret_cast<const char*>(block) + 4, 3);
  if (r.version < 300) return 7;
  unsigned char d[28];
  if (!r.Read(d, sizeof d)) return 0;
  const int32_t kind = Le16(d);
  int64_t offsets[6];
  // The kind lies in the first two bytes, and six 32-bit offsets begin at byte 4: 4 + 6 * 4 fills
  // the 28 bytes. They count from the start of the file, as the Seek calls below use them
  // unchanged.
  for (int i = 0; i < 6; ++i) offsets[i] = Le32(d + 4 + 4 * i);
  unsigned char layout[116];
  std::string name, description;
  if (r.Seek(offsets[0]) && r.Read(layout, sizeof layout)) {
    const char* text = reinterpret_cast<const char*>(layout + 4);
    description.assign(text + 28, strnlen(text + 28, 60));
    name.assign(text + 89, strnlen(text + 89, 20));
  }
  unsigned char head[4];
  if (r.Seek(offsets[1]) && r.Read(head, 4)) {
    const int32_t recordSize = Le16(head);
    const int32_t count = Le16(head + 2);
    // A record shorter than 22 bytes could not hold the name that strnlen looks through, so such a
    // size reads no names. Records beyond pageCount are ignored, since pages has no place for
    // them.
    for (int i = 0; i < count && i < r.pageCount && recordSize >= 22; ++i) {
      std::vector<char> rec(static_cast<std::size_t>(recordSize));
      if (!r.Read(rec.data(), rec.size())) break;
      r.pages[static_cast<std::size_t>(i)].name.assign(rec.data(), strnlen(rec.data(), 22));
    }
  }
  // From kind 20 on the properties are a list of named values. Without that list only the first
  // two are filled, from the layout block read above.
  if (kind >= 20 && offsets[4] != 0) {
    unsigned char n[2];
    if (r.Seek(offsets[4]) && r.Read(n, 2)) {
      const int32_t count = Le16(n);
      // The length pairs of all properties stand together before the first text, so they are
      // collected before any text can be read.
      std::vector<std::pair<int32_t, int32_t>> lengths;
      for (int i = 0; i < count; ++i) {
        unsigned char l[4];
        if (!r.Read(l, 4)) return 0;
        lengths.emplace_back(Le16(l), Le16(l + 2));
      }
      for (const auto& [nameLength, valueLength] : lengths) {
        std::string key(static_cast<std::size_t>(nameLength), '\0');
        std::string value(static_cast<std::size_t>(valueLength), '\0');
        if (!r.Read(key.data(), key.size()) || !r.Read(value.data(), value.size())) return 0;
        // The stored lengths may take in NUL bytes. Without this cut the key would differ from the
        // plain names it is compared with.
        key.resize(strnlen(key.c_str(), key.size()));
        value.resize(strnlen(value.c_str(), value.size()));
        // Names that are not in the list are dropped, and of a name that comes twice the later
        // value stays.
        for (std::size_t i = 0; i < std::size(kPropertyOrder); ++i)
          if (StrEqualNoCase(key, kPropertyOrder[i])) r.properties[i] = value;
      }
    }
  } else {
    r.properties[0] = name;
    r.properties[1] = description;
  }
  return 0;
}

// Walks the table only to check it: each page has an 8-character length and then that many bytes,
// which must lie inside the file. Nothing is kept.
int ReadPageTable(FormReader& r) {
  const int32_t at = ParseMdfNumber(r.H(kMdfPageTableAt));
  if (at <= 0 || !r.Seek(at)) return 0;
  for (int i = 0; i < r.pageCount; ++i) {
    int32_t n = 0;
    if (!r.Number8(n)) return 2;
    if (n < 0 || !r.Skip(n)) return -1;
  }
  return 0;
}

}  // namespace

int FormReaderOpen(FormReaderPtr& out, const std::string& fileName) {
  out.reset();
  FormReaderPtr r(new (std::nothrow) FormReader);
  if (!r) return 6;
  r->file = std::fopen(fileName.c_str(), "rb");
  if (r->file == nullptr) return 5;
  // Handed out before the checks, so after a failed one the caller's pointer still holds the
  // reader and its open file until it is reset.
  out = std::move(r);
  FormReader& f = *out;
  // Needed before any section is read, since Seek, Skip and the count tests measure against it.
  if (fseeko(f.file, 0, SEEK_END) == 0) f.size = ftello(f.file);
  std::rewind(f.file);
  if (std::fread(f.header.data(), 1, kMdfHeaderSize, f.file) != kMdfHeaderSize) return 7;
  if (std::memcmp(f.header.data(), "iMf", 3) != 0) return 7;
  if (!MdfScrambleAccepted(static_cast<unsigned char>(f.header[kMdfScrambleAt]))) return 7;
  f.pageCount = ParseMdfDecimal(f.H(kMdfPageCountAt), 4);
  // Every page takes at least its 8-character field count: more pages cannot be there.
  if (f.pageCount < 0 || f.pageCount > f.size / 8) return 7;
  // pages has exactly pageCount entries from here on; the other functions test an index against
  // pageCount alone and rely on this.
  f.pages.assign(static_cast<std::size_t>(f.pageCount), ReaderPage{});
  // 0 means that the form has no library: font names, page boxes and field details are then absent
  // without an error.
  const int32_t second = ParseMdfNumber(f.H(kMdfLibraryAt));
  if (second != 0) {
    if (!f.Seek(second) || !f.Read(f.library.data(), kMdfLibrarySize)) return 2;
    f.hasLibrary = true;
  }
  ReadFonts(f, ParseMdfDecimal(f.H(kMdfFontCountAt), 4));
  if (int e = ReadPageBoxes(f); e != 0) return e;
  if (int e = ReadDescription(f); e != 0) return e;
  f.fieldPos = ParseMdfNumber(f.H(kMdfFieldSectionAt));
  if (f.hasLibrary) {
    const int32_t newer = ParseMdfNumber(f.L(kMdfLibFieldDetailsNewAt));
    const int32_t older = ParseMdfNumber(f.L(kMdfLibFieldDetailsOldAt));
    f.newerDetails = newer > 0;
    // The newer layout wins when the file has both. newerDetails has to agree with this choice,
    // because ReadDetail takes the length limit and the string order from it.
    f.detailPos = newer > 0 ? newer : older > 0 ? older : 0;
  }
  return ReadPageTable(f);
}

namespace {

// The field's entry in the page's field details, read in step with the field walk.
void ReadDetail(FormReader& r, ReaderField& field) {
  // Details are an extra: without them, or once the page's count is used up, the field keeps what
  // its record gave.
  if (r.detailPos <= 0 || r.detailsLeft <= 0 || !r.Seek(r.detailPos)) return;
  --r.detailsLeft;
  int32_t n = 0;
  if (!r.Decimal4(n) || n < 0 || n > (r.newerDetails ? 999 : 99)) return;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  if (!r.Read(text.data(), text.size())) return;
  std::array<int32_t, 6> numbers{};
  Numbers(text.c_str(), numbers);
  // The first number goes to bit 25 and up, and the four lowest bits are set: 1 gives 33554432 +
  // 15 = 33554447. The shift is made unsigned so that a large or negative number does not overflow
  // an int.
  field.attribute = static_cast<int32_t>(static_cast<uint32_t>(numbers[0]) << 25 | 15u);
  int32_t total = 0;
  if (!r.Number8(total) || total < 0) return;
  const int64_t stringsStart = r.Tell();
  // Newer layout: the long name first, then 23, 21, 20, 22, the fifth; older: 21, 23, 20, 22, fifth.
  static const int kNewer[] = {-1, 3, 1, 0, 2, 4};
  static const int kOlder[] = {1, 3, 0, 2, 4};
  const int* order = r.newerDetails ? kNewer : kOlder;
  const int count = r.newerDetails ? 6 : 5;
  int64_t used = 0;
  // total may be used up early; the strings that did not come stay empty.
  for (int i = 0; i < count && used < total; ++i) {
    int32_t m = 0;
    if (!r.Decimal4(m) || m < 0) return;
    std::string s(static_cast<std::size_t>(m) + 1, '\0');
    if (!r.Read(s.data(), s.size())) return;
    s.resize(static_cast<std::size_t>(m));
    // A string takes 4 bytes for its length, its own m bytes and one closing byte, so one of 10
    // characters counts 15.
    used += int64_t{m} + 5;
    // -1 marks the long name. When it is not empty it replaces the name from the field record,
    // which has room for only 20 bytes.
    if (order[i] < 0) {
      if (!s.empty()) field.name = s.substr(0, 64);
    } else {
      field.strings[static_cast<std::size_t>(order[i])] = s;
    }
  }
  // A newer entry is left by its stated length, so bytes behind its six strings are stepped over;
  // an older one goes on right behind the last string read.
  r.detailPos = r.newerDetails ? stringsStart + total : r.Tell();
}

// The font of the current field, or null when its index names none; the callers then give 0 or an
// empty text.
const ReaderFont* FieldFont(const FormReader& r) {
  const int32_t i = r.field.font;
  return i >= 0 && static_cast<std::size_t>(i) < r.fonts.size() ? &r.fonts[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

int FormReaderNextField(FormReader& r) {
  if (r.fieldPos <= 0) return 4;
  // A loop, because pages without fields are passed over until one has some.
  while (r.fieldsLeft <= 0) {
    if (r.pageIndex + 1 >= r.pageCount) {
      // Further calls end here again with 4, and the page ids no longer find a page.
      r.pageIndex = r.pageCount;
      return 4;
    }
    ++r.pageIndex;
    int32_t count = 0;
    // Each page begins with its 8-character field count, directly followed by its records, so the
    // next count stands where the last record ended.
    if (!r.Seek(r.fieldPos) || !r.Number8(count) || count < 0) return 2;
    r.fieldPos = r.Tell();
    r.fieldsLeft = count;
    // The details have a count of their own for each page. When it cannot be read, this 0 leaves
    // the page without details, and the fields are still given.
    r.detailsLeft = 0;
    if (r.detailPos > 0 && r.Seek(r.detailPos) && r.Number8(count) && count >= 0) {
      r.detailPos = r.Tell();
      r.detailsLeft = count;
    }
  }
  char rec[61] = {};
  // The seek is needed for each field, because reading the details has moved the shared file
  // position.
  if (!r.Seek(r.fieldPos) || !r.Read(rec, 60)) return 2;
  r.fieldPos = r.Tell();
  --r.fieldsLeft;
  ReaderField f;
  f.name.assign(rec, strnlen(rec, 20));
  std::array<int32_t, 9> v{};
  // Characters per line and lines may be reals: the product with the width is truncated.
  const char* p = rec + 20;
  double chars = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    double d = 0;
    // The numbers after the first unreadable one stay 0.
    if (!ReadReal(p, d)) break;
    if (i == 2) chars = d;
    v[i] = ToInt32(d);
  }
  // The font index counts without its sign. INT32_MIN has no positive counterpart in int32, so it
  // becomes INT32_MAX, which FieldFont finds out of range.
  f.x = v[0], f.y = v[1], f.chars = v[2], f.lines = v[3], f.font = v[4] == INT32_MIN ? INT32_MAX : v[4] < 0 ? -v[4] : v[4];
  f.kind = v[5], f.leading = v[6], f.align = v[7], f.rotation = v[8];
  // Has to come before FieldFont, which looks at r.field and would otherwise give the font of the
  // field before.
  r.field = std::move(f);
  if (const ReaderFont* font = FieldFont(r)) {
    // chars still has its fraction: a width of 100 and 10.5 characters give 1050, where the
    // truncated count in f.chars would give 1000.
    r.field.width = ToInt32(font->charWidth * chars);
    // The leading counts between lines only: line height 12, leading 2 and 3 lines give 14 * 2 +
    // 12 = 40. It is worked out in double, so large values reach the clamp in ToInt32 without an
    // int overflow.
    const double h = (static_cast<double>(font->lineHeight) + r.field.leading) * (static_cast<double>(r.field.lines) - 1) + font->lineHeight;
    r.field.height = ToInt32(h);
  }
  ReadDetail(r, r.field);
  return 0;
}

// An id that is not known gives 3 with value 0. A known id whose font or page is missing also
// gives 0, but with result 0, so the caller cannot tell it from a stored zero.
int FormReaderNumber(FormReader& r, int id, int64_t& value) {
  const ReaderField& f = r.field;
  const ReaderFont* font = FieldFont(r);
  const ReaderPage* page =
      r.pageIndex >= 0 && r.pageIndex < r.pageCount ? &r.pages[static_cast<std::size_t>(r.pageIndex)] : nullptr;
  value = 0;
  switch (id) {
    case 0: value = 7; return 0;
    case 1: value = r.pageCount; return 0;
    case 2: value = ParseMdfDecimal(r.H(kMdfMultiAt), 2); return 0;
    case 3: value = ParseMdfDecimal(r.H(kMdfDeviceTypeAt), 4); return 0;
    case 4: value = ParseMdfDecimal(r.H(kMdfDeviceFlagsAt), 8); return 0;
    // Counts from 0, is -1 before the first field and equals the page count after the last.
    case 5: value = r.pageIndex; return 0;
    case 6: value = f.lines; return 0;
    case 7: value = f.chars; return 0;
    case 8: value = f.kind; return 0;
    case 9: value = f.x; return 0;
    case 10: value = f.y; return 0;
    case 11: value = f.leading; return 0;
    case 146: value = f.rotation; return 0;
    case 147: value = f.align; return 0;
    case 148: value = f.width; return 0;
    case 149: value = f.height; return 0;
    case 18: value = f.attribute; return 0;
    case 32: value = f.font; return 0;
    // Ids 12 to 15 are the lengths of the strings 20 to 23 without a closing NUL; a buffer for
    // FormReaderString needs one byte more.
    case 12: value = static_cast<int64_t>(f.strings[0].size()); return 0;
    case 13: value = static_cast<int64_t>(f.strings[1].size()); return 0;
    case 14: value = static_cast<int64_t>(f.strings[2].size()); return 0;
    case 15: value = static_cast<int64_t>(f.strings[3].size()); return 0;
    case 35: case 36: case 37: case 38:
      value = page != nullptr ? page->box[static_cast<std::size_t>(id - 35)] : 0;
      return 0;
    // Number ids and string ids are separate: 39 is a number here and the page's name in
    // FormReaderString.
    case 39: value = ParseMdfDecimal(r.H(kMdfXdpiAt), 6); return 0;
    case 40: value = ParseMdfDecimal(r.H(kMdfYdpiAt), 8); return 0;
    case 150: value = font != nullptr ? font->lineHeight : 0; return 0;
    case 151: value = font != nullptr ? font->charWidth : 0; return 0;
    case 133: value = font != nullptr && font->extended ? 1 : 0; return 0;
    default: break;
  }
  if (id >= 128 && id <= 132) {
    value = font != nullptr ? font->numbers[static_cast<std::size_t>(id - 128)] : 0;
    return 0;
  }
  // Id 134 is the line height, but only for an extended font; id 150 gives it for the others as
  // well.
  if (id >= 134 && id <= 145) {
    value = font != nullptr && font->extended ? font->metrics[static_cast<std::size_t>(id - 134)] : 0;
    return 0;
  }
  return 3;
}

int FormReaderString(FormReader& r, int id, char* buffer, int size) {
  std::string text;
  std::size_t limit = std::string::npos;
  const ReaderFont* font = FieldFont(r);
  if (id == 16) {
    text.assign(r.header.data(), strnlen(r.header.data(), 8));
    limit = 8;
  } else if (id == 17) {
    text.assign(r.H(8), strnlen(r.H(8), 12));
    limit = 12;
  } else if (id == 19) {
    text = r.field.name;
  } else if (id >= 20 && id <= 23) {
    text = r.field.strings[static_cast<std::size_t>(id - 20)];
  } else if (id >= 24 && id <= 31) {
    text = r.properties[static_cast<std::size_t>(id - 24)];
  } else if (id == 34) {
    text = font != nullptr ? font->name : std::string();
  } else if (id == 39) {
    if (r.pageIndex >= 0 && r.pageIndex < r.pageCount) text = r.pages[static_cast<std::size_t>(r.pageIndex)].name;
  } else {
    // The buffer is emptied even for an unknown id, so the caller does not go on with an old text.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 3;
  }
  if (buffer == nullptr || size < 1) return 2;
  // One byte is kept for the NUL: a text of 6 bytes in a buffer of 5 is cut to 4, and the result 2
  // tells that it was cut.
  const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(size) - 1, limit);
  const std::size_t n = std::min(room, text.size());
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n < text.size() ? 2 : 0;
}

int FormReaderClose(FormReaderPtr& r) {
  // Resetting the pointer deletes the reader, and its destructor closes the file. The result of
  // fclose is not looked at, so this function always gives 0.
  r.reset();
  return 0;
}
