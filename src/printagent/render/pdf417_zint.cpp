// PDF417 through libzint. The data go in as bytes (binary data mode, no character set
// interpretation); the symbol comes back as zint's module matrix (encoded_data, one bit
// a module, bit 0 of byte 0 the leftmost module), which this file turns into module lines
// and writes as a PCX image itself.
//
// PCX image written (128-byte header, numbers little-endian 16-bit):
//   OFFSET SIZE DESCRIPTION
//   0      1    manufacturer 10
//   1      1    version 5
//   2      1    encoding 1 (run-length)
//   3      1    bits per pixel 1
//   4      8    xmin 0, ymin 0, xmax width - 1, ymax height - 1
//   12     4    horizontal and vertical resolution in dots per inch
//   16     48   16-colour palette: entry 0 black, entry 1 white
//   64     1    reserved 0
//   65     1    planes 1
//   66     2    bytes per line (even)
//   68     2    palette information 1 (colour or black and white)
//   70     58   screen size 0, 0 and filler
// Rows from the top, a 0 bit black, each row run-length coded: a byte with its two top
// bits set is a count (low six bits) for the byte after it; any other byte stands for
// itself.
//
// libzint is loaded by the first PDF417 symbol a job encodes (port/shared_library.h).
#include "printagent/render/pdf417_zint.h"

#include <zint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "port/clock.h"
#include "port/shared_library.h"
#include "runtime/log.h"

// The libzint functions the encoder calls.
struct ZintApi {
  decltype(&ZBarcode_Create) create;
  decltype(&ZBarcode_Encode) encode;
  decltype(&ZBarcode_Delete) destroy;
};

namespace {

// Structured append count that stands in while the data are cut into segments: the
// largest count the control block holds, so that a segment that fits with it fits with
// the real count too.
constexpr int kPlaceholderCount = 99999;
constexpr int kMaxColumns = 30;
// The row height setting goes from 1 to 10 modules.
constexpr int kMaxRowHeight = 10;
// No symbol holds more than 2710 characters (digits, in numeric compaction): the longest
// piece a Macro segment is tried with.
constexpr std::size_t kMaxSymbolBytes = 2710;

bool BindZint(const port::SharedLibrary& lib, ZintApi& api, std::string& error) {
  return lib.Bind(api.create, "ZBarcode_Create", error) && lib.Bind(api.encode, "ZBarcode_Encode", error) &&
         lib.Bind(api.destroy, "ZBarcode_Delete", error);
}

// The library's functions, or nullptr after message 229.
const ZintApi* ZintLibrary() {
  // Never unloaded: an encoder may hold the table until the process ends.
  static auto* lib = new port::LazyLibrary<ZintApi>({QV_ZINT_SONAME}, BindZint);
  std::string error;
  const ZintApi* api = lib->Get(error);
  if (api == nullptr) MsgReportStr2(kPDF417LibraryMissing, lib->name().c_str(), error.c_str());
  return api;
}

struct ZintDeleter {
  const ZintApi* zint;
  void operator()(zint_symbol* s) const { zint->destroy(s); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool PDF417EncoderAvailable() { return ZintLibrary() != nullptr; }

bool PDF417SetAspectRatio(PDF417Settings& settings, std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto number = [](std::string_view t, int& out) {
    if (t.empty() || t.size() > 9) return false;
    out = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return out > 0;
  };
  int a = 0, b = 0;
  if (!number(text.substr(0, colon), a) || !number(text.substr(colon + 1), b)) return false;
  settings.aspectWidth = a;
  settings.aspectHeight = b;
  return true;
}

PDF417Encoder::PDF417Encoder(std::string_view data, const PDF417Settings& settings)
    : data_(data), settings_(settings) {
  if (settings_.rowHeight < 1) settings_.rowHeight = 3;
}

// Encodes one segment (index from 1 of count; count 0 for a plain symbol) with the
// settings' columns, or with the columns that best meet the aspect ratio. The symbol is
// filled only when one is asked for. 0 or a negative zint status.
int PDF417Encoder::EncodeSegment(std::string_view segment, int index, int count, PDF417Symbol* symbol) const {
  // The ranges of the symbology: columns 1 to 30, rows 3 to 90, security levels 0 to 8
  // (0 for the two sizes and -1 for the level leave the choice to the encoder); the row
  // height bounds the module matrix below.
  if (settings_.columns < 0 || settings_.columns > kMaxColumns || settings_.rows < 0 ||
      settings_.rowHeight > kMaxRowHeight ||
      (settings_.rows > 0 && (settings_.rows < 3 || settings_.rows > 90)) || settings_.securityLevel < -1 ||
      settings_.securityLevel > 8)
    return -ZINT_ERROR_INVALID_OPTION;
  const bool aspect = settings_.aspectWidth > 0 && settings_.aspectHeight > 0 && settings_.columns == 0;
  const double wanted = aspect ? std::log(static_cast<double>(settings_.aspectWidth) / settings_.aspectHeight) : 0;
  // One encoding with the columns given: the symbol, or nullptr with its status.
  int status = 0;
  auto encode = [&](int columns) {
    ZintSymbol s(zint_->create(), ZintDeleter{zint_});
    if (!s) {
      status = -ZINT_ERROR_MEMORY;
      return s;
    }
    s->symbology = BARCODE_PDF417;
    s->input_mode = DATA_MODE;
    s->option_1 = settings_.securityLevel >= 0 ? settings_.securityLevel : -1;
    s->option_2 = columns;
    s->option_3 = aspect ? 0 : settings_.rows;
    if (count >= 2) {
      s->structapp.index = index;
      s->structapp.count = count;
      std::snprintf(s->structapp.id, sizeof s->structapp.id, "%s", settings_.fileId.c_str());
    }
    const int r = zint_->encode(s.get(), reinterpret_cast<const unsigned char*>(segment.data()),
                                  static_cast<int>(segment.size()));
    // An option the encoder had to override is refused: the symbol would not be the one
    // the form asks for.
    if (r >= ZINT_ERROR || r == ZINT_WARN_INVALID_OPTION) {
      status = r == ZINT_WARN_INVALID_OPTION ? -ZINT_ERROR_INVALID_OPTION : -r;
      s.reset();
    }
    return s;
  };
  ZintSymbol best(nullptr, ZintDeleter{zint_});
  if (!aspect) {
    best = encode(settings_.columns);
    if (!best && status == -ZINT_ERROR_MEMORY) return status;
  } else {
    // The shape log(width / height) grows with the columns: the width by 17 modules a
    // column, the rows never more. Some column counts give no symbol (too few for the
    // data: more than 90 rows; the encoder refuses a few others too). So the columns
    // nearest the aspect ratio are the fewest that give a symbol whose shape reaches it,
    // or the most below those that give one: a search over 1 to 30 takes about six
    // encodings where trying them all takes thirty. Of two as near, the fewer columns.
    auto shape = [this](const zint_symbol& s) {
      return std::log(static_cast<double>(s.width) / (s.rows * settings_.rowHeight));
    };
    std::vector<ZintSymbol> tried;
    tried.reserve(kMaxColumns + 1);
    for (int c = 0; c <= kMaxColumns; ++c) tried.emplace_back(nullptr, ZintDeleter{zint_});
    std::vector<bool> done(kMaxColumns + 1, false);
    auto at = [&](int c) -> zint_symbol* {
      if (!done[static_cast<std::size_t>(c)]) {
        done[static_cast<std::size_t>(c)] = true;
        tried[static_cast<std::size_t>(c)] = encode(c);
      }
      return tried[static_cast<std::size_t>(c)].get();
    };
    // The first columns from `from` below `to` that give a symbol; 0 for none.
    auto firstSymbol = [&](int from, int to) {
      for (int c = from; c < to; ++c)
        if (at(c) != nullptr || status == -ZINT_ERROR_MEMORY) return c;
      return 0;
    };
    int reaching = kMaxColumns + 1;  // none yet
    for (int lo = 1, hi = kMaxColumns + 1; lo < hi;) {
      const int mid = lo + (hi - lo) / 2;
      const int c = firstSymbol(mid, hi);
      if (status == -ZINT_ERROR_MEMORY) return status;
      if (c == 0) {
        hi = mid;
      } else if (shape(*at(c)) >= wanted) {
        reaching = c;
        hi = mid;
      } else {
        lo = c + 1;
      }
    }
    int below = reaching - 1;
    while (below >= 1 && at(below) == nullptr) {
      if (status == -ZINT_ERROR_MEMORY) return status;
      --below;
    }
    double bestDistance = std::numeric_limits<double>::infinity();
    int bestColumns = 0;
    for (int c : {below, reaching}) {
      if (c < 1 || c > kMaxColumns || at(c) == nullptr) continue;
      const double distance = std::fabs(shape(*at(c)) - wanted);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestColumns = c;
      }
    }
    if (bestColumns > 0) best = std::move(tried[static_cast<std::size_t>(bestColumns)]);
  }
  if (!best) return status != 0 ? status : -ZINT_ERROR_INVALID_OPTION;
  if (symbol != nullptr) {
    symbol->width = best->width;
    symbol->rows = best->rows;
    symbol->height = best->rows * settings_.rowHeight;
    // Start 17 modules, row indicators 17 each, stop 18, every data column 17.
    symbol->columns = (best->width - 69) / 17;
    symbol->modules.assign(static_cast<std::size_t>(symbol->width) * static_cast<std::size_t>(symbol->height), 0);
    for (int row = 0; row < best->rows; ++row)
      for (int x = 0; x < best->width; ++x) {
        const bool dark = ((best->encoded_data[row][x >> 3] >> (x & 7)) & 1) != 0;
        for (int k = 0; k < settings_.rowHeight; ++k)
          symbol->modules[static_cast<std::size_t>(row * settings_.rowHeight + k) * static_cast<std::size_t>(best->width) +
                          static_cast<std::size_t>(x)] = dark ? 1 : 0;
      }
  }
  return 0;
}

// Cuts the data into the segments of the document: one for plain PDF417 and for Macro
// data that fit one symbol; otherwise, from the front, the longest piece that still fits a
// symbol with its control block.
int PDF417Encoder::Split() {
  split_ = true;
  const std::string_view all = data_;
  if (!settings_.macro || (all.size() <= kMaxSymbolBytes && EncodeSegment(all, 1, 0, nullptr) == 0)) {
    segments_.push_back(all);
    return 0;
  }
  std::string_view rest = all;
  while (!rest.empty()) {
    if (segments_.size() + 1 >= static_cast<std::size_t>(kPlaceholderCount)) return -ZINT_ERROR_TOO_LONG;
    const int index = static_cast<int>(segments_.size()) + 1;
    std::size_t lo = 0, hi = std::min(rest.size(), kMaxSymbolBytes);
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (EncodeSegment(rest.substr(0, mid), index, kPlaceholderCount, nullptr) == 0)
        lo = mid;
      else
        hi = mid - 1;
    }
    if (lo == 0) return EncodeSegment(rest.substr(0, 1), index, kPlaceholderCount, nullptr);
    segments_.push_back(rest.substr(0, lo));
    rest.remove_prefix(lo);
  }
  return 0;
}

int PDF417Encoder::EncodeNext(PDF417Symbol& symbol) {
  if (zint_ == nullptr) {
    zint_ = ZintLibrary();
    if (zint_ == nullptr) return kPDF417LibraryMissing;
  }
  if (!split_) {
    if (const int r = Split(); r < 0) return r;
  }
  if (next_ >= segments_.size()) return 0;
  const int count = segments_.size() >= 2 ? static_cast<int>(segments_.size()) : 0;
  const int r = EncodeSegment(segments_[next_], static_cast<int>(next_) + 1, count, &symbol);
  ++next_;
  return r < 0 ? r : 1;
}

// The one table from encoder status to message.
int PDF417StatusMessage(int status) {
  if (status == kPDF417LibraryMissing) return status;
  switch (-status) {
    case ZINT_ERROR_TOO_LONG: return -222;
    case ZINT_ERROR_MEMORY: return -223;
    case ZINT_ERROR_INVALID_OPTION: return -224;
    case ZINT_ERROR_INVALID_DATA: return -225;
    default: return -226;
  }
}

// Five groups of three digits, each below 900 as the control block wants them, from the
// process id, the time and a counter of the documents made.
std::string NewPDF417FileId() {
  static std::atomic<uint64_t> documents{0};
  const auto now = static_cast<uint64_t>(port::Now().time_since_epoch().count());
  uint64_t n = (now ^ (static_cast<uint64_t>(port::ProcessId()) << 40)) + documents.fetch_add(1) * 7919;
  std::string id;
  for (int g = 0; g < 5; ++g) {
    char group[4];
    std::snprintf(group, sizeof group, "%03u", static_cast<unsigned>(n % 900));
    id.insert(0, group);
    n /= 900;
  }
  return id;
}

int MakePDF417Image(const PDF417Symbol& symbol, int resolution, int modulePixels, int turn, std::string& image) {
  const bool across = turn == 1 || turn == 3;
  const int64_t imageWidth = int64_t{across ? symbol.height : symbol.width} * modulePixels;
  const int64_t imageHeight = int64_t{across ? symbol.width : symbol.height} * modulePixels;
  if (modulePixels < 1 || imageWidth < 1 || imageHeight < 1 || imageWidth > kPDF417MaxImageSide ||
      imageHeight > kPDF417MaxImageSide)
    return -1;
  const auto w = static_cast<int>(imageWidth), h = static_cast<int>(imageHeight);
  const int bytesPerLine = ((w + 7) / 8 + 1) / 2 * 2;

  image.clear();
  auto put16 = [&image](int v) {
    image += static_cast<char>(v & 0xFF);
    image += static_cast<char>((v >> 8) & 0xFF);
  };
  image += std::string("\x0a\x05\x01\x01", 4);
  for (int v : {0, 0, w - 1, h - 1, resolution, resolution}) put16(v);
  std::string palette(48, '\0');
  palette[3] = palette[4] = palette[5] = static_cast<char>(255);
  image += palette;
  image += std::string("\x00\x01", 2);
  put16(bytesPerLine);
  put16(1);
  image.append(58, '\0');

  // The module under image pixel (px, py) after the turn (1: 90 degrees anticlockwise on
  // the page, 2: 180, 3: 90 clockwise).
  auto dark = [&](int px, int py) {
    const int nx = px / modulePixels, ny = py / modulePixels;
    switch (turn) {
      case 1: return symbol.Dark(symbol.width - 1 - ny, nx);
      case 2: return symbol.Dark(symbol.width - 1 - nx, symbol.height - 1 - ny);
      case 3: return symbol.Dark(ny, symbol.height - 1 - nx);
      default: return symbol.Dark(nx, ny);
    }
  };
  // The modulePixels pixel rows of one module line are the same: each is made and coded
  // once and put in modulePixels times, so the work follows the file's size.
  std::vector<unsigned char> row(static_cast<std::size_t>(bytesPerLine));
  std::string coded;
  for (int py = 0; py < h; py += modulePixels) {
    std::fill(row.begin(), row.end(), 0xFF);
    for (int px = 0; px < w; ++px)
      if (dark(px, py)) row[static_cast<std::size_t>(px / 8)] &= static_cast<unsigned char>(~(0x80 >> (px % 8)));
    coded.clear();
    for (std::size_t i = 0; i < row.size();) {
      std::size_t run = 1;
      while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
      if (run > 1 || row[i] >= 0xC0) coded += static_cast<char>(0xC0 | run);
      coded += static_cast<char>(row[i]);
      i += run;
    }
    for (int k = 0; k < modulePixels && py + k < h; ++k) image += coded;
  }
  return 0;
}

int WritePDF417ImageFile(const std::string& path, const std::string& image) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return -1;
  bool ok = std::fwrite(image.data(), 1, image.size(), f.get()) == image.size();
  if (std::fclose(f.release()) != 0) ok = false;
  return ok ? 0 : -1;
}

int WritePDF417Image(const std::string& path, const PDF417Symbol& symbol, int resolution, int modulePixels, int turn) {
  std::string image;
  if (MakePDF417Image(symbol, resolution, modulePixels, turn, image) != 0) return -1;
  return WritePDF417ImageFile(path, image);
}
