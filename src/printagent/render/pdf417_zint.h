// The PDF417 encoder behind the barcode generator: libzint, wrapped so that the rest of
// the agent sees only what it hands over (the data bytes, the rows and columns or an
// aspect ratio, the security level, the row height) and what it gets back (one module
// matrix per symbol). The wrapper adds what the library does not do: choosing the
// columns for an aspect ratio, and cutting the data of a Macro PDF417 document into
// symbols that each carry the document's control block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PDF417Settings {
  int columns = 0;          // data columns 1 to 30; 0 the encoder's choice
  int rows = 0;             // rows 3 to 90; 0 the encoder's choice
  int aspectWidth = 0;      // with both aspect numbers above 0 the columns are chosen so
  int aspectHeight = 0;     // that width : height of the symbol comes nearest to them
  int securityLevel = -1;   // 0 to 8; -1 the encoder's choice
  int rowHeight = 3;        // modules a row is high (the 1-to-10 setting)
  bool macro = false;       // Macro PDF417: the data go into as many symbols as they need
  std::string fileId;       // the Macro PDF417 file id: digits, a multiple of three long
};

// One symbol: rows x rowHeight module lines of width modules, 1 a dark module.
struct PDF417Symbol {
  int width = 0;
  int height = 0;
  int rows = 0;
  int columns = 0;
  std::vector<uint8_t> modules;  // height lines of width bytes
  bool Dark(int x, int y) const {
    return modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
  }
};

// Reads "columns:rows" into the settings' aspect numbers; false when the text is not two
// positive numbers with a colon between them.
bool PDF417SetAspectRatio(PDF417Settings& settings, std::string_view text);

struct ZintApi;

// EncodeNext's status when libzint cannot be loaded: message 229 is out already, naming
// the library and the loader's text.
inline constexpr int kPDF417LibraryMissing = -229;

// Whether libzint can be used; false after message 229.
bool PDF417EncoderAvailable();

// Encodes the symbols of one document in order.
class PDF417Encoder {
 public:
  PDF417Encoder(std::string_view data, const PDF417Settings& settings);
  // 1 and the next symbol; 0 when there is none left; or a negative encoder status
  // (PDF417StatusMessage gives its message).
  int EncodeNext(PDF417Symbol& symbol);

 private:
  int EncodeSegment(std::string_view segment, int index, int count, PDF417Symbol* symbol) const;
  int Split();

  std::string data_;
  PDF417Settings settings_;
  std::vector<std::string_view> segments_;
  bool split_ = false;
  std::size_t next_ = 0;
  const ZintApi* zint_ = nullptr;  // loaded by the first EncodeNext
};

// The message number that reports a negative status of the encoder.
int PDF417StatusMessage(int status);

// A new Macro PDF417 file id: different for every document the process makes.
std::string NewPDF417FileId();

// The largest side of a symbol image: the PCX header holds it in 16 bits.
inline constexpr int64_t kPDF417MaxImageSide = 65535;

// The symbol as the bytes of a 1-bit PCX image of modulePixels pixels a module at
// resolution dpi, turned clockwise by 90 x turn degrees. 0, or -1 when no PCX image can
// hold it.
int MakePDF417Image(const PDF417Symbol& symbol, int resolution, int modulePixels, int turn, std::string& image);
// Writes image bytes to path in one piece. 0, or -1 when the file cannot be written.
int WritePDF417ImageFile(const std::string& path, const std::string& image);
// Both: the symbol's PCX image written to path. 0 or -1.
int WritePDF417Image(const std::string& path, const PDF417Symbol& symbol, int resolution, int modulePixels, int turn);
