// The handle API of the device-context layer: GDI's C calls, with GDI's names, over
// port::gdi. Every context (HDC), pen, brush, font, bitmap, region, palette and picture
// (HMETAFILE) is a 32-bit value of one process-wide table; a value that is stale, never
// made, or of the wrong kind for the call gets that call's failure result (0, FALSE,
// CLR_INVALID, GDI_ERROR as GDI documents it) and nothing else happens.
//
// libqvgraphic.so exports these calls and keeps its copy of the C++ layer to itself, so
// the import filters and the host programs that load it share its one table, and a
// program with its own static copy of the layer (the print agent) can load it without the
// two copies meeting. Objects are process-wide: a pen made while one context was current
// can be selected into any context, and stays until DeleteObject (a selected object is
// not deleted). No call throws.
//
// The contexts:
// - a null reference means the screen: a headless raster display of 96 dpi, 32 bits a
//   pixel, 1024 x 768 pixels (GetDC(0) answers it; it draws nothing);
// - CreateCompatibleDC gives a memory context, which holds a 1 x 1 monochrome bitmap
//   until another is selected, and draws into the bitmap selected;
// - CreateEnhMetaFileA records into an in-memory picture that CloseEnhMetaFile turns
//   into an HMETAFILE;
// - CreateDCA opens a printer ("WINSPOOL", a CUPS queue) or the display ("DISPLAY");
//   qvCreateRasterDC a page raster in memory (a CUPS-less printer, for tests and
//   benchmarks).
//
// Raster contexts and bitmaps follow GDI's rules: no antialiasing; Rectangle, Ellipse,
// RoundRect and FillRect leave out the right and bottom edges, LineTo its end point;
// dotted and dashed one-pixel pens step GDI's patterns; hatches are 8 x 8 cells aligned to
// the brush origin; polygons fill by the context's mode (ALTERNATE at first). Recording
// and printer contexts keep the geometry as given.
//
// 8-bit text (TextOutA, ExtTextOutA, GetTextExtentPointA, GetCharWidthA) is read in the
// code page of the selected font's character set (1252 for ANSI); a byte that page lacks
// is its default character.
#pragma once

#include <cstddef>
#include <cstdint>

// The calls are exported from the library that holds the table even where it is built
// with hidden symbols.
#pragma GCC visibility push(default)
extern "C" {

typedef uint32_t HGDIOBJ;
typedef uint32_t HDC;
typedef uint32_t HBITMAP;
typedef uint32_t HPEN;
typedef uint32_t HBRUSH;
typedef uint32_t HFONT;
typedef uint32_t HRGN;
typedef uint32_t HPALETTE;
typedef uint32_t HMETAFILE;
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int INT;
typedef uint32_t COLORREF;  // 0x00BBGGRR
typedef intptr_t LPARAM;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT;
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE;
// Right and bottom lie outside the rectangle.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

// GetObjectA of a bitmap. Rows run top-down, bmWidthBytes each (even: a monochrome row is
// padded to 16 bits, a 32-bit row is 4 bytes a pixel, blue green red 0).
typedef struct tagBITMAP {
  LONG bmType;  // 0
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;     // 1
  WORD bmBitsPixel;  // 1 or 32
  void* bmBits;      // null: the bits are read with GetBitmapBits
} BITMAP;

typedef struct tagLOGPEN {
  UINT lopnStyle;   // PS_*
  POINT lopnWidth;  // x: the width in logical units (0 one pixel); y unused
  COLORREF lopnColor;
} LOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;  // BS_SOLID, BS_HOLLOW, BS_HATCHED
  COLORREF lbColor;
  uintptr_t lbHatch;  // HS_* of a hatched brush
} LOGBRUSH;

enum { LF_FACESIZE = 32 };
typedef struct tagLOGFONTA {
  LONG lfHeight;  // below 0: character height; above 0: cell height (logical units)
  LONG lfWidth;
  LONG lfEscapement;  // tenths of a degree, counter-clockwise
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];  // 8-bit, in the character set's code page
} LOGFONTA;

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;    // 0x20
  BYTE tmLastChar;     // 0xFF
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;  // TMPF_FIXED_PITCH set for a variable-pitch font (GDI's sense)
  BYTE tmCharSet;
} TEXTMETRICA;

// GetVersionExA: dwOSVersionInfoSize must be 148.
typedef struct tagOSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;  // VER_PLATFORM_WIN32_NT
  char szCSDVersion[128];
} OSVERSIONINFOA;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // above 0: rows bottom-up; below 0: top-down
  WORD biPlanes;  // 1
  WORD biBitCount;  // 1, 4, 8, 16, 24 or 32
  DWORD biCompression;  // BI_RGB
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;  // 0: 2^biBitCount entries for 8 bits and fewer
  DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;
// The colour table follows the header (as many entries as biClrUsed, or 2^biBitCount).
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

// A picture's extent as GetEnhMetaFileHeader-lite answers it.
typedef struct tagQVMETAFILEINFO {
  RECT rclBounds;  // device pixels of the reference, inclusive; 0 0 -1 -1 when empty
  RECT rclFrame;   // hundredths of a millimetre
  LONG dpiX;       // the reference's resolution the picture was recorded at
  LONG dpiY;
  DWORD nRecords;
} QVMETAFILEINFO;

// EnumFontFamiliesA calls it once per font; answering 0 stops the enumeration.
typedef int (*FONTENUMPROCA)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

enum : int {
  // GetDeviceCaps indexes
  DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
  PLANES = 14, NUMCOLORS = 24, TEXTCAPS = 34, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104,
  PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113,
  // TECHNOLOGY answers
  DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5,
  // background modes
  TRANSPARENT = 1, OPAQUE = 2,
  // mapping modes
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
  MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
  // stretch modes
  BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4,
  // polygon fill modes
  ALTERNATE = 1, WINDING = 2,
  // region kinds (what the region and clip calls answer) and combine modes
  RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3,
  RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5,
  // pens
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6,
  // brushes and hatches
  BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2,
  HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5,
  // stock objects
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
  ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16,
  DEFAULT_GUI_FONT = 17,
  // character sets
  ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77, SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
  // font precision, quality, pitch and family
  OUT_DEFAULT_PRECIS = 0, OUT_DEVICE_PRECIS = 5, OUT_TT_ONLY_PRECIS = 7, CLIP_DEFAULT_PRECIS = 0,
  CLIP_LH_ANGLES = 16, DEFAULT_QUALITY = 0, DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
  FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50,
  TMPF_FIXED_PITCH = 0x01, FW_NORMAL = 400, FW_BOLD = 700,
  RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4,
  // text alignment
  TA_LEFT = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
  // ExtTextOutA options
  ETO_OPAQUE = 2, ETO_CLIPPED = 4,
  // GetObjectA kinds answered by GetObjectType
  OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8,
  OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_ENHMETADC = 12,
  VER_PLATFORM_WIN32_NT = 2,
  GDI_ERROR = -1,
};
enum : DWORD {
  BI_RGB = 0, DIB_RGB_COLORS = 0,
  // raster operations of BitBlt, StretchBlt, StretchDIBits and PatBlt
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
  // where the source is black the brush, where white the destination (painting a
  // monochrome mask in the brush's colour)
  ROP_PSDPXAX = 0x00B8074A,
};
enum : COLORREF { CLR_INVALID = 0xFFFFFFFF };

// --- contexts ----------------------------------------------------------------------
// A memory context like the reference (the screen when 0), holding a 1 x 1 monochrome
// bitmap; 0 on failure.
HDC CreateCompatibleDC(HDC reference);
// "DISPLAY" (device and output ignored) or "WINSPOOL" / "CUPS" with a CUPS queue name
// ("" the default queue); output, when given, "CUPS:" for the queue, "nul:", or a file that
// receives the documents. devMode, when given, is a DEVMODEA (gdi_windows.h) for the first
// pages; without one a printer starts with its queue's defaults.
HDC CreateDCA(const char* driver, const char* device, const char* output, const void* devMode);
// An information context: as CreateDCA, for measuring and asking only.
HDC CreateICA(const char* driver, const char* device, const char* output, const void* devMode);
// A page raster kept in memory: the common paper table's paper (9 A4, 1 Letter) at dpi,
// pages between StartPage and EndPage (a first page is started at once).
HDC qvCreateRasterDC(int dpi, int paperCode);
// The page drawn so far of a raster context as a PNG file; the context goes on with a new
// blank page. On a memory context, the bitmap selected, at its own size.
BOOL qvWriteRasterPng(HDC raster, const char* path);
// The screen context (window 0 only).
HDC GetDC(uintptr_t window);
int ReleaseDC(uintptr_t window, HDC dc);
// Deletes a context made by CreateCompatibleDC, CreateDCA or CreateICA (not a recording:
// CloseEnhMetaFile ends those). The objects selected into it are not deleted.
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
BOOL GetVersionExA(OSVERSIONINFOA* info);
// The colour the context shows for c: itself on colour devices, black or white on a
// monochrome bitmap's memory context; CLR_INVALID for a bad handle.
COLORREF GetNearestColor(HDC dc, COLORREF c);

// Document and page calls of a printer or raster context (StartDocA's name only).
typedef struct tagDOCINFOA {
  int cbSize;
  const char* lpszDocName;
  const char* lpszOutput;
  const char* lpszDatatype;
  DWORD fwType;
} DOCINFOA;
int StartDocA(HDC dc, const DOCINFOA* doc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);

// --- state --------------------------------------------------------------------------
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* previous);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
int SetStretchBltMode(HDC dc, int mode);
int SetPolyFillMode(HDC dc, int mode);
// Where the brush's 8 x 8 hatch cell starts, in device pixels.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);

// --- objects ------------------------------------------------------------------------
HGDIOBJ GetStockObject(int which);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// 0 when no installed face can show the font at all.
HFONT CreateFontIndirectA(const LOGFONTA* font);
// The object it replaces, 0 on failure. A bitmap goes into a memory context only (and
// into one at a time); a region selects as SelectClipRgn does and answers its kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a stale handle or a selected object (which stays).
BOOL DeleteObject(HGDIOBJ object);
// Bytes written to out (BITMAP, LOGPEN, LOGBRUSH, LOGFONTA by kind), or the size needed
// when out is null; 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);
DWORD GetObjectType(HGDIOBJ object);

// --- bitmaps ------------------------------------------------------------------------
// A bitmap of 1 or 32 bits a pixel (24 is taken as 32), bits in GetObjectA's row layout
// or null (black). 0 beyond 2^28 pixels or for other depths.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap of the context's depth: monochrome for a memory context holding a monochrome
// bitmap, 32 bits a pixel for the screen and the other contexts.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Copies up to count bytes of the rows in GetObjectA's layout; the bytes copied, 0 on
// failure.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
// On a memory context's bitmap: the colour set (the nearest the bitmap shows), or
// CLR_INVALID outside it.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
// From a memory context's bitmap to any context. A monochrome source's black pixels take
// the destination's text colour and its white ones the background colour (SRCCOPY);
// ROP_PSDPXAX paints the destination's brush where the source is black and leaves the
// rest; WHITENESS, BLACKNESS and PATCOPY take no source.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// A device-independent bitmap (header, colour table, rows) into a rectangle; the scan
// lines drawn, 0 on failure. On a recording context it is one STRETCHDIBITS record.
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// --- drawing ------------------------------------------------------------------------
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// The arc of the ellipse in the box counter-clockwise from the ray through start to the
// ray through end, with the pen.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// The brush alone over the rectangle (right and bottom excluded); returns non-zero.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// --- regions and clipping -------------------------------------------------------------
// Regions are in device pixels.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
// A copy of the region becomes the clip region (0: nothing is clipped); answers its kind.
int SelectClipRgn(HDC dc, HRGN region);
// Combines the region with the clip region by mode (RGN_COPY with 0 clips nothing).
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);

// --- text ---------------------------------------------------------------------------
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// options ETO_CLIPPED (clip to rect) and ETO_OPAQUE (fill rect with the background
// colour first); dx, when given, one advance a byte.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx);
BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT* widths);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// The selected font's face (the asked name when it is one of the face's names), at most
// count - 1 bytes and a zero; the length written, 0 on failure.
int GetTextFaceA(HDC dc, int count, char* face);
// Fonts of a family ("" or null: one font a family); the callback's last answer.
int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA proc, LPARAM data);

// --- palettes -----------------------------------------------------------------------
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;
typedef struct tagLOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);

// The device layer's reason for this thread's last object creation that failed (a font
// without a font catalogue: where its configuration was looked for); "" before any.
const char* qvGetFailureText(void);

// --- pictures -----------------------------------------------------------------------
// Recording: a context whose calls become the records of an enhanced metafile kept in
// memory (file must be null: no file is written), with the reference's resolution and
// fonts (the screen when 0). frame (hundredths of a millimetre) is the header's frame; without
// one the drawing's bounds make it. description is not used.
HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char* description);
// Ends a recording: the picture, 0 on failure. The context is gone either way.
HMETAFILE CloseEnhMetaFile(HDC recording);
// A picture from the bytes of an enhanced metafile (checked), or of a 16-bit Windows
// metafile, with or without its placeable header (converted once); 0 when they are not one.
HMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// A picture from a 16-bit Windows metafile on disk.
HMETAFILE GetMetaFileA(const char* path);
// Plays the picture onto the context in the context's current mapping.
BOOL PlayMetaFile(HDC dc, HMETAFILE picture);
BOOL DeleteMetaFile(HMETAFILE picture);
// The picture's bounds, frame and the resolution it was recorded at.
BOOL qvGetMetaFileInfo(HMETAFILE picture, QVMETAFILEINFO* info);
// The picture's bytes (an enhanced metafile): the size, copied into data when it holds
// size bytes or more; 0 on failure.
UINT GetEnhMetaFileBits(HMETAFILE picture, UINT size, BYTE* data);

}  // extern "C"
#pragma GCC visibility pop
