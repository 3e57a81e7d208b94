// Cursor moves, font selection and text runs per output language. Commands are built in
// a local buffer and written in one call; byte arithmetic is signed 32-bit integer
// division and remainder that truncate toward zero, bytes the low 8 bits.
#include "printagent/drivers/text_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/escpage_text.h"
#include "printagent/drivers/field_text.h"
#include "printagent/drivers/font_download.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/drivers/pdf_text_bytes.h"
#include "printagent/drivers/xml_fields.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/plain_text_sets.h"
#include "printagent/render/font_tables.h"
#include "runtime/log.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace drivers {

namespace {

// The check lets font numbers come straight from form data: a negative number or one past the end
// of the list gives null, and the accessors below turn that into empty or zero. The pointer leads
// into the job's font list, so it holds only while that list is not resized.
const FontDef* Def(int font) {
  const auto& fonts = Job().regularFonts;
  if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return nullptr;
  return &fonts[static_cast<std::size_t>(font)];
}

// Wraps rather than clamps: 300 becomes 44 and -1 becomes 0xFF. Positions that may pass 255 are
// therefore split into two bytes by the callers that send them that way.
char B(int32_t v) { return static_cast<char>(v & 0xFF); }

// The cursor template of the form filled with (x, y); "" when the form has none or it
// does not take two integers (then -3040 is reported).
std::string CursorTemplate(int x, int y) {
  // Without a template the result is empty, so a caller can put its own commands after it
  // unconditionally.
  const FormBlob& t = Job().loadedForm.cursorTemplate;
  if (!t.present) return {};
  return FillFormTemplate(t.bytes, {TemplateArg::Int(x), TemplateArg::Int(y)}, "cursor template").value_or("");
}

// Lifts y by three quarters of the advance, rounded to the nearest dot, and stops at the top edge.
// With y 100 and advance 50 the lift is 152 / 4 = 38 and the result 62; with y 20 it is 0.
int CellTop(int y, int advance) { return std::max(0, y - (3 * advance + 2) / 4); }

// Picks one of four command styles from the device flags, tested in the order 200, 400, 1000, then
// the margin style for the rest, so an earlier flag wins when several are set. Each style puts its
// bytes after the form's cursor template. The 400 and margin styles feed paper relative to
// charPrinterLastY, which has to match where the paper really stands; the other two send the
// position afresh.
int CharPrinterMove(int x, int y, int font) {
  JobState& j = Job();
  DriverState& d = Drivers();
  const uint32_t f = j.deviceFlags;
  std::string cmd = CursorTemplate(x, y);
  const int advance = FontAdvanceOf(font);
  if (f & kFlag200) {  // CharPrinterMoveCells
    // Rows are a sixth of an inch and columns a tenth. At 180 dpi u is 30, so y 100 goes to row
    // 100 / 30 + 1 = 4 with 10 dots left over. The lower bound of 1 keeps a very small or zero
    // resolution from dividing by zero.
    const int u = std::max(1, j.ydpi / 6);
    const int c = std::max(1, j.xdpi / 10);
    cmd += "\x1b\x0b";
    cmd += B(y / u + 1);
    if (y % u != 0) {
      cmd += "\x1b\x1e\x02";
      // The leftover dots go out as that many single steps. A negative y leaves a negative
      // remainder, which without the clamp would turn into an enormous unsigned count.
      cmd.append(static_cast<std::size_t>(std::max(0, y % u)), '\n');
    }
    cmd += "\x1b\x09";
    cmd += B(x / c + 1);
    if (x % c != 0) {
      cmd += "\x1b\x1f\x02";
      cmd.append(static_cast<std::size_t>(std::max(0, x % c)), ' ');
    }
    const int r = WriteOutputText(cmd);
    if (r != 0) return r;
    // The font is selected only once the move has been written, and a failed write leaves the
    // current font as it was.
    return SelectDeviceFont(font);
  }
  if (f & kFlag400) {  // CharPrinterMoveCodes
    const int ydpi = std::max(1, j.ydpi);
    const int t = CellTop(y, advance);
    // The paper is fed relative to the last cell top, so the difference from charPrinterLastY is
    // what has to be sent.
    const int dy = t - d.charPrinterLastY;
    // A feed goes out in steps of at most one inch, since its count is a single byte. At 180 dpi a
    // distance of 400 gives two steps of 180 and one of 40. For a distance of zero or less neither
    // the loop nor the remainder test sends anything.
    const int q = dy / ydpi, r = dy % ydpi;
    d.charPrinterLastY = t;
    for (int i = 0; i < q; ++i) {
      cmd += '\x8a';
      cmd += B(ydpi);
    }
    if (r > 0) {
      cmd += '\x8a';
      cmd += B(r);
    }
    // The carriage return takes the head back to the left edge, so the column count below is
    // absolute and not added to the last position.
    cmd += '\r';
    const int p = FontPitchOf(font);
    // A pitch of 0, as for a number without a font, skips the column step and with it a division
    // by zero.
    if (p > 0) {
      const int k = x / p;
      if (k > 0) {
        cmd += '\x8c';
        // Rounds to the nearest column, an exact half going down. With pitch 18, x 100 leaves 10,
        // more than 9, and gives column 6; x 99 leaves 9 and stays at 5.
        cmd += B(x % p > p / 2 ? k + 1 : k);
      }
    }
    return WriteOutputText(cmd);
  }
  if (f & kFlag1000) {  // CharPrinterMoveCaret
    // Here the font goes first: cmd is still unsent, so the selection reaches the printer ahead of
    // both the template and the move.
    if (int r = SelectDeviceFont(font); r != 0) return r;
    const int t = CellTop(y, advance);
    // One ^J carries at most 999, so longer distances are split: 2500 becomes two of 999 and one
    // of 502.
    for (int i = 0; i < t / 999; ++i) cmd += "^J999\r\n";
    // The remainder is left out when it is zero after full steps, as for 1998, but a t of 0 still
    // sends a ^J of zero so that a vertical position is given.
    if (t % 999 != 0 || t < 999) {
      cmd += "^J";
      AppendIntPadded(cmd, t % 999, 3, true);
      cmd += "\r\n";
    }
    cmd += "^T";
    AppendIntPadded(cmd, x, 4, true);
    return WriteOutputText(cmd);
  }
  // CharPrinterMoveMargin.
  const int c = std::max(1, (f & kFlag100) ? j.xdpi / 60 : j.xdpi / 10);
  const int k = x / c, fr = x % c;
  // Only the 800 style positions by the top of the cell; the others take y as given. The feed is
  // computed after this, so charPrinterLastY holds the adjusted value.
  if (f & kFlag800) y = CellTop(y, advance);
  const int ydpi = std::max(1, j.ydpi);
  const int dy = y - d.charPrinterLastY;
  const int q = dy / ydpi, r = dy % ydpi;
  d.charPrinterLastY = y;
  if (!(f & kFlag100)) cmd += '\x12';
  for (int i = 0; i < q; ++i) {
    cmd += "\x1bJ";
    cmd += B(ydpi);
  }
  if (r > 0) {
    cmd += "\x1bJ";
    cmd += B(r);
  }
  if (f & kFlagColour) {
    // This style reaches the column by printing k spaces from the left edge. The feed and carriage
    // return must be written before them, and cmd is cleared so that they are not sent again with
    // the fraction below.
    cmd += '\r';
    if (int w = WriteOutputText(cmd); w != 0) return w;
    for (int i = 0; i < k; ++i)
      if (int w = WriteOutput(" ", 1); w != 0) return w;
    cmd.clear();
  } else if (f & kFlag100) {
    cmd += "\x1b$";
    // ESC $ takes a two-byte count, low byte first, which the finer unit needs: positions past 255
    // sixtieths are little more than four inches across the page.
    AppendLE16(cmd, k);
  } else if (f & kFlag800) {
    cmd += "\x1bl";
    cmd += B(k);
    cmd += '\r';
  } else {
    cmd += "\x1bX";
    cmd += B(k);
    cmd += '\xff';
    cmd += '\r';
  }
  // Dots short of a whole column are covered with blank graphics: ESC Z announces fr columns as a
  // two-byte count, and fr zero bytes follow as their data. Count and data must agree, or the
  // printer would take following text as graphics. The high byte is fixed at zero, so fr has to
  // stay below 256; it is always smaller than the unit c.
  if (fr > 0) {
    cmd += "\x1bZ";
    cmd += B(fr);
    cmd += '\0';
    cmd.append(static_cast<std::size_t>(fr), '\0');
  }
  if (int w = WriteOutputText(cmd); w != 0) return w;
  return SelectDeviceFont(font);
}

// Escapes '(' ')' '\' for PostScript and PDF strings.
void AppendEscaped(std::string& out, char c) {
  // An unescaped parenthesis could end the string literal early and a lone backslash would swallow
  // the character after it.
  if (c == '(' || c == ')' || c == '\\') out += '\\';
  out += c;
}

}  // namespace

const FontDef* FontDefOf(int font) { return Def(font); }

const std::string& FontSelectionOf(int font) {
  // The static empty string gives the returned reference something to refer to when the number has
  // no font.
  static const std::string none;
  const FontDef* f = Def(font);
  return f != nullptr ? f->descriptor : none;
}
int FontSymbolSetOf(int font) { return Def(font) ? Def(font)->symbolSet : 0; }
int FontAdvanceOf(int font) { return Def(font) ? Def(font)->height : 0; }
// A pitch of 0 makes CharPrinterMove skip its column command.
int FontPitchOf(int font) { return Def(font) ? Def(font)->charWidth : 0; }

// The print position is the merge engine's (it follows the current field until a move
// sets it); these adapt its long-valued reader to the drivers' ints.
void SetCurrentPositionDots(int x, int y) { ::SetCurrentPositionDots(x, y); }

void GetCurrentPositionDots(int& x, int& y) {
  long lx = 0, ly = 0;
  ::GetCurrentPositionDots(lx, ly);
  x = static_cast<int>(lx);
  y = static_cast<int>(ly);
}

void SaveCurrentPosition() { ::SaveCurrentPosition(); }

// Stores the position before sending it, so it is known even for PDF, where no command is written,
// and PCL XL text reads it back later. The result is 1 whatever the device said; a caller that
// needs the write status calls EmitCursorMove.
int MoveCursor(int x, int y, int font) {
  SetCurrentPositionDots(x, y);
  EmitCursorMove(x, y, font);
  return 1;
}

// Sends the move without touching the stored print position. Windows moves through GDI and PDF
// sends nothing, and both return 0; the other languages return the status of their write.
int EmitCursorMove(int x, int y, int font) {
  JobState& j = Job();
  std::string cmd;
  switch (j.OutputLanguage) {
    case kLangPCL:
      if (x >= 0 && y >= 0) {
        cmd = "\x1b*p";
        AppendInt(cmd, x);
        cmd += 'x';
        AppendInt(cmd, y);
        cmd += 'Y';
      } else {
        // PCL reads a signed number as relative to the current position, so a negative coordinate
        // can't be sent as an absolute one. The cursor goes to 0,0 first and then moves by signed
        // amounts: (-5, 20) becomes a move to the origin followed by -5 and +20.
        cmd = "\x1b*p0x0Y\x1b*p";
        AppendInt(cmd, x, true);
        cmd += 'x';
        AppendInt(cmd, y, true);
        cmd += 'Y';
      }
      break;
    case kLangBracket:
      cmd = "\x1b[Q";
      cmd += '\x06';
      cmd += '\0';
      cmd += '\x01';
      cmd += '\x04';
      // High byte first: x 1000 is sent as 3 and 232.
      cmd += B(x / 256);
      cmd += B(x % 256);
      cmd += B(y / 256);
      cmd += B(y % 256);
      break;
    case kLangCharPrinter:
      return CharPrinterMove(x, y, font);
    case kLangWindows:
    case kLangWindowsFormFonts:
      winprint::GdiMoveTo(x, y);
      return 0;
    case kLangPCLXL:
      // PCL XL reads the value first, then the attribute that names it, and the operator last, so
      // these three steps can't be reordered.
      PutUInt16XY(cmd, x, y);
      PutAttr(cmd, kXAPoint);
      PutByte(cmd, kXLSetCursor);
      break;
    case kLangZPL:
    case kLangIPL:
      ::MapLabelPosition(x, y, font);
      cmd = CursorTemplate(x, y);
      break;
    case kLangDPL: {
      const int xdpi = std::max(1, j.xdpi), ydpi = std::max(1, j.ydpi);
      // Positions are in hundredths of an inch here: at 203 dpi x 406 becomes 200. The conversion
      // comes before the label mapping, which for this language therefore works on hundredths and
      // not dots. The row is then written ahead of the column.
      int cx = x * 100 / xdpi, cy = y * 100 / ydpi;
      ::MapLabelPosition(cx, cy, font);
      AppendIntPadded(cmd, cy, 4, true);
      AppendIntPadded(cmd, cx, 4, true);
      break;
    }
    case kLangMPCL: {
      ::MapLabelPosition(x, y, font);
      if (j.curpage >= 0 && static_cast<std::size_t>(j.curpage) < j.formpages.size()) {
        const FormPage& p = j.formpages[static_cast<std::size_t>(j.curpage)];
        // On a page with orientation 1, y counts from the opposite edge: with printWidth 800, y
        // 100 becomes 700. Without a valid current page y is left alone.
        if (p.orientation == 1) y = p.printWidth - y;
      }
      cmd = "C,";
      AppendInt(cmd, y);
      cmd += ',';
      AppendInt(cmd, x);
      cmd += ",0,";
      break;
    }
    case kLangMetacode: {
      int orientation = 0, height = 0;
      if (j.curpage >= 0 && static_cast<std::size_t>(j.curpage) < j.formpages.size()) {
        orientation = j.formpages[static_cast<std::size_t>(j.curpage)].orientation;
        height = j.formpages[static_cast<std::size_t>(j.curpage)].printHeight;
      }
      // Orientation 0 takes a from x and b from the page height counted upward; any other
      // orientation swaps the axes. With x 500, y 200, height 3300 and advance 50, a is 521 and b
      // 3150. The advance is that of the job's current font, not of the font argument, so the font
      // has to be selected before the move.
      const int a = orientation == 0 ? x + 21 : y + 21;
      const int b = orientation == 0 ? height - FontAdvanceOf(j.currentFont) - y + 100 : x + 100;
      cmd = "![META]";
      cmd += '\x06';
      // Low byte first, the reverse of the bracket language: 521 is sent as 9 and 2.
      cmd += B(a % 256);
      cmd += B(a / 256);
      cmd += '\x04';
      cmd += B(b % 256);
      cmd += B(b / 256);
      cmd += orientation == 0 ? '\x09' : '\x02';
      break;
    }
    case kLangPDF:
      return 0;  // PDF text carries its own position
    default:
      cmd = CursorTemplate(x, y);
      break;
  }
  return WriteOutputText(cmd);
}

// Makes the font current in the job only when the device steps succeeded, so after a failure the
// job still names the previous font. Languages whose records carry the font just note the number
// here, and OutputTextString reads it from there.
int SelectDeviceFont(int font) {
  JobState& j = Job();
  // Numbers below 1 mean no font: nothing is sent, and with 0 OutputTextString then writes
  // nothing.
  if (font < 1) {
    j.currentFont = font;
    return 0;
  }
  int r = 0;
  const std::string& selection = FontSelectionOf(font);
  switch (j.OutputLanguage) {
    case kLangPostScript:
      // The dictionary calls bracket the download and are both made even when it fails, so they
      // stay balanced. The selection text follows only after a successful download.
      if (!IsFontDownloaded(font)) {
        ::PSBeginGlobalDict(1);
        r = DownloadFont(font);
        ::PSEndGlobalDict(1);
      }
      if (r == 0) r = WriteOutputText(selection);
      break;
    case kLangWindows:
    case kLangWindowsFormFonts:
      r = winprint::GdiSelectFont(font);
      break;
    case kLangZPL:
    case kLangDPL:
    case kLangMPCL:
    case kLangIPL:
    case kLangTEC:
    case kLangMetacode:
      break;  // the field records carry the font
    case kLangPDF:
      r = DownloadFont(font);
      if (r == 0 && j.active.datamode == 3) {
        // The point size is in tenths, hence 720 and not 72: a size of 120 at 300 dpi gives 120 *
        // 300 / 720 = 50 dots. The same value serves as baseline offset, leading and font size.
        const double s = GetFontPointSize(font) * j.ydpi * (1.0 / 720);
        // The -1 in the matrix mirrors the glyphs vertically, which keeps them upright where y
        // runs down the page.
        std::string cmd = "BT 1 0 0 -1 0 ";
        AppendFixed(cmd, s, 3);
        cmd += " Tm ";
        AppendFixed(cmd, s, 3);
        cmd += " TL\r\n";
        cmd += selection;
        cmd += ' ';
        AppendFixed(cmd, s, 3);
        cmd += " Tf\r\n";
        r = WriteOutputText(cmd);
      }
      break;
    default:
      // The download is asked for on each selection and must come first, since the selection text
      // refers to a font the device has to hold already.
      r = DownloadFont(font);
      if (r == 0) r = WriteOutputText(selection);
      break;
  }
  if (r == 0) j.currentFont = font;
  return r;
}

int TextInFontSet(const char* text, std::size_t length, bool fromFieldSet, std::string& storage,
                  std::string_view& out) {
  return TextInFontSet(text, length, fromFieldSet, FontSymbolSetOf(Job().currentFont), storage, out);
}

namespace {

// The text converted, the UTF-8 fallback first when it applies: out of the way of the
// common case, whose text is used as it stands.
[[gnu::noinline]] int ConvertedText(std::string_view given, SymSetId source, int fontSet, bool utf8,
                                    std::string& storage, std::string_view& out) {
  JobState& j = Job();
  if (utf8) {
    const SymSetId to = j.active.fieldsymbolset > 0 ? j.active.fieldsymbolset : 2;
    if (SymSetConvertAlloc(108, to, given.data(), given.size(), storage) != 0) return -4;
    given = storage;
    source = to;
    if (source == fontSet || source < 0 || fontSet < 0 || j.plainTextSets.Unchanged(source, fontSet, given)) {
      out = given;
      return 0;
    }
  }
  // After the fallback step the input may be a view of storage itself, so the result goes into a
  // separate string and replaces storage only when the conversion is done.
  std::string converted;
  if (ConvertJobText(source, fontSet, given, converted) != 0) return -4;
  storage = std::move(converted);
  out = storage;
  return 0;
}

}  // namespace

int TextInFontSet(const char* text, std::size_t length, bool fromFieldSet, int fontSet, std::string& storage,
                  std::string_view& out) {
  JobState& j = Job();
  // Text not in the field set counts as already being in the font's set, so source and target are
  // equal and it passes through unconverted.
  const SymSetId source = fromFieldSet ? j.active.fieldsymbolset : fontSet;
  const std::string_view given(text, length);
  const bool utf8 = j.UTF8TextConvert == 1 && source == 108 && (fontSet == 7 || fontSet == 255);
  if (!utf8 && (source == fontSet || source < 0 || fontSet < 0 || j.plainTextSets.Unchanged(source, fontSet, given))) {
    // The view points at the caller's bytes and storage stays untouched, so the caller must keep
    // the text alive as long as it uses the view. A negative set on either side also means no
    // conversion.
    out = given;
    return 0;
  }
  return ConvertedText(given, source, fontSet, utf8, storage, out);
}

int ConvertToFontSet(const char* text, std::size_t length, bool fromFieldSet, std::string& out) {
  std::string storage;
  std::string_view converted;
  if (int r = TextInFontSet(text, length, fromFieldSet, storage, converted); r != 0) return r;
  // Equal data pointers mean the view covers storage, whose buffer can be handed over; otherwise
  // the view lies in the caller's text and has to be copied.
  if (converted.data() == storage.data()) out = std::move(storage);
  else out.assign(converted);
  return 0;
}

int FindCarriageReturn(const char* text, int n) {
  // Exactly n bytes are looked at and a zero byte does not end the search; an n of 0 or less gives
  // -1.
  for (int i = 0; i < n; ++i)
    if (text[i] == '\r') return i;
  return -1;
}

void ResetCharPrinterPosition() {
  JobState& j = Job();
  DriverState& d = Drivers();
  // CharPrinterMove feeds relative to this value, so zero is right only when the paper stands at
  // the top of a page.
  d.charPrinterLastY = 0;
  j.active.xoffset = d.savedXOffset;
  j.active.yoffset = d.savedYOffset;
}

std::string WithoutControlCodes(std::string_view text, SymSetId set, bool keepReturn) {
  std::string kept;
  kept.reserve(text.size());
  int dropped = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The character length is kept between 1 and the bytes left: the loop always advances, and a
    // character cut off at the end is kept with the bytes it has.
    const auto c = static_cast<unsigned char>(text[at]);
    // A byte of a multi-byte character is no control code, whatever its value.
    const std::size_t n = std::min(text.size() - at, static_cast<std::size_t>(std::max(1, SymSetCharLen(set, c))));
    // Only single bytes below 0x20 are dropped. For "A", 0x07, CR, "B" with keepReturn set, the
    // 0x07 goes and the count is 1.
    if (n == 1 && c < 0x20 && !(keepReturn && c == '\r')) ++dropped;
    else kept.append(text, at, n);
    at += n;
  }
  if (dropped > 0) MsgReportStr2(-447, label::CurrentFieldName().c_str(), std::to_string(dropped).c_str());
  return kept;
}

// Converts the text into the current font's set, wraps and escapes it for the language and writes
// it at the position set before. The current font governs the conversion, so SelectDeviceFont has
// to run first; the font argument serves only the 400 style character printers and Windows, and
// colour only Metacode.
int OutputTextString(const char* text, std::size_t length, int font, int colour, int convert) {
  JobState& j = Job();
  if (j.currentFont == 0) return 0;
  if (j.OutputLanguage == kLangPDF) {
    std::string storage;
    std::string_view t;
    const int shown = PdfShownSet(FontSymbolSetOf(j.currentFont));
    // PDF text is converted into the set PdfShownSet gives for the font, not the font's own set,
    // and the room is reckoned from the converted length, as conversion can change it.
    if (int r = TextInFontSet(text, length, convert != 0, shown, storage, t); r != 0) return r;
    return WriteMadeOutput(PdfTextShowRoom(t.size()),
                           [&](char* out) { return PutPdfTextShow(out, t, j.active.datamode); });
  }
  std::string t;
  if (int r = ConvertToFontSet(text, length, convert != 0, t); r != 0) return r;
  const std::size_t n = t.size();
  std::string cmd;
  switch (j.OutputLanguage) {
    case kLangPostScript: {
      // Each CR before the last byte ends a segment drawn in its own graphics state, so
      // that the next segment starts again at the line's origin.
      std::size_t i = 0;
      while (i < n) {
        std::size_t cr = t.find('\r', i);
        // "AB", CR, "CD" gives a bracketed show of AB and then a plain show of CD. A CR as the
        // last byte starts no further segment and is simply left out.
        const bool inner = cr != std::string::npos && cr + 1 < n;
        if (inner) cmd += "gsave ";
        cmd += '(';
        const std::size_t end = cr == std::string::npos ? n : cr;
        for (std::size_t k = i; k < end; ++k) AppendEscaped(cmd, t[k]);
        if (inner) {
          cmd += ") show grestore\r\n";
          i = cr + 1;
        } else {
          cmd += ") show\r\n";
          i = n;
        }
      }
      // Empty text skips the loop, yet still sends an empty show.
      if (n == 0) cmd = "() show\r\n";
      return WriteOutputText(cmd);
    }
    case kLangPCLXL: {
      int x = 0, y = 0;
      // The text operator takes its coordinates from the stored print position, so a MoveCursor
      // before it decides where the text lands.
      GetCurrentPositionDots(x, y);
      return PCLXLFieldText(t.data(), n, x, y, 0);
    }
    case kLangZPL:
      cmd = "^FH";
      // ^FH names the character that introduces hex codes in the data, so it must precede ^FD;
      // underscore stands in when the job sets none.
      cmd += j.active.ZebraHexControlChar != 0 ? j.active.ZebraHexControlChar : '_';
      cmd += "^FD";
      cmd += label::ZPLEscape(t);  // data never starts a command of its own
      cmd += "^FS\r\n";
      return WriteOutputText(cmd);
    case kLangXML: {
      cmd = "\n\t\t<Text Length=\"";
      // Length counts the converted bytes before escaping, so a "<" counts as one although it is
      // written as an entity.
      AppendInt(cmd, static_cast<int64_t>(n));
      cmd += "\">";
      cmd += fields::XMLEscape(std::string_view(t.data(), std::min(n, t.find('\0'))));
      cmd += "</Text>\n";
      return WriteOutputText(cmd);
    }
    case kLangMetacode:
      cmd += '\0';
      cmd += B(j.currentFont);
      if (j.deviceFlags & kFlagColour) cmd += colour == 0 ? '\x0d' : '\x0c';
      cmd += t;
      cmd += '\x01';
      cmd += "![META]";
      return WriteOutputText(cmd);
    case kLangPrescribe:
      // EXIT; leaves the command mode so that the text prints as data, and !R! enters it again for
      // the commands that follow.
      cmd = "EXIT;" + t + "!R!";
      return WriteOutputText(cmd);
    case kLangCharPrinter: {
      int r = WriteOutputText(t);
      if (j.deviceFlags & kFlag400) {
        r = SelectDeviceFont(font);
        r = WriteOutput("\r", 1);
      } else if (j.deviceFlags & kFlag1000) {
        r = WriteOutput("\r\n", 2);
      }
      return r;
    }
    case kLangWindows:
    case kLangWindowsFormFonts:
      return winprint::GdiTextOut(t.data(), t.size(), FontSymbolSetOf(font));
    case kLangMPCL: {
      const std::string& sel = FontSelectionOf(j.currentFont);
      // The selection text starts with a number: 10 or 11 gives 850 as the last parameter,
      // anything else, including an empty selection, gives 0.
      const int first = std::atoi(sel.c_str());
      cmd = "\"" + t + "\",";
      AppendInt(cmd, first == 10 || first == 11 ? 850 : 0);
      cmd += " |\r\n";
      return WriteOutputText(cmd);
    }
    case kLangDPL:
      return WriteOutputText(t + "\r\n");
    case kLangESCPage:
      return ESCPageWriteMixedText(t.data(), n, FontSymbolSetOf(j.currentFont), 0, 0, 0, true);
    case kLangIPL:
      for (char c : t) {
        // The field ends with a semicolon, so one inside the data is preceded by 0x1A to tell it
        // apart.
        if (c == ';') cmd += '\x1a';
        cmd += c;
      }
      cmd += ";\x03\r\n";
      return WriteOutputText(cmd);
    case kLangPCL:
      // The text is already in the current font's set, so that set decides which bytes belong to
      // multi-byte characters.
      return WriteOutputText(WithoutControlCodes(t, FontSymbolSetOf(j.currentFont), true));
    default:
      return WriteOutputText(t);
  }
}

}  // namespace drivers
