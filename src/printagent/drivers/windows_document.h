// The Windows printer document (output languages 6 and 20): open and close, page
// boundaries, the form overlays, and the page marks of a recorded document.
//
// Lifecycle of the document:
//   closed --GdiOpen--> open (printing: StartDoc done; recording: document mark written)
//   open: a page begins with its overlay (PlayFormOverlay) or, for a page without one,
//         at its first drawing; GdiEndPage ends it (EndPage, or the page end mark)
//   open --GdiClose--> closed (EndDoc, or the metafile completed and renamed)
// The overlay cache keeps each form page's overlay as an enhanced metafile, converted
// from the form's 16-bit metafile on first use; it is freed at every form end.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/gdi/printer.h"
#include "printagent/drivers/windows_fonts.h"

namespace winprint {

struct OverlayEntry {
  int page = 0;
  std::optional<port::gdi::EnhMetaFile> picture;
  std::string duplex;
  std::string tray;
  int sourceX = 300;
  int sourceY = 300;
};

// The image being assembled row by row.
struct ImageAssembly {
  uint32_t rowBytes = 0;
  std::vector<uint8_t> bits;  // bottom-up rows
  int32_t nextRow = 0;
};

struct WindowsPrinter {
  std::unique_ptr<port::gdi::DeviceContext> printer;   // the printer, the reference when recording
  std::unique_ptr<port::gdi::DeviceContext> recorder;  // the metafile being recorded
  port::gdi::DeviceContext* dc = nullptr;               // where drawing goes
  bool open = false;
  bool pageBegun = false;
  int closeResult = 0;  // of the last GdiClose
  port::gdi::DevMode devMode;
  bool haveDevMode = false;
  std::string printerName;
  std::string metafile;
  std::string printFile;
  bool subform = false;
  int dpiX = 300, dpiY = 300;
  double scaleX = 1.0, scaleY = 1.0;  // form resolution over device resolution
  int sourceX = 300, sourceY = 300;   // of the overlay being played
  std::vector<OverlayEntry> overlays;

  // Paper and bin lists of the printer, fetched on first use in a document.
  std::vector<port::gdi::Paper> papers;
  bool papersFetched = false;
  std::vector<int16_t> bins;
  bool binsFetched = false;

  // Drawing state.
  int32_t deviceX = 0, deviceY = 0;
  int32_t subformX = 0, subformY = 0;
  int rotation = 0;
  port::gdi::GdiObject font = port::gdi::kNoObject;  // the font we created and selected
  ImageAssembly image;

  WindowsFontList fonts;
};

WindowsPrinter& Printer();

// The last page settings sent to the printer, for the whole process: -1 unknown.
struct LastPageSettings {
  int orientation = -1;
  int duplex = -1;
  int paper = -1;
  int bin = -1;
};
LastPageSettings& LastSettings();

int GdiOpen(const std::string& deviceString);  // 0 or -99
int GdiClose();                                // 0 or -99
int GdiEndPage();                              // 0 or -3018
// Plays form page pageKey's overlay of size bytes at the form stream's position; with
// asSubform its settings and the page set-up are skipped. 0, -5 (the form stream runs
// short) or -99.
int PlayFormOverlay(std::size_t size, int pageKey, bool asSubform);
// Begins the current form page on the device when nothing has yet (a page without an
// overlay); 0 or -99.
int EnsurePageBegun();
// Recording mode: the metafile named by the device string is begun with the printer as
// its reference, and the document mark written; 0 or -99 (the printer is then dropped).
int BeginRecording();
// Deletes the kept overlays.
void FreeOverlayCache();
// Message -400 "(code) text" for a failed call of the device layer.
void ReportSystemError(const port::gdi::GdiError& error);
// The document name of the print job (at most 31 characters).
std::string BuildSpoolDocumentName();
// The scales from the form's resolution and the device's.
void UpdateScales();
// True when recording into a metafile.
inline bool Recording() { return Printer().recorder != nullptr; }

}  // namespace winprint
