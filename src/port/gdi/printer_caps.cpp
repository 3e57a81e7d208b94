/*
 * Turns what a print queue reports into the papers, bins and resolution that device contexts use,
 * and its defaults into a device mode. GetPrinterCapabilities queries the queue, matches its media
 * against the common paper table and its sources against the bin table, and GetPrinterDevMode
 * picks the defaults from that result. No state is kept between calls except the constant tables,
 * so each call asks the queue again. Failures of the queue layer pass through QueueFailure into a
 * GdiError.
 */
#include <algorithm>
#include <cmath>

#include "port/gdi/cairo_device.h"
#include "port/gdi/printer.h"
#include "port/print_queue.h"

namespace port::gdi {

namespace {

// Both directions search the rows in order and the first match wins: "tray-1" and "top" both give
// kBinUpper, but kBinUpper goes back to "tray-1".
struct SourceBin {
  const char* source;
  int16_t bin;
};
// IPP media-source keywords and the bin numbers programs know them by.
constexpr SourceBin kSourceBins[] = {
    {"auto", kBinAuto},           {"manual", kBinManual},         {"tray-1", kBinUpper},
    {"tray-2", kBinLower},        {"tray-3", kBinMiddle},         {"top", kBinUpper},
    {"bottom", kBinLower},        {"middle", kBinMiddle},         {"envelope", kBinEnvelope},
    {"by-pass-tray", kBinManual}, {"large-capacity", kBinLargeCapacity}, {"main", kBinFormSource},
    {"alternate", kBinCassette},  {"tractor", kBinTractor},
};

}  // namespace

// Built once and returned by reference, so callers may keep it. Letter must stay first: it is the
// paper a device mode falls back to when a queue reports no media.
const std::vector<Paper>& CommonPapers() {
  // Sizes in tenths of a millimetre; the codes are those printer drivers use.
  static const std::vector<Paper> papers = {
      {1, "na_letter_8.5x11in", 2159, 2794},     {5, "na_legal_8.5x14in", 2159, 3556},
      {7, "na_executive_7.25x10.5in", 1842, 2667}, {8, "iso_a3_297x420mm", 2970, 4200},
      {9, "iso_a4_210x297mm", 2100, 2970},       {11, "iso_a5_148x210mm", 1480, 2100},
      {13, "jis_b5_182x257mm", 1820, 2570},      {3, "na_ledger_11x17in", 2794, 4318},
      {20, "na_number-10_4.125x9.5in", 1048, 2413}, {27, "iso_dl_110x220mm", 1100, 2200},
      {28, "iso_c5_162x229mm", 1620, 2290},      {34, "iso_b5_176x250mm", 1760, 2500},
      {37, "na_monarch_3.875x7.5in", 984, 1905}, {70, "iso_a6_105x148mm", 1050, 1480},
  };
  return papers;
}

GdiError QueueFailure(const QueueError& q) {
  // The scheduler's status when it answered; our own code when it did not.
  const int code = q.noSuchPrinter ? kErrNoPrinter : q.status != 0 ? q.status : kErrBadState;
  return {code, q.library.empty() ? q.text : q.library + ": " + q.text};
}

std::string MediaSourceOfBin(int16_t bin) {
  for (const SourceBin& s : kSourceBins)
    if (s.bin == bin) return s.source;
  // The reverse of the tray-N branch below: kBinUser + 4 gives "tray-4", while kBinUser itself has
  // no keyword.
  if (bin > kBinUser) return "tray-" + std::to_string(bin - kBinUser);
  return {};
}

// The table is searched first, so tray-1 to tray-3 get their fixed bins and never reach the
// numbered branch.
int16_t BinOfMediaSource(std::string_view source) {
  for (const SourceBin& s : kSourceBins)
    if (source == s.source) return s.bin;
  // tray-4 and up: driver-defined bins from 256.
  if (source.starts_with("tray-")) {
    int n = 0;
    for (char c : source.substr(5)) {
      // Checking n before it grows caps it at 1000 * 10 + 9 = 10009, so a long digit string cannot
      // overflow.
      if (c < '0' || c > '9' || n > 1000) return 0;
      n = n * 10 + (c - '0');
    }
    if (n > 0) return static_cast<int16_t>(kBinUser + n);
  }
  return 0;
}

std::string_view SidesOfDuplex(int16_t duplex) {
  switch (duplex) {
    case kDuplexVertical: return "two-sided-long-edge";
    case kDuplexHorizontal: return "two-sided-short-edge";
    default: return "one-sided";
  }
}

bool GetPrinterCapabilities(std::string_view printer, PrinterCapabilities& caps, GdiError& error) {
  QueueInfo info;
  QueueError q;
  if (!QueryQueue(printer, info, q)) {
    error = QueueFailure(q);
    return false;
  }
  // Replaced only after the query succeeded; on failure the caller's value is untouched.
  caps = PrinterCapabilities{};
  int16_t nextCustom = 256;
  for (const QueueMedia& m : info.media) {
    Paper p;
    p.media = m.name;
    // Hundredths of a millimetre become tenths.
    p.width = (m.width + 5) / 10;
    p.height = (m.length + 5) / 10;
    p.marginLeft = m.left, p.marginTop = m.top, p.marginRight = m.right, p.marginBottom = m.bottom;
    // Two tenths of a millimetre either way absorb rounding: 2101 x 2969 is still A4 (2100 x
    // 2970). Width and height are not swapped, so a rotated size gets a custom code.
    for (const Paper& c : CommonPapers())
      if (std::abs(c.width - p.width) <= 2 && std::abs(c.height - p.height) <= 2) p.code = c.code;
    // The same size twice (borderless variants, other margins): the first stays.
    if (p.code != 0 && std::any_of(caps.papers.begin(), caps.papers.end(), [&](const Paper& o) { return o.code == p.code; }))
      continue;
    if (p.code == 0) p.code = nextCustom++;
    caps.papers.push_back(std::move(p));
  }
  // Keeps papers non-empty, which GetPrinterDevMode needs for front().
  if (caps.papers.empty()) caps.papers = CommonPapers();
  for (const std::string& s : info.sources) {
    const int16_t bin = BinOfMediaSource(s);
    // Unknown keywords are dropped. Of two keywords for one bin the first stays, and its spelling
    // is what a job later sends as media-source.
    if (bin == 0 || std::any_of(caps.bins.begin(), caps.bins.end(), [&](const Bin& b) { return b.number == bin; }))
      continue;
    caps.bins.push_back({bin, s});
  }
  if (caps.bins.empty()) caps.bins.push_back({kBinAuto, "auto"});
  if (info.xdpi > 0 && info.ydpi > 0) caps.dpiX = info.xdpi, caps.dpiY = info.ydpi;
  caps.takesPdf = std::find(info.formats.begin(), info.formats.end(), "application/pdf") != info.formats.end();
  caps.defaultMedia = info.defaultMedia;
  caps.defaultSource = info.defaultSource;
  caps.defaultSides = info.defaultSides;
  return true;
}

bool GetPrinterDevMode(std::string_view printer, DevMode& dm, GdiError& error) {
  PrinterCapabilities caps;
  if (!GetPrinterCapabilities(printer, caps, error)) return false;
  dm = DevMode{};
  dm.deviceName = std::string(printer);
  dm.fields = kDmOrientation | kDmPaperSize | kDmDefaultSource | kDmDuplex;
  // Stands when no listed paper has the default media's name.
  dm.paperSize = caps.papers.front().code;
  for (const Paper& p : caps.papers)
    if (p.media == caps.defaultMedia) dm.paperSize = p.code;
  if (const int16_t bin = BinOfMediaSource(caps.defaultSource); bin != 0) dm.defaultSource = bin;
  dm.duplex = caps.defaultSides == "two-sided-long-edge"    ? kDuplexVertical
              : caps.defaultSides == "two-sided-short-edge" ? kDuplexHorizontal
                                                            : kDuplexSimplex;
  dm.printQuality = static_cast<int16_t>(caps.dpiX);
  return true;
}

std::optional<std::string> DefaultPrinterName(GdiError& error) {
  QueueError q;
  std::string name = DefaultQueueName(q);
  if (name.empty()) {
    error = QueueFailure(q);
    return std::nullopt;
  }
  return name;
}

}  // namespace port::gdi
