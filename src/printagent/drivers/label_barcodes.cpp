// Resident barcodes of Datamax DPL, Intermec IPL and TEC TPCL.
//
//   DPL   r L w n hhh  row column  [PDF417 F-parameters] data CR LF
//         rotation 1/4/3/2, symbology letter (capital: with text), wide and narrow ratio
//         characters, height in hundredths of an inch
//   IPL   STX B field; position c<symbology>; i0;h h;f dir;r ratio;w narrow; d3,data; ETX CR LF
//         and for the text STX H field; position f dir; font ;d3,text; ETX CR LF
//   TEC   frame( XB nn;xxxx,yyyy,<code>,... = data )   positions in 0.1 mm, nn the bar number
//
// DPL, IPL and TEC read a record up to its terminator, so a value that holds one is
// refused; IPL takes ";" after its 0x1A escape byte (so the escape byte itself is refused)
// and TEC ">" escapes for the 2-D codes (and a value holding "|}" under brace framing is
// refused).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/resident_barcodes.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace drivers {

namespace {

// Number for the next bar command, sent as the two digits after XB. Starting at 10 with a top of
// 31, one run has room for 22 barcodes.
int g_tecBar = 10;
// The numpagesprinted value at which g_tecBar was last read. TECBarcode compares the two to notice
// a new page, and -1 matches no real page count.
int g_tecBarPages = -1;

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundAway(double v) { return static_cast<int>(std::lround(v)); }

// A job without a positive resolution counts as 300 dpi, which also keeps the divisions by this
// value off zero.
int DeviceYdpi() { return Job().ydpi > 0 ? Job().ydpi : 300; }
int DeviceXdpi() { return Job().xdpi > 0 ? Job().xdpi : 300; }

// Types 13, 14 and 15 are Code 128 starting in subset A, B and C. The escape functions use the
// same three numbers to track the current subset.
bool IsCode128Type(int type) { return type == 13 || type == 14 || type == 15; }

}  // namespace

// One character for a ratio from 0 to 24: 9 gives '9', 12 gives 'C'. Negative values become '0'
// and values above 24 are held at 'O', so the index stays inside the table.
char DPLWidthChar(int width) {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNO";
  if (width < 0) return '0';
  return kChars[std::min(width, 24)];
}

// --- Datamax DPL ------------------------------------------------------------------------

std::string DPLCode128Escapes(std::string_view text, int subset) {
  // Backslash sequences have a meaning only when ExtendedBarcode is positive; otherwise the value
  // goes out byte for byte.
  if (Job().active.ExtendedBarcode <= 0) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is copied as an ordinary character.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    // The right code depends on the subset in force, so A, B and C also update it for the
    // characters that follow. From subset 13, \C12\B gives &D12&E and leaves subset 14 in force.
    // Asking for the subset already in force sends the plain letter instead of a switch.
    switch (c) {
      case '1': out += "&G"; break;
      case '2': out += "&B"; break;
      case '3': out += "&A"; break;
      case '4': out += subset == 13 ? "&F" : subset == 14 ? "&E" : "&"; break;
      case 'A': out += subset == 13 ? "A" : "&F"; subset = 13; break;
      case 'B': out += subset == 14 ? "B" : "&E"; subset = 14; break;
      case 'C': out += subset == 15 ? "C" : "&D"; subset = 15; break;
      case 'S': out += subset == 15 ? "&" : "&C"; break;
      // An unknown sequence keeps its backslash, so \x goes out as \x.
      default:
        out += '\\';
        out += c;
        break;
    }
  }
  return out;
}

// Builds the data as the start subset letter followed by the translated value. With
// DMX128StripChar set to yes, a leading A, B or C in the value is taken as its own start letter
// and dropped first: for type 14, A123 becomes B123 instead of BA123. One letter at most is
// removed.
std::string DPLCode128Data(std::string_view text, int type, char subsetLetter) {
  const std::string strip = ProfileGetString("Special", "DMX128StripChar", "No");
  if (ParseYesNoDefault(strip, 0) == 1 && !text.empty() && (text[0] == 'A' || text[0] == 'B' || text[0] == 'C'))
    text.remove_prefix(1);
  return std::string(1, subsetLetter) + DPLCode128Escapes(text, type);
}

// Sends one record in three writes: the header with rotation, symbology, ratios and height, then
// the position through MoveCursor, then the data. Everything is worked out before the first write,
// so a refused value or an unsupported type leaves no half record in the output.
int DPLBarcode(ResidentBarcode b) {
  if (ForbiddenByte(b.text, std::string_view("\r\n\x02", 3), false) >= 0)
    return RefuseBarcodeValue("the value holds CR, LF or STX");
  std::string data(b.text);
  // Quarter turns 0 to 3 map to the digits 1, 4, 3 and 2. Landscape adds three quarters, so an
  // unrotated landscape barcode takes index 3 and sends 2.
  const int rotationNumber = "\1\4\3\2"[label::QuarterIndex(b.rotation, b.orientation == 1 ? 3 : 0)];
  const bool human = b.textMode >= 3;
  const int ydpi = DeviceYdpi();
  // Space for the readable line, given in hundredths of an inch and turned into dots: 10 at 300
  // dpi is 30 dots.
  const int hr = human ? RoundAway(b.spaces[3] * static_cast<double>(ydpi) / 100) : 0;
  int x = b.x, y = b.y;
  // The position moves across the bars by their height plus the text line, in the direction the
  // rotation gives. Unrotated, with a height of 150 and 30 dots of text, y grows by 180. The
  // double modulo maps -90 to case 3 instead of a negative number.
  switch (((b.rotation / 90) % 4 + 4) % 4) {
    case 0: y += hr + b.height; break;
    case 1: x += hr + b.height; break;
    case 2: y -= hr + b.height; break;
    default: x -= hr + b.height; break;
  }
  char wide = DPLWidthChar(b.bars[1]), narrow = DPLWidthChar(b.bars[0]);
  char letter = 0;
  std::string pdf;
  switch (b.type) {
    case 2: letter = b.checkMode != 0 ? 'j' : 'd'; break;
    case 3: letter = 'l'; break;
    case 4: letter = b.checkMode != 0 ? 'h' : 'a'; break;
    case 5: letter = 'i'; break;
    case 6: letter = 'v'; break;
    case 7: letter = 'b'; break;
    case 10: letter = 'f'; break;
    case 11: letter = 'p'; break;
    case 12: letter = 'g'; break;
    case 13: case 14: case 15:
      letter = 'e';
      data = DPLCode128Data(b.text, b.type, "ABC"[b.type - 13]);
      break;
    // PDF417 carries its sizes in the F-parameters ahead of the data, so both ratio characters in
    // the header are set to '0'.
    case 21:
      letter = 'z';
      wide = narrow = '0';
      pdf = LabelFormat("F%.1d%c%c%.2d%.2d", b.bars[1], DPLWidthChar(b.bars[2]), DPLWidthChar(b.bars[3]),
                     b.bars[3], b.bars[2]);
      break;
    case 23: letter = 'm'; break;
    case 24: letter = 'n'; break;
    case 29: letter = 't'; break;
    case 57: letter = 'c'; break;
    case 65: letter = 'o'; break;
    case 67: letter = 'q'; data = FitToLength(b.text, 19); break;
    case 68: letter = 'r'; data = FitToLength(b.text, 18); break;
    case 69: letter = 's'; break;
    case 80: letter = 'k'; break;
    default: return 0;
  }
  // The capital form of the letter asks for readable text. Types 6 and 11 keep the small letter
  // even when text is wanted.
  if (human && b.type != 6 && b.type != 11) letter = static_cast<char>(letter - 'a' + 'A');
  // Dots to hundredths of an inch: 150 dots at 300 dpi give 050. An upright portrait Code 128 with
  // text, ratio 3 to 1, then has the header 1E31050.
  const int hundredths = RoundAway(b.height * 100.0 / ydpi);
  label::Write(LabelFormat("%d%c%c%c%03d", rotationNumber, letter, wide, narrow, hundredths));
  ::MoveCursor(x, y, b.font);
  // CR LF ends the record, which is why a value holding either byte was refused at the top.
  label::Write(pdf + data + "\r\n");
  return 0;
}

// --- Intermec IPL -----------------------------------------------------------------------

std::string IPLCode128Data(std::string_view text) {
  // Without extended mode the only change to the value is the escape byte before a semicolon.
  const bool extended = Job().active.ExtendedBarcode > 0;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (extended && c == '\\' && i + 1 < text.size()) {
      const char n = text[i + 1];
      // \1 to \4 become two escape bytes and the digit.
      if (n >= '1' && n <= '4') {
        out += "\x1a\x1a";
        out += n;
        ++i;
        continue;
      }
      // Subset changes and \D and \S are taken out of the value with nothing sent in their place.
      if (n == 'A' || n == 'B' || n == 'C' || n == 'D' || n == 'S') {
        ++i;
        continue;
      }
      // A doubled backslash yields one. Any other sequence falls through: the backslash is copied
      // and the next character is handled by itself.
      if (n == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    // The field's data ends at ";": one in the value goes after the escape byte.
    if (c == ';') out += '\x1a';
    out += c;
  }
  return out;
}

namespace {

// For data in which a backslash has no special meaning: the other symbologies and the readable
// text. The value a;b goes out with 0x1A before the semicolon.
std::string IPLEscapeSemicolons(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ';') out += '\x1a';
    out += c;
  }
  return out;
}

}  // namespace

// Writes a B field for the bars and, for text modes 3 and 4, a separate H field with its own
// number for the readable line. The text is centred with the width that MeasureResidentSymbol
// returns.
int IPLBarcode(ResidentBarcode b) {
  // The escape byte itself would take the field's closing ";" as data.
  if (ForbiddenByte(b.text, std::string_view("\x02\x03\r\n\x1a", 5), false) >= 0)
    return RefuseBarcodeValue("the value holds STX, ETX, CR, LF or SUB");
  // The narrow bar is the divisor of the ratio below, so zero has to be stopped here, before the
  // field is opened.
  if (b.bars[0] < 1) return RefuseBarcodeValue("the narrow bar is narrower than one dot");
  JobState& j = Job();
  j.currentFont = b.font;
  const std::string fontText = label::FontSelection(b.font);
  // The literal is split so that the B is not read as another hex digit of \x02.
  label::Write(LabelFormat("\x02" "B%d;", label::IPLNextFieldNumber()));
  // Measuring works on copies; the ratio and the narrow width sent below come from the field's own
  // values.
  std::array<int32_t, 4> bars = b.bars, spaces = b.spaces;
  const int W = MeasureResidentSymbol(b, bars, spaces, b.checkMode);
  // The quarter offset is the reverse of the DPL one: portrait adds three quarters and landscape
  // none, so an unrotated portrait field sends f3.
  const int f = label::QuarterIndex(b.rotation, b.orientation == 1 ? 0 : 3);
  ::MoveCursor(b.x, b.y, b.font);
  std::string symbology;
  switch (b.type) {
    case 2: symbology = b.checkMode != 0 ? "c2,1;" : "c2,0;"; break;
    case 3: symbology = "c3,0;"; break;
    case 4: symbology = b.checkMode != 0 ? "c8,0;" : "c0,6;"; break;
    case 5: symbology = "c4,0;"; break;
    case 7: symbology = "c7,1,3;"; break;
    case 10: symbology = "c7,1,2;"; break;
    case 11: symbology = "c11;"; break;
    case 12: symbology = "c7,1,1;"; break;
    case 13: case 14: case 15: symbology = "c6,0,0;"; break;
    case 18: symbology = "c6,1,0;"; break;
    case 49: symbology = "c5,0;"; break;
    case 57: symbology = "c7,1,4;"; break;
    case 65: symbology = "c1;"; break;
    default: return 0;
  }
  std::string out = symbology;
  // Type 11 sends a thirteenth of the height, rounded down: 130 dots give h10.
  out += LabelFormat("i0;h%d;f%d;r", b.type == 11 ? b.height / 13 : b.height, f);
  // Wide to narrow as a decimal: bars of 5 and 2 dots give 2.5.
  AppendFixed(out, static_cast<double>(b.bars[1]) / b.bars[0], 1);
  out += LabelFormat(";w%d;d3,", b.bars[0]);
  out += IsCode128Type(b.type) ? IPLCode128Data(b.text) : IPLEscapeSemicolons(b.text);
  out += ";\x03\r\n";
  label::Write(out);
  if (b.textMode != 3 && b.textMode != 4) return 0;

  const std::string text = UnescapeBarcodeData(b.type, b.text);
  label::Write(LabelFormat("\x02H%d;", label::IPLNextFieldNumber()));
  const auto& fonts = j.regularFonts;
  // A font outside the table counts as zero wide and zero high, so the text is still written, but
  // placed without its real size.
  const bool known = b.font >= 0 && static_cast<std::size_t>(b.font) < fonts.size();
  const int cw = known ? fonts[static_cast<std::size_t>(b.font)].charWidth : 0;
  const int lh = known ? fonts[static_cast<std::size_t>(b.font)].height : 0;
  // Half of what the text leaves free of the symbol width: W 200 with 8 characters of 12 dots
  // gives 51. Text wider than the bars gives a negative shift and starts before them. Code 128
  // text starts level with the bars.
  const int s = IsCode128Type(b.type) ? 0 : static_cast<int>(W - (static_cast<double>(text.size()) * cw + 0.5)) / 2;
  const int nb = ::ScaleBarWidth(b.spaces[0]);
  // Mode 3 clears the bar height and mode 4 the text's line height, each plus twice the scaled
  // gap. With a height of 100 and a gap of 4, mode 3 shifts by 108.
  const int d = b.textMode == 3 ? b.height + 2 * nb : lh + 2 * nb;
  const int sign = b.textMode == 3 ? 1 : -1;
  int tx = b.x, ty = b.y;
  // s runs along the bars and d across them, so each quarter turn swaps the axes or flips their
  // signs.
  switch (((b.rotation / 90) % 4 + 4) % 4) {
    case 0: tx = b.x + s; ty = b.y + sign * d; break;
    case 1: tx = b.x + sign * d; ty = b.y - s; break;
    case 2: tx = b.x - s; ty = b.y - sign * d; break;
    default: tx = b.x - sign * d; ty = b.y + s; break;
  }
  ::MoveCursor(tx, ty, b.font);
  label::Write(LabelFormat("f%d;", f) + fontText + ";d3," + IPLEscapeSemicolons(text) + ";\x03\r\n");
  return 0;
}

// --- TEC TPCL ---------------------------------------------------------------------------

std::string TECCode128Data(std::string_view text, int subset) {
  if (Job().active.ExtendedBarcode <= 0) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A lone backslash at the end is dropped here, while the DPL version keeps it.
    if (i + 1 >= text.size()) break;
    const char c = text[++i];
    // The '>' goes out before the sequence is known; the default branch turns it back into a
    // backslash for an unknown one. From subset 13, \C12\B gives >512>6.
    out += '>';
    switch (c) {
      case '1': out += '8'; break;
      case '2': out += '3'; break;
      case '3': out += '2'; break;
      case '4': if (subset == 13) out += '7'; else if (subset == 14) out += '6'; break;
      case '>': out += '0'; break;
      case 'A': out += '7'; subset = 13; break;
      case 'B': out += '6'; subset = 14; break;
      case 'C': out += '5'; subset = 15; break;
      case 'D': if (subset == 14) out += '1'; break;
      case 'S': if (subset != 15) out += '4'; break;
      default:
        out.back() = '\\';
        out += c;
        break;
    }
  }
  return out;
}

// Used for the 2-D codes, whose data may hold control bytes. A byte below 32 becomes '>' and the
// byte plus 64, so LF goes out as >J, and '>' itself becomes >0 to stay distinct from an escape.
std::string TECEscapeData(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32) {
      out += '>';
      out += static_cast<char>(b + 64);
    } else if (c == '>') {
      out += ">0";
    } else {
      out += c;
    }
  }
  return out;
}

// Takes the page's first bar number from a document variable; on page 2 that is TEC_BAR_2. A
// result of -4 leaves g_tecBar as it was, and text without a leading number counts as 0.
int TECReadBarNumber() {
  TextHolder holder = "@DOCVAR:TEC_BAR_" + std::to_string(Job().curpage) + ".";
  if (SubstituteVars(holder) == -4) return -4;
  g_tecBar = holder ? std::atoi(holder->c_str()) : 0;
  return 0;
}

// Setting the page mark to -1 makes the next TECBarcode read the number again.
void ResetTECBarNumber() {
  g_tecBar = 10;
  g_tecBarPages = -1;
}

namespace {

// Dots to tenths of a millimetre, with 0.03937 as the inches in one millimetre. The fraction is
// cut off: 100 dots at 300 dpi are 84.67 and give 84.
long TecUnits(long dots, int xdpi) { return static_cast<long>(dots * 10 / (xdpi * 0.03937007874)); }

// A symbology whose data is brought to a set number of digits before sending.
struct TECFixed {
  int type;
  char code;
  std::size_t length;
};
constexpr TECFixed kTECFixed[] = {{7, 'K', 12},  {10, '5', 13}, {12, '0', 8},  {52, 'L', 14},
                                  {53, 'M', 17}, {54, 'G', 9},  {55, 'H', 12}, {57, '6', 7},
                                  {61, 'I', 10}, {62, 'J', 13}, {63, '7', 15}, {64, '8', 18}};

}  // namespace

// Each barcode takes the next bar number, converts its geometry to 0.1 mm, picks a command layout
// by type and sends command and data in one frame. The command is built completely before the
// single write.
int TECBarcode(ResidentBarcode b) {
  JobState& j = Job();
  // Later barcodes on the same page count on from the number read here; it is read again once the
  // printed page count changes.
  if (j.numpagesprinted != g_tecBarPages) {
    TECReadBarNumber();
    g_tecBarPages = j.numpagesprinted;
  }
  if (g_tecBar > 31) {
    // A printer limit: the field is dropped, the job goes on, and each missing barcode is
    // a warning in the response.
    MsgReportStr(-432, label::CurrentFieldName().c_str());
    return 0;
  }
  // The 2-D codes skip the control byte check because TECEscapeData rewrites those bytes.
  const bool twoD = b.type == 21 || b.type == 91;
  if (!twoD && ForbiddenByte(b.text, {}, true) >= 0) return RefuseBarcodeValue("the value holds control bytes");
  const bool escFrame = TECFrameFormat(true) != 0;
  // A brace-framed command ends at the first "|}", wherever it is.
  if (!escFrame && b.text.find("|}") != std::string_view::npos) return RefuseBarcodeValue("the value holds \"|}\"");
  const int human = b.textMode != 0 ? 1 : 0;
  const int c = b.checkMode >= 2 ? b.checkMode : 1;
  const int xdpi = DeviceXdpi();
  const long x = TecUnits(b.x, xdpi), y = TecUnits(b.y, xdpi), h = TecUnits(b.height, xdpi);
  std::array<int32_t, 4> bars = b.bars, spaces = b.spaces;
  if (b.type == 21) spaces[0] = xdpi;
  // The returned width is not needed here. The type 21 command below reads bars[2] from this copy,
  // after the call.
  MeasureResidentSymbol(b, bars, spaces, c > 2 ? 1 : 0);
  long X = x, Y = y;
  int q = 0;
  const int quarter = ((b.rotation / 90) % 4 + 4) % 4;
  // Landscape turns the point: X is the page height less y, and Y is x. In 0.1 mm, a height of
  // 1200 and the point 50,200 give X 1000 and Y 50.
  if (b.orientation == 1) {
    const FormPage* page = CurrentFormPage();
    X = TecUnits(page != nullptr ? page->pageHeight : 0, xdpi) - y;
    Y = x;
    q = "\1\0\3\2"[quarter];
  } else {
    // The tables are indexed, not read as text, so the zero byte inside them does no harm.
    // Portrait rotation 90 gives 3, landscape rotation 90 gives 0.
    q = "\0\3\2\1"[quarter];
  }
  const int n = g_tecBar;
  std::string cmd, data(b.text);
  // Layout shared by the types that send separate bar and space widths. It captures by reference,
  // so X, Y and q must have their final values before the first call.
  auto formatA = [&](char code, int check) {
    return LabelFormat("XB%02d;%04ld,%04ld,%c,%1d,%02d,%02d,%02d,%02d,%02d,%1d,%04ld,+0000000000,%1d,00=", n, X, Y, code,
                    check, b.bars[0], b.spaces[0], b.bars[1], b.spaces[1], b.spaces[3], q, h, human);
  };
  switch (b.type) {
    case 1: cmd = formatA('O', c); break;
    case 2:
      cmd = formatA('2', c);
      // A leading zero corrects the parity: with c at 3 the length must be odd, otherwise even. So
      // 123 becomes 0123 when c is 1, and 1234 becomes 01234 when c is 3.
      if ((data.size() % 2 == 0) == (c == 3)) data = "0" + data;
      break;
    case 4: cmd = formatA('3', c); break;
    case 5: cmd = formatA('4', c); break;
    // Check modes 0 to 3 are sent as 1, 3, 4 and 5; any other mode is sent as 3.
    case 77: cmd = formatA('1', b.checkMode >= 0 && b.checkMode <= 3 ? "\1\3\4\5"[b.checkMode] : 3); break;
    case 78: cmd = formatA('3', c); break;
    case 13: case 14: case 15:
      cmd = LabelFormat("XB%02d;%04ld,%04ld,A,%1d,%02d,%1d,%04ld,+0000000000,000,%1d,00=", n, X, Y, c, b.bars[0], q, h,
                     human);
      // The data opens with its start subset: >7, >6 or >5 for types 13, 14 and 15, the same codes
      // TECCode128Data sends for \A, \B and \C.
      data = std::string(">") + static_cast<char>('7' - (b.type - 13)) + TECCode128Data(b.text, b.type);
      break;
    case 65: case 67:
      cmd = LabelFormat("XB%02d;%04ld,%04ld,%c,%1d,%02d,%1d,%04ld,+0000000000,000,%1d,00=", n, X, Y,
                     b.type == 65 ? 'C' : 'N', c, b.bars[0], q, h, human);
      break;
    case 21:
      cmd = LabelFormat("XB%02d;%04ld,%04ld,P,%02d,%02d,%02d,%1d,%04ld=", n, X, Y, b.bars[1], b.bars[0], bars[2], q, h);
      data = TECEscapeData(data);
      break;
    case 91: {
      const int level = b.bars[1];
      // Levels 0 to 3 pick L, M, Q or H and other values fall back to M. In bars[2], bit 2 chooses
      // A over M and bit 1 chooses M2 over M1.
      cmd = LabelFormat("XB%02d;%04ld,%04ld,T,%c,%02d,%c,%1d,M%1d", n, X, Y, level >= 0 && level <= 3 ? "LMQH"[level] : 'M',
                     b.bars[0], (b.bars[2] & 2) ? 'A' : 'M', q, (b.bars[2] & 1) ? 2 : 1);
      // The K parameter is sent only for 0 to 8; outside that range it is left out.
      if (b.bars[3] >= 0 && b.bars[3] <= 8) cmd += LabelFormat(",K%1d", b.bars[3]);
      cmd += "=";
      data = TECEscapeData(data);
      break;
    }
    default: {
      // A type missing from the table returns before g_tecBar is advanced, so it uses up no
      // number.
      const TECFixed* fixed = nullptr;
      for (const TECFixed& e : kTECFixed)
        if (e.type == b.type) fixed = &e;
      // Types without a command of their own send nothing.
      if (fixed == nullptr) return 0;
      cmd = LabelFormat("XB%02d;%04ld,%04ld,%c,%1d,%02d,%1d,%04ld,+0000000000,%03ld,%1d,00=", n, X, Y, fixed->code, c,
                     b.bars[0], q, h, TecUnits(b.spaces[3], xdpi), human);
      // Short data is filled with zeros on the right and long data is cut: type 57 turns 12345
      // into 1234500.
      data = (data + std::string(fixed->length, '0')).substr(0, fixed->length);
      // Digits removed from the end according to c. Type 57 with c at 3 keeps six of its seven;
      // types 7 and 10 lose one at 3 and two from 4 up.
      std::size_t cut = 0;
      if (b.type == 7 || b.type == 10) cut = c == 3 ? 1 : c >= 4 ? 2 : 0;
      else cut = c > 2 ? 1 : 0;
      data.resize(data.size() - cut);
      break;
    }
  }
  ++g_tecBar;
  std::string out = escFrame ? "\x1b" : "{";
  out += cmd;
  out += data;
  // The explicit length keeps the zero byte, which a plain C string would lose.
  if (escFrame) out += std::string("\n\0", 2);
  else out += "|}";
  label::Write(out);
  return 0;
}

}  // namespace drivers
