// Printer extras of the handle API: the DEVMODEA record, ResetDCA, abort procedures,
// AbortDoc, the last print error, the default printer's profile entry; pictures played
// into a rectangle.
//
// DEVMODEA (version 0x400, 148 bytes, little-endian): dmDeviceName[32] at 0, dmSpecVersion
// 32, dmDriverVersion 34, dmSize 36, dmDriverExtra 38, dmFields 40, then the shorts
// dmOrientation 44, dmPaperSize 46, dmPaperLength 48, dmPaperWidth 50, dmScale 52, dmCopies
// 54, dmDefaultSource 56, dmPrintQuality 58, dmColor 60, dmDuplex 62, ..., dmFormName[32]
// at 70 and the display fields to 148. dmDriverExtra private bytes follow dmSize bytes.
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "port/gdi/api/api_devices.h"
#include "port/gdi/api/api_internal.h"
#include "port/gdi/printer.h"

// Keeps an output name and an abort procedure for printer contexts, in one map keyed by context
// handle and guarded by one mutex. SetAbortProc stores the procedure that AbortProcAllows later
// calls, and ForgetPrinter must run when a context ends, or a later context with the same handle
// would inherit its entry. DevModeFromA turns the caller's record into the form ResetDCA hands to
// the context. The size asserted here is what that function checks and copies by.
static_assert(sizeof(DEVMODEA) == 148, "DEVMODEA is the 148-byte record of version 0x400");

namespace port::gdi::api {
namespace {

// The defaults match a context without an entry: an empty output means the queue, and a null
// procedure lets printing go on.
struct PrinterExtras {
  std::string output;
  ABORTPROC abort = nullptr;
};

struct PrinterTable {
  std::mutex mutex;
  std::map<HDC, PrinterExtras> byDc;
};
PrinterTable& Printers() {
  static PrinterTable p;
  return p;
}

// One value for each thread, so a failure on one thread does not overwrite what another is about
// to read. SetPrintError is its only writer.
thread_local DWORD lastError = 0;
thread_local std::string failureText;

std::shared_ptr<EnhMetaFile> PlayedPicture(HMETAFILE h) {
  return HandleTable::Get().Find<EnhMetaFile>(h, HandleKind::kMetafile);
}

}  // namespace

bool DevModeFromA(const void* devMode, DevMode& out) {
  if (devMode == nullptr) return false;
  WORD size = 0;
  // The size field is read alone first, by memcpy since the record may be unaligned; the whole
  // record is copied only once its stated size covers it.
  std::memcpy(&size, static_cast<const char*>(devMode) + offsetof(DEVMODEA, dmSize), sizeof size);
  // A larger size is accepted, and the bytes past the known record are not read.
  if (size < sizeof(DEVMODEA)) return false;
  DEVMODEA dm;
  std::memcpy(&dm, devMode, sizeof dm);
  // The name may fill its array without a terminating zero.
  out.deviceName.assign(dm.dmDeviceName, strnlen(dm.dmDeviceName, CCHDEVICENAME));
  out.fields = dm.dmFields;
  out.orientation = dm.dmOrientation;
  out.paperSize = dm.dmPaperSize;
  out.paperLength = dm.dmPaperLength;
  out.paperWidth = dm.dmPaperWidth;
  out.defaultSource = dm.dmDefaultSource;
  out.duplex = dm.dmDuplex;
  out.printQuality = dm.dmPrintQuality;
  // Without the flag or with a count below 1, out.copies keeps the value it had.
  if ((dm.dmFields & DM_COPIES) != 0 && dm.dmCopies > 0) out.copies = dm.dmCopies;
  // A field named with a zero value (a zeroed record) asks nothing of the printer.
  if (dm.dmOrientation == 0) out.fields &= ~static_cast<uint32_t>(DM_ORIENTATION);
  if (dm.dmDuplex == 0) out.fields &= ~static_cast<uint32_t>(DM_DUPLEX);
  if (dm.dmDefaultSource == 0) out.fields &= ~static_cast<uint32_t>(DM_DEFAULTSOURCE);
  // Paper size 0 is valid when both length and width are positive, as for custom paper. Size 0
  // with length 2970 and width 0 clears all three flags.
  if (dm.dmPaperSize == 0 && (dm.dmPaperLength <= 0 || dm.dmPaperWidth <= 0))
    out.fields &= ~static_cast<uint32_t>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  return true;
}

void SetPrinterOutput(HDC dc, const std::string& output) {
  std::lock_guard lock(Printers().mutex);
  Printers().byDc[dc].output = output == "CUPS:" ? std::string() : output;
}

std::string PrinterOutput(HDC dc) {
  std::lock_guard lock(Printers().mutex);
  // Looks up with find because indexing would add an entry for a context that has none.
  auto it = Printers().byDc.find(dc);
  return it == Printers().byDc.end() ? std::string() : it->second.output;
}

bool AbortProcAllows(HDC dc) {
  ABORTPROC proc = nullptr;
  {
    // The lock ends with this block, before the procedure is called: a procedure that called
    // SetAbortProc would otherwise wait on a mutex its own thread holds.
    std::lock_guard lock(Printers().mutex);
    auto it = Printers().byDc.find(dc);
    if (it != Printers().byDc.end()) proc = it->second.abort;
  }
  return proc == nullptr || proc(dc, 0) != 0;
}

void ForgetPrinter(HDC dc) {
  std::lock_guard lock(Printers().mutex);
  Printers().byDc.erase(dc);
}

void SetPrintError(DWORD error) { lastError = error; }
void SetFailureText(std::string text) { failureText = std::move(text); }

}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

HDC ResetDCA(HDC dc, const DEVMODEA* devMode) {
  return Guard<HDC>(0, [&]() -> HDC {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    DevMode dm;
    if (!e || (e->kind != DcEntry::kPrinter && e->kind != DcEntry::kInfo) || !DevModeFromA(devMode, dm)) return 0;
    // The context is changed in place, so success returns the same handle.
    return e->dc->ResetDC(dm) ? dc : 0;
  });
}

int SetAbortProc(HDC dc, ABORTPROC proc) {
  return Guard<int>(SP_ERROR, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    if (!e || e->kind != DcEntry::kPrinter) return SP_ERROR;
    std::lock_guard lock(Printers().mutex);
    // A null procedure cancels the earlier one, since AbortProcAllows takes null as consent.
    Printers().byDc[dc].abort = proc;
    return 1;
  });
}

int AbortDoc(HDC dc) {
  return Guard<int>(SP_ERROR, [&]() -> int {
    std::shared_ptr<DcEntry> e = DcOf(dc);
    if (!e || e->kind != DcEntry::kPrinter) return SP_ERROR;
    e->dc->AbortDoc();
    return 1;
  });
}

DWORD GetLastError(void) { return lastError; }
// The pointer stays valid until the next SetFailureText on the same thread or the thread's end.
const char* qvGetFailureText(void) { return failureText.c_str(); }

DWORD GetProfileStringA(const char* section, const char* key, const char* fallback, char* out, DWORD size) {
  return Guard<DWORD>(0, [&]() -> DWORD {
    if (out == nullptr || size == 0) return 0;
    std::string value = fallback != nullptr ? fallback : "";
    // This is the one profile entry answered, compared without regard to case; any other request
    // gets the fallback.
    if (section != nullptr && key != nullptr && strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0) {
      GdiError e;
      // A default printer named Office gives "Office,CUPS,CUPS:", whose last part SetPrinterOutput
      // reads as the queue. Without a default printer the fallback stands.
      if (std::optional<std::string> name = DefaultPrinterName(e)) value = *name + ",CUPS,CUPS:";
    }
    // One byte is reserved for the ending zero: with size 5, "Office" is cut to "Offi" and the
    // answer is 4.
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
  });
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE picture, const RECT* rect) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    std::shared_ptr<EnhMetaFile> emf = PlayedPicture(picture);
    if (c == nullptr || !emf) return 0;
    if (rect == nullptr) return PlayEnhMetaFile(*c, *emf).ok ? 1 : 0;
    const int saved = c->SaveDC();
    // If the picture cannot be placed it is not played, and the saved state is restored in either
    // case.
    const bool ok = PlaceEnhMetaFile(*c, *emf, {rect->left, rect->top, rect->right, rect->bottom}) &&
                    PlayEnhMetaFile(*c, *emf).ok;
    c->RestoreDC(saved);
    return ok ? 1 : 0;
  });
}

BOOL DeleteEnhMetaFile(HENHMETAFILE picture) { return DeleteMetaFile(picture); }

}  // extern "C"
