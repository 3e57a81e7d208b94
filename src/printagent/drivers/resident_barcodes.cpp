// The resident barcode dispatcher and the PRESCRIBE, ZPL II and Monarch MPCL writers.
//
//   PRESCRIBE  PDIR r; BARC type,Y|N,"value"[,h,h,bars x4,spaces x4]; PDIR 0;
//   ZPL II     ^BYnarrow,ratio,81 ^Bx... ^FOx,y|cursor ^FH<hex> ^FD data ^FS CR LF
//   MPCL       B,field,length,... | R,1,"data" | [C,row,column,0,font,B,L,0,rot,"data" |]
//
// The ZPL ^BY ratio is wide / narrow, so a narrow bar below one dot is refused rather
// than dividing by it.
#include "printagent/drivers/resident_barcodes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/render/barcode_symbol.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr int kResidentNoGap = 32767;
// Number of the next MPCL barcode field. It runs on across labels until
// ResetResidentBarcodeCounters sets it back.
int g_mpclField = 30;

}  // namespace

// The result is cut at 255 characters, so values of open length are appended by the callers and
// not formatted here.
std::string LabelFormat(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, which can exceed the buffer; the
  // minimum keeps the copy inside it. An error gives an empty string.
  return n > 0 ? std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)) : std::string();
}

int MeasureResidentSymbol(const ResidentBarcode& b, std::array<int32_t, 4>& bars, std::array<int32_t, 4>& spaces,
                          int checkMode) {
  // The builder gets the type as a negative number, which makes it measure without drawing; a type
  // that is already negative is passed on as it is.
  return BuildBarcodeSymbol(b.text, b.x, b.y, b.height, b.height, kResidentNoGap, kResidentNoGap,
                            b.type > 0 ? -b.type : b.type, BarWidths(bars), BarWidths(spaces), checkMode);
}

int RefuseBarcodeValue(const char* why) {
  MsgReportStr2(-431, label::CurrentFieldName().c_str(), why);
  return -431;
}

// The result can be 0 for a NUL byte, so callers must test for >= 0. Bytes are compared unsigned,
// which keeps values from 0x80 up from counting as control characters.
int ForbiddenByte(std::string_view text, std::string_view forbidden, bool controls) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((controls && b < 0x20) || forbidden.find(c) != std::string_view::npos) return b;
  }
  return -1;
}

int TECFrameFormat(bool report) {
  TextHolder format = std::string("@DOCVAR:TEC_Cmd_Format.");
  if (report) SubstituteVars(format);
  else SubstituteVarsQuiet(format);
  // Text that does not start with a number gives 0, the same as an explicit 0, and so does an
  // empty holder.
  return format ? std::atoi(format->c_str()) : 0;
}

void RotateLabelPoint(int& x, int& y, int pageLength) {
  // x is overwritten before y needs it. With a page length of 1200, (100, 300) becomes (900, 100).
  const int oldX = x;
  x = pageLength - y;
  y = oldX;
}

std::string PadLeftZeros(std::string_view text, std::size_t n) {
  std::string out;
  if (text.size() < n) out.assign(n - text.size(), '0');
  out += text;
  return out;
}

// Cutting keeps the front of the text: "12345" to 3 gives "123", while "12" to 5 gives "00012".
std::string FitToLength(std::string_view text, std::size_t n) {
  return text.size() >= n ? std::string(text.substr(0, n)) : PadLeftZeros(text, n);
}

// Collects the arguments into one ResidentBarcode and hands it to the writer of the job's
// language. The text is only viewed, not copied, so the caller's buffer must last until the call
// returns. Width arrays, when given, must hold four entries; a null one counts as four zeros,
// which ZPLBarcode refuses because its narrow bar is then 0.
int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type, int height,
                          int textMode, const int32_t* barWidths, const int32_t* spaceWidths, int checkMode) {
  (void)fifth;
  ResidentBarcode b;
  b.text = text != nullptr ? text : "";
  b.x = x;
  b.y = y;
  b.font = font;
  b.orientation = orientation;
  b.type = type;
  b.height = height;
  b.textMode = textMode;
  for (std::size_t i = 0; i < 4; ++i) {
    b.bars[i] = barWidths != nullptr ? barWidths[i] : 0;
    b.spaces[i] = spaceWidths != nullptr ? spaceWidths[i] : 0;
  }
  b.checkMode = checkMode;
  const FormField* field = label::CurrentField();
  b.rotation = field != nullptr ? field->rotation : 0;
  switch (Job().OutputLanguage) {
    case kLangPrescribe: return PrescribeBarcode(b);
    case kLangZPL: return ZPLBarcode(b);
    case kLangDPL: return DPLBarcode(b);
    case kLangMPCL: return MPCLBarcode(b);
    case kLangIPL: return IPLBarcode(b);
    case kLangTEC: return TECBarcode(b);
    default: return 0;
  }
}

// --- PRESCRIBE ------------------------------------------------------------------------

int PrescribeBarcode(ResidentBarcode b) {
  // The value is quoted with whichever quote character it does not contain, since that character
  // would end the string early. A value holding both cannot be written and is refused before the
  // cursor moves.
  const bool hasDouble = b.text.find('"') != std::string_view::npos;
  if (hasDouble && b.text.find('\'') != std::string_view::npos)
    return RefuseBarcodeValue("the value holds both quote characters");
  const char quote = hasDouble ? '\'' : '"';
  ::MoveCursor(b.x, b.y, b.font);
  // Types 39 and 40 are sent without height and width lists, and with the text flag always N.
  const bool noSizes = b.type == 39 || b.type == 40;
  std::string out = LabelFormat("PDIR %d;", b.rotation);
  out += LabelFormat("BARC %d,%c,", b.type, b.textMode == 3 && !noSizes ? 'Y' : 'N');
  out += quote;
  out += b.text;
  out += quote;
  if (!noSizes) {
    out += LabelFormat(",%d,%d", b.height, b.height);
    for (int32_t w : b.bars) out += LabelFormat(",%d", w);
    for (int32_t w : b.spaces) out += LabelFormat(",%d", w);
  }
  // Turns the print direction back to 0, so the rotation does not carry over to later output.
  out += ";PDIR 0;";
  label::Write(out);
  return 1;
}

// --- ZPL II ---------------------------------------------------------------------------

std::string ZPLBarcodeEscape(std::string_view data, char indicator) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    // A caret or tilde would start a new ZPL command inside the data. With the indicator _, a
    // caret (0x5E) becomes _5E.
    if (c == '^' || c == '~' || b < 0x20) {
      out += indicator;
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Backslash escapes are translated only when ExtendedBarcode is above 0. The subset is tracked
// along the text, because the code for an escape depends on the subset in force: starting in 14,
// AB\C12 becomes AB>512 and continues in subset 15.
std::string ZPLCode128Data(std::string_view text, int subset) {
  if (Job().active.ExtendedBarcode <= 0) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has no letter to go with it and is kept as data.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += '>';
    switch (c) {
      case '1': out += '8'; break;
      case '2': out += '3'; break;
      case '3': out += '2'; break;
      case '4': if (subset == 13) out += '7'; else if (subset == 14) out += '6'; break;
      case 'A': out += subset == 13 ? '9' : '7'; subset = 13; break;
      case 'B': out += subset == 14 ? ':' : '6'; subset = 14; break;
      case 'C': out += subset == 15 ? ';' : '5'; subset = 15; break;
      case 'D': if (subset == 14) out += '1'; break;
      case 'S': if (subset != 15) out += '4'; break;
      default:
        // An unknown escape is no command, so the > just added is turned back into the backslash
        // and both characters stay in the data.
        out.back() = '\\';
        out += c;
        break;
    }
  }
  return out;
}

namespace {

// The UCC/EAN-128 groups: the value in 19 characters, zeros from its first blank on.
std::string ZPLUCC128Data(std::string_view text) {
  // Fewer than 18 characters get 00 in front and are filled to 19; longer values are cut or filled
  // to 19. For example, 1234567 becomes 0012345670000000000 and is returned as "(00) 1 2345670
  // 000000000 ".
  std::string v = text.size() < 18 ? "00" + LabelFormat("%-17.17s", std::string(text).c_str())
                                   : LabelFormat("%-19.19s", std::string(text).c_str());
  const std::size_t blank = v.find(' ');
  if (blank != std::string::npos) std::fill(v.begin() + static_cast<std::ptrdiff_t>(blank), v.end(), '0');
  return "(" + v.substr(0, 2) + ") " + v.substr(2, 1) + " " + v.substr(3, 7) + " " + v.substr(10, 9) + " ";
}

std::string ZPLQRData(const ResidentBarcode& b) {
  const int level = b.bars[1];
  const char letter = level >= 0 && level <= 3 ? "LMQH"[level] : 'M';
  std::string out(1, letter);
  // Bit 2 selects automatic data input. Otherwise the data is sent as binary with a four-digit
  // byte count: level 1 and 10 bytes give MM,B0010. The count is taken before escaping, since the
  // printer turns each ^FH escape back into one byte.
  if (b.bars[2] & 2) {
    out += "A,";
  } else {
    out += "M,B";
    out += LabelFormat("%04d", static_cast<int>(b.text.size()));
  }
  out += b.text;
  return out;
}

}  // namespace

int ZPLBarcode(ResidentBarcode b) {
  // The ratio below divides by this width, so the check has to come first.
  if (b.bars[0] < 1) return RefuseBarcodeValue("the narrow bar is narrower than one dot");
  const char o = "NBIR"[label::QuarterIndex(b.rotation, b.orientation != 0 ? 3 : 0)];
  const char f = b.textMode >= 3 ? 'Y' : 'N';
  const char a = b.textMode == 4 ? 'Y' : 'N';
  const char e = b.checkMode != 0 ? 'Y' : 'N';
  const int h = b.height;

  std::string by = LabelFormat("^BY%d,", b.bars[0]);
  // A narrow bar of 2 and a wide bar of 5 give ^BY2,2.5,81.
  AppendFixed(by, static_cast<double>(b.bars[1]) / b.bars[0], 1);
  by += ",81";
  label::Write(by);

  // Measuring may change the width arrays, so it works on copies. The PDF417 case reads its
  // results from these copies, while b.bars keeps the requested widths.
  std::array<int32_t, 4> bars = b.bars, spaces = b.spaces;
  const int width = MeasureResidentSymbol(b, bars, spaces, b.checkMode);
  int symbolHeight = h;
  std::string cmd, data(b.text);
  switch (b.type) {
    case 1: cmd = LabelFormat("^BI%c,%d,%c,%c", o, h, f, a); break;
    case 2: cmd = LabelFormat("^B2%c,%d,%c,%c,%c", o, h, f, a, e); break;
    case 3: cmd = LabelFormat("^BJ%c,%d,%c,%c", o, h, f, a); break;
    case 4: cmd = LabelFormat("^B3%c,%c,%d,%c,%c", o, e, h, f, a); break;
    case 5: cmd = LabelFormat("^BK%c,%c,%d,%c,%c,A,B", o, e, h, f, a); break;
    case 7: cmd = LabelFormat("^BU%c,%d,%c,%c", o, h, f, a); break;
    case 10: cmd = LabelFormat("^BE%c,%d,%c,%c", o, h, f, a); break;
    case 11: cmd = LabelFormat("^BZ%c,%d,%c,%c", o, h, f, a); break;
    case 12: cmd = LabelFormat("^B8%c,%d,%c,%c", o, h, f, a); break;
    case 13: case 14: case 15:
      cmd = LabelFormat("^BC%c,%d,%c,%c,%c", o, h, f, a, e);
      // The first pair is the start code that selects subset A, B or C; the escapes in the value
      // are then translated from that same subset.
      data = std::string(b.type == 13 ? ">9" : b.type == 14 ? ">:" : ">;") + ZPLCode128Data(b.text, b.type);
      break;
    case 18:
      label::ZPLSelectFont(b.font, 0);
      cmd = LabelFormat("^BC%c,%d,%c,%c,N,U", o, h, f, a);
      data = ZPLUCC128Data(b.text);
      break;
    case 21:
      // Row height is three narrow bars, so a narrow bar of 3 dots gives rows of 9.
      cmd = LabelFormat("^B7%c,%d,%d,%d,%d,N", o, 3 * b.bars[0], bars[1], bars[2], bars[3]);
      symbolHeight = bars[3] * b.bars[0];
      break;
    case 49: cmd = LabelFormat("^B1%c,%c,%d,%c,%c", o, e, h, f, a); break;
    case 57: cmd = LabelFormat("^B9%c,%d,%c,%c,%c", o, h, f, a, e); break;
    case 65: cmd = LabelFormat("^BA%c,%d,%c,%c,%c", o, h, f, a, e); break;
    case 76: cmd = LabelFormat("^BL%c,%d,%c", o, h, a); break;
    case 77: {
      const char check = b.checkMode >= 0 && b.checkMode <= 3 ? "ABCD"[b.checkMode] : 'Y';
      cmd = LabelFormat("^BM%c,%c,%d,%c,%c,N", o, check, h, f, a);
      break;
    }
    case 80: cmd = LabelFormat("^BP%c,%c,%d,%c,%c", o, e, h, f, a); break;
    case 83: cmd = LabelFormat("^BS%c,%d,%c,%c", o, h, f, a); break;
    case 91:
      // Bit 1 of the third width selects QR model 2, otherwise model 1. A fourth width of 0 leaves
      // the magnification out, so the printer uses its own default.
      cmd = b.bars[3] == 0 ? LabelFormat("^BQN,%d", (b.bars[2] & 1) ? 2 : 1)
                           : LabelFormat("^BQN,%d,%d", (b.bars[2] & 1) ? 2 : 1, b.bars[3]);
      data = ZPLQRData(b);
      // A QR symbol is square, so its measured width also serves as the height for placing it.
      symbolHeight = width;
      break;
    default: return 0;
  }

  int x = b.x, y = b.y;
  const int W = width, H = symbolHeight;
  const bool landscape = b.orientation != 0;
  const bool fieldOrigin = label::CursorTemplateIsFieldOrigin();
  // Moves the origin to the corner the printer expects for the turned symbol, which differs
  // between field origins and other cursor commands. For an origin of (500, 400), width 200 and
  // height 80, portrait at 180 degrees gives (300, 320) as a field origin, while an unrotated
  // symbol without field origin gives (500, 480).
  if (fieldOrigin && landscape) {
    if (b.rotation == 180) x -= W;
    else if (b.rotation == 270) { x -= H; y += W; }
    else if (b.rotation == 0) y += H;
  } else if (fieldOrigin) {
    if (b.rotation == 90) y -= W;
    else if (b.rotation == 180) { x -= W; y -= H; }
    else if (b.rotation == 270) x -= H;
  } else {
    if (b.rotation == 90) x += H;
    else if (b.rotation == 180) y -= H;
    else if (b.rotation == 270) x -= H;
    else y += H;
  }
  // These two rotations write ^FO directly instead of using MoveCursor, so on a landscape page the
  // point must be turned here: with a print height of 1200, (300, 400) becomes ^FO800,300.
  if (fieldOrigin && (b.rotation == 90 || b.rotation == 180)) {
    if (landscape) {
      const FormPage* page = label::OutputPage();
      RotateLabelPoint(x, y, page != nullptr ? page->printHeight : 0);
    }
    label::Write(LabelFormat("^FO%d,%d", x, y));
  } else {
    // A field origin is where the bars start: no font, so the position is not moved up to
    // where a text's top would stand.
    ::MoveCursor(x, y, fieldOrigin ? 0 : b.font);
  }
  // The same indicator must go into ^FH and into the escapes, or the printer would print the
  // escapes as text. An unset character falls back to the underscore.
  const char indicator = Job().active.ZebraHexControlChar != 0 ? Job().active.ZebraHexControlChar : '_';
  cmd += "^FH";
  cmd += indicator;
  cmd += "^FD";
  cmd += ZPLBarcodeEscape(data, indicator);
  cmd += "^FS\r\n";
  label::Write(cmd);
  return 0;
}

// --- Monarch MPCL ---------------------------------------------------------------------

namespace {

// One fixed-length symbology: the form's type, its MPCL code, the field length declared to the
// printer, and the length a short value is filled to. Where the last two differ, a final 0 makes
// up the missing character.
struct MPCLFixed {
  int type, code;
  std::size_t length, padTo;
};
constexpr MPCLFixed kMPCLFixed[] = {
    {7, 1, 12, 11},   {10, 7, 13, 12},  {12, 6, 8, 7},    {41, 41, 12, 11}, {44, 44, 13, 12},
    {52, 10, 14, 13}, {53, 11, 17, 16}, {54, 12, 9, 8},   {55, 13, 12, 11}, {57, 2, 7, 6},
    {61, 14, 10, 9},  {62, 15, 13, 12}, {63, 16, 15, 15}, {64, 17, 18, 18},
};

// The value completed to the fixed length of its symbology.
std::string MPCLFixedData(std::string_view text, const MPCLFixed& t) {
  if (t.padTo == t.length) {  // the add-on forms: zeros in front, a zero as 13th character
    std::string v = text.size() > t.length ? std::string(text.substr(0, t.length)) : PadLeftZeros(text, t.length);
    // Index 12 exists only because the table's add-on lengths are 15 and 18; a new entry with
    // equal lengths needs at least 13. For type 63, 1234567890 is filled to 000001234567890 and
    // becomes 000001234567090.
    v[12] = '0';
    return text.size() == t.length ? std::string(text) : v;
  }
  if (text.size() == t.length) return std::string(text);
  // An overlong value is cut to the full length, except for type 7, which is cut to 11 characters
  // and gets a final 0 below.
  if (text.size() > t.length && t.type != 7) return std::string(text.substr(0, t.length));
  // For type 10, 12345 is filled to 12 digits and becomes 0000000123450.
  return FitToLength(text, t.padTo) + "0";
}

}  // namespace

int MPCLBarcode(ResidentBarcode b) {
  // A double quote would end the data string of the R record and a bar would end the record, and
  // this writer has no escape for either.
  if (ForbiddenByte(b.text, "\"|", false) >= 0) return RefuseBarcodeValue("the value holds '\"' or '|'");
  JobState& j = Job();
  j.currentFont = b.font;
  const std::string fontText = label::FontSelection(b.font);
  std::string data(b.text);
  const int t = b.textMode >= 3 ? 0 : 8;
  std::array<int32_t, 4> bars = b.bars, spaces = b.spaces;
  const int W = MeasureResidentSymbol(b, bars, spaces, b.checkMode);
  const FormPage* page = CurrentFormPage();
  const int L = page != nullptr ? page->printHeight : 0;
  const int Wp = page != nullptr ? page->printWidth : 0;
  const int h = b.height, x = b.x, y = b.y;
  int r = 0, c = 0, q = 0;
  // Brings negative and large rotations into 0 to 3: -90 gives -1, then 3.
  const int quarter = ((b.rotation / 90) % 4 + 4) % 4;
  // Rows count upward from the bottom edge, so y is subtracted from the page height. With height
  // 1200, x 100, y 300 and bars of 80, an unrotated portrait symbol lands at row 820, column 100.
  if (b.orientation != 1) {
    const int rows[4] = {L - y - h, L - y, L - y + h, L - y};
    const int cols[4] = {x, x + h, x, x - h};
    r = rows[quarter];
    c = cols[quarter];
    q = quarter;
  } else {
    const int rows[4] = {Wp - x, Wp - x - h, Wp - x, Wp - x + h};
    const int cols[4] = {L - y - h, L - y, L - y + h, L - y};
    r = rows[quarter];
    c = cols[quarter];
    q = (quarter + 3) % 4;
  }
  // The number is used up even if the type turns out to have no command and nothing is written.
  const int n = g_mpclField++;
  const int len = static_cast<int>(b.text.size());
  const int d = b.bars[3];
  std::string record;
  bool textRecord = true;
  switch (b.type) {
    case 2: case 3: case 4: case 40: case 77: {
      const int code = b.type == 2 ? 3 : b.type == 3 ? 50 : b.type == 4 ? 4 : b.type == 40 ? 40 : 9;
      record = LabelFormat("B,%d,%d,V,%d,%d,%d,%d,%d,0,L,%d", n, len, r, c, code, d, h, q);
      break;
    }
    case 5:
      // The start and stop letter A added around the value count towards the declared length: 1234
      // is sent as A1234A with length 6.
      record = LabelFormat("B,%d,%d,V,%d,%d,5,%d,%d,%d,L,%d", n, len + 2, r, c, d, h, t, q);
      data = "A" + data + "A";
      break;
    case 14: case 31:
      record = LabelFormat("B,%d,%d,V,%d,%d,%d,%d,%d,%d,L,%d", n, len, r, c, b.type == 14 ? 8 : 31, d, h, t, q);
      break;
    case 11:
      // A fixed field takes exactly its declared length: that of the fitted data.
      data = FitToLength(data, 9);
      record = LabelFormat("B,%d,%d,F,%d,%d,22,0,0,%d,L,%d", n, static_cast<int>(data.size()), r, c, t, q);
      break;
    case 21:
      record = LabelFormat("B,%d,%d,V,%d,%d,32,%d,0,8,L,%d |\r\nR,52,R,%d", n, len, r, c, d, q, b.bars[3]);
      textRecord = false;
      break;
    default: {
      const MPCLFixed* fixed = nullptr;
      for (const MPCLFixed& e : kMPCLFixed)
        if (e.type == b.type) fixed = &e;
      if (fixed == nullptr) return 0;
      record = LabelFormat("B,%d,%d,F,%d,%d,%d,%d,%d,%d,L,%d", n, static_cast<int>(fixed->length), r, c, fixed->code,
                         d, h, t, q);
      // The data must have exactly the length declared in the record, and both come from the same
      // table entry.
      data = MPCLFixedData(b.text, *fixed);
      textRecord = false;
      break;
    }
  }
  std::string out = record + " |\r\nR,1,\"" + data + "\" |\r\n";
  if (textRecord && b.textMode >= 3) {
    const auto& fonts = j.regularFonts;
    const bool known = b.font >= 0 && static_cast<std::size_t>(b.font) < fonts.size();
    const int cw = known ? fonts[static_cast<std::size_t>(b.font)].charWidth : 0;
    const int lh = known ? fonts[static_cast<std::size_t>(b.font)].height : 0;
    const int nb = ::ScaleBarWidth(b.spaces[0]);
    // Centres the text under the bars: a width of 300 and 10 characters of 20 dots leave 50 in
    // front. It counts data, not the original value, so added characters are included. An unknown
    // font has width 0.
    const int s = (W - static_cast<int>(data.size()) * cw) / 2;
    // Indexed by the printer's turn q, not the form's quarter, because r and c are already printer
    // positions. Each turn moves the text by its line height plus two narrow spaces away from the
    // bars, and by s along them: at q = 0, row 820 with line height 30 and spaces of 2 gives row
    // 786.
    const int textRows[4] = {r - lh - 2 * nb, r + s, r + lh + 2 * nb, r - s};
    const int textCols[4] = {c + s, c + lh + 2 * nb, c - s, c - 2 * nb - lh};
    out += LabelFormat("C,%d,%d,0,", textRows[q], textCols[q]) + fontText + LabelFormat(",B,L,0,%d,\"", q) + data +
           "\" |\r\n";
  }
  label::Write(out);
  return 0;
}

// Resets the TEC bar number along with the MPCL field number, so numbering starts afresh in both
// languages.
void ResetResidentBarcodeCounters() {
  g_mpclField = 30;
  ResetTECBarNumber();
}

}  // namespace drivers
