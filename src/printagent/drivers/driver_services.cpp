// The one dispatch point of the driver operations, and the stand-in used while no driver
// is installed: it reports every call as a missing driver and fails it, so output that
// was never written cannot be mistaken for a finished job.
#include "printagent/drivers/driver_services.h"

#include <string>

#include "runtime/log.h"

namespace {

// Holds no data and reads none of its arguments, so an operation fails the same way whatever it is
// given. The int operations return -99; the void ones can only report, and their callers learn of
// the failure from the message alone. Reference parameters keep the values the caller put in them.
// A new operation in DriverServices needs an override here as well as a forwarding function below.
class AbsentDriver final : public DriverServices {
 public:
  // The result is -99 even for a length of 0, so an empty write also shows that no driver is
  // there.
  int WriteOutput(const void*, std::size_t) override { return Missing("WriteOutput"); }
  int WriteOutputString(const char*) override { return Missing("WriteOutputString"); }
  int MoveCursor(int, int, int) override { return Missing("MoveCursor"); }
  int EmitCursorMove(int, int, int) override { return Missing("EmitCursorMove"); }
  int DrawRule(int, int, int, int, int, int, int, int) override { return Missing("DrawRule"); }
  int ScaleBarWidth(int) override { return Missing("ScaleBarWidth"); }
  // The four corner references stay as they were: a caller that ignores the -99 goes on with the
  // box it passed in, not a rotated one.
  int RotateBox(int, int, int, int&, int&, int&, int&) override { return Missing("RotateBox"); }
  int RestorePageOffsets() override { return Missing("RestorePageOffsets"); }
  int OutputResidentBarcode(const char*, int, int, int, int, int, int, int, int, const int32_t*, const int32_t*,
                            int) override {
    return Missing("OutputResidentBarcode");
  }
  // Neither the text nor the size behind the pointer is changed, and the pointer is not followed.
  int OutputField(TextHolder&, std::size_t*) override { return Missing("OutputField"); }
  int OutputCurrentField(const char*, std::size_t) override { return Missing("OutputCurrentField"); }
  int AddFieldDataLines(const char*) override { return Missing("AddFieldDataLines"); }
  int FlushPendingField() override { return Missing("FlushPendingField"); }
  int RunDeferredCommands() override { return Missing("RunDeferredCommands"); }
  int OutputFieldData(TextHolder&, int) override { return Missing("OutputFieldData"); }
  int OutputFieldText(const char*, std::size_t, int, int, int, int) override {
    return Missing("OutputFieldText");
  }
  int OutputTextString(const char*, std::size_t, int, int, int) override {
    return Missing("OutputTextString");
  }
  int ZPLEndStoredField() override { return Missing("ZPLEndStoredField"); }
  int EPLPadStoredFields() override { return Missing("EPLPadStoredFields"); }
  int SelectDeviceFont(int) override { return Missing("SelectDeviceFont"); }
  int DownloadFont(int) override { return Missing("DownloadFont"); }
  int DownloadScalableFont(int) override { return Missing("DownloadScalableFont"); }
  // The -99 from Missing is dropped here, as in the other void overrides, because the signature
  // has no way to return it.
  void MarkFontDownloaded(int, bool) override { Missing("MarkFontDownloaded"); }
  int LoadWindowsFontWidths(int) override { return Missing("LoadWindowsFontWidths"); }
  // The face name is left alone. As -99 is not zero, the result must not be read as a plain yes or
  // no.
  int MatchWindowsFont(const FontInfo&, bool, std::string&) override { return Missing("MatchWindowsFont"); }
  // Both vectors are neither cleared nor filled, so entries from an earlier call would still be in
  // them afterwards.
  void ListWindowsFonts(std::vector<int32_t>&, std::vector<int32_t>&) override {
    Missing("ListWindowsFonts");
  }
  void GdiSetTextColour(int) override { Missing("GdiSetTextColour"); }
  int OutputColour(int) override { return Missing("OutputColour"); }
  int StartDocument() override { return Missing("StartDocument"); }
  int EndJobOutput() override { return Missing("EndJobOutput"); }
  int AddStoredResource(const char*, char) override { return Missing("AddStoredResource"); }
  void ClearStoredResources() override { Missing("ClearStoredResources"); }
  // A negative result, so it cannot pass for a page that was found.
  int FindFormPageByName(const char*) override { return Missing("FindFormPageByName"); }
  // The page reference is not set; its value means nothing new after a -99.
  int BeginSubformPlacement(const char*, int&) override { return Missing("BeginSubformPlacement"); }
  // A query fails like an output operation: the -99 is the failure value and not a unit.
  int GetPCLXLUnits() override { return Missing("GetPCLXLUnits"); }
  void SetPCLXLUnits(const char*) override { Missing("SetPCLXLUnits"); }
  int PCLXLAttrUByte(uint8_t) override { return Missing("PCLXLAttrUByte"); }
  int PCLXLAttrUInt16(uint16_t) override { return Missing("PCLXLAttrUInt16"); }
  int PCLXLAttrUByteArray(const uint8_t*, uint16_t) override { return Missing("PCLXLAttrUByteArray"); }
  int PCLXLAttrId(uint8_t) override { return Missing("PCLXLAttrId"); }
  int PCLXLOperator(uint8_t) override { return Missing("PCLXLOperator"); }
  // The -99 is the very value drivers::FinishPDFOutput compares with: without a driver it goes on
  // to report -265, still clears its PDF state and returns -99 itself.
  int PDFSecondPass() override { return Missing("PDFSecondPass"); }
  void MapLabelPosition(int&, int&, int) override { Missing("MapLabelPosition"); }
  int SetLabelHome(int, int, int, int, bool) override { return Missing("SetLabelHome"); }
  int ZPLSelectFont(int, int) override { return Missing("ZPLSelectFont"); }
  int IPLEnterProgramMode() override { return Missing("IPLEnterProgramMode"); }
  int IPLExitProgramMode() override { return Missing("IPLExitProgramMode"); }
  int IPLSelectFormat() override { return Missing("IPLSelectFormat"); }
  int IPLNextFieldNumber() override { return Missing("IPLNextFieldNumber"); }
  int IPLNextGraphicNumber() override { return Missing("IPLNextGraphicNumber"); }
  void IPLResetCounters() override { Missing("IPLResetCounters"); }
  void IPLResetFieldOrigin(int, int, int) override { Missing("IPLResetFieldOrigin"); }
  int TECReadPageVars() override { return Missing("TECReadPageVars"); }
  int OpenWindowsPrinter(const char*) override { return Missing("OpenWindowsPrinter"); }
  int WindowsEndPage() override { return Missing("WindowsEndPage"); }
  void GDICloseDocument() override { Missing("GDICloseDocument"); }
  int GDIPlayOverlay(std::size_t, int, bool) override { return Missing("GDIPlayOverlay"); }
  // drivers::EndDocument calls this operation for the Windows languages and gets no result, so
  // without a driver the message is reported and the end of the form carries on.
  void GDIFreeOverlays() override { Missing("GDIFreeOverlays"); }
  void GDISaveState() override { Missing("GDISaveState"); }
  void GDIRestoreState() override { Missing("GDIRestoreState"); }
  int GDIOutputImage(int, const uint8_t*, int, int, ImageRecord&) override {
    return Missing("GDIOutputImage");
  }
  int EndDocument() override { return Missing("EndDocument"); }
  int CloseOutputDestination() override { return Missing("CloseOutputDestination"); }
  int FinishPDFOutput() override { return Missing("FinishPDFOutput"); }
  // The handle is not assigned, so after -99 it still holds what the caller had in it.
  int OpenOutputDestination(OutputHandle&) override { return Missing("OpenOutputDestination"); }
  int SetDuplexOption(const char*, MergeOptions&) override { return Missing("SetDuplexOption"); }
  int SetInputTrayOption(const char*, MergeOptions&) override { return Missing("SetInputTrayOption"); }
  int SetOutputTrayOption(const char*, MergeOptions&) override { return Missing("SetOutputTrayOption"); }
  int BeginPage(int, int) override { return Missing("BeginPage"); }
  int EndPage(int) override { return Missing("EndPage"); }
  int PrepareFormMacro(int, int, bool, char, int, bool) override { return Missing("PrepareFormMacro"); }
  void PSBeginGlobalDict(int) override { Missing("PSBeginGlobalDict"); }
  void PSEndGlobalDict(int) override { Missing("PSEndGlobalDict"); }
  int PCLSendModeF() override { return Missing("PCLSendModeF"); }
  int InitPrinterVolume() override { return Missing("InitPrinterVolume"); }
  int DecodeInputTray(MergeOptions&, const char*) override { return Missing("DecodeInputTray"); }
  int DecodeOutputTray(MergeOptions&, const char*) override { return Missing("DecodeOutputTray"); }
  int DecodeDuplex(MergeOptions&, const char*) override { return Missing("DecodeDuplex"); }
  int OpenPdfFormFile(std::string&) override { return Missing("OpenPdfFormFile"); }
  void SetPdfFormFileSwitch(bool) override { Missing("SetPdfFormFileSwitch"); }

  int OutputImage(int, const uint8_t*, int, int, ImageRecord&) override { return Missing("OutputImage"); }
  int OutputColourImage(int, const uint8_t*, int, int, ImageRecord&) override {
    return Missing("OutputColourImage");
  }
  // The image record keeps its earlier scale values, and only the message shows that nothing was
  // computed.
  void ComputeImageScale(ImageRecord&) override { Missing("ComputeImageScale"); }
  int RecallStoredGraphic(const char*, int, int) override { return Missing("RecallStoredGraphic"); }
  int OutputImageDJDE(int, const uint8_t*, int, int, ImageRecord&) override { return Missing("OutputImageDJDE"); }
  int PCLOutputCCITTImage(const CCITTImageInfo&) override { return Missing("PCLOutputCCITTImage"); }
  int PSOutputCCITTImage(int, const uint8_t*, int, int, ImageRecord&) override {
    return Missing("PSOutputCCITTImage");
  }
 private:
  // Message 400 carries its text in @P1.
  static int Missing(const char* operation) {
    // The operation's name completes the sentence: a call of EndPage gives "No printer language
    // driver is installed for EndPage". The names are typed by hand in the overrides, so renaming
    // an operation means changing its string too.
    std::string text = "No printer language driver is installed for ";
    text += operation;
    MsgReportStr(-400, text.c_str());
    // One value for all operations, so the int overrides can return the call of Missing directly.
    return -99;
  }
};

AbsentDriver g_absent;
DriverServices* g_installed = nullptr;

// The pointer is looked up again at each call, so a newly installed driver serves the very next
// operation, while a call already running stays in the object it started in. The reference is
// meant for immediate use; keeping it would miss a later change of driver.
DriverServices& Driver() { return g_installed != nullptr ? *g_installed : g_absent; }

}  // namespace

void InstallDriverServices(DriverServices* driver) { g_installed = driver; }
DriverServices* InstalledDriverServices() { return g_installed; }

// The initialiser saves the old pointer before the body overwrites it, which lets scopes nest:
// with A installed, a scope for B and one for C inside it, the end of C's scope brings back B and
// the end of B's brings back A. The driver is held by address, so it must live longer than the
// scope.
ScopedDriverServices::ScopedDriverServices(DriverServices& driver) : previous_(g_installed) {
  g_installed = &driver;
}
ScopedDriverServices::~ScopedDriverServices() { g_installed = previous_; }

// This and the functions below hand their arguments and the result through unchanged, with no
// checks of their own. The call goes to the member function of the object Driver() picks, so the
// equal names do not recurse.
int WriteOutput(const void* bytes, std::size_t n) { return Driver().WriteOutput(bytes, n); }
int WriteOutputString(const char* text) { return Driver().WriteOutputString(text); }
int MoveCursor(int x, int y, int font) { return Driver().MoveCursor(x, y, font); }
int EmitCursorMove(int x, int y, int font) { return Driver().EmitCursorMove(x, y, font); }
// Eight plain ints follow one another, so the compiler cannot notice two that are swapped; the
// order must be the same here, in the interface and in its drivers.
int DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY,
             int colour) {
  return Driver().DrawRule(x, topY, bottomY, thickness, rotation, originX, originY, colour);
}
int ScaleBarWidth(int width) { return Driver().ScaleBarWidth(width); }
// The references go straight through, so a driver writes into the caller's own corner variables,
// and a call that fails halfway may leave some of them changed.
int RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2) {
  return Driver().RotateBox(angle, originX, originY, x1, y1, x2, y2);
}
int RestorePageOffsets() { return Driver().RestorePageOffsets(); }
// The two width tables have the same type and travel without a count: swapping them compiles, and
// the driver has to know their lengths from elsewhere.
int OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type, int height,
                          int textMode, const int32_t* barWidths, const int32_t* spaceWidths, int checkMode) {
  return Driver().OutputResidentBarcode(text, x, y, font, fifth, orientation, type, height, textMode, barWidths,
                                        spaceWidths, checkMode);
}
// The size is passed as a pointer and is not tested for null here, so what null means is up to the
// driver.
int OutputField(TextHolder& value, std::size_t* bufferSize) {
  return Driver().OutputField(value, bufferSize);
}
int OutputCurrentField(const char* record, std::size_t size) {
  return Driver().OutputCurrentField(record, size);
}
int AddFieldDataLines(const char* text) { return Driver().AddFieldDataLines(text); }
int FlushPendingField() { return Driver().FlushPendingField(); }
int RunDeferredCommands() { return Driver().RunDeferredCommands(); }
int OutputFieldData(TextHolder& text, int flag) { return Driver().OutputFieldData(text, flag); }
int OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  return Driver().OutputFieldText(text, length, x, y, rotation, colour);
}
int OutputTextString(const char* text, std::size_t length, int font, int reserved, int flag) {
  return Driver().OutputTextString(text, length, font, reserved, flag);
}
int ZPLEndStoredField() { return Driver().ZPLEndStoredField(); }
int EPLPadStoredFields() { return Driver().EPLPadStoredFields(); }
int SelectDeviceFont(int formFont) { return Driver().SelectDeviceFont(formFont); }
int DownloadFont(int font) { return Driver().DownloadFont(font); }
int DownloadScalableFont(int font) { return Driver().DownloadScalableFont(font); }
void MarkFontDownloaded(int font, bool scalable) { Driver().MarkFontDownloaded(font, scalable); }
int LoadWindowsFontWidths(int font) { return Driver().LoadWindowsFontWidths(font); }
int MatchWindowsFont(const FontInfo& description, bool strict, std::string& faceName) {
  return Driver().MatchWindowsFont(description, strict, faceName);
}
// The vectors are the caller's own; whether old entries are cleared first is decided by the
// driver, not here.
void ListWindowsFonts(std::vector<int32_t>& fontSymSets, std::vector<int32_t>& overrideSymSets) {
  Driver().ListWindowsFonts(fontSymSets, overrideSymSets);
}
void GdiSetTextColour(int colour) { Driver().GdiSetTextColour(colour); }
int OutputColour(int n) { return Driver().OutputColour(n); }
int StartDocument() { return Driver().StartDocument(); }
int EndJobOutput() { return Driver().EndJobOutput(); }
int AddStoredResource(const char* name, char kind) { return Driver().AddStoredResource(name, kind); }
void ClearStoredResources() { Driver().ClearStoredResources(); }
int FindFormPageByName(const char* name) { return Driver().FindFormPageByName(name); }
int BeginSubformPlacement(const char* text, int& page) { return Driver().BeginSubformPlacement(text, page); }
int GetPCLXLUnits() { return Driver().GetPCLXLUnits(); }
void SetPCLXLUnits(const char* text) { Driver().SetPCLXLUnits(text); }
int PCLXLAttrUByte(uint8_t value) { return Driver().PCLXLAttrUByte(value); }
int PCLXLAttrUInt16(uint16_t value) { return Driver().PCLXLAttrUInt16(value); }
// The count has 16 bits. A larger one is cut in the conversion at the call, before any driver sees
// it: 65536 arrives as 0 and 65537 as 1, so longer data has to be split by the caller.
int PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n) { return Driver().PCLXLAttrUByteArray(bytes, n); }
int PCLXLAttrId(uint8_t id) { return Driver().PCLXLAttrId(id); }
int PCLXLOperator(uint8_t op) { return Driver().PCLXLOperator(op); }
// drivers::FinishPDFOutput comes in here through its "::" call, so the second pass belongs to
// whichever driver is installed at that moment.
int PDFSecondPass() { return Driver().PDFSecondPass(); }
// Both coordinates are input and output at once. There is no result, so a caller cannot tell an
// unchanged position from a failed mapping.
void MapLabelPosition(int& x, int& y, int font) { Driver().MapLabelPosition(x, y, font); }
int SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset) {
  return Driver().SetLabelHome(x, y, font, pageIndex, withOffset);
}
int ZPLSelectFont(int font, int rotation) { return Driver().ZPLSelectFont(font, rotation); }
int IPLEnterProgramMode() { return Driver().IPLEnterProgramMode(); }
int IPLExitProgramMode() { return Driver().IPLExitProgramMode(); }
int IPLSelectFormat() { return Driver().IPLSelectFormat(); }
int IPLNextFieldNumber() { return Driver().IPLNextFieldNumber(); }
int IPLNextGraphicNumber() { return Driver().IPLNextGraphicNumber(); }
void IPLResetCounters() { Driver().IPLResetCounters(); }
// The flag comes before the coordinates, whereas MoveCursor and SetLabelHome begin with x and y;
// all three are ints, so a mix-up compiles.
void IPLResetFieldOrigin(int flag, int x, int y) { Driver().IPLResetFieldOrigin(flag, x, y); }
int TECReadPageVars() { return Driver().TECReadPageVars(); }
int OpenWindowsPrinter(const char* name) { return Driver().OpenWindowsPrinter(name); }
int WindowsEndPage() { return Driver().WindowsEndPage(); }
void GDICloseDocument() { Driver().GDICloseDocument(); }
int GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay) {
  return Driver().GDIPlayOverlay(size, page, inlineOverlay);
}
void GDIFreeOverlays() { Driver().GDIFreeOverlays(); }
void GDISaveState() { Driver().GDISaveState(); }
void GDIRestoreState() { Driver().GDIRestoreState(); }
int GDIOutputImage(int phase, const uint8_t* row, int x, int y, ImageRecord& image) {
  return Driver().GDIOutputImage(phase, row, x, y, image);
}
// Namespace drivers has its own EndDocument and FinishPDFOutput. An unqualified call inside that
// namespace finds those and bypasses the installed driver; the "::" prefix is what leads here.
int EndDocument() { return Driver().EndDocument(); }
int CloseOutputDestination() { return Driver().CloseOutputDestination(); }
int FinishPDFOutput() { return Driver().FinishPDFOutput(); }
int OpenOutputDestination(OutputHandle& handle) { return Driver().OpenOutputDestination(handle); }
// The three Set...Option functions take the text first and the options layer second, while the
// Decode... functions further down take the layer first.
int SetDuplexOption(const char* text, MergeOptions& layer) { return Driver().SetDuplexOption(text, layer); }
int SetInputTrayOption(const char* text, MergeOptions& layer) {
  return Driver().SetInputTrayOption(text, layer);
}
int SetOutputTrayOption(const char* text, MergeOptions& layer) {
  return Driver().SetOutputTrayOption(text, layer);
}
int BeginPage(int page, int reentry) { return Driver().BeginPage(page, reentry); }
int EndPage(int nextPage) { return Driver().EndPage(nextPage); }
// The int, bool and char parameters convert into each other silently, so arguments in the wrong
// order still compile; check them by position when changing a call.
int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                     bool allowDeferral) {
  return Driver().PrepareFormMacro(macroNumber, pageIndex, checkResidency, storageLetter, keep, allowDeferral);
}
void PSBeginGlobalDict(int lineEnd) { Driver().PSBeginGlobalDict(lineEnd); }
void PSEndGlobalDict(int lineEnd) { Driver().PSEndGlobalDict(lineEnd); }
int PCLSendModeF() { return Driver().PCLSendModeF(); }
int InitPrinterVolume() { return Driver().InitPrinterVolume(); }
int DecodeInputTray(MergeOptions& layer, const char* setting) { return Driver().DecodeInputTray(layer, setting); }
int DecodeOutputTray(MergeOptions& layer, const char* setting) { return Driver().DecodeOutputTray(layer, setting); }
int DecodeDuplex(MergeOptions& layer, const char* setting) { return Driver().DecodeDuplex(layer, setting); }
// The key is a reference that is not const, so the driver may change the caller's string.
int OpenPdfFormFile(std::string& key) { return Driver().OpenPdfFormFile(key); }
void SetPdfFormFileSwitch(bool on) { Driver().SetPdfFormFileSwitch(on); }
// The pointer can stand for a row or for a name, as its parameter says. Nothing is decided here:
// phase and pointer go on together, and the driver has to tell the cases apart.
int OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return Driver().OutputImage(phase, rowOrName, x, y, image);
}
int OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return Driver().OutputColourImage(phase, rowOrName, x, y, image);
}
// The record is passed by reference and the result, if any, is left in it; there is no return
// value to test.
void ComputeImageScale(ImageRecord& image) { Driver().ComputeImageScale(image); }
int RecallStoredGraphic(const char* fileName, int x, int y) { return Driver().RecallStoredGraphic(fileName, x, y); }
int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return Driver().OutputImageDJDE(phase, rowOrName, x, y, image);
}
int PCLOutputCCITTImage(const CCITTImageInfo& info) { return Driver().PCLOutputCCITTImage(info); }
// Unlike PCLOutputCCITTImage, which gets one constant description, this takes a phase and a record
// the driver can modify, so changes made in one call are there for the next if the caller passes
// the same record.
int PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) {
  return Driver().PSOutputCCITTImage(phase, data, x, y, image);
}
