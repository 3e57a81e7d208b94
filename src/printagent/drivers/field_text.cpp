#include "printagent/drivers/field_text.h"

#include "printagent/drivers/label_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/escpage_text.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/drivers/pdf_text_bytes.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/render/font_tables.h"
#include "printagent/render/text_measure.h"
#include "runtime/log.h"
#include "runtime/symset.h"
#include "runtime/word_load.h"

namespace drivers {

namespace {

bool Landscape() {
  const FormPage* p = CurrentFormPage();
  return p != nullptr && p->orientation == 1;
}

std::string_view CurrentFieldName() {
  JobState& j = Job();
  const FormPage* p = CurrentFormPage();
  if (p == nullptr || j.curfield < 0 || static_cast<std::size_t>(j.curfield) >= p->fields.size()) return {};
  const char* name = StrPoolGet(p->fields[static_cast<std::size_t>(j.curfield)].nameId);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

// The colour line of a PDF text object, made for a colour other than the one before.
[[gnu::noinline]] std::string_view MakePdfColourLine(int colour) {
  int r = 0, g = 0, b = 0;
  if (colour > 1) GetPaletteColour(0, colour, r, g, b);
  static std::string line;
  line.clear();
  AppendFixed(line, r / 255.0, 3);
  line += ' ';
  AppendFixed(line, g / 255.0, 3);
  line += ' ';
  AppendFixed(line, b / 255.0, 3);
  line += " rg\r\n";
  return line;
}

// The colour line of a PDF text object: made only when the colour changed or a page began
// since, else nothing (the line's making is out of the way of every field's check). Valid
// until the next call.
std::string_view PdfColourLine(int colour) {
  DriverState& d = Drivers();
  const int page = Job().printedpagenum;
  if (colour == d.pdfLastColour && page == d.pdfLastColourPage) return {};
  d.pdfLastColour = colour;
  d.pdfLastColourPage = page;
  return MakePdfColourLine(colour);
}

void AppendPdfColour(std::string& cmd, int colour) { cmd += PdfColourLine(colour); }

int PdfFontSize() {
  JobState& j = Job();
  return GetFontPointSize(j.currentFont) * j.ydpi / 720;
}

// The font line made last, with what it was made from: the selection itself, since a form
// loaded later may give the same font number another one. At namespace scope, made before
// main, so that its every use needs no check of its construction.
struct PdfFontLineMade {
  std::string selection;
  int size = 0;
  std::string text;
};
PdfFontLineMade g_pdfFontLine;

[[gnu::noinline]] std::string_view MakePdfFontLine(std::string_view selection, int size) {
  PdfFontLineMade& last = g_pdfFontLine;
  last.selection = selection;
  last.size = size;
  last.text = selection;
  last.text += ' ';
  AppendInt(last.text, size);
  last.text += std::string_view(" Tf\r\n");
  return last.text;
}

// Whether two texts hold the same bytes. A font selection is a few bytes, compared here as
// two words that may overlap (or bytes) without a call; a longer one by memcmp.
bool SameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8) return ((LoadWord8(p) ^ LoadWord8(q)) | (LoadWord8(p + n - 8) ^ LoadWord8(q + n - 8))) == 0;
  if (n >= 4) return ((LoadWord4(p) ^ LoadWord4(q)) | (LoadWord4(p + n - 4) ^ LoadWord4(q + n - 4))) == 0;
  // Up to three bytes: the first, the middle and the last, some of them the same.
  return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

// The font line of a PDF text object. Fields of a page mostly share one or two fonts, so
// the line made last is used again while it was made from the same selection and size.
// Valid until the next call.
std::string_view PdfFontLine(std::string_view selection) {
  const PdfFontLineMade& last = g_pdfFontLine;
  const int size = PdfFontSize();
  if (!last.text.empty() && size == last.size && SameText(selection, last.selection)) return last.text;
  return MakePdfFontLine(selection, size);
}

void AppendPdfFontSelection(std::string& cmd) { cmd += PdfFontLine(FontSelectionOf(Job().currentFont)); }

// Room for a text object's opening lines without growing the buffer again.
constexpr std::size_t kPdfTextStart = 160;

// What an unturned PDF field puts: its field record (name and symbol set), the text
// object's start at (x, y), its colour and font lines (empty when unchanged) and, when
// the text could be had in the font's set, the text shown.
struct PdfFieldPieces {
  std::string_view name;
  int set = 0;
  int x = 0;
  int y = 0;
  std::string_view colourLine;
  std::string_view fontLine;
  bool withText = false;
  std::string_view shown;
  int datamode = 0;
};

// "![FELD] " 8, the name, " <set> \nBT 1 0 0 -1 <x> <y> Tm \r\n" 1 + 11 + 14 + 11 + 1 + 11 + 6.
std::size_t PdfFieldRoom(const PdfFieldPieces& p) {
  return 8 + p.name.size() + 55 + p.colourLine.size() + p.fontLine.size() +
         (p.withText ? PdfTextShowRoom(p.shown.size()) : 0);
}

char* PutPdfField(char* out, const PdfFieldPieces& p) {
  out = PutText(out, "![FELD] ");
  out = PutText(out, p.name);
  *out++ = ' ';
  out = PutDecimal(out, p.set);
  out = PutText(out, " \nBT 1 0 0 -1 ");
  out = PutDecimal(out, p.x);
  *out++ = ' ';
  out = PutDecimal(out, p.y);
  out = PutText(out, " Tm \r\n");
  out = PutText(out, p.colourLine);
  out = PutText(out, p.fontLine);
  if (p.withText) out = PutPdfTextShow(out, p.shown, p.datamode);
  return out;
}

// An unturned PDF field, made in one piece in place. A cursor move writes nothing in PDF:
// only the print position is set.
int PdfFieldText(const char* text, std::size_t length, int x, int y, int colour) {
  JobState& j = Job();
  const std::string_view name = CurrentFieldName();
  // The font's symbol set and selection, as FontSymbolSetOf and FontSelectionOf give them;
  // the text is given in the set the font's encoding shows, which the field record names.
  const FontDef* font = FontDefOf(j.currentFont);
  const int set = PdfShownSet(font != nullptr ? font->symbolSet : 0);
  const std::string_view colourLine = PdfColourLine(colour);
  const std::string_view fontLine =
      PdfFontLine(font != nullptr ? std::string_view(font->descriptor) : std::string_view());
  SetCurrentPositionDots(x, y);
  // A text that cannot be converted leaves the object open, as it stood before its text.
  std::string storage;
  std::string_view shown;
  const int converted = TextInFontSet(text, length, true, set, storage, shown);
  // Made whole here, not filled in member by member after a clearing of all of them.
  const PdfFieldPieces p{name, set, x, y, colourLine, fontLine, converted == 0, shown, j.active.datamode};
  const int written = WriteMadeOutput(PdfFieldRoom(p), [&p](char* out) { return PutPdfField(out, p); });
  return converted != 0 ? converted : written;
}

}  // namespace

int RotatePoint(int angle, int x0, int y0, int& x, int& y) {
  const int dx = x - x0, dy = y - y0;
  switch (angle) {
    case 0: break;
    case 90: x = x0 + dy; y = y0 - dx; break;
    case 180: x = x0 - dx; y = y0 - dy; break;
    case 270: x = x0 - dy; y = y0 + dx; break;
    default: {
      const double r = angle * 0.0174532925;
      x = static_cast<int>(std::trunc(x0 + dx * std::cos(r) + dy * std::sin(r) + 0.5));
      y = static_cast<int>(std::trunc(y0 + dy * std::cos(r) - dx * std::sin(r) + 0.5));
    }
  }
  return 1;
}

int RotateBox(int angle, int x0, int y0, int& x1, int& y1, int& x2, int& y2) {
  RotatePoint(angle, x0, y0, x1, y1);
  RotatePoint(angle, x0, y0, x2, y2);
  return 1;
}

int ZPLRotatedFont(int font, int rotation) {
  const std::string& sel = FontSelectionOf(font);
  const std::size_t at = sel.find("^A");
  // A selection without "^A" and its font letter has no rotated form: as it stands.
  if (at == std::string::npos || at + 2 >= sel.size()) return WriteOutputText(sel);
  const int i = (rotation / 90 + (Landscape() ? 3 : 0)) % 4;
  std::string out = sel.substr(0, at + 3);
  out += "NBIR"[(i + 4) % 4];
  std::size_t rest = at + 3;
  if (rest < sel.size() && sel[rest] != ',') ++rest;  // the orientation letter it had
  out += sel.substr(rest);
  return WriteOutputText(out);
}

int ScaleBarWidth(int width) {
  JobState& j = Job();
  if (j.OutputLanguage == kLangCSI) return static_cast<int>(std::trunc(j.xdpi * width * (1.0 / 300) + 0.5));
  return width;
}

int PCLXLFieldText(const char* text, std::size_t length, int x, int y, int rotation) {
  JobState& j = Job();
  int sx = 1, sy = 1;
  if (rotation >= 0 && rotation <= 90) sx = 1, sy = -1;
  else if (rotation > 90 && rotation <= 180) sx = -1, sy = -1;
  else if (rotation > 180 && rotation <= 270) sx = -1, sy = 1;
  SetShiftState(false);
  std::string cmd;
  PutSInt16(cmd, static_cast<int16_t>(rotation));
  PutAttr(cmd, kXACharAngle);
  PutByte(cmd, kXLSetCharAngle);
  int result = WriteOutputText(cmd);
  MoveCursor(x, y, j.currentFont);
  const SymSetId set = FontSymbolSetOf(j.currentFont);
  // Control codes are left out: no PCL XL symbol set shows them, and an ESC in the data
  // could be taken for a universal exit that ends the printer's language.
  const std::string kept = WithoutControlCodes(std::string_view(text, length), set, false);
  text = kept.data();
  length = kept.size();
  const std::string_view all(text, length);
  std::size_t pos = 0;
  while (pos < length) {
    // A run of characters of one byte length.
    const int width = std::max(1, SymSetCharLen(set, static_cast<unsigned char>(all[pos])));
    std::size_t end = pos;
    std::vector<int16_t> advances;
    while (end < length && std::max(1, SymSetCharLen(set, static_cast<unsigned char>(all[end]))) == width &&
           end + static_cast<std::size_t>(width) <= length && advances.size() < 0x7FFF) {
      const int w = GetCharWidth(all.substr(end), j.currentFont, set);
      advances.push_back(static_cast<int16_t>(w));
      end += static_cast<std::size_t>(width);
    }
    if (end == pos) break;  // a cut-off character at the end
    cmd.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text + pos);
    if (width == 1) PutUByteArray(cmd, bytes, end - pos);
    else if (width == 2) PutUInt16ArrayFromBigEndian(cmd, bytes, end - pos);
    PutAttr(cmd, kXATextData);
    result = WriteOutputText(cmd);
    cmd.clear();
    // Advances along the baseline: x for 0 and 180, y for 90 and 270; other angles keep
    // them along x, the device turns the characters by the char angle.
    const bool vertical = rotation == 90 || rotation == 270;
    for (int16_t& a : advances) a = static_cast<int16_t>(a * (vertical ? sy : sx));
    PutSInt16Array(cmd, advances.data(), advances.size());
    PutAttr(cmd, vertical ? kXAYSpacingData : kXAXSpacingData);
    result = WriteOutputText(cmd);
    cmd.clear();
    PutByte(cmd, kXLText);
    result = WriteOutputText(cmd);
    pos = end;
  }
  return result;
}

int RotateField(int rotation, int colour, int x, int y, std::size_t length, int begin) {
  JobState& j = Job();
  const int lang = j.OutputLanguage;
  std::string cmd;
  if (begin == 0 && lang != kLangZPL && lang != kLangDPL && lang != kLangIPL) {
    switch (lang) {
      case kLangPCL: return WriteOutputText("\x1b&a0P");
      case kLangPostScript: return WriteOutputText("grestore\r\n");
      case kLangCSI:
        cmd = "\x1b[";
        AppendInt(cmd, CurrentFormPage() ? CurrentFormPage()->orientation : 0);
        cmd += "%r";
        return WriteOutputText(cmd);
      case kLangBracket:
        if (rotation == 90 || rotation == 180 || rotation == 270)
          return WriteOutput("\x1b[y\x03\x00\x00\x00\x00", 8);
        return 0;
      case kLangWindows:
      case kLangWindowsFormFonts: return winprint::GdiSelectFontRotated(0, j.currentFont);
      case kLangPrescribe: return WriteOutputText("PDIR 0;");
      default: return 0;
    }
  }
  switch (lang) {
    case kLangPCL:
      MoveCursor(x, y, j.currentFont);
      cmd = "\x1b&a";
      AppendInt(cmd, rotation);
      cmd += 'P';
      return WriteOutputText(cmd);
    case kLangPostScript: {
      cmd = "gsave\r\n";
      AppendInt(cmd, x);
      cmd += " un ";
      AppendInt(cmd, y);
      cmd += " un neg translate\r\n";
      AppendInt(cmd, rotation);
      cmd += " rotate\r\n";
      const int r = WriteOutputText(cmd);
      MoveCursor(0, 0, j.currentFont);
      return r;
    }
    case kLangCSI:
      MoveCursor(x, y, j.currentFont);
      cmd = "\x1b[";
      AppendInt(cmd, (rotation / 90 + (CurrentFormPage() ? CurrentFormPage()->orientation : 0)) % 4);
      cmd += "%r";
      return WriteOutputText(cmd);
    case kLangBracket:
      MoveCursor(x, y, j.currentFont);
      if (rotation == 90 || rotation == 180 || rotation == 270) {
        cmd = std::string("\x1b[y\x03\x00", 5);
        AppendBE16(cmd, rotation * 64);
        cmd += '\0';
        return WriteOutputText(cmd);
      }
      return 0;
    case kLangWindows:
    case kLangWindowsFormFonts:
      winprint::GdiSelectFontRotated(rotation, j.currentFont);
      return MoveCursor(x, y, j.currentFont);
    case kLangPrescribe:
      MoveCursor(x, y, j.currentFont);
      cmd = "PDIR ";
      AppendInt(cmd, rotation);
      cmd += ';';
      return WriteOutputText(cmd);
    case kLangPDF: {
      cmd.reserve(kPdfTextStart);
      cmd += "% ";
      cmd += CurrentFieldName();
      cmd += " \n";
      switch (rotation) {
        case 0: cmd += "BT 1 0 0 -1 "; break;
        case 90: cmd += "BT 0 -1 -1 0  "; break;
        case 180: cmd += "BT -1 0 0 1  "; break;
        case 270: cmd += "BT 0 1 1 0 "; break;
        default: {
          const double a = rotation * 3.14159265358979323846 / 180.0;
          cmd += "BT ";
          AppendFixed(cmd, std::cos(a), 3);
          cmd += ' ';
          AppendFixed(cmd, std::sin(a), 3);
          cmd += ' ';
          AppendFixed(cmd, -std::sin(a), 3);
          cmd += ' ';
          AppendFixed(cmd, std::cos(a), 3);
          cmd += ' ';
        }
      }
      AppendInt(cmd, x);
      cmd += ' ';
      AppendInt(cmd, y);
      cmd += " Tm ";
      AppendPdfColour(cmd, colour);
      AppendPdfFontSelection(cmd);
      return WriteOutputText(cmd);
    }
    case kLangZPL: {
      const FormBlob& tmpl = j.loadedForm.cursorTemplate;
      const bool fieldOrigin = tmpl.present && tmpl.bytes.rfind("^FO", 0) == 0;
      if (fieldOrigin) {
        const int la = FontAdvanceOf(j.currentFont);
        const int t3 = (3 * la + 2) / 4;
        const int l = static_cast<int>(length) * FontPitchOf(j.currentFont);
        const bool land = Landscape();
        switch (rotation) {
          case 90: x -= t3; if (!land) y += t3 - l; break;
          case 180: x -= l; y += t3; break;
          case 270: y += land ? l : t3; break;
          default: break;
        }
      }
      MoveCursor(x, y, j.currentFont);
      if (fieldOrigin && rotation == 0) return 0;
      return ZPLRotatedFont(j.currentFont, rotation);
    }
    case kLangMPCL: {
      const int la = FontAdvanceOf(j.currentFont);
      const int q1 = (la + 2) / 4, q0 = la / 4, t3 = (3 * la + 2) / 4;
      const bool land = Landscape();
      int code = 0;
      switch (rotation) {
        case 0: y += q1; code = land ? 3 : 0; break;
        case 90: x += land ? t3 : q0; code = land ? 0 : 1; break;
        case 180: y -= land ? q1 : q0; code = land ? 1 : 2; break;
        case 270: x -= land ? q1 : q0; code = land ? 2 : 3; break;
        default: code = land ? 3 : 0; break;  // no code of its own: drawn unturned
      }
      MoveCursor(x, y, j.currentFont);
      cmd = FontSelectionOf(j.currentFont) + ",B,L,0,";
      AppendInt(cmd, code);
      cmd += ',';
      return WriteOutputText(cmd);
    }
    case kLangIPL: {
      const int r = (rotation / 90 + (Landscape() ? 0 : 3)) % 4;
      MoveCursor(x, y, j.currentFont);
      cmd = "f";
      AppendInt(cmd, r);
      cmd += ';';
      cmd += FontSelectionOf(j.currentFont);
      cmd += ";d3,";
      return WriteOutputText(cmd);
    }
    case kLangMetacode: {
      const int t3 = (3 * FontAdvanceOf(j.currentFont) + 2) / 4;
      if (rotation == 90) x -= t3;
      else if (rotation == 180) y += t3;
      else if (rotation == 270) x += t3;
      const int l = FontPitchOf(j.currentFont) * static_cast<int>(length);
      const bool land = Landscape();
      if (land && rotation == 90) MoveCursor(x, y - l, j.currentFont);
      else if ((land && rotation == 180) || (!land && rotation == 180)) MoveCursor(x - l, y, j.currentFont);
      else if (!land && rotation == 270) MoveCursor(x, y - l, j.currentFont);
      else MoveCursor(x, y, j.currentFont);
      return 0;
    }
    default:
      return 0;
  }
}

int OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  JobState& j = Job();
  if (j.currentFont == 0) return 0;
  const int lang = j.OutputLanguage;
  switch (lang) {
    case kLangPDF:
      // An unturned PDF field, nearly every field of a PDF job, is made in one piece.
      if (rotation == 0) return PdfFieldText(text, length, x, y, colour);
      break;
    case kLangPCLXL: {
      std::string t;
      if (int r = ConvertToFontSet(text, length, true, t); r != 0) return r;
      return PCLXLFieldText(t.data(), t.size(), x, y, rotation);
    }
    case kLangESCPage: {
      std::string t;
      if (int r = ConvertToFontSet(text, length, true, t); r != 0) return r;
      return ESCPageOutputText(t.data(), t.size(), x, y, rotation);
    }
    case kLangZPL: return label::ZPLFieldText(text, length, x, y, rotation, colour);
    case kLangDPL: return label::DPLFieldText(text, length, x, y, rotation, colour);
    case kLangIPL: return label::IPLFieldText(text, length, x, y, rotation, colour);
    case kLangTEC: return label::TECFieldText(text, length, x, y, rotation, colour);
    default: break;
  }
  int r = 0;
  if (rotation != 0) RotateField(rotation, colour, x, y, length, 1);
  if (rotation == 0) {
    if (lang == kLangMetacode) y -= (3 * FontAdvanceOf(j.currentFont) + 2) / 4;
    if (lang == kLangMPCL) y += (FontAdvanceOf(j.currentFont) + 2) / 4;
    MoveCursor(x, y, j.currentFont);
  }
  std::string reversed;
  if (lang == kLangMetacode) {
    // Turned Metacode text runs backwards; the orientation byte follows the move.
    const bool land = Landscape();
    const bool reverse = land ? (rotation == 90 || rotation == 180) : (rotation == 180 || rotation == 270);
    if (reverse) {
      reversed.assign(text, strnlen(text, length));
      std::reverse(reversed.begin(), reversed.end());
      text = reversed.data();
      length = reversed.size();
    }
    if (rotation == 90 || rotation == 270) WriteOutputText(land ? "\x09" : "\x02");
  }
  if (lang == kLangMPCL && rotation == 0) {
    std::string cmd = FontSelectionOf(j.currentFont);
    cmd += Landscape() ? ",B,L,0,3," : ",B,L,0,0,";
    WriteOutputText(cmd);
  }
  r = OutputTextString(text, length, j.currentFont, colour, 1);
  if (rotation != 0) RotateField(rotation, colour, x, y, length, 0);
  return r;
}

}  // namespace drivers
