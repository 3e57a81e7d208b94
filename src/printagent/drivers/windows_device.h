// The Windows printer's device: the device string, the printer's papers and bins, and
// the page set-up (orientation, paper, input tray, duplex) that changes from page to page.
//
// Device string: "printer[,port][/option]". The option is "EMF=file" (record the
// document into that metafile), "FILE=file" (print into that file) or one beginning
// with "Q" (the output opener's); any other is reported (-422) and ignored. The port must
// be one the port writer knows (LPTn, COMn, PRN, EPT) and is not used further: the
// printer is a print queue of the scheduler, the default queue when none is named.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/device_context.h"
#include "port/gdi/gdi_types.h"

namespace winprint {

struct DeviceString {
  std::string printer{};
  std::string port{};
  std::string metafile{};   // "EMF=": recording mode
  std::string printFile{};  // "FILE=": the document goes into this file
};

// Splits text into printer, port and option; names already set in out are kept.
// 0, or -99 after message -3009 when the part after the comma is not a port.
int ParseDeviceString(std::string_view text, DeviceString& out);
// 1 when the port writer knows the name, else 0.
int IsPortName(std::string_view name);

// The code of the paper nearest a size in thousandths of an inch (orientation 2 swaps
// the sides): the smallest summed relative error of width and height, the first on ties;
// 0 when even that error is 0.2 or more.
int MatchPaperSize(const std::vector<port::gdi::Paper>& papers, int widthThousandths, int heightThousandths, int orientation);

// The printer bin for a requested tray: the tray itself when it is a bin; else the first
// bin listed by [Windows] WindowsInputTrayMapping_<tray>; else 7, the automatic bin.
int MapInputTray(int tray, const std::vector<int16_t>& bins);

// The device's duplex mode for the job's duplex number: 0 simplex (1), 1 long edge (2),
// 2 short edge (3), anything else simplex.
int DuplexModeFor(int setting);

// The printer device context for a device string (the scheduler's default queue when it
// names none); nothing after the messages when the printer cannot be had. parsed
// receives the parts of the device string.
std::unique_ptr<port::gdi::DeviceContext> CreatePrinterDC(const std::string& deviceString, DeviceString& parsed);

// The paper code of the printer for form page page (its size with the margins).
int PagePaperCode(int page);
// Applies form page page's orientation, paper, input tray and duplex to the printer
// between pages; 0, or 1 when the device did not take them.
int GdiPageSetup(int page, bool asSubform);
// Moves the viewport so that form coordinates count from the paper's edge; 0 or -99.
int AlignPrintableOrigin(int page);

}  // namespace winprint
