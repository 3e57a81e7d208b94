// Windows of the handle API: headless window objects (HWND) with a client area drawn into
// a 32-bit surface, a resolution of 96 dpi, an update region, the host's paint callback
// (its window procedure's paint message: UpdateWindow calls it at once), the caret, and
// palettes realised on 8-bit windows. A window's context (GetDC) draws into its surface;
// the surface is a bitmap that a host shows on screen (the kit adapter) or a test reads.
//
// Printer extras: DEVMODEA (the public 148-byte record of version 0x400; dmDriverExtra
// bytes follow it and are kept), ResetDCA, the abort procedure, AbortDoc, the last error
// of a print call, and the profile entry of the default printer.
//
// Picture extras: PlayEnhMetaFile into a rectangle, DeleteEnhMetaFile.
#pragma once

#include "port/gdi/api/gdi_handles.h"

#pragma GCC visibility push(default)
extern "C" {

typedef uintptr_t HWND;

// The host's window procedure for the paint message.
typedef void (*QVPAINTPROC)(HWND window, void* data);

// A window of the client size; bitsPixel 32, or 8 for a paletted one (drawn in 32 bits,
// palettes realised). 0 for a size outside 1 .. 16384 or another depth.
HWND qvCreateWindow(int width, int height, int bitsPixel, QVPAINTPROC paint, void* data);
// A new client size: the surface keeps the pixels that fit (white elsewhere) and the whole
// client area becomes invalid. FALSE for a size outside 1 .. 16384.
BOOL qvSetWindowSize(HWND window, int width, int height);
// Ends the window, its context and surface (and its caret).
BOOL qvDestroyWindow(HWND window);
// The bitmap a window's context draws into (GetBitmapBits reads it).
HBITMAP qvWindowSurface(HWND window);
// Times UpdateColors was called on the window's context.
int qvWindowColourUpdates(HWND window);

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT;

// The window's context (one for its life), or the screen for 0.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);
// The window's context with rcPaint the bounds of the update region, which becomes valid.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL GetClientRect(HWND window, RECT* rect);
// The bounds of the update region (empty when valid); TRUE when there is one.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Null rectangles mean the whole client area.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Calls the paint callback when the update region is not empty.
BOOL UpdateWindow(HWND window);

enum : UINT { SW_SCROLLCHILDREN = 1, SW_INVALIDATE = 2, SW_ERASE = 4 };
// Moves the pixels of the scroll rectangle (the client area when null) inside the clip
// rectangle by dx, dy, and moves the update region with them; what they uncover goes into
// update (a region) and rect, and with SW_INVALIDATE into the update region. The kind of
// the uncovered region; RGN_ERROR on failure.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* rect,
                   UINT flags);
// The same on a window's context, without invalidating.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* rect);

// The caret: one at a time, of the window that made it; hidden when made.
BOOL CreateCaret(HWND window, HBITMAP shape, int width, int height);
BOOL DestroyCaret(void);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL SetCaretPos(int x, int y);
typedef struct tagQVCARETINFO {
  HWND window;  // 0: no caret
  BOOL visible;
  LONG x, y, width, height;
} QVCARETINFO;
BOOL qvGetCaretInfo(QVCARETINFO* info);

// A palette realised on an 8-bit window changes its entries once, until UnrealizeObject.
BOOL UnrealizeObject(HGDIOBJ object);
BOOL UpdateColors(HDC dc);

// --- printers --------------------------------------------------------------------------
enum { CCHDEVICENAME = 32, CCHFORMNAME = 32 };
typedef struct tagDEVMODEA {
  char dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  char dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
} DEVMODEA;

enum : DWORD {
  DM_ORIENTATION = 0x0001, DM_PAPERSIZE = 0x0002, DM_PAPERLENGTH = 0x0004, DM_PAPERWIDTH = 0x0008,
  DM_COPIES = 0x0100, DM_DEFAULTSOURCE = 0x0200, DM_DUPLEX = 0x1000,
};
enum : short {
  DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2, DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3,
};
enum : int {
  SP_NOTREPORTED = 0x4000, SP_ERROR = -1, SP_APPABORT = -2, SP_USERABORT = -3, SP_OUTOFDISK = -4,
  SP_OUTOFMEMORY = -5,
  ERROR_PRINT_CANCELLED = 63,
};

// Called at each page's start and end; FALSE ends the document (SP_APPABORT).
typedef BOOL (*ABORTPROC)(HDC dc, int error);

// A printer context takes the device mode's fields for its pages (dmSize 148 or more,
// dmDriverExtra bytes after it); CreateDCA and CreateICA read it the same way.
HDC ResetDCA(HDC dc, const DEVMODEA* devMode);
int SetAbortProc(HDC dc, ABORTPROC proc);
// Cancels the document: nothing of it prints. Above 0 on success.
int AbortDoc(HDC dc);
// The error of the last print call that failed on this thread (ERROR_PRINT_CANCELLED
// for a cancelled document), 0 after one that did not.
DWORD GetLastError(void);

// The profile's entries: [windows] device answers the default printer as
// "name,CUPS,CUPS:", or the default given without one. The length copied.
DWORD GetProfileStringA(const char* section, const char* key, const char* fallback, char* out, DWORD size);

// --- pictures ----------------------------------------------------------------------------
typedef HMETAFILE HENHMETAFILE;
// Plays the picture with its frame fitted into the rectangle (device pixels of the
// context's mapping); the whole picture when rect is null.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE picture);

}  // extern "C"
#pragma GCC visibility pop
