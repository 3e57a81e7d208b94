// Test support for the Windows printer languages: the driver's document opened on a
// raster device of the device-context layer (pages kept in memory as pixels), or
// recording into a metafile with that raster device as its reference, and what a
// recorded metafile's page marks say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/gdi/device_context.h"
#include "printagent/drivers/tests/overlay_test.h"

class WindowsPrinterTest : public OverlayTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the document on a raster page of widthInches x heightInches at dpi, for a form
  // at 300 dpi; recording into metafile when it is not empty.
  void OpenRaster(int dpi, double widthInches = 2.0, double heightInches = 1.0, const std::string& metafile = "");
  // Ends the document (GdiClose); its result.
  int Close();
  // The pixels of ended page page (0x00RRGGBB), and how many differ from white.
  std::vector<uint32_t> Pixels(int page, int32_t& width, int32_t& height) const;
  static int DarkPixels(const std::vector<uint32_t>& pixels);
  // The page mark kinds of a metafile's comment records in order, and 0 for each other
  // record that draws (text, shapes, bitmaps) between them.
  static std::vector<int> MarkSequence(const std::string& metafile);

  port::gdi::DeviceContext* raster_ = nullptr;  // owned by the driver's document
};
