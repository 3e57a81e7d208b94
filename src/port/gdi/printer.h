// Printers as the device-context layer sees them: the CUPS queues' default device modes
// and capabilities (papers with their codes and sizes, input bins), the default queue,
// and the common paper table used when a queue reports no media.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/gdi_types.h"

namespace port::gdi {

struct PrinterCapabilities {
  std::vector<Paper> papers;
  std::vector<Bin> bins;  // at least the automatic bin (7)
  int dpiX = 600;
  int dpiY = 600;
  bool takesPdf = true;   // document-format-supported lists application/pdf
  std::string defaultMedia;
  std::string defaultSource;
  std::string defaultSides;
};

// The capabilities of a CUPS queue (cupsCopyDestInfo): its media become paper codes and
// sizes (the common table's codes for known sizes, 256 and up for others), its
// media-source-supported bin numbers (auto 7, manual 4, tray-1..3 → 1..3, others 256 and
// up), its printer-resolution-default the resolution (600 dpi without one). A queue
// reporting no media gets the common table; one reporting no sources bin 7.
bool GetPrinterCapabilities(std::string_view printer, PrinterCapabilities& caps, GdiError& error);

// The device mode of a queue's defaults (its default media, source and sides).
bool GetPrinterDevMode(std::string_view printer, DevMode& dm, GdiError& error);

// The name of the default queue; nothing (kErrNoPrinter) without one.
std::optional<std::string> DefaultPrinterName(GdiError& error);

// The common paper table: letter, legal, A4 and the other sizes printers know, with the
// codes programs use for them.
const std::vector<Paper>& CommonPapers();
// The IPP media-source keyword of a bin number and back; empty / 0 when unknown.
std::string MediaSourceOfBin(int16_t bin);
int16_t BinOfMediaSource(std::string_view source);
// The IPP sides keyword of a duplex value.
std::string_view SidesOfDuplex(int16_t duplex);

}  // namespace port::gdi
