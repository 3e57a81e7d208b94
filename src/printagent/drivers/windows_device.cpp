/*
 * Opens the printer named by a device string and fits it to each form page. CreatePrinterDC splits
 * the string, falls back to the default queue and leaves the device mode in the shared Printer()
 * state, where GdiPageSetup later edits it. Page set-up compares each setting with LastSettings()
 * and resets the device only when something differs, choosing paper and bin from capability lists
 * that are fetched on first use. AlignPrintableOrigin then places the form against the physical
 * margins, which depend on the paper and orientation just set. Both page steps work on the context
 * held in Printer(), so it has to be in place before them.
 */
#include "printagent/drivers/windows_device.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "port/gdi/printer.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/page_options.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace winprint {

namespace {

constexpr int kAutomaticBin = 7;
// The candidate list of a tray mapping key is read up to this many characters.
constexpr std::size_t kTrayMappingMax = 1000;

bool OptionStartsWith(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && StrEqualNoCase(s.substr(0, head.size()), head);
}

// The bin is a long so that a large number from the profile is compared whole: 65543 does not wrap
// round to bin 7.
bool HasBin(const std::vector<int16_t>& bins, long bin) {
  for (int16_t b : bins)
    if (b == bin) return true;
  return false;
}

// The slash before the option. A metafile or print file name may itself hold slashes
// (Linux paths), so "/EMF=" and "/FILE=" are found first; any other option follows the
// last slash.
std::size_t OptionSlash(std::string_view text) {
  // In "Laser,LPT1/EMF=/tmp/a.emf" the slash before EMF= is returned, although the last one stands
  // before a.emf. Text without a slash gives npos.
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
    const std::string_view option = text.substr(at + 1);
    if (OptionStartsWith(option, "EMF=") || OptionStartsWith(option, "FILE=")) return at;
  }
  return text.rfind('/');
}

}  // namespace

int IsPortName(std::string_view name) {
  std::string n(name);
  // One trailing colon is dropped, so "LPT1:" and "LPT1" are the same port.
  if (!n.empty() && n.back() == ':') n.pop_back();
  return drivers::IsDeviceName(n) ? 1 : 0;
}

int ParseDeviceString(std::string_view text, DeviceString& out) {
  std::string_view rest = text;
  // The option is cut off before the comma is looked for, so a comma in a metafile or print file
  // name is not taken for the start of a port.
  if (const std::size_t slash = OptionSlash(rest); slash != std::string_view::npos) {
    const std::string_view option = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (OptionStartsWith(option, "EMF=")) {
      if (out.metafile.empty()) out.metafile = option.substr(4);
    } else if (OptionStartsWith(option, "FILE=")) {
      if (out.printFile.empty()) out.printFile = option.substr(5);
    } else if (option.empty() || (option[0] != 'Q' && option[0] != 'q')) {
      // Options beginning with Q pass without a message. An empty option, as in "Laser/", is
      // reported too, and parsing goes on after the message.
      MsgReportStr(-422, std::string(option).c_str());
    }
  }
  const std::size_t comma = rest.find(',');
  if (comma != std::string_view::npos) {
    const std::string_view port = rest.substr(comma + 1);
    // The printer name is stored before the port is checked, so it may be set in out even when the
    // result is -99.
    if (out.printer.empty()) out.printer = rest.substr(0, comma);
    if (!IsPortName(port)) {
      MsgReportStr(-3009, std::string(port).c_str());
      return -99;
    }
    if (out.port.empty()) out.port = port;
  } else if (!rest.empty()) {
    // Without a comma a lone known port name is taken as the port, not as a printer. "LPT1" thus
    // leaves the printer empty, and CreatePrinterDC goes to the default queue.
    if (IsPortName(rest)) {
      if (out.port.empty()) out.port = rest;
    } else if (out.printer.empty()) {
      out.printer = rest;
    }
  }
  return 0;
}

int MatchPaperSize(const std::vector<port::gdi::Paper>& papers, int widthThousandths, int heightThousandths, int orientation) {
  // Thousandths of an inch to tenths of a millimetre: x 0.254.
  long w = std::lround(widthThousandths * 0.254);
  // Letter paper, 8500 by 11000 thousandths, becomes 2159 by 2794.
  long h = std::lround(heightThousandths * 0.254);
  if (orientation == 2) std::swap(w, h);
  double best = std::numeric_limits<double>::infinity();
  int code = 0;
  for (const port::gdi::Paper& p : papers) {
    // A paper without a size would divide by zero below.
    if (p.width <= 0 || p.height <= 0) continue;
    // Errors are relative to the candidate paper. For a Letter page, A4 at 2100 by 2970 scores
    // about 0.028 + 0.059 = 0.087, so it is accepted when the printer lists nothing closer.
    const double error = std::fabs(static_cast<double>(w - p.width)) / p.width +
                         std::fabs(static_cast<double>(h - p.height)) / p.height;
    if (error < best) {
      best = error;
      code = p.code;
    }
  }
  // With no usable paper best is still infinite, which also gives 0.
  return best < 0.2 ? code : 0;
}

int MapInputTray(int tray, const std::vector<int16_t>& bins) {
  // A tray that is itself a bin needs no mapping, and the profile is not read.
  if (HasBin(bins, tray)) return tray;
  std::string list = ProfileGetString("Windows", "WindowsInputTrayMapping_" + std::to_string(tray), "");
  if (list.size() > kTrayMappingMax) list.resize(kTrayMappingMax);
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find_first_of(" \t\r\n", at);
    const std::string word = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Repeated blanks give empty words, which are passed over.
    if (!word.empty()) {
      char* stop = nullptr;
      const long bin = std::strtol(word.c_str(), &stop, 10);
      // A word without leading digits is skipped. With bins 1 and 2 the list "5 2" gives 2, as 5
      // is no bin of this printer.
      if (stop != word.c_str() && HasBin(bins, bin)) return static_cast<int>(bin);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return kAutomaticBin;
}

int DuplexModeFor(int setting) {
  switch (setting) {
    case 1: return 2;
    case 2: return 3;
    default: return 1;
  }
}

std::unique_ptr<port::gdi::DeviceContext> CreatePrinterDC(const std::string& deviceString, DeviceString& parsed) {
  if (ParseDeviceString(deviceString, parsed) != 0) return nullptr;
  WindowsPrinter& w = Printer();
  port::gdi::GdiError error;
  // Only a printer name matters here: the port is a name the port writer knows, and
  // nothing is sent through it. The scheduler knows each queue by its name alone, so
  // there is no driver or port to look up for a printer (messages -3007, -3011 and -3012
  // of that lookup never arise); without a name the default queue is taken.
  if (parsed.printer.empty()) {
    std::optional<std::string> fallback = port::gdi::DefaultPrinterName(error);
    if (!fallback || fallback->empty()) {
      MsgReport(-3013);
      return nullptr;
    }
    // Stored in parsed so that the caller learns which queue was taken.
    parsed.printer = *fallback;
  }
  if (!port::gdi::GetPrinterDevMode(parsed.printer, w.devMode, error)) {
    ReportSystemError(error);
    MsgReportStr(-3015, parsed.printer.c_str());
    MsgReportStr2(-3008, parsed.printer.c_str(), parsed.port.c_str());
    return nullptr;
  }
  // GdiPageSetup does nothing until this is set, as it edits the mode read here.
  w.haveDevMode = true;
  std::unique_ptr<port::gdi::DeviceContext> dc = port::gdi::CreatePrinterDC(parsed.printer, w.devMode, error);
  if (!dc) ReportSystemError(error);
  return dc;
}

namespace {

// The paper and bin lists of the printer, asked once a document; a failed question
// keeps what was there.
void FetchCapabilities(bool& fetched) {
  // The caller passes the flag of the list it needs. It is set before the question, so a failure
  // is not asked again for that list, while a success marks both lists as fetched.
  WindowsPrinter& w = Printer();
  if (fetched) return;
  fetched = true;
  port::gdi::PrinterCapabilities caps;
  port::gdi::GdiError error;
  if (!port::gdi::GetPrinterCapabilities(w.printerName, caps, error)) {
    ReportSystemError(error);
    return;
  }
  w.papers = caps.papers;
  w.papersFetched = true;
  w.bins.clear();
  for (const port::gdi::Bin& b : caps.bins) w.bins.push_back(b.number);
  w.binsFetched = true;
}

int32_t Thousandths(int32_t dots, int dpi) {
  // The product is formed in 64 bits, since dots * 1000 passes the 32-bit range above about 2.1
  // million dots. 2550 dots at 300 dpi give 8500; a resolution of zero or less counts as 300.
  return static_cast<int32_t>(int64_t{dots} * 1000 / (dpi > 0 ? dpi : 300));
}

// The printer bin for the job's tray setting; 0 when there is none to set.
int JobBin() {
  const JobState& j = Job();
  WindowsPrinter& w = Printer();
  FetchCapabilities(w.binsFetched);
  const std::string setting = j.active.zSTrayIn.value_or("");
  if (w.bins.empty() || setting.empty()) return 0;
  if (!j.loadedForm.trays.empty()) {
    // When the form defines trays the setting is mapped twice: by the form to a tray number, then
    // by the printer's bins and the profile.
    const int tray = drivers::MapInputTray(j.active, setting);
    return tray > 0 ? MapInputTray(tray, w.bins) : 0;
  }
  const int n = std::atoi(setting.c_str());
  // Without form trays the setting is a position in the printer's bin list, counted from 1: "2"
  // with bins 1, 4 and 7 gives 4. A position outside the list gives 0.
  return n >= 1 && static_cast<std::size_t>(n) <= w.bins.size() ? w.bins[static_cast<std::size_t>(n - 1)] : 0;
}

}  // namespace

int PagePaperCode(int page) {
  const JobState& j = Job();
  WindowsPrinter& w = Printer();
  FetchCapabilities(w.papersFetched);
  // The page is used as an index unchecked, so the caller must pass an existing one. The origin is
  // added on both sides to get from the print area to the full sheet: 2400 + 2 * 75 dots is 2550.
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  return MatchPaperSize(w.papers, Thousandths(p.printWidth + 2 * p.originX, j.xdpi),
                        Thousandths(p.printHeight + 2 * p.originY, j.ydpi), p.orientation != 0 ? 2 : 1);
}

int GdiPageSetup(int page, bool asSubform) {
  WindowsPrinter& w = Printer();
  const JobState& j = Job();
  if (asSubform || !w.haveDevMode || Recording()) return 0;
  const std::string reset = ProfileGetString("Windows", "ResetDuplex", "Yes");
  // Only a value starting with N or n turns this off; an empty one counts as yes.
  const bool resetDuplex = reset.empty() || (reset[0] != 'N' && reset[0] != 'n');
  port::gdi::DevMode& dm = w.devMode;
  LastPageSettings& last = LastSettings();
  // The field mask tells the device which members to take, so it starts empty and gains a bit only
  // for a setting that changed.
  dm.fields = 0;
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  const int orientation = p.orientation != 0 ? port::gdi::kLandscape : port::gdi::kPortrait;
  if (orientation != last.orientation) {
    dm.orientation = static_cast<int16_t>(orientation);
    dm.fields |= port::gdi::kDmOrientation;
    last.orientation = orientation;
  }
  const int paper = PagePaperCode(page);
  if (paper != last.paper) {
    dm.paperSize = static_cast<int16_t>(paper);
    dm.fields |= port::gdi::kDmPaperSize;
    if (paper == 0) {
      // No paper of the printer fits: the page's own size.
      dm.paperWidth = static_cast<int16_t>(std::lround(Thousandths(p.printWidth + 2 * p.originX, j.xdpi) * 0.254));
      // The size is in tenths of a millimetre, as the device mode expects.
      dm.paperLength = static_cast<int16_t>(std::lround(Thousandths(p.printHeight + 2 * p.originY, j.ydpi) * 0.254));
      dm.fields |= port::gdi::kDmPaperWidth | port::gdi::kDmPaperLength;
    }
    last.paper = paper;
    // Forgetting the duplex value makes the duplex step below send it again, which is why that
    // step has to come after paper and tray.
    if (resetDuplex) last.duplex = -1;
  }
  if (const int bin = JobBin(); bin != 0 && bin != last.bin) {
    dm.defaultSource = static_cast<int16_t>(bin);
    dm.fields |= port::gdi::kDmDefaultSource;
    last.bin = bin;
    if (resetDuplex) last.duplex = -1;
  }
  if (const std::string duplex = j.active.zSDuplexOption.value_or(""); !duplex.empty()) {
    const int n = std::atoi(duplex.c_str());
    // The job's own number is compared, not the device's mode code it is translated to.
    if (n != last.duplex) {
      dm.duplex = static_cast<int16_t>(DuplexModeFor(n));
      dm.fields |= port::gdi::kDmDuplex;
      last.duplex = n;
    }
  }
  if (dm.fields == 0) return 0;
  port::gdi::DeviceContext& dc = *w.dc;
  // GDI does not delete a font while it is selected, so the stock font is put in its place first.
  // Clearing the handle keeps the deleted font from being used after the reset.
  if (w.font != port::gdi::kNoObject) {
    dc.SelectObject(port::gdi::kStockSystemFont);
    dc.DeleteObject(w.font);
    w.font = port::gdi::kNoObject;
  }
  if (!dc.ResetDC(dm)) {
    ReportSystemError(dc.lastError());
    return 1;
  }
  return 0;
}

int AlignPrintableOrigin(int page) {
  WindowsPrinter& w = Printer();
  const FormPage& p = Job().formpages[static_cast<std::size_t>(page)];
  port::gdi::DeviceContext& dc = *w.dc;
  // Dividing by the scale turns form dots into device dots: an origin of 75 at scale 0.5 is 150.
  // Device coordinates start at the corner of the printable area, so its physical offset is taken
  // off; with an offset of 100 the origin moves by 50.
  const int32_t dx = static_cast<int32_t>(std::lround(p.originX / w.scaleX)) -
                     dc.GetDeviceCaps(port::gdi::DeviceCap::kPhysicalOffsetX);
  const int32_t dy = static_cast<int32_t>(std::lround(p.originY / w.scaleY)) -
                     dc.GetDeviceCaps(port::gdi::DeviceCap::kPhysicalOffsetY);
  // Set, not moved: the origin of the page before must not add up.
  if (dc.SetViewportOrgEx(dx, dy)) return 0;
  ReportSystemError(dc.lastError());
  return -99;
}

}  // namespace winprint
