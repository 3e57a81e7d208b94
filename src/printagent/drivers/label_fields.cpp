// Label printer coordinates and text fields: the point transform of every label
// language, Datamax units, the label origin, and the text records of ZPL II, the ZPL and
// EPL stored modes and Datamax DPL.
//
// Text that came from data is made safe for the label language before it is written, so
// a value cannot close the field and issue device commands of its own:
//   ZPL (90, 14)  "^", "~", the hex indicator and control bytes as indicator + two hex
//                 digits (the field is sent under ^FH)
//   EPL (15)      control bytes other than LF dropped (each LF is one variable line)
//   DPL (91)      control bytes become blanks (CR LF ends the record)
#include "printagent/drivers/label_fields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/label_state.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/render/font_tables.h"
#include "runtime/log.h"

namespace label {

// The single state object behind all label output, created on first use. It carries the output
// page, the open stored field, the EPL line count and the last DPL size from one call to the next.
LabelState& State() {
  static LabelState state;
  return state;
}

// Assigning a fresh object puts every member back to its default, including an open stored field,
// for which no ^FS is written.
void ResetLabelState() { State() = LabelState{}; }

void SetOutputFormPage(int pageIndex) { State().outputPage = pageIndex; }

// Null for a negative index or one past the end. The pointer leads into formpages, so it holds
// only while that vector is not resized.
const FormPage* PageAt(int index) {
  const JobState& j = Job();
  if (index < 0 || static_cast<std::size_t>(index) >= j.formpages.size()) return nullptr;
  return &j.formpages[static_cast<std::size_t>(index)];
}

// Falls back to the current page when the chosen index is out of range; the result can still be
// null if that one is too.
const FormPage* OutputPage() {
  const FormPage* p = PageAt(State().outputPage);
  return p ? p : PageAt(Job().curpage);
}

// Reads the current page, not the output page, and counts a missing page as portrait.
bool CurrentPageLandscape() {
  const FormPage* p = PageAt(Job().curpage);
  return p && p->orientation == 1;
}

const FormField* CurrentField() {
  const FormPage* p = PageAt(Job().curpage);
  const int f = Job().curfield;
  if (!p || f < 0 || static_cast<std::size_t>(f) >= p->fields.size()) return nullptr;
  return &p->fields[static_cast<std::size_t>(f)];
}

// details is a separate vector under the same index as fields and may be shorter, so a field can
// exist without a detail.
const FieldDetail* CurrentFieldDetail() {
  const FormPage* p = PageAt(Job().curpage);
  const int f = Job().curfield;
  if (!p || f < 0 || static_cast<std::size_t>(f) >= p->details.size()) return nullptr;
  return &p->details[static_cast<std::size_t>(f)];
}

// Gives an empty string, never null, when there is no field, no positive name id or no pool entry,
// so callers can pass it straight to a message.
std::string CurrentFieldName() {
  const FormField* f = CurrentField();
  const char* name = f && f->nameId > 0 ? StrPoolGet(f->nameId) : nullptr;
  return name ? name : "";
}

// The shared empty string lets an unknown font return a reference that stays valid. Index 0 is a
// valid font here.
const std::string& FontSelection(int font) {
  static const std::string none;
  const auto& fonts = Job().regularFonts;
  if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return none;
  return fonts[static_cast<std::size_t>(font)].descriptor;
}

// Whole quarter turns plus k, brought into 0 to 3 for use as a table index: 270 with k 3 gives 2,
// and -90 with k 0 gives 3.
int QuarterIndex(int rotation, int k) { return (((rotation / 90 + k) % 4) + 4) % 4; }

std::string Int(int64_t v) {
  std::string s;
  drivers::AppendInt(s, v);
  return s;
}

std::string Pad(int64_t v, int width) {
  std::string s;
  drivers::AppendIntPadded(s, v, width, true);
  return s;
}

// Sends by length, so zero bytes inside the text go out too; the end of the TEC escape frame needs
// this.
int Write(const std::string& text) { return ::WriteOutput(text.data(), text.size()); }

// Splits at commas and reads at most max numbers. An item without digits becomes 0 and is marked
// absent, which lets callers tell a missing value from a real zero: 1,,5 gives 1, 0, 5 with the
// second absent. Empty text still yields one absent item.
std::vector<int64_t> ReadNumbers(const std::string& text, std::size_t max, std::vector<bool>* present) {
  std::vector<int64_t> values;
  std::size_t p = 0;
  while (values.size() < max) {
    std::size_t e = text.find(',', p);
    std::string item = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
    char* end = nullptr;
    long v = std::strtol(item.c_str(), &end, 10);
    bool has = end != item.c_str();
    values.push_back(has ? v : 0);
    if (present) present->push_back(has);
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return values;
}

// The ^FH command and ZPLEscape both take the indicator from here. They must agree, or the printer
// would print the hex digits as text.
char ZebraHexChar() {
  char c = Job().active.ZebraHexControlChar;
  return c != 0 ? c : '_';
}

std::string ZPLEscape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  const char indicator = ZebraHexChar();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    // The indicator itself has to be escaped, or the two characters after it would be read as hex.
    // With the default indicator, ^ becomes _5E. Bytes from 0x80 up pass unchanged.
    if (c == '^' || c == '~' || c == indicator || b < 0x20 || b == 0x7F) {
      out += indicator;
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Each control byte becomes one blank, so the length and the character positions stay the same.
std::string BlankControls(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Rounds halves away from zero on both sides: at 300 dpi, 100 dots give 33 and -50 dots give -17.
int32_t DotsToHundredthsX(int32_t v) {
  const double dpi = Job().xdpi > 0 ? Job().xdpi : 300;
  return static_cast<int32_t>(v >= 0 ? std::trunc(v * 100 / dpi + 0.5) : std::trunc(v * 100 / dpi - 0.5));
}

int32_t DotsToHundredthsY(int32_t v) {
  const double dpi = Job().ydpi > 0 ? Job().ydpi : 300;
  return static_cast<int32_t>(v >= 0 ? std::trunc(v * 100 / dpi + 0.5) : std::trunc(v * 100 / dpi - 0.5));
}

// The reverse of DotsToHundredthsY, though not exactly: at 300 dpi, 100 dots become 33 hundredths,
// and those come back as 99 dots.
int32_t HundredthsToDotsY(int32_t v) {
  const double dpi = Job().ydpi > 0 ? Job().ydpi : 300;
  return static_cast<int32_t>(v >= 0 ? std::trunc(v * dpi * 0.01 + 0.5) : std::trunc(v * dpi * 0.01 - 0.5));
}

// Looks for printer options that begin with the 16 letters of the name in any case, and reads the
// number after the second slash: DMXLanguageLevel/x/2 gives 2. If several match, the last one
// counts; with none the level is 0.
int DPLLanguageLevel() {
  int level = 0;
  for (const FormBlob& option : Job().loadedForm.printerOptions) {
    if (!option.present || option.bytes.empty()) continue;
    const std::string& s = option.bytes;
    if (s.size() < 16) continue;
    bool match = true;
    for (std::size_t i = 0; i < 16 && match; ++i)
      match = std::tolower(static_cast<unsigned char>(s[i])) == "dmxlanguagelevel"[i];
    if (!match) continue;
    std::size_t first = s.find('/');
    std::size_t second = first == std::string::npos ? first : s.find('/', first + 1);
    if (second == std::string::npos) continue;
    level = std::atoi(s.c_str() + second + 1);
  }
  return level;
}

// The label length in inches from the "^FX" comment of the current page's label
// commands; none when the text has no such comment.
bool LabelLength(double& inches) {
  const OptText& text = Job().active.pageStartText;
  if (!text) return false;
  std::size_t fx = text->find("^FX");
  if (fx == std::string::npos) return false;
  // The number ends at ^FS, or at the end of the text when there is none.
  std::size_t fs = text->find("^FS", fx + 3);
  std::string number = text->substr(fx + 3, fs == std::string::npos ? std::string::npos : fs - fx - 3);
  char* end = nullptr;
  inches = std::strtod(number.c_str(), &end);
  return end != number.c_str();
}

bool CursorTemplateIsFieldOrigin() {
  const FormBlob& t = Job().loadedForm.cursorTemplate;
  return t.present && t.bytes.compare(0, 3, "^FO") == 0;
}

// Converts a form point in place to the printer's axes. Sizes come from the output page but the
// orientation from the current page. A language without a case keeps the point as it is.
void LabelTransformPoint(int& x, int& y, int font) {
  const JobState& j = Job();
  const FormPage* page = OutputPage();
  const int h = page ? page->printHeight : 0;
  const int w = page ? page->printWidth : 0;
  const bool landscape = CurrentPageLandscape();
  // Font 0 or below means a bare point, which gets no line height correction.
  const int la = font > 0 ? GetFontLinePitch(font) : 0;
  switch (j.OutputLanguage) {
    case 92:
      if (landscape) {
        // The new x is held aside because y must take the old x before x is overwritten.
        const int nx = h - y;
        y = x;
        x = nx;
      } else {
        y = h - y;
      }
      break;
    case 91: {
      // Here the point is expected in hundredths of an inch, so the page size is converted to
      // match. A height of 1200 dots at 300 dpi is 400, and y 100 becomes 300. Results below zero
      // are held at 0.
      const int hh = DotsToHundredthsY(h), wh = DotsToHundredthsX(w);
      if (landscape) {
        const int nx = std::max(0, hh - y);
        y = std::max(0, wh - x);
        x = nx;
      } else {
        x = std::max(0, x);
        y = std::max(0, hh - y);
      }
      break;
    }
    case 93:
      // For this language it is portrait that is turned; landscape points pass unchanged.
      if (!landscape) {
        const int nx = h - y;
        y = x;
        x = nx;
      }
      break;
    case 90:
      if (!CursorTemplateIsFieldOrigin()) {
        if (landscape) {
          const int nx = h - y;
          y = x;
          x = nx;
        }
      } else if (landscape) {
        // Without a label length the printable height stands in for it.
        double inches = 0;
        // A length of 4 inches at 203 dpi gives 812 dots to measure y from.
        const int hl = LabelLength(inches) ? static_cast<int>(std::trunc(j.ydpi * inches)) : h;
        // A quarter of the line pitch, rounded: a pitch of 40 gives 10.
        const int a = font > 0 ? (la + 2) / 4 : 0;
        const int nx = hl - y + a;
        y = x;
        x = nx;
      } else if (font > 0) {
        // ^FO places the top of the field, so y goes up by three quarters of the line pitch: 30
        // dots for a pitch of 40.
        y -= (3 * la + 2) / 4;
      }
      break;
    default:
      break;
  }
}

// Writes the origin in the job's label language; other languages write nothing and return 0. The
// extent and the landscape test here use pageIndex, while LabelTransformPoint picks its own pages.
int SetLabelOrigin(int x, int y, int font, int pageIndex, bool withExtent) {
  const FormPage* page = PageAt(pageIndex);
  const bool landscape = page && page->orientation == 1;
  const int extentW = page ? page->printWidth : 0;
  const int extentH = page ? page->printHeight : 0;
  switch (Job().OutputLanguage) {
    case 90:
      // The minimum applies before the transform, so in landscape it limits the value that ends up
      // in x.
      y = std::max(y, 3);
      if (withExtent && landscape) y += extentH;
      LabelTransformPoint(x, y, font);
      return Write("^LH" + Int(x) + "," + Int(y) + "\r\n");
    case 91:
      if (withExtent) {
        y += extentH;
        if (landscape) x += extentW;
      }
      // The transform for this language works in hundredths, so the conversion has to come first.
      x = DotsToHundredthsX(x);
      y = DotsToHundredthsY(y);
      LabelTransformPoint(x, y, font);
      return Write("C" + Pad(x, 4) + "\r\nR" + Pad(y, 4) + "\r\n");
    case 93:
      if (withExtent && !landscape) y += extentH;
      LabelTransformPoint(x, y, font);
      return IPLSetOrigin(true, x, y);
    default:
      return 0;
  }
}

// Puts the rotation letter into the ^A command of the font selection. In portrait at 90 degrees,
// ^A0N,30,20 becomes ^A0B,30,20.
int ZPLSelectFont(int font, int rotation) {
  std::string sel = FontSelection(font);
  std::size_t p = sel.find("^A");
  // A selection without a font command has no rotated form: it goes out as it is.
  if (p == std::string::npos || p + 2 >= sel.size()) return Write(sel);
  const char letter = "NBIR"[QuarterIndex(rotation, CurrentPageLandscape() ? 3 : 0)];
  std::string out = sel.substr(0, p + 3);
  out += letter;
  std::size_t rest = p + 3;
  if (rest < sel.size() && sel[rest] != ',') ++rest;  // the old orientation letter
  out += sel.substr(rest);
  return Write(out);
}

// Positions a field and selects its rotated font. With ^FO the printer places a corner of the
// turned text, so the start point is shifted by the text length and three quarters of the line
// pitch. Ten characters of pitch 12 and line pitch 40 at 180 degrees move x by -120 and y by 30.
int ZPLRotateField(int rotation, int x, int y, std::size_t length) {
  const int font = Job().currentFont;
  const bool fieldOrigin = CursorTemplateIsFieldOrigin();
  if (fieldOrigin) {
    const int la = GetFontLinePitch(font);
    const int t3 = (3 * la + 2) / 4;
    const int l = static_cast<int>(length) * GetFontCharPitch(font);
    const bool landscape = CurrentPageLandscape();
    switch (rotation) {
      case 90:
        x -= t3;
        if (!landscape) y += t3 - l;
        break;
      case 180:
        x -= l;
        y += t3;
        break;
      case 270:
        y += landscape ? l : t3;
        break;
      default:
        break;
    }
  }
  ::MoveCursor(x, y, font);
  // An unrotated field under ^FO gets its position only; in the other cases the font selection
  // follows the cursor.
  if (fieldOrigin && rotation == 0) return 0;
  return ZPLSelectFont(font, rotation);
}

int ZPLFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  (void)colour;
  int r = ZPLRotateField(rotation, x, y, length);
  // The text output sends ZPL text under ^FH with its own hex escapes; escaping here as
  // well would print the escapes themselves.
  int t = ::OutputTextString(text, length, Job().currentFont, 0, 1);
  // A failure of the text itself outranks one from the positioning.
  return t != 0 ? t : r;
}

// Builds a text record from the font selection, read as up to four numbers f, b, c and d. Missing
// ones default to 1 for f and c and to 0 for d, while a missing b reuses the last one given.
int DPLFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  (void)colour;
  const int font = Job().currentFont;
  std::vector<bool> present;
  std::vector<int64_t> v = ReadNumbers(FontSelection(font), 4, &present);
  auto has = [&](std::size_t i) { return i < present.size() && present[i]; };
  const int64_t f = has(0) ? v[0] : 1;
  const bool hasB = has(1);
  const int64_t c = has(2) ? v[2] : 1;
  const int64_t d = has(3) ? v[3] : 0;
  LabelState& s = State();
  const int64_t b = hasB ? v[1] : s.dplLastB;
  // Only a b that is present is remembered, so selections without one keep using the last explicit
  // value.
  if (hasB) s.dplLastB = static_cast<int32_t>(v[1]);
  const int digit = "\1\4\3\2"[QuarterIndex(rotation, CurrentPageLandscape() ? 3 : 0)];
  const int level = DPLLanguageLevel();
  std::string header, suffix;
  // The form of the header depends on f: below 9 it goes out with c and b, from 100 up as three
  // digits, and in between the language level decides. At level 0 the plain form is used; higher
  // levels use the A form for 9 and the S form for 10 to 99.
  if (f < 9) {
    header = Int(digit) + Int(f) + Int(c) + Int(hasB ? b : 1) + Pad(b, 3);
  } else if (f >= 100) {
    header = Int(digit) + "911" + Pad(f, 3);
  } else if (level == 0) {
    header = Int(digit) + Int(f) + "11" + Pad(b, 3);
  } else if (f == 9) {
    header = Int(digit) + "911A" + Pad(b, 2);
  } else {
    header = Int(digit) + "911S" + Pad(f, 2);
    // The S form carries its size after the position, so it is kept back until the cursor has been
    // written.
    suffix = "P" + Pad(b, 3) + "P" + Pad(b, 3);
  }
  // The record is read in order: header, position, optional size, then text. d is a vertical shift
  // in hundredths of an inch and is turned into dots before it joins y.
  int r = Write(header);
  ::MoveCursor(x, y + HundredthsToDotsY(static_cast<int32_t>(d)), font);
  if (!suffix.empty()) r = Write(suffix);
  std::string safe = BlankControls(std::string_view(text, length));
  int t = ::OutputTextString(safe.data(), safe.size(), font, 0, 1);
  return t != 0 ? t : r;
}

// Called once for each line of a stored field. The first call opens the field and sets
// zplFieldOpen, later calls add a line break and their text, and ZPLEndStoredField closes it.
// Returns 1 when something was sent and 0 when the field has no detail.
int ZPLStoredFieldData(const char* value) {
  const FieldDetail* detail = CurrentFieldDetail();
  if (!detail) return 0;
  LabelState& s = State();
  std::string text;
  const bool serial = detail->paramFlag != 0;
  if (s.zplFieldOpen == 0) {
    s.zplFieldOpen = 1;
    text = "^FN" + Int(detail->values[0]) + "^FH" + ZebraHexChar() + (serial ? "^SN" : "^FD");
  } else {
    text = "\\&";
  }
  text += ZPLEscape(value ? value : "");
  // Only the opening call starts with ^FN, so the increment is added once and not after
  // continuation lines.
  if (serial && text.compare(0, 3, "^FN") == 0) {
    int64_t increment = detail->values[1];
    char mark = 'N';
    // An offset of 10000 in the stored increment carries the Y mark: 10005 sends 5 with Y, -10005
    // sends -5 with Y, and exactly 10000 stays as it is with N.
    if (increment > 10000) {
      increment -= 10000;
      mark = 'Y';
    } else if (increment < -10000) {
      increment += 10000;
      mark = 'Y';
    }
    text += "," + Int(increment) + "," + mark;
  }
  Write(text);
  return 1;
}

int ZPLEndStoredField() {
  LabelState& s = State();
  // Does nothing unless a field is open, so a second call sends no extra ^FS.
  if (Job().OutputLanguage != 14 || s.zplFieldOpen == 0) return 0;
  s.zplFieldOpen = 0;
  return Write("^FS\r\n");
}

// Sends one value of a stored EPL field, whose variable holds one line for each LF. The count of
// lines sent is kept in the state, because EPLPadStoredFields must later fill up to the field's
// line count.
int EPLStoredFieldLine(const char* value) {
  const FormField* field = CurrentField();
  if (!field || !CurrentFieldDetail()) return 0;
  LabelState& s = State();
  std::string text;
  for (const char* p = value ? value : ""; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 || *p == '\n') text += *p;
  int count = s.eplLinesWritten;
  std::size_t previousLF = std::string::npos;
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (text[p] != '\n') continue;
    // With two lines allowed, a, b and c each ended by LF are cut after the LF of b, and the
    // message names the field.
    if (count < field->lines) {
      ++count;
      previousLF = p;
      continue;
    }
    // One line too many: what follows the last line that fits is dropped.
    if (previousLF != std::string::npos && previousLF + 1 < text.size()) {
      MsgReportStr(-166, CurrentFieldName().c_str());
      text.resize(previousLF + 1);
    }
    break;
  }
  s.eplLinesWritten = count;
  Write(text);
  return 1;
}

// Fills a stored field up to its line count with empty lines: 4 lines with 1 written adds 3. The
// counter is cleared on every path, so the next field starts from zero.
int EPLPadStoredFields() {
  LabelState& s = State();
  if (Job().OutputLanguage != 15) {
    s.eplLinesWritten = 0;
    return 0;
  }
  const FormField* field = CurrentField();
  if (!field) {
    s.eplLinesWritten = 0;
    return -99;
  }
  int r = 0;
  // A failed write does not stop the padding; the last failure is what the caller gets.
  for (int i = s.eplLinesWritten; i < field->lines; ++i)
    if (int w = Write("\r\n"); w != 0) r = w;
  s.eplLinesWritten = 0;
  return r;
}

}  // namespace label
