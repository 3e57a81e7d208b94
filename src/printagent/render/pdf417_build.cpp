// PDF417 (type 21) and Macro PDF417 (type 25) symbols of a barcode field. The encoder
// (pdf417_zint.h) makes the symbols; each is written as a PCX image into a temporary file
// and the first is printed as a graphic at once. The files are recorded in the agent's own
// list (merge/pdf417_files.h) for removal, and named in GROUP variables for the form:
//
//   PDF_0, PDF_RES            the file of the last PDF417 symbol and its resolution
//   MPDF_0 ... MPDF_<n-1>     the file of each Macro PDF417 symbol; MPDF_<n> empty
//   MPDF_COUNT, MPDF_RES      their number and resolution; MPDF_COUNTER 1
//
// Description words used:
//   3 mode word: below 1 sizes by an aspect ratio, 1 and up by explicit rows and
//     columns; its absolute value 1 to 10 is the row height in modules (at least and by
//     default 3)
//   4 module width X in 1/300 inch      5 security level 0 to 8
//   6 columns (measuring: receives the symbol's columns)
//   7 rows (measuring: receives the rows)
//   8 low 16 bits: device resolution R
//   11 field rotation (measuring: receives the symbol height in modules)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "printagent/drivers/driver_services.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/pdf417_files.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/variables.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_generators.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_io.h"
#include "printagent/render/image_row.h"
#include "printagent/render/pdf417_zint.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/symset_convert.h"

namespace {

constexpr int kFieldEntry = 1;
constexpr int kFieldOverflow = 2;

// The value in the field symbol set, and in PC-8 when PDF417Convert is on; the value as
// it stands when a conversion is not possible.
std::string ConvertedValue(std::string_view value) {
  const JobState& j = Job();
  std::string text(value);
  auto convert = [&text](int from, int to) {
    if (from < 0 || to < 0 || from == to || text.empty()) return;
    std::string out;
    if (SymSetConvertAlloc(from, to, text.data(), text.size(), out) == 0) text = std::move(out);
  };
  const int field = j.active.fieldsymbolset;
  convert(j.active.inputsymbolset, field);
  if (j.active.PDF417Convert > 0) convert(field < 0 ? j.active.inputsymbolset : field, kSymSetPC8);
  return text;
}

const char* FieldName() {
  const char* name = StrPoolGet(CurrentBarcodePlacement().nameId);
  return name != nullptr ? name : "";
}

void SetGroupInt(const std::string& name, int value) { SetVar(kScopeGroup, name, std::to_string(value).c_str()); }

// Whether a symbol of md device dots a module at R dpi can be printed: it fits the current
// form page upright or turned (where the field puts it is the form's affair), and its
// image of pixels a module is one the graphic readers take. Without a page of known size
// only the image is bounded. The module width comes from the form, so a symbol can be
// asked for that is larger than any page; writing its image would take minutes and
// gigabytes. A module of no pixels is left to the image writer, which refuses it.
bool SymbolFitsPage(const PDF417Symbol& symbol, int md, int R, int pixels) {
  if (pixels < 1) return true;
  const int64_t imageWidth = int64_t{symbol.width} * pixels, imageHeight = int64_t{symbol.height} * pixels;
  if (!ImageSizeAcceptable(imageWidth, imageHeight) || imageWidth > kPDF417MaxImageSide ||
      imageHeight > kPDF417MaxImageSide)
    return false;
  const JobState& j = Job();
  const FormPage* page = CurrentFormPage();
  if (page == nullptr || page->pageWidth <= 0 || page->pageHeight <= 0) return true;
  // Sides in inches: the symbol's in device dots at R, the page's in form dots.
  const double symbolWide = static_cast<double>(symbol.width) * md / R;
  const double symbolHigh = static_cast<double>(symbol.height) * md / R;
  const double pageWide = static_cast<double>(page->pageWidth) / (j.xdpi > 0 ? j.xdpi : 300);
  const double pageHigh = static_cast<double>(page->pageHeight) / (j.ydpi > 0 ? j.ydpi : 300);
  return std::max(symbolWide, symbolHigh) <= std::max(pageWide, pageHigh) &&
         std::min(symbolWide, symbolHigh) <= std::min(pageWide, pageHigh);
}

// The plain PDF417 symbols built last, with the PCX images made of them: a form prints
// the same symbol on every page (bank details, a registration, a return address), and
// encoding it again, with its image, would cost the same each page. A symbol is reused
// only for the same bytes and the same settings; Macro PDF417 never (every document has
// a file id of its own). Kept for the process, the last kSymbolsKept of them.
struct KeptImage {
  int resolution = 0, pixels = 0, turn = 0;
  std::string bytes;
};
struct KeptSymbol {
  std::string key;
  PDF417Symbol symbol;
  std::vector<KeptImage> images;
};
constexpr std::size_t kSymbolsKept = 32;

std::vector<KeptSymbol>& KeptSymbols() {
  static std::vector<KeptSymbol> kept;
  return kept;
}

std::string SymbolKey(const std::string& text, const PDF417Settings& s) {
  std::string key;
  for (int v : {s.columns, s.rows, s.aspectWidth, s.aspectHeight, s.securityLevel, s.rowHeight}) {
    key += std::to_string(v);
    key += ',';
  }
  return key + text;
}

// The kept symbol of key, moved to the front; nullptr when there is none.
KeptSymbol* FindKeptSymbol(const std::string& key) {
  std::vector<KeptSymbol>& kept = KeptSymbols();
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i].key == key) {
      const auto at = kept.begin() + static_cast<std::ptrdiff_t>(i);
      std::rotate(kept.begin(), at, at + 1);
      return &kept.front();
    }
  return nullptr;
}

KeptSymbol& KeepSymbol(const std::string& key, const PDF417Symbol& symbol) {
  std::vector<KeptSymbol>& kept = KeptSymbols();
  if (kept.size() >= kSymbolsKept) kept.pop_back();
  kept.insert(kept.begin(), KeptSymbol{key, symbol, {}});
  return kept.front();
}

// The symbol's PCX image at the resolution, module pixels and turn: made once for each.
const std::string* SymbolImage(KeptSymbol& kept, int resolution, int pixels, int turn) {
  for (const KeptImage& i : kept.images)
    if (i.resolution == resolution && i.pixels == pixels && i.turn == turn) return &i.bytes;
  KeptImage image{resolution, pixels, turn, {}};
  if (MakePDF417Image(kept.symbol, resolution, pixels, turn, image.bytes) != 0) return nullptr;
  kept.images.push_back(std::move(image));
  return &kept.images.back().bytes;
}

// Encodes a plain PDF417 symbol, or takes the kept one of the same value and settings.
// 1 with the symbol, or the encoder's negative status.
int PlainSymbol(const std::string& text, const PDF417Settings& settings, KeptSymbol*& kept) {
  // A kept symbol is still the encoder's: without the library there is none.
  if (!PDF417EncoderAvailable()) return kPDF417LibraryMissing;
  const std::string key = SymbolKey(text, settings);
  kept = FindKeptSymbol(key);
  if (kept != nullptr) return 1;
  PDF417Encoder encoder(text, settings);
  PDF417Symbol symbol;
  const int status = encoder.EncodeNext(symbol);
  if (status <= 0) return status;
  kept = &KeepSymbol(key, symbol);
  return 1;
}

}  // namespace

int BuildPDF417(const BarcodeBuild& b) {
  DeletePDF417TempFiles();

  int R = b.spaces[0] & 0xFFFF;
  if (R <= 0) R = 300;
  const int X = b.bars[0];
  // Module width in device dots from X in 1/300 inch, in the device's hundreds of dpi.
  const int md = SatInt(int64_t{(R + 50) / 100} * X / 3);
  const int r = R < 300 ? R : 300;
  const int pixels = static_cast<int>(std::lround(static_cast<double>(md) / R * r));

  PDF417Settings settings;
  const int mode = b.checkMode;
  if (mode < 1) {
    int columns = b.bars[2], rows = b.bars[3];
    if (columns > 10) columns /= 10, rows /= 10;
    if (rows > 100) columns /= 100, rows /= 100;
    char aspect[32];
    std::snprintf(aspect, sizeof aspect, "%d:%d", columns, rows);
    PDF417SetAspectRatio(settings, aspect);
  } else {
    settings.columns = b.bars[2];
    settings.rows = b.bars[3];
  }
  settings.securityLevel = b.bars[1];
  const int setting = mode < 0 ? -mode : mode;
  // The setting is the row height in modules, not below the three the symbology asks for.
  if (setting >= 1 && setting <= 10) settings.rowHeight = setting < 3 ? 3 : setting;
  settings.macro = b.type == kBarMacroPDF417;
  if (settings.macro) settings.fileId = NewPDF417FileId();

  const std::string text = ConvertedValue(b.value);
  PDF417Encoder encoder(text, settings);
  PDF417Symbol symbol;
  KeptSymbol* kept = nullptr;
  int count = 0;
  int width = 0;
  for (;;) {
    const int status = settings.macro ? encoder.EncodeNext(symbol) : PlainSymbol(text, settings, kept);
    if (status == 0) break;
    if (kept != nullptr) symbol = kept->symbol;
    if (status < 0) {
      const int message = PDF417StatusMessage(status);
      // A library that could not be loaded has said so itself.
      if (message != kPDF417LibraryMissing) MsgReportStr(message, FieldName());
      return message;
    }
    if (!b.draw) {
      b.bars[2] = symbol.columns;
      b.bars[3] = symbol.rows;
      b.spaces[3] = symbol.height;
      return symbol.width;
    }

    if (!SymbolFitsPage(symbol, md, R, pixels)) {
      MsgReportStr(-227, FieldName());
      return -227;
    }
    const std::optional<std::string> file = FileGetTempName("", "qvm");
    if (!file) {
      MsgReportStr(-226, FieldName());
      return -226;
    }
    AddPDF417TempFile(*file);
    // The origin moves so that the turned symbol keeps the field's corner.
    const int rotation = b.spaces[3];
    int x = b.x, y = b.y, turn = 0;
    switch (rotation) {
      case 90: y = SatAdd(y, -int64_t{symbol.width} * md), turn = 1; break;
      case 180:
        x = SatAdd(x, -int64_t{symbol.width} * md), y = SatAdd(y, -int64_t{symbol.height} * md), turn = 2;
        break;
      case 270: x = SatAdd(x, -int64_t{symbol.height} * md), turn = 3; break;
      default: break;
    }
    const std::string* keptImage = kept != nullptr ? SymbolImage(*kept, r, pixels, turn) : nullptr;
    if (kept != nullptr ? keptImage == nullptr || WritePDF417ImageFile(*file, *keptImage) != 0
                        : WritePDF417Image(*file, symbol, r, pixels, turn) != 0) {
      MsgReportStr(-226, FieldName());
      return -226;
    }
    if (count == 0) {
      MoveCursor(x, y, 0);
      GraphicSpec spec;
      spec.fileName = *file;
      spec.type = "pcx";
      spec.resolution = r;
      // A symbol the output cannot take fails the field rather than leave it empty.
      if (int printed = PrintGraphicFile(&spec); printed < 0) return printed;
      width = SatInt(int64_t{symbol.width} * md);
    }
    if (!settings.macro) {
      SetVar(kScopeGroup, "PDF_0", file->c_str());
      SetGroupInt("PDF_RES", r);
      return width;
    }
    SetVar(kScopeGroup, "MPDF_" + std::to_string(count), file->c_str());
    ++count;
  }
  if (settings.macro) {
    SetGroupInt("MPDF_COUNT", count);
    SetVar(kScopeGroup, "MPDF_" + std::to_string(count), "");
    SetGroupInt("MPDF_RES", r);
    SetGroupInt("MPDF_COUNTER", 1);
    if (count >= 2) {
      FireEvent(kFieldEntry, FieldName(), nullptr);
      FireEvent(kFieldOverflow, FieldName(), nullptr);
    }
  }
  return width;
}
