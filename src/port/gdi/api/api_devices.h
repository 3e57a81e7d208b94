// What the contexts' calls ask of the windows and printer extras (api_windows.cpp,
// api_printing.cpp).
#pragma once

#include <string>

#include "port/gdi/api/gdi_windows.h"
#include "port/gdi/gdi_types.h"

namespace port::gdi::api {

// The context of a window; 0 for an unknown one.
HDC WindowDc(HWND window);
bool IsWindowDc(HWND window, HDC dc);
// Palettes on windows' contexts: the one selected, and the entries a realisation changes.
void NoteWindowPalette(HDC dc, HPALETTE palette, bool background);
UINT RealizeWindowPalette(HDC dc);

// A DEVMODEA in the layer's form: false for a record shorter than its dmSize says or
// than the fields read.
bool DevModeFromA(const void* devMode, DevMode& out);
// A printer context's output as CreateDCA named it: empty for the queue ("CUPS:" too),
// "nul:", or a file.
void SetPrinterOutput(HDC dc, const std::string& output);
std::string PrinterOutput(HDC dc);
// The abort procedure's answer at a page's start or end: false ends the document.
bool AbortProcAllows(HDC dc);
// The printer context's extras end with it.
void ForgetPrinter(HDC dc);
// The last error of a print call on this thread.
void SetPrintError(DWORD error);

}  // namespace port::gdi::api
