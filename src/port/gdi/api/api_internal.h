// What the handle API's calls share: the contexts in the handle table, the guard that
// keeps exceptions inside, and the conversions between GDI's structures and the layer's.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "port/gdi/api/gdi_handles.h"
#include "port/gdi/device_context.h"
#include "port/gdi/handle_table.h"
#include "port/gdi/metafile.h"

namespace port::gdi::api {

// A context of the table.
struct DcEntry {
  enum Kind { kScreen, kMemory, kRecording, kPrinter, kRaster, kInfo } kind = kMemory;
  std::unique_ptr<DeviceContext> dc;
};

// The context of a handle (0: none). The screen is answered for GetDC(0).
std::shared_ptr<DcEntry> DcOf(HDC h);
DeviceContext* ContextOf(HDC h);
// The screen's context, made on first use.
HDC ScreenHandle();
// A context into the table; 0 when it is full.
HDC AddDc(DcEntry::Kind kind, std::unique_ptr<DeviceContext> dc);

// Runs f, answering fallback when it throws: no exception leaves a call of the API.
template <class R, class F>
R Guard(R fallback, F&& f) noexcept {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    return fallback;
  }
}

// The reason qvGetFailureText gives for this thread's last call that failed.
void SetFailureText(std::string text);

inline Rect RectOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
inline RECT RectOf(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A device-independent bitmap header and colour table in the layer's form; false for one
// the layer cannot draw.
bool InfoOf(const BITMAPINFO& bmi, BitmapInfo& out);

// GDI's structure of a logical font (the face in the character set's code page).
void LogFontToA(const LogFont& lf, LOGFONTA& out);

}  // namespace port::gdi::api
