// Records of the loaded compiled form that the job state holds. The form loader
// (form_loader.*) and the section readers (form_sections.*) fill them; they live until
// the next form is loaded or the job ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "printagent/merge/form_file_version.h"

// A font description of the form: the ten words of a regular or scalable font, and the
// search key of the font matcher (where -1 and -2 act as wildcards).
struct FontInfo {
  std::string name;
  int32_t id = 0;
  int32_t B = 0;  // weight
  int32_t I = 0;  // italic style
  int32_t S = 0;  // size in tenths of a point
  int32_t P = 0;  // pitch
  int32_t F = 0;
  int32_t seventh = 0;
  int32_t symbolSet = 0;
  int32_t flags = 0;
  bool operator==(const FontInfo&) const = default;
};

// An opaque byte string of the form for the drivers; absent when `present` is false.
struct FormBlob {
  bool present = false;
  std::string bytes;
};

// One field of a form page. The name lives in the string pool (0: no name).
struct FormField {
  int32_t nameId = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  int32_t lines = 0;
  int32_t charsPerLine = 0;
  int32_t font = 0;
  int32_t lineSpacing100 = 0;  // line spacing in dots x 100
  int32_t alignment = 0;
  int32_t width = 0;
  int32_t depth = 0;
  int32_t rotation = 0;
  uint8_t used = 0;
  uint8_t eventState = 0;
};

// Further settings of one field, parallel to the page's field array.
struct FieldDetail {
  uint8_t type = 0;
  uint8_t settings[6] = {};
  std::string texts[5];  // only texts[1], the field's picture, is filled
  uint8_t colour = 0;
  uint8_t paramFlag = 0;
  int32_t values[5] = {};  // values[2] is the content kind; 5 marks an inline graphic
  uint8_t trailing[3] = {};
};

// One page of the form.
struct FormPage {
  std::string name;  // at most 152 bytes
  int32_t orientation = 0;
  int64_t dataOffset = 0;  // the page's fixed content
  int32_t dataSize = 0;
  int32_t originX = 0;  // printable origin and extent in dots
  int32_t originY = 0;
  int32_t printWidth = 0;
  int32_t printHeight = 0;
  int32_t pageWidth = 0;
  int32_t pageHeight = 0;
  int32_t number = 0;  // 1-based
  int32_t originUnset = 0;
  int32_t duplexMark = 0;   // 1 H, 2 D, 3 T
  int32_t bindingMark = 0;  // 1 M, 2 S
  int64_t fieldSection = 0;  // file position behind the page's field count
  int32_t fieldCount = 0;
  bool fieldsLoaded = false;
  std::vector<FormField> fields;
  int64_t detailSectionOld = 0;
  int64_t detailSectionNew = 0;
  std::vector<FieldDetail> details;  // empty: none loaded
  int32_t macro = -1;                // printer macro holding the overlay; -1 none
};

// One regular or scalable font definition of the form.
struct FontDef {
  int32_t charWidth = 0;
  int32_t height = 0;
  int32_t symbolSet = 0;
  std::string descriptor;
  int64_t downloadOffset = 0;
  int32_t downloadSize = 0;
  bool downloaded = false;
  int32_t scalableLink = -1;
  int32_t flags = 0;
  std::vector<int32_t> widths;  // empty: no width table
  std::shared_ptr<const std::vector<int32_t>> barcodeParams;  // 12 values, or null
};

// One document variable of the form; data are read on first use.
struct NamedItem {
  std::string name;
  int64_t offset = 0;
  int32_t size = 0;
  bool loaded = false;
  std::string data;
};

struct TrayAssignment {
  int32_t tray = 0;
  int32_t assigned = 0;
  std::string name;  // at most 49 characters
};

struct PaletteColour {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  std::string name;
};

struct ColourPalette {
  std::string name;
  std::vector<PaletteColour> colours;
};

// Everything of the loaded form that has no older field of the job state.
struct LoadedForm {
  std::string path;  // the file as opened
  bool lightLoaded = false;
  std::string memory;  // in-memory copy of the file (io_memory bit 0), else empty
  bool inMemory = false;
  int64_t memoryPos = 0;
  int64_t fileSize = 0;
  // The open file's version (form_file_version.h); whether the copy is its bytes, and
  // whether the file changed while the copy was read.
  FormFileVersion version;
  bool copyIsVersion = false;
  bool copyChanged = false;
  int32_t pageCount = 0;
  int32_t dataSymbolSet = 0;
  int32_t deviceType = 0;
  int32_t orientation = 0;
  uint8_t keptBytes[4] = {};
  std::string timestamp;  // 12 characters
  // Header blobs.
  FormBlob prologue, macroBegin, macroEnd, macroCall, pageEnd, cursorTemplate, printTemplate,
      beginPage, keptMacros;
  // Library record blobs and settings.
  bool hasLibrary = false;
  FormBlob libMacroBegin, libMacroEnd, epilogue, jobSlotBlob;
  FormBlob printerOptions[10];
  int64_t regularFontNames = 0;
  int64_t scalableFontNames = 0;
  int64_t namedItemSection = 0;
  int64_t resourceIndex = 0;
  int32_t thousandths[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  int32_t imageXdpi = 0;
  int32_t imageYdpi = 0;
  std::string duplexWord;
  std::vector<NamedItem> namedItems;
  std::vector<TrayAssignment> trays;
  std::vector<ColourPalette> palettes;  // 0 or 1
  int32_t firstPage = 0;  // 0-based page the form start begins (a ^form page name)
};
