/*
 * Draws text, rules and raster images on the device context that Printer() holds. Form coordinates
 * are divided by the current scales and rounded to device pixels, and most drawing first passes
 * through Drawable, which begins the page if needed. Position, rotation, font and subform offset
 * stay in the shared WindowsPrinter between calls, so a move or font selection affects the text
 * that follows. An image passes through GdiImageRows in three phases: a buffer is set up, rows
 * fill it from the bottom, and the last phase scales, turns and draws it.
 */
#include "printagent/drivers/windows_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "port/gdi/device_context.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/image_row.h"
#include "printagent/render/image_transform.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

namespace winprint {

using namespace port::gdi;

namespace {

// Image buffers past this many bytes are refused rather than tried.
constexpr uint64_t kImageBytesMax = uint64_t{1} << 31;

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Black stands in for a missing palette, a negative index or one past the end, so callers need not
// check the colour.
ColorRef PaletteColourRef(int colour) {
  const JobState& j = Job();
  if (j.loadedForm.palettes.empty() || colour < 0) return MakeRgb(0, 0, 0);
  const auto& colours = j.loadedForm.palettes[0].colours;
  if (static_cast<std::size_t>(colour) >= colours.size()) return MakeRgb(0, 0, 0);
  const PaletteColour& c = colours[static_cast<std::size_t>(colour)];
  return MakeRgb(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green), static_cast<uint8_t>(c.blue));
}

// Not a plain test: it begins the page when none has begun. Callers therefore put their own cheap
// checks before it, or an empty call would start a page.
bool Drawable() {
  WindowsPrinter& w = Printer();
  return w.open && !Job().outputSuppressed && EnsurePageBegun() == 0;
}

bool UseWorldTransform() {
  const std::string v = ProfileGetString("Vorlane", "UseSetWorldTransform", "Yes");
  // Only a value starting with N or n turns the transform off; an empty value counts as yes.
  return v.empty() || (v[0] != 'N' && v[0] != 'n');
}

// Stretches bits at (x, y) with the target size, turned by angle (0, 90, 180, 270).
void DrawTurned(DeviceContext& dc, const std::vector<uint8_t>& bits, const BitmapInfo& info, int32_t x, int32_t y,
                int32_t tw, int32_t th, int angle) {
  if (angle == 0) {
    if (dc.StretchDIBits(x, y, tw, th, 0, 0, info.width, info.height, bits.data(), info, kRopSrcCopy) == 0)
      ReportSystemError(dc.lastError());
    return;
  }
  if (UseWorldTransform()) {
    // The saved state brings back the viewport origin and the transform; without that, all later
    // drawing would be shifted and turned.
    const int saved = dc.SaveDC();
    int32_t ox = x, oy = y;
    XForm xf;
    // Each turn is about the origin, so the offset brings the picture back with its top left
    // corner at (x, y). At 90 degrees with tw 200 and th 100, the corner (200, 0) turns to (0,
    // -200), and adding 200 to oy puts it at y. The turned picture covers 100 by 200 pixels.
    switch (angle) {
      case 90: oy += tw; xf = {0, -1, 1, 0, 0, 0}; break;
      case 180: ox += tw; oy += th; xf = {-1, 0, 0, -1, 0, 0}; break;
      default: ox += th; xf = {0, 1, -1, 0, 0, 0}; break;
    }
    // The offset adds to the present viewport origin, so a subform's shift is kept. Advanced
    // graphics mode has to come first, as GDI refuses a world transform without it.
    bool ok = dc.OffsetViewportOrgEx(ox, oy) && dc.SetGraphicsMode(kGraphicsAdvanced) != 0 && dc.SetWorldTransform(xf);
    if (ok) ok = dc.StretchDIBits(0, 0, tw, th, 0, 0, info.width, info.height, bits.data(), info, kRopSrcCopy) != 0;
    if (!ok) ReportSystemError(dc.lastError());
    if (saved != 0) dc.RestoreDC(saved);
    return;
  }
  // The rows are stored bottom-up: a quarter turn of the stored rows the other way is
  // the picture's quarter turn.
  int32_t w = info.width, h = info.height;
  const std::vector<uint8_t> turned = RotateBitmap(bits.data(), w, h, (360 - angle) % 360, info.bitCount);
  if (turned.empty()) return;
  BitmapInfo t = info;
  t.width = w;
  t.height = h;
  t.sizeImage = static_cast<uint32_t>(turned.size());
  // The pixels are already turned here, so the target size must swap as well: 200 by 100 becomes
  // 100 by 200 for a quarter turn.
  const bool quarter = angle == 90 || angle == 270;
  if (dc.StretchDIBits(x, y, quarter ? th : tw, quarter ? tw : th, 0, 0, w, h, turned.data(), t, kRopSrcCopy) == 0)
    ReportSystemError(dc.lastError());
}

}  // namespace

// Only stores the position, for GdiTextOut to use. With a 600 dpi form on a 300 dpi device the
// scale is 2, and x 101 gives 50.5, which rounds to 51.
void GdiMoveTo(int x, int y) {
  WindowsPrinter& w = Printer();
  w.deviceX = Round(x / w.scaleX);
  w.deviceY = Round(y / w.scaleY);
}

// Failures of the device are reported but still give 0. The stored position does not advance with
// the text, so the caller moves before each piece.
int GdiTextOut(const char* text, std::size_t byteLength, int symbolSet) {
  if (text == nullptr || byteLength == 0 || !Drawable()) return 0;
  WindowsPrinter& w = Printer();
  bool ok = true;
  if (symbolSet == kSymSetUnicodeLE) {
    // An odd last byte is dropped: 5 bytes make 2 characters.
    std::u16string wide(byteLength / 2, u'\0');
    // The low byte comes first, so AC 20 becomes 0x20AC. The casts to uint8_t keep bytes above
    // 0x7F from being sign-extended into the high half.
    for (std::size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<char16_t>(static_cast<uint8_t>(text[2 * i]) | static_cast<uint8_t>(text[2 * i + 1]) << 8);
    ok = w.dc->TextOutW(w.deviceX, w.deviceY, wide);
  } else {
    ok = w.dc->TextOutA(w.deviceX, w.deviceY, std::string_view(text, byteLength));
  }
  if (!ok) ReportSystemError(w.dc->lastError());
  return 0;
}

int GdiSetTextColour(int colour) {
  WindowsPrinter& w = Printer();
  if (w.dc != nullptr) w.dc->SetTextColor(PaletteColourRef(colour));
  return 0;
}

int GdiSelectFont(int i) {
  WindowsPrinter& w = Printer();
  JobState& j = Job();
  if (w.dc == nullptr) return -1;
  // The font names are loaded at the first selection, when the list is still empty.
  if (j.regularFontInfo.empty() && EnsureFontNames() != 0) {
    MsgReport(-3002);
    return -1;
  }
  // The two lists are read with the same index, so it must lie within both.
  if (i < 0 || static_cast<std::size_t>(i) >= j.regularFontInfo.size() ||
      static_cast<std::size_t>(i) >= j.regularFonts.size()) {
    MsgReportStr(-3003, "");
    return -1;
  }
  const FontInfo& info = j.regularFontInfo[static_cast<std::size_t>(i)];
  const FontDef& def = j.regularFonts[static_cast<std::size_t>(i)];
  LogFont lf;
  // info.S divided by 720 gives inches, so 120 (12 points) at 600 dpi makes 100 pixels. The
  // negative sign asks GDI for character height instead of cell height.
  const int logPixelsY = w.dc->GetDeviceCaps(DeviceCap::kLogPixelsY);
  // Tenths of a point to device pixels, rounded as MulDiv rounds.
  lf.height = -static_cast<int32_t>(std::lround(static_cast<double>(info.S) * logPixelsY / 720.0));
  // GDI counts in tenths of a degree, so 90 becomes 900. Equal escapement and orientation turn the
  // characters together with their line.
  lf.escapement = w.rotation * 10;
  lf.orientation = lf.escapement;
  lf.weight = info.B != 0 ? kWeightBold : kWeightNormal;
  lf.italic = info.I != 0 ? 1 : 0;
  const int32_t charset = SymSetGetClosestWinCharSet(def.symbolSet);
  lf.charSet = charset >= 0 ? static_cast<uint8_t>(charset) : uint8_t{kDefaultCharset};
  // A font without a width table is requested as fixed pitch. The pitch fills the low bits and the
  // high four bits of info.F give the family.
  const int pitch = def.widths.empty() ? int{kFixedPitch} : int{kVariablePitch};
  lf.pitchAndFamily = static_cast<uint8_t>(pitch | (info.F & 0xF0));
  // The name is cut at the first parenthesis, so "Face (x)" asks for "Face"; a name without one is
  // used whole.
  std::string face = info.name.substr(0, info.name.find('('));
  StrTrim(face);
  lf.faceName = face;
  GdiObject font = w.dc->CreateFontIndirect(lf);
  // Two fallbacks follow: the same face in the default character set, then no face name at all,
  // which leaves the choice to GDI. If both fail, the font selected before stays in use.
  if (font == kNoObject) {
    lf.charSet = kDefaultCharset;
    font = w.dc->CreateFontIndirect(lf);
  }
  if (font == kNoObject) {
    lf.faceName.clear();
    font = w.dc->CreateFontIndirect(lf);
  }
  if (font == kNoObject) {
    MsgReportStr(-3003, info.name.c_str());
    return -1;
  }
  // The new font is selected before the old one is deleted, because GDI does not delete a selected
  // object.
  w.dc->SelectObject(font);
  if (w.font != kNoObject) w.dc->DeleteObject(w.font);
  w.font = font;
  return 0;
}

int GdiSelectFontRotated(int angle, int i) {
  // The angle stays set for later plain GdiSelectFont calls until another rotated selection
  // changes it.
  Printer().rotation = angle;
  return GdiSelectFont(i);
}

void GdiBeginSubform(int x, int y) {
  WindowsPrinter& w = Printer();
  // While this is set no page is begun, so the page must have begun already. One offset is kept,
  // so subforms cannot be nested.
  w.subform = true;
  w.subformX = Round(x / w.scaleX);
  w.subformY = Round(y / w.scaleY);
  w.deviceX = w.subformX;
  w.deviceY = w.subformY;
  if (w.dc != nullptr) w.dc->OffsetViewportOrgEx(w.subformX, w.subformY);
}

void GdiEndSubform() {
  WindowsPrinter& w = Printer();
  w.subform = false;
  // Takes back the stored device offset instead of computing it again, so it cancels exactly even
  // if the scales have changed since.
  if (w.dc != nullptr) w.dc->OffsetViewportOrgEx(-w.subformX, -w.subformY);
}

DeviceRule ScaleRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, double scaleX,
                     double scaleY) {
  DeviceRule r;
  int x1 = Round(x / scaleX), top = Round(y1 / scaleY);
  // Both edges are rounded from form positions, so rules that share an edge in the form also meet
  // on the device. With x 10, width 3 and scale 2 the edges are 5 and 7.
  int x2 = Round((x + std::max(width, 0)) / scaleX), bottom = Round(y2 / scaleY);
  r.width = width > 0 ? Round(width / scaleX) : 0;
  if (angle != 0) drivers::RotateRect(angle, Round(pivotX / scaleX), Round(pivotY / scaleY), x1, top, x2, bottom);
  // A turn can exchange the corners, so they are put back in order for FillRect.
  r.rect = {std::min(x1, x2), std::min(top, bottom), std::max(x1, x2), std::max(top, bottom)};
  return r;
}

int GdiDrawRule(int x, int y1, int y2, int width, int angle, int pivotX, int pivotY, int colour) {
  if (!Drawable()) return 0;
  WindowsPrinter& w = Printer();
  DeviceContext& dc = *w.dc;
  const DeviceRule rule = ScaleRule(x, y1, y2, width, angle, pivotX, pivotY, w.scaleX, w.scaleY);
  // The stock brush belongs to GDI and is not deleted; only a brush created here is. Colours 0 and
  // 1 are drawn black without looking at the palette.
  GdiObject brush = DeviceContext::GetStockObject(kStockBlackBrush);
  GdiObject own = kNoObject;
  if (colour > 1) {
    own = dc.CreateSolidBrush(PaletteColourRef(colour));
    if (own == kNoObject) {
      ReportSystemError(dc.lastError());
      return -99;
    }
    brush = own;
  }
  // A width that is zero, negative or rounds to 0 fills nothing.
  if (rule.width > 0 && !dc.FillRect(rule.rect, brush)) ReportSystemError(dc.lastError());
  if (own != kNoObject) dc.DeleteObject(own);
  return 0;
}

// Bitmap rows must fill whole groups of 4 bytes. Kind 7 widens each grey byte to three, so width 5
// needs 15 bytes and gets 16.
uint32_t ImageRowBytes(const ImageRecord& image) {
  const int64_t raw = image.kind == 7 ? int64_t{image.width} * 3 : image.bytesPerRow;
  return static_cast<uint32_t>((std::max<int64_t>(raw, 0) + 3) / 4 * 4);
}

void StoreImageRow(const ImageRecord& image, const uint8_t* row, uint8_t* out, uint32_t rowBytes) {
  // The fill covers the padding and any part that a short row does not reach; a null row stays
  // 0xFF throughout.
  std::memset(out, 0xFF, rowBytes);
  if (row == nullptr) return;
  if (image.kind == 7) {
    for (int32_t i = 0; i < image.width && 3 * static_cast<uint32_t>(i) + 2 < rowBytes; ++i)
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = static_cast<uint8_t>(~row[i]);
    return;
  }
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(image.bytesPerRow, 0)), rowBytes);
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~row[i]);
  // The swap follows the complement: 10 20 30 becomes EF DF CF and is stored as CF DF EF.
  if (image.kind == 2)
    for (uint32_t i = 0; i + 2 < n; i += 3) std::swap(out[i], out[i + 2]);
}

BitmapInfo ImageBitmapInfo(const ImageRecord& image, uint32_t rowBytes) {
  BitmapInfo info;
  info.width = image.width;
  info.height = image.height;
  info.bitCount = static_cast<uint16_t>(image.kind == 7 ? 24 : image.bitsPerPixel);
  info.sizeImage = rowBytes * static_cast<uint32_t>(std::max(image.height, 0));
  if (info.bitCount == 1) info.clrImportant = 2;
  if (image.kind != 7) {
    int32_t mapBytes = std::min<int32_t>(image.colourMapSize, static_cast<int32_t>(image.colourMap.size()));
    // A declared size of 2 is taken as two colours of three bytes each, provided the map really
    // holds 6 bytes.
    if (mapBytes == 2 && image.colourMap.size() >= 6) mapBytes = 6;
    // Entries are packed as 0xRRGGBB, and an incomplete last triple is left out.
    for (int32_t i = 0; i + 2 < mapBytes; i += 3)
      info.palette.push_back(uint32_t{image.colourMap[i]} << 16 | uint32_t{image.colourMap[i + 1]} << 8 |
                             image.colourMap[i + 2]);
  }
  if (info.bitCount == 1 && info.palette.empty()) info.palette = {0x000000, 0xFFFFFF};
  return info;
}

// The smaller ratio wins, so the picture keeps its proportions and fits both ways. At 600 dpi with
// a 300 dpi form, a 200 by 100 image in a 300 by 300 box has ratios 3 and 6; it is drawn at 3, as
// 600 by 300 pixels. Without a box its own resolution decides, or 300 if unset.
double GdiImageScale(const ImageRecord& image) {
  const WindowsPrinter& w = Printer();
  const JobState& j = Job();
  const double formX = j.xdpi > 0 ? j.xdpi : 300, formY = j.ydpi > 0 ? j.ydpi : 300;
  if (image.boxWidth > 0 && image.boxHeight > 0 && image.width > 0 && image.height > 0)
    return std::min(w.dpiX / formX * image.boxWidth / image.width, w.dpiY / formY * image.boxHeight / image.height);
  const double res = image.resolution > 0 ? image.resolution : 300;
  return std::min(w.dpiX / res, w.dpiY / res);
}

int GdiImageRows(int phase, const uint8_t* row, int x, int y, ImageRecord& image) {
  WindowsPrinter& w = Printer();
  ImageAssembly& a = w.image;
  switch (phase) {
    case kImageBegin: {
      a = ImageAssembly{};
      if (image.width < 1 || image.height < 1) return 1;  // nothing to draw
      a.rowBytes = ImageRowBytes(image);
      // Computed in 64 bits so that a large width and height cannot wrap round before the limit is
      // checked.
      const uint64_t size = uint64_t{a.rowBytes} * static_cast<uint64_t>(image.height) + 1;
      try {
        if (size > kImageBytesMax) throw std::bad_alloc();
        a.bits.assign(size, 0xFF);
      } catch (const std::bad_alloc&) {
        MsgReportStr(-3004, std::to_string(size).c_str());
        a = ImageAssembly{};
        return 0;
      }
      // Bitmaps are stored bottom-up, so the first row to arrive takes the last slot: three rows
      // go to 2, 1 and 0.
      a.nextRow = image.height - 1;
      return 1;
    }
    case kImageRow:
      // Rows are ignored when no buffer was set up or when more arrive than the height allows.
      // Rows that never arrive keep their 0xFF fill.
      if (a.bits.empty() || a.nextRow < 0) return 1;
      StoreImageRow(image, row, a.bits.data() + uint64_t{a.rowBytes} * static_cast<uint32_t>(a.nextRow), a.rowBytes);
      --a.nextRow;
      return 1;
    default: {
      if (a.bits.empty()) return 1;
      // The buffer is moved out and the assembly cleared before drawing, so each return below
      // leaves it ready for the next image.
      std::vector<uint8_t> bits = std::move(a.bits);
      a = ImageAssembly{};
      if (!Drawable()) return 1;
      bits.pop_back();  // the spare byte
      const BitmapInfo info = ImageBitmapInfo(image, ImageRowBytes(image));
      // The scale is also written back into the caller's record.
      image.scale = GdiImageScale(image);
      const int32_t tw = Round(image.width * image.scale), th = Round(image.height * image.scale);
      DeviceContext& dc = *w.dc;
      // When a bitmap shrinks, this mode keeps black pixels of merged lines, so thin strokes in a
      // two-colour image survive. Other images simply drop the surplus lines.
      dc.SetStretchBltMode(info.bitCount == 1 && image.colourMapSize == 0 ? kStretchBlackOnWhite
                                                                         : kStretchColorOnColor);
      // Brings negative and large angles into 0 to 359, so -90 becomes 270. Angles that are not a
      // right-angle turn, such as 45, are drawn unturned.
      const int angle = ((image.rotation % 360) + 360) % 360;
      DrawTurned(dc, bits, info, Round(x / w.scaleX), Round(y / w.scaleY), tw, th,
                 angle == 90 || angle == 180 || angle == 270 ? angle : 0);
      return 1;
    }
  }
}

}  // namespace winprint
