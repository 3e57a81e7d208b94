/*
 * Opens the driver's global document on an in-memory raster device, so that tests can draw through
 * the driver and then count pixels or list page marks. OpenRaster fills the global printer state
 * in place of the driver's own opening, and Close ends it through GdiClose. The raster device
 * belongs to that state and raster_ merely borrows it, so pixels must be read after a page ends
 * and before Close.
 */
#include "printagent/drivers/tests/windows_printer_fixture.h"

#include <cmath>

#include "port/gdi/metafile.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_page_marks.h"
#include "printagent/merge/jobstate.h"

void WindowsPrinterTest::SetUp() {
  OverlayTest::SetUp();
  winprint::LastSettings() = {};
  Job().OutputLanguage = 6;
  Job().xdpi = Job().ydpi = 300;
}

void WindowsPrinterTest::TearDown() {
  winprint::Printer() = winprint::WindowsPrinter{};
  OverlayTest::TearDown();
}

void WindowsPrinterTest::OpenRaster(int dpi, double widthInches, double heightInches, const std::string& metafile) {
  Job().OutputLanguage = 6;
  winprint::WindowsPrinter& w = winprint::Printer();
  w = winprint::WindowsPrinter{};
  port::gdi::DevMode dm;
  dm.paperSize = 0;
  // Paper sizes are in tenths of a millimetre, 254 to the inch: 2.0 inches gives 508. The 16-bit
  // field limits a side to about 129 inches.
  dm.paperWidth = static_cast<int16_t>(std::lround(widthInches * 254));
  dm.paperLength = static_cast<int16_t>(std::lround(heightInches * 254));
  dm.fields = port::gdi::kDmPaperWidth | port::gdi::kDmPaperLength;
  port::gdi::GdiError error;
  w.printer = port::gdi::CreateRasterDC(dpi, dm, error);
  ASSERT_TRUE(w.printer) << error.text;
  raster_ = w.printer.get();
  w.devMode = dm;
  w.haveDevMode = true;
  w.dpiX = w.dpiY = dpi;
  w.papersFetched = w.binsFetched = true;  // the tests give the lists
  winprint::UpdateScales();
  // When recording, the raster device is only the reference and w.dc is the recorder, so the map
  // mode and background mode below go to whichever one receives the drawing.
  if (!metafile.empty()) {
    w.metafile = metafile;
    ASSERT_EQ(winprint::BeginRecording(), 0);
  } else {
    w.dc = raster_;
    ASSERT_GT(w.dc->StartDoc({.documentName = "test", .output = ""}), 0) << w.dc->lastError().text;
  }
  w.open = true;
  w.dc->SetMapMode(port::gdi::kMapText);
  w.dc->SetBkMode(port::gdi::kBkTransparent);
}

int WindowsPrinterTest::Close() {
  // The raster device goes with the document: its pages are read before.
  raster_ = nullptr;
  return winprint::GdiClose();
}

std::vector<uint32_t> WindowsPrinterTest::Pixels(int page, int32_t& width, int32_t& height) const {
  std::vector<uint32_t> pixels;
  // After Close the result is empty and width and height keep the caller's values.
  if (raster_ != nullptr) port::gdi::PagePixels(*raster_, page, width, height, pixels);
  return pixels;
}

int WindowsPrinterTest::DarkPixels(const std::vector<uint32_t>& pixels) {
  int n = 0;
  // The top byte is masked off because it holds no colour.
  for (uint32_t p : pixels) n += (p & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

std::vector<int> WindowsPrinterTest::MarkSequence(const std::string& metafile) {
  std::vector<int> out;
  port::gdi::GdiError error;
  std::optional<port::gdi::EnhMetaFile> emf = port::gdi::EnhMetaFile::FromFile(metafile, error);
  // A lone -1 tells an unreadable file from one without marks, which gives an empty list.
  if (!emf) return {-1};
  for (const port::gdi::EnhMetaFile::Record& r : emf->records()) {
    if (r.type == port::gdi::kEmrGdiComment && r.data.size() >= 12) {
      // The data still starts with the record's 8-byte type and size, then the 4-byte count, so
      // the payload begins at 12.
      const std::string_view payload(reinterpret_cast<const char*>(r.data.data()) + 12, r.data.size() - 12);
      // The record's data count comes first; the payload may be padded to 4 bytes.
      const uint32_t count = r.data[8] | r.data[9] << 8 | r.data[10] << 16 | static_cast<uint32_t>(r.data[11]) << 24;
      out.push_back(winprint::PageMarkKind(payload.substr(0, std::min<std::size_t>(count, payload.size()))));
    } else if (r.type == port::gdi::kEmrExtTextOutW || r.type == port::gdi::kEmrRectangle ||
               r.type == port::gdi::kEmrPolygon16 || r.type == port::gdi::kEmrStretchDiBits ||
               r.type == port::gdi::kEmrLineTo) {
      // A run of drawing records adds a single 0: begin mark, rectangle, text, end mark gives 2,
      // 0, 3.
      if (out.empty() || out.back() != 0) out.push_back(0);
    }
  }
  return out;
}
