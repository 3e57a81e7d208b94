// Images on label printers: ZPL II graphics inline (^GFA with ZPL's ASCII compression) or
// recalled from the printer's storage (^XG), TEC SG rasters, Intermec IPL graphics as
// columns of six-row groups, and Datamax DPL images recalled by name. The writers follow
// the image row protocol of image_output.h; on landscape pages the buffered writers turn
// the image by 270 degrees themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ImageRecord;

namespace drivers {

int ZPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int TECOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int IPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int DPLOutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);

// Names a graphic stored in the printer in ZPL stored-format and EPL stored-form mode. → 1.
int RecallStoredGraphic(const char* fileName, int x, int y);

// The level after the first "/" of the form's "zpllanguagelevel" printer option; 0 when
// none: stored graphics, above 0 inline graphics.
int GetZPLLanguageLevel();

// A row's hexadecimal text: a trailing run of digit becomes mark (an odd run keeps its
// first digit, which completes a byte).
void ZPLCompressTrailing(std::string& hexRow, char digit, char mark);
// Runs of two or more equal characters as ZPL repeat letters ("G".."Y" 1 to 19, "g".."z"
// 20 to 400) and the character; a row starting with "," or "!" stays as it is.
void ZPLCompressRuns(std::string& hexRow);
// One row as upper-case hexadecimal, compressed.
std::string ZPLEncodeRow(const uint8_t* row, std::size_t bytes);

// The image file's base name without directory and extension; stored names on ZPL and
// DPL printers are its first 8 characters in capitals.
std::string ImageBaseName(std::string_view fileName);
std::string StoredGraphicName(std::string_view fileName);

// Dots to TEC tenths of a millimetre at dpi, truncated.
long TECTenthsMm(double dots, int dpi);

// IPL graphic data: for each pixel column, one character per group of 8 buffer lines
// whose bit L is the pixel in line L.
std::string IPLGraphicColumns(int bytesPerRow, int lines, const uint8_t* buffer);

}  // namespace drivers
