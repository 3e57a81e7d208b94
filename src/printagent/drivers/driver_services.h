// The operations of the printer language drivers that the merge engine, the field
// formatting and the barcode generators call, behind one dispatch point.
//
// Every caller goes through the free functions below; each forwards to the one installed
// DriverServices implementation. The program installs its drivers at start-up; tests
// install the recording implementation (drivers/testing/recording_driver.h). With nothing
// installed, every operation reports that no driver is present and fails (-99), so a
// missing driver can never pass for output written.
//
// Results are 0 for success and a negative message number for failure unless a
// declaration says otherwise. All operations work on the process-wide job state and the
// current output language; the agent is single-threaded and nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MergeOptions;  // one option layer (printagent/merge/options.h)
struct FontInfo;      // a font description of the compiled form
struct ImageRecord;   // an image streamed row by row to the image writers
                      // (printagent/render/image_row.h)

// The TIFF values the PCL pass-through of CCITT-compressed data needs.
struct CCITTImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t compression = 0;  // 2 Modified Huffman, 3 Group 3, 4 Group 4
  int32_t fillOrder = 1;
  int32_t t4Options = 0;
  int32_t t6Options = 0;
};

// A text that a called routine may free and replace by a larger one; none is distinct
// from empty.
using TextHolder = std::optional<std::string>;

// The job's output handle: kOutputClosed before the destination is opened; after it,
// kOutputViaPort when the bytes go through the port or the Windows printer, any other
// value a command stream owned by the output channel.
using OutputHandle = std::intptr_t;
inline constexpr OutputHandle kOutputClosed = 0;
inline constexpr OutputHandle kOutputViaPort = -1;

// Phases of the image row protocol.
enum ImagePhase : int32_t { kImageBegin = 0, kImageRow = 1, kImageEnd = 2 };

class DriverServices {
 public:
  virtual ~DriverServices() = default;

  // --- Output bytes -----------------------------------------------------------------
  // Writes n bytes unchanged to the job's output (or the open PDF form file); 0, -99 or
  // a short byte count. Null bytes, n 0 or suppressed output write nothing and give 0.
  virtual int WriteOutput(const void* bytes, std::size_t n) = 0;
  virtual int WriteOutputString(const char* text) = 0;

  // --- Position and rules -----------------------------------------------------------
  virtual int MoveCursor(int x, int y, int font) = 0;  // → 1
  virtual int EmitCursorMove(int x, int y, int font) = 0;
  virtual int DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY,
                       int colour) = 0;
  virtual int ScaleBarWidth(int width) = 0;  // → width in device units
  virtual int RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2,
                        int& y2) = 0;    // → 1
  virtual int RestorePageOffsets() = 0;  // → 0

  // --- Barcodes ---------------------------------------------------------------------
  // Writes the printer's own barcode command for a barcode field (text mode 100 and up):
  // the value in the output symbol set, the origin, the human-readable font, 1, the page
  // orientation word, the type number, the bar height, the text mode less 100, the four
  // bar and four space widths and the check mode. The field rotation is that of the
  // current barcode placement (printagent/render/barcode_field.h). Callers ignore the
  // result.
  virtual int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type,
                                    int height, int textMode, const int32_t* barWidths, const int32_t* spaceWidths,
                                    int checkMode) = 0;

  // --- Fields and text --------------------------------------------------------------
  // bufferSize, when given, is updated when the holder's text is replaced.
  virtual int OutputField(TextHolder& value, std::size_t* bufferSize) = 0;
  virtual int OutputCurrentField(const char* record, std::size_t size) = 0;  // → lines used
  virtual int AddFieldDataLines(const char* text) = 0;
  virtual int FlushPendingField() = 0;  // → lines output, or the first negative status
  virtual int RunDeferredCommands() = 0;
  virtual int OutputFieldData(TextHolder& text, int flag) = 0;
  virtual int OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation,
                              int colour) = 0;
  // reserved is always 0 from the callers.
  virtual int OutputTextString(const char* text, std::size_t length, int font, int reserved, int flag) = 0;
  virtual int ZPLEndStoredField() = 0;
  virtual int EPLPadStoredFields() = 0;

  // --- Fonts ------------------------------------------------------------------------
  virtual int SelectDeviceFont(int formFont) = 0;
  virtual int DownloadFont(int font) = 0;
  virtual int DownloadScalableFont(int font) = 0;
  virtual void MarkFontDownloaded(int font, bool scalable) = 0;
  virtual int LoadWindowsFontWidths(int font) = 0;  // → -1 no match, 0 widths stored
  // → 0 when a Windows font matches; faceName receives its name.
  virtual int MatchWindowsFont(const FontInfo& description, bool strict, std::string& faceName) = 0;
  virtual void ListWindowsFonts(std::vector<int32_t>& fontSymSets, std::vector<int32_t>& overrideSymSets) = 0;
  virtual void GdiSetTextColour(int colour) = 0;
  // Sends the command that selects colour n of palette 0 in the current output language
  // (PCL, PostScript, PDF, the ISO 6429 page language; nothing for the others).
  virtual int OutputColour(int n) = 0;

  // --- Document and page ------------------------------------------------------------
  virtual int StartDocument() = 0;
  virtual int EndJobOutput() = 0;
  virtual int AddStoredResource(const char* name, char kind) = 0;  // → 1, or 0 (-4)
  virtual void ClearStoredResources() = 0;
  virtual int FindFormPageByName(const char* name) = 0;  // → 1-based page, 0 none
  virtual int BeginSubformPlacement(const char* text, int& page) = 0;
  virtual int GetPCLXLUnits() = 0;
  virtual void SetPCLXLUnits(const char* text) = 0;
  // The PCL XL encoder: a tagged attribute value, an attribute id, an operator.
  virtual int PCLXLAttrUByte(uint8_t value) = 0;                          // tag 0xC0
  virtual int PCLXLAttrUInt16(uint16_t value) = 0;                        // tag 0xC1
  virtual int PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n) = 0;  // tag 0xC8
  virtual int PCLXLAttrId(uint8_t id) = 0;                                // tag 0xF8
  virtual int PCLXLOperator(uint8_t op) = 0;
  virtual int PDFSecondPass() = 0;

  // --- Label printers ---------------------------------------------------------------
  virtual void MapLabelPosition(int& x, int& y, int font) = 0;
  virtual int SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset) = 0;
  virtual int ZPLSelectFont(int font, int rotation) = 0;
  virtual int IPLEnterProgramMode() = 0;
  virtual int IPLExitProgramMode() = 0;
  virtual int IPLSelectFormat() = 0;
  virtual int IPLNextFieldNumber() = 0;
  virtual int IPLNextGraphicNumber() = 0;
  virtual void IPLResetCounters() = 0;
  virtual void IPLResetFieldOrigin(int flag, int x, int y) = 0;
  virtual int TECReadPageVars() = 0;

  // --- Windows printer (output languages 6 and 20) ----------------------------------
  virtual int OpenWindowsPrinter(const char* name) = 0;
  virtual int WindowsEndPage() = 0;
  virtual void GDICloseDocument() = 0;
  virtual int GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay) = 0;
  virtual void GDIFreeOverlays() = 0;
  virtual void GDISaveState() = 0;
  virtual void GDIRestoreState() = 0;
  // → 1, or 0 (message -3004) when memory runs out.
  virtual int GDIOutputImage(int phase, const uint8_t* row, int x, int y, ImageRecord& image) = 0;

  // --- Document end, output destination, PDF finish, page set-up ---------------------
  virtual int EndDocument() = 0;
  virtual int CloseOutputDestination() = 0;  // → 0, -8 or -99
  virtual int FinishPDFOutput() = 0;         // → 0 or -99
  // → 1 success (handle set), 0 failure (message -2 reported), -18 no PDF file name.
  virtual int OpenOutputDestination(OutputHandle& handle) = 0;
  virtual int SetDuplexOption(const char* text, MergeOptions& layer) = 0;
  virtual int SetInputTrayOption(const char* text, MergeOptions& layer) = 0;
  virtual int SetOutputTrayOption(const char* text, MergeOptions& layer) = 0;

  // --- Form start and page flow -----------------------------------------------------
  // Begins form page n (0-based); 0, 6 (beyond the last print range), -107, -99 or an
  // error of the page start. reentry 0 makes n current and counts a physical page.
  virtual int BeginPage(int page, int reentry) = 0;
  // Ends the current physical page and begins form page nextPage; 0 or the first error.
  virtual int EndPage(int nextPage) = 0;
  // Prepares the overlay of form page pageIndex as printer macro macroNumber.
  virtual int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                               bool allowDeferral) = 0;
  virtual void PSBeginGlobalDict(int lineEnd) = 0;
  virtual void PSEndGlobalDict(int lineEnd) = 0;
  virtual int PCLSendModeF() = 0;
  virtual int InitPrinterVolume() = 0;
  // Decode a pending raw setting of the layer for the current output language and
  // replace the layer's option text (zSTrayIn, zSTrayOut, zSDuplexOption) with the result.
  virtual int DecodeInputTray(MergeOptions& layer, const char* setting) = 0;
  virtual int DecodeOutputTray(MergeOptions& layer, const char* setting) = 0;
  virtual int DecodeDuplex(MergeOptions& layer, const char* setting) = 0;
  // The PDF form resources of a new form (output language 98), ending the previous form's:
  // key receives the name its FORM record gives (printagent/drivers/pdf_form_files.h);
  // 0, -18 or -99. While the switch is on, WriteOutput writes into the form's resources
  // instead of the job output.
  virtual int OpenPdfFormFile(std::string& key) = 0;
  virtual void SetPdfFormFileSwitch(bool on) = 0;

  // --- Images -----------------------------------------------------------------------
  // The writers of the image row protocol (printagent/render/image_row.h): phase 0
  // begins an image at (x, y) in device dots, rowOrName then being the graphic's
  // NUL-terminated name; phase 1 gives one row of image.bytesPerRow bytes; phase 2 ends
  // the image. → 1, 0 when the language has no writer, or a negative error.
  // OutputImage takes monochrome images, OutputColourImage RGB, palette and grey ones.
  virtual int OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) = 0;
  virtual int OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) = 0;
  // Sets image.scale from the device resolution, the image's resolution and its box.
  virtual void ComputeImageScale(ImageRecord& image) = 0;
  // ZPL and EPL stored-form modes: names a graphic stored in the printer. → 1
  virtual int RecallStoredGraphic(const char* fileName, int x, int y) = 0;
  // The Metacode image writer; phase 3 places again an image sent before in this job,
  // rowOrName being the graphic's file name whose Metacode image table entry
  // (FindImageName) holds what the writer recorded for it. → 1, -18 or -4.
  virtual int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) = 0;
  // CCITT data sent undecoded: the document variables of the PCL templates (0 or a
  // negative status), then the data in phases as above, each phase 1 piece being
  // image.bytesPerRow bytes of compressed data.
  virtual int PCLOutputCCITTImage(const CCITTImageInfo& info) = 0;
  virtual int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) = 0;
};

// Installs the implementation every operation forwards to (nullptr: none). The caller
// keeps it alive while installed.
void InstallDriverServices(DriverServices* driver);
DriverServices* InstalledDriverServices();

// Installs a driver for the lifetime of the guard and restores the previous one.
class ScopedDriverServices {
 public:
  explicit ScopedDriverServices(DriverServices& driver);
  ~ScopedDriverServices();
  ScopedDriverServices(const ScopedDriverServices&) = delete;
  ScopedDriverServices& operator=(const ScopedDriverServices&) = delete;

 private:
  DriverServices* previous_;
};

// The forwarding operations, one per member above.
int WriteOutput(const void* bytes, std::size_t n);
int WriteOutputString(const char* text);
int MoveCursor(int x, int y, int font);
int EmitCursorMove(int x, int y, int font);
int DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY, int colour);
int ScaleBarWidth(int width);
int RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2);
int RestorePageOffsets();
int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type, int height,
                          int textMode, const int32_t* barWidths, const int32_t* spaceWidths, int checkMode);
int OutputField(TextHolder& value, std::size_t* bufferSize);
int OutputCurrentField(const char* record, std::size_t size);
int AddFieldDataLines(const char* text);
int FlushPendingField();
int RunDeferredCommands();
int OutputFieldData(TextHolder& text, int flag);
int OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour);
int OutputTextString(const char* text, std::size_t length, int font, int reserved, int flag);
int ZPLEndStoredField();
int EPLPadStoredFields();
int SelectDeviceFont(int formFont);
int DownloadFont(int font);
int DownloadScalableFont(int font);
void MarkFontDownloaded(int font, bool scalable);
int LoadWindowsFontWidths(int font);
int MatchWindowsFont(const FontInfo& description, bool strict, std::string& faceName);
void ListWindowsFonts(std::vector<int32_t>& fontSymSets, std::vector<int32_t>& overrideSymSets);
void GdiSetTextColour(int colour);
int OutputColour(int n);
int StartDocument();
int EndJobOutput();
int AddStoredResource(const char* name, char kind);
void ClearStoredResources();
int FindFormPageByName(const char* name);
int BeginSubformPlacement(const char* text, int& page);
int GetPCLXLUnits();
void SetPCLXLUnits(const char* text);
int PCLXLAttrUByte(uint8_t value);
int PCLXLAttrUInt16(uint16_t value);
int PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n);
int PCLXLAttrId(uint8_t id);
int PCLXLOperator(uint8_t op);
int PDFSecondPass();
void MapLabelPosition(int& x, int& y, int font);
int SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset);
int ZPLSelectFont(int font, int rotation);
int IPLEnterProgramMode();
int IPLExitProgramMode();
int IPLSelectFormat();
int IPLNextFieldNumber();
int IPLNextGraphicNumber();
void IPLResetCounters();
void IPLResetFieldOrigin(int flag, int x, int y);
int TECReadPageVars();
int OpenWindowsPrinter(const char* name);
int WindowsEndPage();
void GDICloseDocument();
int GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay);
void GDIFreeOverlays();
void GDISaveState();
void GDIRestoreState();
int GDIOutputImage(int phase, const uint8_t* row, int x, int y, ImageRecord& image);
int EndDocument();
int CloseOutputDestination();
int FinishPDFOutput();
int OpenOutputDestination(OutputHandle& handle);
int SetDuplexOption(const char* text, MergeOptions& layer);
int SetInputTrayOption(const char* text, MergeOptions& layer);
int SetOutputTrayOption(const char* text, MergeOptions& layer);
int BeginPage(int page, int reentry);
int EndPage(int nextPage);
int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                     bool allowDeferral);
void PSBeginGlobalDict(int lineEnd);
void PSEndGlobalDict(int lineEnd);
int PCLSendModeF();
int InitPrinterVolume();
int DecodeInputTray(MergeOptions& layer, const char* setting);
int DecodeOutputTray(MergeOptions& layer, const char* setting);
int DecodeDuplex(MergeOptions& layer, const char* setting);
int OpenPdfFormFile(std::string& key);
void SetPdfFormFileSwitch(bool on);
int OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
void ComputeImageScale(ImageRecord& image);
int RecallStoredGraphic(const char* fileName, int x, int y);
int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image);
int PCLOutputCCITTImage(const CCITTImageInfo& info);
int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image);
