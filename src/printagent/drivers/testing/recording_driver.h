// A driver that records every call with its arguments, for tests that check what the
// merge engine asked of the printer language drivers. It writes nothing anywhere: the
// bytes given to WriteOutput and WriteOutputString are kept in output().
//
// Each operation gives the success result the drivers define (1 for MoveCursor,
// RotateBox, AddStoredResource, GDIOutputImage and OpenOutputDestination, the width for
// ScaleBarWidth, 600 for GetPCLXLUnits, 0 for the rest) unless a test sets another with
// SetResult. The recording is test support, not an output driver.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "printagent/drivers/driver_services.h"

struct DriverCall {
  std::string operation;
  std::vector<std::string> args;  // decimal numbers; texts as given, "(none)" for null
};

class RecordingDriver final : public DriverServices {
 public:
  const std::vector<DriverCall>& calls() const { return calls_; }
  const std::string& output() const { return output_; }
  // Every later call of the operation gives result (WriteOutput with a negative result
  // keeps no bytes).
  void SetResult(std::string_view operation, int result);
  // How many times the operation was called.
  int Count(std::string_view operation) const;
  // The calls as "Operation(arg,arg)" lines, in order.
  std::string Trace() const;
  void Clear();
  // Called with each call as it is recorded, before its result is given (tests that need a
  // driver's effect on the job state, such as the current page a page start sets).
  void SetCallHook(std::function<void(const DriverCall&)> hook) { hook_ = std::move(hook); }
  // The rows given to the image writers (OutputImage, OutputColourImage, OutputImageDJDE,
  // PSOutputCCITTImage), bytes-per-row bytes each, in order. Benchmarks
  // turn the keeping off.
  const std::vector<std::string>& imageRows() const { return imageRows_; }
  void SetKeepImageRows(bool keep) { keepImageRows_ = keep; }
  // Every later ComputeImageScale sets this scale (until then it leaves the scale).
  void SetImageScale(double scale) {
    imageScale_ = scale;
    imageScaleSet_ = true;
  }

  int WriteOutput(const void* bytes, std::size_t n) override;
  int WriteOutputString(const char* text) override;
  int MoveCursor(int x, int y, int font) override;
  int EmitCursorMove(int x, int y, int font) override;
  int DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY,
               int colour) override;
  int ScaleBarWidth(int width) override;
  int RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2) override;
  int RestorePageOffsets() override;
  int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type, int height,
                            int textMode, const int32_t* barWidths, const int32_t* spaceWidths,
                            int checkMode) override;
  int OutputField(TextHolder& value, std::size_t* bufferSize) override;
  int OutputCurrentField(const char* record, std::size_t size) override;
  int AddFieldDataLines(const char* text) override;
  int FlushPendingField() override;
  int RunDeferredCommands() override;
  int OutputFieldData(TextHolder& text, int flag) override;
  int OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) override;
  int OutputTextString(const char* text, std::size_t length, int font, int reserved, int flag) override;
  int ZPLEndStoredField() override;
  int EPLPadStoredFields() override;
  int SelectDeviceFont(int formFont) override;
  int DownloadFont(int font) override;
  int DownloadScalableFont(int font) override;
  void MarkFontDownloaded(int font, bool scalable) override;
  int LoadWindowsFontWidths(int font) override;
  int MatchWindowsFont(const FontInfo& description, bool strict, std::string& faceName) override;
  void ListWindowsFonts(std::vector<int32_t>& fontSymSets, std::vector<int32_t>& overrideSymSets) override;
  void GdiSetTextColour(int colour) override;
  int OutputColour(int n) override;
  int StartDocument() override;
  int EndJobOutput() override;
  int AddStoredResource(const char* name, char kind) override;
  void ClearStoredResources() override;
  int FindFormPageByName(const char* name) override;
  int BeginSubformPlacement(const char* text, int& page) override;
  int GetPCLXLUnits() override;
  void SetPCLXLUnits(const char* text) override;
  int PCLXLAttrUByte(uint8_t value) override;
  int PCLXLAttrUInt16(uint16_t value) override;
  int PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n) override;
  int PCLXLAttrId(uint8_t id) override;
  int PCLXLOperator(uint8_t op) override;
  int PDFSecondPass() override;
  void MapLabelPosition(int& x, int& y, int font) override;
  int SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset) override;
  int ZPLSelectFont(int font, int rotation) override;
  int IPLEnterProgramMode() override;
  int IPLExitProgramMode() override;
  int IPLSelectFormat() override;
  int IPLNextFieldNumber() override;
  int IPLNextGraphicNumber() override;
  void IPLResetCounters() override;
  void IPLResetFieldOrigin(int flag, int x, int y) override;
  int TECReadPageVars() override;
  int OpenWindowsPrinter(const char* name) override;
  int WindowsEndPage() override;
  void GDICloseDocument() override;
  int GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay) override;
  void GDIFreeOverlays() override;
  void GDISaveState() override;
  void GDIRestoreState() override;
  int GDIOutputImage(int phase, const uint8_t* row, int x, int y, ImageRecord& image) override;
  int EndDocument() override;
  int CloseOutputDestination() override;
  int FinishPDFOutput() override;
  int OpenOutputDestination(OutputHandle& handle) override;
  int SetDuplexOption(const char* text, MergeOptions& layer) override;
  int SetInputTrayOption(const char* text, MergeOptions& layer) override;
  int SetOutputTrayOption(const char* text, MergeOptions& layer) override;
  int BeginPage(int page, int reentry) override;
  int EndPage(int nextPage) override;
  int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                       bool allowDeferral) override;
  void PSBeginGlobalDict(int lineEnd) override;
  void PSEndGlobalDict(int lineEnd) override;
  int PCLSendModeF() override;
  int InitPrinterVolume() override;
  int DecodeInputTray(MergeOptions& layer, const char* setting) override;
  int DecodeOutputTray(MergeOptions& layer, const char* setting) override;
  int DecodeDuplex(MergeOptions& layer, const char* setting) override;
  int OpenPdfFormFile(std::string& key) override;
  void SetPdfFormFileSwitch(bool on) override;

  int OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) override;
  int OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) override;
  void ComputeImageScale(ImageRecord& image) override;
  int RecallStoredGraphic(const char* fileName, int x, int y) override;
  int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) override;
  int PCLOutputCCITTImage(const CCITTImageInfo& info) override;
  int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) override;
 private:
  // Records the call and gives the result set for it, else fallback.
  int Record(const char* operation, std::vector<std::string> args, int fallback);

  std::vector<DriverCall> calls_;
  std::string output_;
  std::map<std::string, int, std::less<>> results_;
  std::function<void(const DriverCall&)> hook_;
  // One phase of an image writer: phase 0 records the name and the record's layout
  // (kind, bits per pixel, width, bytes per row, height, resolution, rotation), phase 1
  // keeps the row.
  int RecordImage(const char* operation, int phase, const uint8_t* rowOrName, int x, int y,
                  const ImageRecord& image, int fallback);
  std::vector<std::string> imageRows_;
  bool keepImageRows_ = true;
  double imageScale_ = 1.0;
  bool imageScaleSet_ = false;
};
