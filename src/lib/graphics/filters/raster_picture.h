// A decoded raster picture as a device-independent bitmap (24 bits a pixel, blue, green,
// red, rows from the top padded to 4 bytes), filled by the decoders through a row sink.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/row_sink.h"

struct FilterRaster {
  int32_t width = 0;
  int32_t height = 0;
  int64_t resolution = 0;  // dots per inch the file gives; 0 or below unknown
  std::size_t stride = 0;  // bytes a row
  std::vector<uint8_t> bits;
};

// Turns the decoders' rows (imaging/row_sink.h conventions) into the raster. Any fault the
// decoder reports fails the picture: a filter hands on whole pictures only.
class FilterRasterSink : public ImageRowSink {
 public:
  explicit FilterRasterSink(FilterRaster& raster) : raster_(raster) {}
  int Begin(const ImagePicture& picture) override;
  int Row(std::vector<uint8_t>& row) override;
  int End() override { return 1; }
  void Report(int, const char*) override { faulted_ = true; }

  // True when every row arrived and nothing was reported.
  bool Complete() const { return begun_ && !faulted_ && rows_ == raster_.height; }

 private:
  // The red, green and blue of pixel x of a row.
  void Pixel(const uint8_t* row, std::size_t x, uint8_t* rgb) const;

  FilterRaster& raster_;
  ImagePicture picture_;
  bool begun_ = false;
  bool faulted_ = false;
  int32_t rows_ = 0;
};
