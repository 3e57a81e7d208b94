// Contexts of the handle API: the screen, memory contexts, printers and page rasters,
// their capabilities, documents and state.
#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>

#include "port/gdi/api/api_devices.h"
#include "port/gdi/api/api_internal.h"

namespace port::gdi::api {

// The shared pointer keeps the entry alive for as long as the caller holds it, even when the
// handle is dropped meanwhile.
std::shared_ptr<DcEntry> DcOf(HDC h) {
  if (h == 0) return nullptr;
  return HandleTable::Get().Find<DcEntry>(h, HandleKind::kDc);
}

// Gives a bare pointer, and the shared pointer it came from ends with this call. It is good only
// while the entry is held elsewhere, normally by the handle table, so it must not be kept past
// DeleteDC.
DeviceContext* ContextOf(HDC h) {
  std::shared_ptr<DcEntry> e = DcOf(h);
  return e ? e->dc.get() : nullptr;
}

// Takes over the context. A null one gives handle 0, so callers can pass a failed creation
// straight in.
HDC AddDc(DcEntry::Kind kind, std::unique_ptr<DeviceContext> dc) {
  if (!dc) return 0;
  auto e = std::make_shared<DcEntry>();
  e->kind = kind;
  e->dc = std::move(dc);
  return HandleTable::Get().Add(HandleKind::kDc, e);
}

// The one screen context, made on first use and shared by all who ask for it. If CreateScreenDC
// gives nothing, the handle stays 0 for the rest of the process.
HDC ScreenHandle() {
  static std::once_flag once;
  static HDC screen = 0;
  std::call_once(once, [] {
    GdiError e;
    screen = AddDc(DcEntry::kScreen, CreateScreenDC(e));
  });
  return screen;
}

namespace {

// When known comes back false the value returned is only a filler, so known must be checked before
// it is used.
DeviceCap CapOf(int index, bool& known) {
  known = true;
  switch (index) {
    case HORZSIZE: return DeviceCap::kHorzSize;
    case VERTSIZE: return DeviceCap::kVertSize;
    case HORZRES: return DeviceCap::kHorzRes;
    case VERTRES: return DeviceCap::kVertRes;
    case BITSPIXEL: return DeviceCap::kBitsPixel;
    case TEXTCAPS: return DeviceCap::kTextCaps;
    case LOGPIXELSX: return DeviceCap::kLogPixelsX;
    case LOGPIXELSY: return DeviceCap::kLogPixelsY;
    case PHYSICALWIDTH: return DeviceCap::kPhysicalWidth;
    case PHYSICALHEIGHT: return DeviceCap::kPhysicalHeight;
    case PHYSICALOFFSETX: return DeviceCap::kPhysicalOffsetX;
    case PHYSICALOFFSETY: return DeviceCap::kPhysicalOffsetY;
    case TECHNOLOGY: return DeviceCap::kTechnology;
    default: known = false; return DeviceCap::kHorzSize;
  }
}

// A printer's device mode, when given, is the first pages'; its output ("CUPS:" or empty
// the queue, "nul:", a file) receives the documents StartDocA names no output for. The
// display's information context is a context of its own.
HDC OpenDc(const char* driver, const char* device, const char* output, const void* devMode,
           DcEntry::Kind printerKind) {
  // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
  const std::string d = driver != nullptr ? driver : "";
  GdiError e;
  if (d == "DISPLAY" || d == "display")
    return printerKind == DcEntry::kInfo ? AddDc(DcEntry::kInfo, CreateScreenDC(e)) : ScreenHandle();
  if (strcasecmp(d.c_str(), "WINSPOOL") != 0 && strcasecmp(d.c_str(), "CUPS") != 0) return 0;
  DevMode dm;
  // A device mode that cannot be converted fails the call before any context is opened; without
  // one, dm keeps its defaults.
  if (devMode != nullptr && !DevModeFromA(devMode, dm)) return 0;
  const std::string out = output != nullptr ? output : "";
  std::unique_ptr<DeviceContext> dc;
  // An output of "nul:" with no device name comes here, while the same output with a device name
  // opens that printer and is remembered below.
  if (!out.empty() && out != "CUPS:" && (device == nullptr || *device == '\0'))
    dc = CreateFileDC(300, dm, e);  // a document to a file, without a queue
  else
    dc = CreatePrinterDC(device != nullptr ? device : "", dm, e);
  const HDC h = AddDc(printerKind, std::move(dc));
  // The output is kept under the handle, so this has to follow AddDc. StartDocA reads it back
  // through PrinterOutput.
  if (h != 0 && !out.empty()) SetPrinterOutput(h, out);
  return h;
}

// The abort procedure answered FALSE: the document ends and prints nothing.
int AbortForProc(DcEntry& e) {
  e.dc->AbortDoc();
  SetPrintError(ERROR_PRINT_CANCELLED);
  return SP_APPABORT;
}

// A page call's answer; a job cancelled on the print server ends the document, which
// prints nothing, and answers SP_USERABORT.
int PageAnswer(DcEntry& e, int r) {
  // The last error counts only when the call failed, so an old one cannot spoil a good page. Other
  // failures are returned as they are, with the document left open.
  if (r > 0 || e.dc->lastError().code != kErrJobCancelled) return r;
  e.dc->AbortDoc();
  SetPrintError(ERROR_PRINT_CANCELLED);
  return SP_USERABORT;
}

}  // namespace

}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

HDC CreateCompatibleDC(HDC reference) {
  return Guard<HDC>(0, [&]() -> HDC {
    // Handle 0 stands for the screen; if there is no screen context either, the call fails.
    DeviceContext* ref = reference == 0 ? ContextOf(ScreenHandle()) : ContextOf(reference);
    if (ref == nullptr) return 0;
    GdiError e;
    return AddDc(DcEntry::kMemory, CreateMemoryDC(ref, e));
  });
}

HDC CreateDCA(const char* driver, const char* device, const char* output, const void* devMode) {
  return Guard<HDC>(0, [&] { return OpenDc(driver, device, output, devMode, DcEntry::kPrinter); });
}

HDC CreateICA(const char* driver, const char* device, const char* output, const void* devMode) {
  // The kind is what sets this apart from CreateDCA: StartDocA and StartPage refuse kInfo, so such
  // a context can be measured but not printed on.
  return Guard<HDC>(0, [&] { return OpenDc(driver, device, output, devMode, DcEntry::kInfo); });
}

HDC qvCreateRasterDC(int dpi, int paperCode) {
  return Guard<HDC>(0, [&]() -> HDC {
    GdiError e;
    DevMode dm;
    // Marks the paper size as the one field that is set.
    dm.fields = kDmPaperSize;
    dm.paperSize = static_cast<int16_t>(paperCode);
    std::unique_ptr<DeviceContext> dc = CreateRasterDC(dpi, dm, e);
    // The document and its first page are begun here because StartDocA takes printers only; the
    // caller can draw at once. If either fails, the context is destroyed on return.
    if (!dc || dc->StartDoc(DocInfo{}) <= 0 || dc->StartPage() <= 0) return 0;
    return AddDc(DcEntry::kRaster, std::move(dc));
  });
}

// A memory context writes its selected bitmap, a raster context the page now being drawn; other
// kinds answer 0.
BOOL qvWriteRasterPng(HDC raster, const char* path) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::shared_ptr<DcEntry> e = DcOf(raster);
    if (!e || path == nullptr) return 0;
    GdiError err;
    if (e->kind == DcEntry::kMemory) {
      const std::shared_ptr<Bitmap> b = SelectedBitmap(*e->dc);
      return b && WriteBitmapPng(*b, path, err) ? 1 : 0;
    }
    if (e->kind != DcEntry::kRaster) return 0;
    // The page being drawn is ended to be read, and a new one started for what follows.
    if (e->dc->EndPage() <= 0) return 0;
    // Pages are counted from 0: once a third page has ended, the count is 3 and its index 2.
    const bool ok = WritePagePng(*e->dc, RasterPageCount(*e->dc) - 1, path, err);
    // StartPage stands first so that it runs even when the PNG could not be written; otherwise the
    // raster would be left without an open page.
    return e->dc->StartPage() > 0 && ok ? 1 : 0;
  });
}

HDC GetDC(uintptr_t window) { return window == 0 ? Guard<HDC>(0, ScreenHandle) : WindowDc(window); }
int ReleaseDC(uintptr_t window, HDC dc) {
  // Nothing is freed here. The answer only says whether the handle is the screen's or belongs to
  // that window.
  return window == 0 ? (dc == ScreenHandle() ? 1 : 0) : (IsWindowDc(window, dc) ? 1 : 0);
}

BOOL DeleteDC(HDC dc) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    // The screen handle is shared and made only once, so dropping it would leave ScreenHandle
    // giving out a dead handle.
    if (!e || e->kind == DcEntry::kScreen || e->kind == DcEntry::kRecording) return 0;
    // A document still open is given up rather than printed half done.
    if (e->kind == DcEntry::kPrinter) e->dc->AbortDoc();
    ForgetPrinter(dc);
    // The entry itself outlives this line, as e still holds it until the function returns.
    HandleTable::Get().Drop(dc);
    return 1;
  });
}

int GetDeviceCaps(HDC dc, int index) {
  return Guard<int>(0, [&]() -> int {
    DeviceContext* c = ContextOf(dc);
    if (c == nullptr) return 0;
    bool known = false;
    const DeviceCap cap = CapOf(index, known);
    // Capabilities known to the context are answered by it; the ones below are the same for all
    // contexts, except NUMCOLORS, which follows the depth.
    if (known) return c->GetDeviceCaps(cap);
    switch (index) {
      case PLANES: return 1;
      // Two colours for a 1-bit context; -1 means more than the count can usefully tell.
      case NUMCOLORS: return c->GetDeviceCaps(DeviceCap::kBitsPixel) == 1 ? 2 : -1;
      case SIZEPALETTE: return 0;
      case DRIVERVERSION: return 0x400;
      case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bit blocks, scaling, stretching
      default: return 0;
    }
  });
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The size must match exactly, so a longer version structure is refused and left untouched.
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return 0;
  // The answer is fixed at 5.1, build 2600, whatever system the program runs on.
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return 1;
}

COLORREF GetNearestColor(HDC dc, COLORREF c) {
  return Guard<COLORREF>(CLR_INVALID, [&]() -> COLORREF {
    DeviceContext* d = ContextOf(dc);
    return d == nullptr ? CLR_INVALID : d->GetNearestColor(c);
  });
}

int StartDocA(HDC dc, const DOCINFOA* doc) {
  return Guard<int>(-1, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    if (!e || e->kind != DcEntry::kPrinter) return -1;
    DocInfo d;
    if (doc != nullptr && doc->lpszDocName != nullptr) d.documentName = doc->lpszDocName;
    if (doc != nullptr && doc->lpszOutput != nullptr) d.output = doc->lpszOutput;
    // The document's own output wins. A missing or empty one falls back to the output given when
    // the context was opened.
    if (d.output.empty()) d.output = PrinterOutput(dc);
    const int r = e->dc->StartDoc(d);
    // Cleared whether or not StartDoc succeeded, so a cancellation of an earlier document is not
    // taken for this one's.
    SetPrintError(0);
    return r;
  });
}

int StartPage(HDC dc) {
  return Guard<int>(-1, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    if (!e || (e->kind != DcEntry::kPrinter && e->kind != DcEntry::kRaster)) return -1;
    // The abort procedure is asked before the page begins, so a refusal starts no page.
    if (!AbortProcAllows(dc)) return AbortForProc(*e);
    return PageAnswer(*e, e->dc->StartPage());
  });
}

int EndPage(HDC dc) {
  return Guard<int>(-1, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    if (!e || (e->kind != DcEntry::kPrinter && e->kind != DcEntry::kRaster)) return -1;
    const int r = PageAnswer(*e, e->dc->EndPage());
    // Asked only after the page has ended well: a failure or a cancelled job keeps its own answer
    // and does not reach the abort procedure.
    if (r > 0 && !AbortProcAllows(dc)) return AbortForProc(*e);
    return r;
  });
}

int EndDoc(HDC dc) {
  return Guard<int>(-1, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    // Raster contexts are refused, so the document that qvCreateRasterDC opened cannot be ended
    // from here.
    return e && e->kind == DcEntry::kPrinter ? e->dc->EndDoc() : -1;
  });
}

// --- state ----------------------------------------------------------------------------

int SaveDC(HDC dc) {
  // Here and in the calls below that return a mode, 0 means failure; map, background and fill
  // modes all start at 1, so it cannot be mistaken for one.
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SaveDC() : 0; });
}
BOOL RestoreDC(HDC dc, int saved) {
  return Guard<BOOL>(0, [&] { DeviceContext* c = ContextOf(dc); return c && c->RestoreDC(saved) ? 1 : 0; });
}
int SetMapMode(HDC dc, int mode) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetMapMode(mode) : 0; });
}
int GetMapMode(HDC dc) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->GetMapMode() : 0; });
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    // The old origin goes through a local point, so the caller's is written only on success and
    // may be null. The other setters with a previous argument work the same way.
    Point p;
    if (c == nullptr || !c->SetWindowOrgEx(x, y, &p)) return 0;
    if (previous != nullptr) *previous = {p.x, p.y};
    return 1;
  });
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Point p;
    if (c == nullptr || !c->SetViewportOrgEx(x, y, &p)) return 0;
    if (previous != nullptr) *previous = {p.x, p.y};
    return 1;
  });
}
BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Size s;
    if (c == nullptr || !c->SetWindowExtEx(cx, cy, &s)) return 0;
    if (previous != nullptr) *previous = {s.cx, s.cy};
    return 1;
  });
}
BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Size s;
    if (c == nullptr || !c->SetViewportExtEx(cx, cy, &s)) return 0;
    if (previous != nullptr) *previous = {s.cx, s.cy};
    return 1;
  });
}
int SetBkMode(HDC dc, int mode) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetBkMode(mode) : 0; });
}
int GetBkMode(HDC dc) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->GetBkMode() : 0; });
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  // Failure is CLR_INVALID and not 0, since 0 is black, a proper colour.
  return Guard<COLORREF>(CLR_INVALID, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetBkColor(color) : CLR_INVALID; });
}
COLORREF GetBkColor(HDC dc) {
  return Guard<COLORREF>(CLR_INVALID, [&] { DeviceContext* c = ContextOf(dc); return c ? c->GetBkColor() : CLR_INVALID; });
}
COLORREF SetTextColor(HDC dc, COLORREF color) {
  return Guard<COLORREF>(CLR_INVALID, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetTextColor(color) : CLR_INVALID; });
}
COLORREF GetTextColor(HDC dc) {
  return Guard<COLORREF>(CLR_INVALID, [&] { DeviceContext* c = ContextOf(dc); return c ? c->GetTextColor() : CLR_INVALID; });
}
UINT SetTextAlign(HDC dc, UINT align) {
  // Alignment 0 is valid (left and top), so failure needs GDI_ERROR here.
  return Guard<UINT>(static_cast<UINT>(GDI_ERROR), [&] {
    DeviceContext* c = ContextOf(dc);
    return c ? c->SetTextAlign(align) : static_cast<UINT>(GDI_ERROR);
  });
}
int SetStretchBltMode(HDC dc, int mode) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetStretchBltMode(mode) : 0; });
}
int SetPolyFillMode(HDC dc, int mode) {
  return Guard<int>(0, [&] { DeviceContext* c = ContextOf(dc); return c ? c->SetPolyFillMode(mode) : 0; });
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Point p;
    if (c == nullptr || !c->SetBrushOrgEx(x, y, &p)) return 0;
    if (previous != nullptr) *previous = {p.x, p.y};
    return 1;
  });
}
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    Point p;
    if (c == nullptr || !c->MoveToEx(x, y, &p)) return 0;
    if (previous != nullptr) *previous = {p.x, p.y};
    return 1;
  });
}

}  // extern "C"
