// The printer language drivers behind the dispatch point: each operation of
// DriverServices calls the language code of this directory, or the field, label and PDF
// writers. Operations whose modules are not part of this build (the Windows printer,
// overlay macros, images, fax) report so (message -650) and fail with -99.
#pragma once

#include "printagent/drivers/driver_services.h"

class DeviceDriver final : public DriverServices {
 public:
  int WriteOutput(const void* bytes, std::size_t n) override;
  int WriteOutputString(const char* text) override;
  int MoveCursor(int x, int y, int font) override;
  int EmitCursorMove(int x, int y, int font) override;
  int DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY,
               int colour) override;
  int ScaleBarWidth(int width) override;
  int RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2) override;
  int RestorePageOffsets() override;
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
  int OutputResidentBarcode(const char* text, int a, int b, int c, int d, int e, int f, int g, int h,
                            const int32_t* p, const int32_t* q, int r) override;
};
