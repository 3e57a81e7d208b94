// Values of the device-context layer: colours, geometry, logical fonts and brushes, text
// metrics, bitmap headers, the device-mode record and the constants the callers pass.
//
// Numbers that also appear in metafiles (mapping modes, text alignment, background and
// stretch modes, raster operations, stock objects, character sets) have the values of the
// public EMF and WMF record formats, so a recorded call and its record carry one number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace port::gdi {

// 0x00BBGGRR, as metafile records carry a colour.
using ColorRef = uint32_t;
constexpr ColorRef MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColorRef>(r) | static_cast<ColorRef>(g) << 8 | static_cast<ColorRef>(b) << 16;
}
constexpr uint8_t RedOf(ColorRef c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(ColorRef c) { return static_cast<uint8_t>(c >> 8 & 0xFF); }
constexpr uint8_t BlueOf(ColorRef c) { return static_cast<uint8_t>(c >> 16 & 0xFF); }

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
// Right and bottom are outside the rectangle, as for every filled shape here.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
// World transform: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct XForm {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  friend bool operator==(const XForm&, const XForm&) = default;
};

// Why a call failed: an errno, a cairo or CUPS status, or one of the layer's own codes
// below, with its text.
struct GdiError {
  int code = 0;
  std::string text{};
};
// The layer's own codes (above any errno, cairo or CUPS status).
enum : int {
  kErrInvalidArgument = 100001,  // a handle, size or value the call cannot take
  kErrNoFont = 100002,           // no font of that face and character set
  kErrNoPrinter = 100003,        // the queue is unknown, or there is no default queue
  kErrBadState = 100004,         // a call out of order (page outside a document ...)
  kErrBadMetafile = 100005,      // a metafile record runs past its file, or a count is wrong
  kErrNoLibrary = 100006,        // cairo, fontconfig or FreeType cannot be loaded
  kErrJobCancelled = 100007,     // the print job was cancelled on the server
};

// What GetDeviceCaps answers.
enum class DeviceCap {
  kHorzSize,         // printable width in millimetres
  kVertSize,         // printable height in millimetres
  kHorzRes,          // printable width in device pixels
  kVertRes,          // printable height in device pixels
  kLogPixelsX,       // device pixels per inch
  kLogPixelsY,
  kPhysicalWidth,    // paper width in device pixels
  kPhysicalHeight,
  kPhysicalOffsetX,  // paper edge to printable area, device pixels
  kPhysicalOffsetY,
  kTextCaps,         // kTextCap* bits
  kBitsPixel,
  kTechnology,       // kTech*: a raster display, a raster printer or a metafile
};
inline constexpr int kDeviceCapCount = 13;
enum : int { kTechRasDisplay = 1, kTechRasPrinter = 2, kTechMetafile = 5 };
enum : int {
  kTextCapScaleContinuous = 0x0100,  // characters scale to any size
  kTextCapRasterScalable = 0x2000,   // raster fonts can be scaled
  kTextCapVectorScalable = 0x4000,
};

enum MapMode : int {
  kMapText = 1, kMapLoMetric = 2, kMapHiMetric = 3, kMapLoEnglish = 4, kMapHiEnglish = 5,
  kMapTwips = 6, kMapIsotropic = 7, kMapAnisotropic = 8,
};
enum GraphicsMode : int { kGraphicsCompatible = 1, kGraphicsAdvanced = 2 };
enum ModifyWorldMode : int { kWorldIdentity = 1, kWorldLeftMultiply = 2, kWorldRightMultiply = 3 };

// Text alignment bits.
enum : uint32_t {
  kTaUpdateCp = 0x01,
  kTaLeft = 0x00, kTaRight = 0x02, kTaCenter = 0x06,
  kTaTop = 0x00, kTaBottom = 0x08, kTaBaseline = 0x18,
};
enum BkMode : int { kBkTransparent = 1, kBkOpaque = 2 };
enum StretchMode : int { kStretchBlackOnWhite = 1, kStretchWhiteOnBlack = 2, kStretchColorOnColor = 3, kStretchHalftone = 4 };
enum PolyFillMode : int { kFillAlternate = 1, kFillWinding = 2 };
// What a clipping call answers: the kind of region it leaves, or an error.
enum RegionKind : int { kRegionError = 0, kRegionNull = 1, kRegionSimple = 2, kRegionComplex = 3 };
// How a region combines with the clip region.
enum RegionMode : int { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };

enum : uint32_t {
  kRopSrcCopy = 0x00CC0020,
  kRopPatCopy = 0x00F00021,
  kRopBlackness = 0x00000042,
  kRopWhiteness = 0x00FF0062,
  kRopMaskBrush = 0x00B8074A,  // the brush where the source is black, elsewhere the destination
};

// Objects: handles of fonts, brushes and pens, owned by their device context. Stock
// objects have the high bit set and are never deleted.
using GdiObject = uint32_t;
constexpr GdiObject kNoObject = 0;
enum : GdiObject {
  kStockWhiteBrush = 0x80000000, kStockLtGrayBrush, kStockGrayBrush, kStockDkGrayBrush,
  kStockBlackBrush, kStockNullBrush, kStockWhitePen, kStockBlackPen, kStockNullPen,
  kStockOemFixedFont = 0x8000000A, kStockAnsiFixedFont, kStockAnsiVarFont, kStockSystemFont,
  kStockDeviceDefaultFont, kStockDefaultPalette, kStockSystemFixedFont, kStockDefaultGuiFont,
};

// Character sets of logical fonts.
enum : uint8_t {
  kAnsiCharset = 0, kDefaultCharset = 1, kSymbolCharset = 2, kMacCharset = 77,
  kShiftJisCharset = 128, kHangulCharset = 129, kJohabCharset = 130, kGb2312Charset = 134,
  kBig5Charset = 136, kGreekCharset = 161, kTurkishCharset = 162, kVietnameseCharset = 163,
  kHebrewCharset = 177, kArabicCharset = 178, kBalticCharset = 186, kRussianCharset = 204,
  kThaiCharset = 222, kEastEuropeCharset = 238, kOemCharset = 255,
};
// The code page through which 8-bit text of a character set reaches Unicode (1252 for the
// default and symbol sets); 0 for a set the layer does not know.
int CodePageOfCharset(uint8_t charset);

// Pitch (low two bits) and family (high nibble) of a logical font.
enum : uint8_t {
  kDefaultPitch = 0, kFixedPitch = 1, kVariablePitch = 2,
  kFamilyDontCare = 0x00, kFamilyRoman = 0x10, kFamilySwiss = 0x20, kFamilyModern = 0x30,
  kFamilyScript = 0x40, kFamilyDecorative = 0x50,
};
enum : int { kWeightNormal = 400, kWeightBold = 700 };

struct LogFont {
  int32_t height = 0;      // below 0: character height (em); above 0: cell height; device... logical units
  int32_t width = 0;       // 0: the face's own proportions
  int32_t escapement = 0;  // baseline angle, tenths of a degree counter-clockwise
  int32_t orientation = 0;
  int32_t weight = 0;      // 0 and 400 normal, 700 bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = kDefaultCharset;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string faceName{};  // UTF-8, at most 31 characters are kept
};

struct TextMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t weight = 0;
  int32_t overhang = 0;
  int32_t digitizedAspectX = 0;
  int32_t digitizedAspectY = 0;
  char16_t firstChar = 0;
  char16_t lastChar = 0;
  char16_t defaultChar = 0;
  char16_t breakChar = 0;
  uint8_t italic = 0;
  uint8_t underlined = 0;
  uint8_t struckOut = 0;
  uint8_t pitchAndFamily = 0;  // kFixedPitch set for a variable-pitch font (the GDI sense)
  uint8_t charSet = 0;
};

enum : uint32_t { kRasterFontType = 1, kDeviceFontType = 2, kTrueTypeFontType = 4 };

// One font as enumeration reports it: the logical font that selects it (height the
// font's cell height at the device's resolution, for a scalable font the design size),
// its metrics, its kind, its style name, and every character set it covers.
struct EnumeratedFont {
  LogFont logFont{};
  TextMetrics metrics{};
  uint32_t fontType = kTrueTypeFontType;
  std::string style{};
  std::vector<uint8_t> charsets{};
};

enum BrushStyle : uint32_t { kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2 };
struct LogBrush {
  uint32_t style = kBrushSolid;
  ColorRef color = 0;
  uint32_t hatch = 0;
};
enum PenStyle : uint32_t { kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNull = 5, kPenInsideFrame = 6 };
struct LogPen {
  uint32_t style = kPenSolid;
  int32_t width = 0;  // logical units; 0 is one device pixel
  ColorRef color = 0;
};

// A device-independent bitmap's header and colour table. Rows run bottom-up when height
// is positive, top-down when negative, each padded to a multiple of 4 bytes.
enum : uint32_t { kBiRgb = 0 };
struct BitmapInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 24;  // 1, 4, 8, 16, 24 or 32
  uint32_t compression = kBiRgb;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
  std::vector<uint32_t> palette{};  // each 0x00RRGGBB (blue in the low byte, as stored)
};
// Bytes of one padded row.
uint32_t DibRowBytes(int32_t width, uint16_t bitCount);

// The device-mode record: what a job asks of the printer page by page. Only the fields
// named in `fields` are applied by ResetDC.
enum : uint32_t {
  kDmOrientation = 0x0001,
  kDmPaperSize = 0x0002,
  kDmPaperLength = 0x0004,
  kDmPaperWidth = 0x0008,
  kDmCopies = 0x0100,
  kDmDefaultSource = 0x0200,
  kDmDuplex = 0x1000,
};
enum : int16_t { kPortrait = 1, kLandscape = 2 };
enum : int16_t { kDuplexSimplex = 1, kDuplexVertical = 2, kDuplexHorizontal = 3 };
// Bin numbers.
enum : int16_t {
  kBinUpper = 1, kBinLower = 2, kBinMiddle = 3, kBinManual = 4, kBinEnvelope = 5,
  kBinEnvManual = 6, kBinAuto = 7, kBinTractor = 8, kBinSmallFormat = 9, kBinLargeFormat = 10,
  kBinLargeCapacity = 11, kBinCassette = 14, kBinFormSource = 15, kBinUser = 256,
};
struct DevMode {
  std::string deviceName{};
  uint32_t fields = 0;
  int16_t orientation = kPortrait;
  int16_t paperSize = 0;    // a paper code of the printer's list; 0 custom
  int16_t paperLength = 0;  // tenths of a millimetre, for paper code 0
  int16_t paperWidth = 0;
  int16_t defaultSource = kBinAuto;
  int16_t duplex = kDuplexSimplex;
  int16_t printQuality = 0;  // dpi; 0 the printer's default
  int16_t copies = 1;
};

// One paper of a printer: its code, the IPP media name it is sent as, its size in tenths
// of a millimetre (portrait) and its margins in device-independent hundredths of a
// millimetre.
struct Paper {
  int16_t code = 0;
  std::string media{};
  int32_t width = 0;
  int32_t height = 0;
  int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};
// One input bin: its number and the IPP media-source keyword it is sent as.
struct Bin {
  int16_t number = 0;
  std::string source{};
};

}  // namespace port::gdi
