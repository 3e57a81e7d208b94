/*
 * Runs a print document on a GDI device context, either printing it or recording it into an
 * enhanced metafile. All functions share the one WindowsPrinter behind Printer(), whose dc points
 * at the printer or at the recorder, so the drawing code need not know which is in use. GdiOpen
 * must come first; it sets dpi and scales before anything is placed. PlayFormOverlay or
 * EnsurePageBegun then begins a page through BeginDevicePage, GdiEndPage ends it, and GdiClose
 * releases what the document held. Overlay header lines change the job's options, so they are
 * applied before the page begins.
 */
#include "printagent/drivers/windows_document.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/windows_device.h"
#include "printagent/drivers/windows_page_marks.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/options.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace winprint {

using namespace port::gdi;

namespace {

// A line of exactly 1023 characters still passes if its NUL comes next; one more character fails
// the read.
constexpr std::size_t kHeaderLineMax = 1023;
constexpr std::size_t kOverlayPiece = 1024;
constexpr char16_t kMetafileDescription[] = u"Orvex Orbanel Voradi Rozazi Print Agent - EnhancedMetaFile";

// One header line of an overlay: its text without the NUL; false when the stream ends
// or the line runs past kHeaderLineMax characters.
bool ReadHeaderLine(std::size_t& size, std::string& line) {
  line.clear();
  while (size > 0) {
    char c = 0;
    if (!MdfReadExact(&c, 1)) return false;
    // size belongs to the caller and counts down with each byte read, so after the header it holds
    // exactly the length of the picture that follows.
    --size;
    if (c == '\0') return true;
    if (line.size() == kHeaderLineMax) return false;
    line += c;
  }
  return false;
}

// Lines without '=' and unknown keys are passed over. A known value goes both to the current job
// or printer state and to the entry, so that ReapplyEntry can restore it when the overlay comes
// from the cache.
void ApplyHeaderLine(OverlayEntry& e, std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = line.substr(0, eq);
  std::string value(line.substr(eq + 1));
  JobState& j = Job();
  if (StrEqualNoCase(key, "Duplex")) {
    // Values above 2 fall back to "0", so "3" is stored as "0" while "2" stays.
    if (std::atoi(value.c_str()) > 2) value = "0";
    j.mdf.zSDuplexOption = value;
    BuildEffectiveOptions();
    e.duplex = value;
  } else if (StrEqualNoCase(key, "TrayIn")) {
    if (value == "0") value = "7";
    j.mdf.zSTrayIn = value;
    BuildEffectiveOptions();
    e.tray = value;
  } else if (StrEqualNoCase(key, "SourceXDPI") || StrEqualNoCase(key, "SourceYDPI")) {
    int dpi = std::atoi(value.c_str());
    if (dpi <= 0) dpi = 300;
    // The comparison ignores case, so the letter at index 6, which tells the two keys apart, may
    // be X or x.
    const bool across = key[6] == 'X' || key[6] == 'x';
    (across ? e.sourceX : e.sourceY) = dpi;
    (across ? Printer().sourceX : Printer().sourceY) = dpi;
  }
}

// The cached overlay's settings become current again.
void ReapplyEntry(const OverlayEntry& e) {
  JobState& j = Job();
  // An empty string means the overlay had no such line, and the job's present option is then left
  // alone.
  if (!e.duplex.empty()) j.mdf.zSDuplexOption = e.duplex;
  if (!e.tray.empty()) j.mdf.zSTrayIn = e.tray;
  if (!e.duplex.empty() || !e.tray.empty()) BuildEffectiveOptions();
  Printer().sourceX = e.sourceX;
  Printer().sourceY = e.sourceY;
}

// The rest of the overlay: a 16-bit metafile, turned into an enhanced one.
int LoadOverlayPicture(std::size_t size, OverlayEntry& e) {
  // The buffer grows by at most 1024 bytes for each successful read, so an overstated size fails
  // at the end of the stream instead of reserving everything first. A size of 2500 is read as
  // 1024, 1024 and 452.
  std::vector<uint8_t> wmf;
  while (wmf.size() < size) {
    const std::size_t n = std::min(kOverlayPiece, size - wmf.size());
    const std::size_t at = wmf.size();
    wmf.resize(at + n);
    if (!MdfReadExact(wmf.data() + at, n)) {
      MsgReport(-3001);
      return -5;
    }
  }
  GdiError error;
  std::size_t skipped = 0;
  e.picture = ConvertWmfToEmf(wmf, skipped, error);
  if (!e.picture) {
    ReportSystemError(error);
    MsgReport(-3001);
    return -99;
  }
  // Skipped records are reported but do not fail the overlay. Pages count from 0 inside, so page 0
  // is named as page 1.
  if (skipped > 0) {
    char line[96];
    std::snprintf(line, sizeof line, "Overlay of page %d: %zu records not drawn.", e.page + 1, skipped);
    MsgReportStr(-700, line);
  }
  return 0;
}

// The page set-up a page begin mark carries for form page page.
PageBeginMark PageMarkFor(int page) {
  const JobState& j = Job();
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  // A missing form resolution counts as 300 dpi, the same default UpdateScales uses.
  const int xdpi = j.xdpi > 0 ? j.xdpi : 300, ydpi = j.ydpi > 0 ? j.ydpi : 300;
  PageBeginMark m;
  m.orientation = p.orientation == 0 ? 1 : 2;
  m.duplex = DuplexMarkFor(j.active.zSDuplexOption.value_or(""));
  m.paper = static_cast<int16_t>(PagePaperCode(page));
  m.tray = static_cast<int16_t>(std::atoi(j.active.zSTrayIn.value_or("").c_str()));
  m.left = DotsToTenthMm(p.originX, xdpi);
  m.top = DotsToTenthMm(p.originY, ydpi);
  // The origin is counted on both sides of the printed area: originX 50 and printWidth 2400 give
  // 2500 dots before the conversion to tenths of a millimetre.
  m.width = DotsToTenthMm(p.printWidth + 2 * p.originX, xdpi);
  m.height = DotsToTenthMm(p.printHeight + 2 * p.originY, ydpi);
  return m;
}

bool Comment(const std::string& data) {
  WindowsPrinter& w = Printer();
  if (w.dc->GdiComment({reinterpret_cast<const uint8_t*>(data.data()), data.size()})) return true;
  ReportSystemError(w.dc->lastError());
  return false;
}

// The page begins on the device: its mark, or its set-up and StartPage.
int BeginDevicePage(int page, bool asSubform) {
  WindowsPrinter& w = Printer();
  // A subform draws on the page of its parent, so it must not begin one of its own.
  if (w.subform) return 0;
  UpdateScales();
  if (Recording()) {
    w.pageBegun = true;
    return Comment(EncodePageBeginMark(PageMarkFor(page))) ? 0 : -99;
  }
  // The set-up has to precede StartPage, because GDI does not let the device mode change between
  // StartPage and EndPage.
  if (!asSubform) GdiPageSetup(page, false);
  if (w.dc->StartPage() < 1) {
    ReportSystemError(w.dc->lastError());
    MsgReport(-3017);
    return -99;
  }
  // Set only once StartPage has succeeded, so after a failure the next drawing call tries to begin
  // the page again.
  w.pageBegun = true;
  if (!asSubform) AlignPrintableOrigin(page);
  return 0;
}

// The drawing state every page and every overlay leaves behind.
int ResetTextState() {
  DeviceContext& dc = *Printer().dc;
  const bool ok = dc.SetMapMode(kMapText) != 0 && dc.SetBkMode(kBkTransparent) != 0;
  // Without kTaUpdateCp, text is placed at the coordinates passed to TextOut; with it GDI would
  // ignore them and use its current position.
  dc.SetTextAlign(kTaBaseline);
  if (ok) return 0;
  ReportSystemError(dc.lastError());
  return -99;
}

int PlayPicture(const EnhMetaFile& picture) {
  WindowsPrinter& w = Printer();
  DeviceContext& dc = *w.dc;
  if (picture.empty()) return 0;
  Size window, viewport;
  // Anisotropic mapping turns overlay units into device pixels: with sourceX 300 and dpiX 600,
  // unit 150 lands on pixel 300.
  const int mode = dc.SetMapMode(kMapAnisotropic);
  dc.SetWindowExtEx(w.sourceX, w.sourceY, &window);
  dc.SetViewportExtEx(w.dpiX, w.dpiY, &viewport);
  const PlayResult played = PlayEnhMetaFile(dc, picture);
  // The extents go back before the map mode, since GDI ignores extent changes in text mode.
  dc.SetWindowExtEx(window.cx, window.cy);
  dc.SetViewportExtEx(viewport.cx, viewport.cy);
  if (mode != 0) dc.SetMapMode(mode);
  if (played.skipped > 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Overlay: %zu records not drawn.", played.skipped);
    MsgReportStr(-700, line);
  }
  if (played.ok) return 0;
  ReportSystemError(played.error);
  return -99;
}

}  // namespace

WindowsPrinter& Printer() {
  static WindowsPrinter printer;
  return printer;
}

// Kept apart from WindowsPrinter because GdiOpen replaces that whole object, while these values
// carry over from one document to the next.
LastPageSettings& LastSettings() {
  static LastPageSettings last;
  return last;
}

void ReportSystemError(const GdiError& error) {
  char line[600];
  // The code passes through uint32_t so that a negative one is not widened with its sign: -1
  // prints as 4294967295. Text too long for the buffer is cut.
  std::snprintf(line, sizeof line, "(%lu) %s", static_cast<unsigned long>(static_cast<uint32_t>(error.code)),
                error.text.c_str());
  MsgReportStr(-400, line);
}

std::string BuildSpoolDocumentName() { return drivers::PortSpoolDocName(); }

void FreeOverlayCache() { Printer().overlays.clear(); }

// A 300 dpi form on a 600 dpi device gives 0.5, and dividing by it turns 100 dots into 200 pixels.
// The device dpi must not be 0, which GdiOpen ensures with its fallback.
void UpdateScales() {
  WindowsPrinter& w = Printer();
  const JobState& j = Job();
  w.scaleX = static_cast<double>(j.xdpi > 0 ? j.xdpi : 300) / w.dpiX;
  w.scaleY = static_cast<double>(j.ydpi > 0 ? j.ydpi : 300) / w.dpiY;
}

int BeginRecording() {
  WindowsPrinter& w = Printer();
  GdiError error;
  w.recorder = CreateEnhMetaFile(*w.printer, w.metafile, kMetafileDescription, error);
  if (!w.recorder) {
    ReportSystemError(error);
    w.printer.reset();
    return -99;
  }
  // The printer stays as the recording's reference device; nothing is printed on it.
  w.dc = w.recorder.get();
  // From here the document counts as open, so even if writing the mark fails, GdiClose still has a
  // recorder to finish.
  w.open = true;
  DeviceCapsMark caps{};
  // The order is part of the mark: each value is stored in the slot of its position in this list.
  const DeviceCap which[] = {DeviceCap::kHorzRes,       DeviceCap::kVertRes,        DeviceCap::kLogPixelsX,
                             DeviceCap::kLogPixelsY,    DeviceCap::kHorzSize,       DeviceCap::kVertSize,
                             DeviceCap::kPhysicalWidth, DeviceCap::kPhysicalHeight, DeviceCap::kPhysicalOffsetX,
                             DeviceCap::kPhysicalOffsetY};
  for (std::size_t i = 0; i < caps.size(); ++i) caps[i] = w.printer->GetDeviceCaps(which[i]);
  return Comment(EncodeDocumentMark(caps)) ? 0 : -99;
}

int GdiOpen(const std::string& deviceString) {
  WindowsPrinter& w = Printer();
  // Everything from an earlier document is replaced here without ending it, so GdiClose has to run
  // before the next open.
  w = WindowsPrinter{};
  std::string device = deviceString;
  if (StrEqualNoCase(device, "nul:")) {
    GdiError error;
    // The null device still needs a real printer for its metrics, so the default printer is opened
    // with its output sent to nul:.
    device = DefaultPrinterName(error).value_or("") + "/file=nul:";
  }
  DeviceString parsed;
  w.printer = CreatePrinterDC(device, parsed);
  if (!w.printer) return -99;
  w.printerName = parsed.printer;
  w.metafile = parsed.metafile;
  w.printFile = parsed.printFile;
  DeviceContext& printer = *w.printer;
  printer.SetTextColor(MakeRgb(0, 0, 0));
  printer.SetMapMode(kMapText);
  w.dpiX = printer.GetDeviceCaps(DeviceCap::kLogPixelsX);
  w.dpiY = printer.GetDeviceCaps(DeviceCap::kLogPixelsY);
  if (w.dpiX < 1) w.dpiX = 600;
  if (w.dpiY < 1) w.dpiY = 600;
  UpdateScales();
  int r = 0;
  if (!w.metafile.empty()) {
    r = BeginRecording();
    // No recorder means there is no dc to set up. If just the mark failed, the set-up goes on and
    // r carries the -99.
    if (!w.recorder) return r;
  } else {
    w.dc = w.printer.get();
    w.open = true;
    if (w.dc->StartDoc({.documentName = BuildSpoolDocumentName(), .output = w.printFile}) < 1) {
      ReportSystemError(w.dc->lastError());
      MsgReportStr2(-3014, w.printerName.c_str(), w.dc->lastError().text.c_str());
      // The document stays open after a failed StartDoc, and the caller learns of it from the
      // result.
      r = -99;
    }
  }
  DeviceContext& dc = *w.dc;
  dc.SetTextColor(MakeRgb(0, 0, 0));
  if (dc.SetMapMode(kMapText) == 0 || dc.SetBkMode(kBkTransparent) == 0) ReportSystemError(dc.lastError());
  dc.SetTextAlign(kTaBaseline | kTaUpdateCp);
  BuildWindowsFontList();
  return r;
}

int GdiClose() {
  WindowsPrinter& w = Printer();
  w.closeResult = 0;
  // Closing twice is harmless, but the second call leaves closeResult at 0.
  if (!w.open) return 0;
  int r = 0;
  FreeOverlayCache();
  FreeWindowsFontList();
  w.papers.clear();
  w.papersFetched = false;
  w.bins.clear();
  w.binsFetched = false;
  DeviceContext& dc = *w.dc;
  if (w.font != kNoObject) {
    // GDI does not delete a font that is still selected, so the stock font takes its place first.
    // This must happen while dc still exists.
    dc.SelectObject(kStockSystemFont);
    dc.DeleteObject(w.font);
    w.font = kNoObject;
  }
  const bool failed = drivers::OutputDestinationAbandoned();
  if (w.recorder) {
    // A failed job leaves no metafile: the unfinished recording is dropped.
    if (failed) {
      w.recorder.reset();
    } else {
      GdiError error;
      if (!CloseEnhMetaFile(std::move(w.recorder), error)) {
        ReportSystemError(error);
        r = -99;
      }
    }
  } else if (failed) {
    dc.AbortDoc();
  } else if (dc.EndDoc() < 1) {
    ReportSystemError(dc.lastError());
    MsgReport(-3019);
    r = -99;
  }
  // dc pointed into the recorder or the printer, so it is cleared along with them.
  w.dc = nullptr;
  w.printer.reset();
  w.open = false;
  w.haveDevMode = false;
  w.printerName.clear();
  w.metafile.clear();
  w.printFile.clear();
  w.closeResult = r;
  return r;
}

// A result of 0 means no error, not that a page has begun: a closed document, suppressed output, a
// subform or a page number out of range also give 0.
int EnsurePageBegun() {
  WindowsPrinter& w = Printer();
  const JobState& j = Job();
  if (!w.open || w.pageBegun || w.subform || j.outputSuppressed) return 0;
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return 0;
  if (int r = BeginDevicePage(j.curpage, false); r != 0) return r;
  return ResetTextState();
}

int GdiEndPage() {
  WindowsPrinter& w = Printer();
  if (!w.open || Job().outputSuppressed) return 0;
  // A page on which nothing was drawn is begun here, so that it still comes out as a blank page.
  if (int r = EnsurePageBegun(); r != 0) return r;
  // Cleared before the page is ended, so the next page begins afresh even if EndPage fails.
  w.pageBegun = false;
  if (Recording()) {
    Comment(EncodePageEndMark());
    return 0;
  }
  if (w.dc->EndPage() < 1) {
    ReportSystemError(w.dc->lastError());
    MsgReport(-3018);
    return -3018;
  }
  return 0;
}

int PlayFormOverlay(std::size_t size, int pageKey, bool asSubform) {
  WindowsPrinter& w = Printer();
  if (!w.open || pageKey < 0 || static_cast<std::size_t>(pageKey) >= Job().formpages.size()) return -99;
  OverlayEntry* entry = nullptr;
  for (OverlayEntry& e : w.overlays)
    if (e.page == pageKey) entry = &e;
  // On a cache hit nothing is read from the form stream and size is not used.
  if (entry != nullptr) {
    if (!asSubform) ReapplyEntry(*entry);
  } else {
    // The entry joins the cache before it is complete because the header lines are written into
    // it. Each failure below removes it again, or a later call would find an entry without a
    // picture.
    w.overlays.emplace_back();
    w.overlays.back().page = pageKey;
    entry = &w.overlays.back();
    // The previous overlay's resolution is still set here, and a header without the DPI lines must
    // mean 300.
    if (!asSubform) w.sourceX = w.sourceY = 300;
    std::string line;
    while (true) {
      if (!ReadHeaderLine(size, line)) {
        w.overlays.pop_back();
        return -5;
      }
      if (StrEqualNoCase(line, "End")) break;
      if (!asSubform) ApplyHeaderLine(*entry, line);
    }
    if (int r = LoadOverlayPicture(size, *entry); r != 0) {
      w.overlays.pop_back();
      return r;
    }
  }
  const EnhMetaFile& picture = *entry->picture;
  // The page begins only now, after the header or the cached entry has set duplex and tray, which
  // the page mark takes from the job.
  if (!w.pageBegun)
    if (int r = BeginDevicePage(pageKey, asSubform); r != 0) return r;
  int r = PlayPicture(picture);
  // The text state is reset even after a failed playback, since the picture may have changed it
  // part way.
  if (int t = ResetTextState(); t != 0) r = t;
  return r;
}

}  // namespace winprint
