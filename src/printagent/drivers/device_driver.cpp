#include "printagent/drivers/device_driver.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "port/file.h"
#include "printagent/drivers/colour_select.h"
#include "printagent/drivers/document_end.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/field_output.h"
#include "printagent/drivers/field_text.h"
#include "printagent/drivers/font_download.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/job_prologue.h"
#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/label_images.h"
#include "printagent/drivers/metacode_images.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/overlay_macros.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/page_options.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/pdf_writer.h"
#include "printagent/drivers/printer_storage.h"
#include "printagent/drivers/resident_barcodes.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/subform_device.h"
#include "printagent/drivers/text_output.h"
#include "printagent/drivers/windows_document.h"
#include "printagent/drivers/windows_drawing.h"
#include "printagent/drivers/windows_fonts.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "runtime/log.h"

namespace {


// Writes one encoded PCL XL item.
template <typename F>
int XL(F put) {
  std::string b;
  put(b);
  return drivers::WriteOutputText(b);
}

}  // namespace

int DeviceDriver::WriteOutput(const void* bytes, std::size_t n) { return drivers::WriteOutput(bytes, n); }
int DeviceDriver::WriteOutputString(const char* text) { return drivers::WriteOutputString(text); }
int DeviceDriver::MoveCursor(int x, int y, int font) { return drivers::MoveCursor(x, y, font); }
int DeviceDriver::EmitCursorMove(int x, int y, int font) { return drivers::EmitCursorMove(x, y, font); }
int DeviceDriver::DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX, int originY,
                           int colour) {
  return drivers::DrawRule(x, topY, bottomY, thickness, rotation, originX, originY, colour);
}
int DeviceDriver::ScaleBarWidth(int width) { return drivers::ScaleBarWidth(width); }
int DeviceDriver::RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2) {
  return drivers::RotateBox(angle, originX, originY, x1, y1, x2, y2);
}
int DeviceDriver::RestorePageOffsets() {
  JobState& j = Job();
  j.active.xoffset = Drivers().savedXOffset;
  j.active.yoffset = Drivers().savedYOffset;
  return 0;
}
int DeviceDriver::OutputField(TextHolder& value, std::size_t* bufferSize) {
  return fields::OutputField(value, bufferSize);
}
int DeviceDriver::OutputCurrentField(const char* record, std::size_t size) {
  return fields::OutputCurrentField(record, size);
}
int DeviceDriver::AddFieldDataLines(const char* text) { return fields::AddFieldDataLines(text); }
int DeviceDriver::FlushPendingField() { return fields::FlushPendingField(); }
int DeviceDriver::RunDeferredCommands() { return fields::RunDeferredCommands(); }
int DeviceDriver::OutputFieldData(TextHolder& text, int flag) { return fields::OutputFieldData(text, flag); }
int DeviceDriver::OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation, int colour) {
  return drivers::OutputFieldText(text, length, x, y, rotation, colour);
}
int DeviceDriver::OutputTextString(const char* text, std::size_t length, int font, int reserved, int flag) {
  return drivers::OutputTextString(text, length, font, reserved, flag);
}
int DeviceDriver::ZPLEndStoredField() { return label::ZPLEndStoredField(); }
int DeviceDriver::EPLPadStoredFields() { return label::EPLPadStoredFields(); }
int DeviceDriver::SelectDeviceFont(int formFont) { return drivers::SelectDeviceFont(formFont); }
int DeviceDriver::DownloadFont(int font) { return drivers::DownloadFont(font); }
int DeviceDriver::DownloadScalableFont(int font) { return drivers::DownloadScalableFont(font); }
void DeviceDriver::MarkFontDownloaded(int font, bool scalable) { drivers::MarkFontDownloaded(font, scalable); }
int DeviceDriver::LoadWindowsFontWidths(int font) { return winprint::LoadWindowsFontWidths(font); }
int DeviceDriver::MatchWindowsFont(const FontInfo& description, bool strict, std::string& faceName) {
  return winprint::MatchWindowsFont(description, strict, faceName);
}
void DeviceDriver::ListWindowsFonts(std::vector<int32_t>& fontSymSets, std::vector<int32_t>&) {
  winprint::ListWindowsFontSymbolSets(fontSymSets);
}
void DeviceDriver::GdiSetTextColour(int colour) { winprint::GdiSetTextColour(colour); }
int DeviceDriver::OutputColour(int n) { return drivers::OutputColour(n); }
int DeviceDriver::StartDocument() { return drivers::StartDocument(); }
int DeviceDriver::EndJobOutput() { return drivers::SendDocumentEpilogue(); }
int DeviceDriver::AddStoredResource(const char* name, char kind) {
  return drivers::AddDownloadedResource(name, kind);
}
void DeviceDriver::ClearStoredResources() { drivers::ClearDownloadedResources(); }
int DeviceDriver::FindFormPageByName(const char* name) { return drivers::FindFormPageByName(name); }
int DeviceDriver::BeginSubformPlacement(const char* text, int& page) {
  return drivers::PlaceSubformOnDevice(text, page);
}
int DeviceDriver::GetPCLXLUnits() { return drivers::GetPCLXLUnits(); }
void DeviceDriver::SetPCLXLUnits(const char* text) { drivers::SetPCLXLUnits(text); }
int DeviceDriver::PCLXLAttrUByte(uint8_t value) {
  return XL([&](std::string& b) { drivers::PutUByte(b, value); });
}
int DeviceDriver::PCLXLAttrUInt16(uint16_t value) {
  return XL([&](std::string& b) { drivers::PutUInt16(b, value); });
}
int DeviceDriver::PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n) {
  return XL([&](std::string& b) { drivers::PutUByteArray(b, bytes, n); });
}
int DeviceDriver::PCLXLAttrId(uint8_t id) {
  return XL([&](std::string& b) { drivers::PutAttr(b, id); });
}
int DeviceDriver::PCLXLOperator(uint8_t op) {
  return XL([&](std::string& b) { drivers::PutByte(b, op); });
}
int DeviceDriver::PDFSecondPass() { return pdf::PDFSecondPass(); }
void DeviceDriver::MapLabelPosition(int& x, int& y, int font) { label::MapLabelPosition(x, y, font); }
int DeviceDriver::SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset) {
  return label::SetLabelHome(x, y, font, pageIndex, withOffset);
}
int DeviceDriver::ZPLSelectFont(int font, int rotation) { return label::ZPLSelectFont(font, rotation); }
int DeviceDriver::IPLEnterProgramMode() { return label::IPLEnterProgramMode(); }
int DeviceDriver::IPLExitProgramMode() { return label::IPLExitProgramMode(); }
int DeviceDriver::IPLSelectFormat() { return label::IPLSelectFormat(); }
int DeviceDriver::IPLNextFieldNumber() { return label::IPLNextFieldNumber(); }
int DeviceDriver::IPLNextGraphicNumber() { return label::IPLNextGraphicNumber(); }
void DeviceDriver::IPLResetCounters() { label::IPLResetCounters(); }
void DeviceDriver::IPLResetFieldOrigin(int flag, int x, int y) { label::IPLResetFieldOrigin(flag, x, y); }
int DeviceDriver::TECReadPageVars() { return label::TECReadPageVars(); }
int DeviceDriver::OpenWindowsPrinter(const char* name) { return winprint::GdiOpen(name != nullptr ? name : ""); }
int DeviceDriver::WindowsEndPage() { return winprint::GdiEndPage(); }
void DeviceDriver::GDICloseDocument() { winprint::GdiClose(); }
// A subform's overlay never sets up the page: the page it lands on has begun already.
int DeviceDriver::GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay) {
  return winprint::PlayFormOverlay(size, page, inlineOverlay || winprint::Printer().subform);
}
void DeviceDriver::GDIFreeOverlays() { winprint::FreeOverlayCache(); }
// The subform lands on a page that must have begun before its offset is applied.
void DeviceDriver::GDISaveState() {
  winprint::EnsurePageBegun();
  winprint::WindowsPrinter& w = winprint::Printer();
  if (w.dc != nullptr) w.dc->SaveDC();
  winprint::GdiBeginSubform(Drivers().subformX, Drivers().subformY);
}
void DeviceDriver::GDIRestoreState() {
  winprint::GdiEndSubform();
  winprint::WindowsPrinter& w = winprint::Printer();
  if (w.dc != nullptr) w.dc->RestoreDC(-1);
}
int DeviceDriver::GDIOutputImage(int phase, const uint8_t* row, int x, int y, ImageRecord& image) {
  return winprint::GdiImageRows(phase, row, x, y, image);
}
int DeviceDriver::EndDocument() { return drivers::EndDocument(); }
int DeviceDriver::CloseOutputDestination() { return drivers::CloseOutputDestination(); }
int DeviceDriver::FinishPDFOutput() { return drivers::FinishPDFOutput(); }
int DeviceDriver::OpenOutputDestination(OutputHandle& handle) { return drivers::OpenOutputDestination(handle); }
// Duplex and tray settings.
int DeviceDriver::SetDuplexOption(const char* text, MergeOptions& layer) { return drivers::SetDuplexOption(text, layer); }
int DeviceDriver::SetInputTrayOption(const char* text, MergeOptions& layer) {
  return drivers::SetInputTrayOption(text, layer);
}
int DeviceDriver::SetOutputTrayOption(const char* text, MergeOptions& layer) {
  return drivers::SetOutputTrayOption(text, layer);
}
int DeviceDriver::BeginPage(int page, int reentry) { return drivers::BeginPage(page, reentry); }
int DeviceDriver::EndPage(int nextPage) { return drivers::EndPage(nextPage); }
int DeviceDriver::PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int keep,
                                   bool allowDeferral) {
  return drivers::PrepareFormMacro(macroNumber, pageIndex, checkResidency, storageLetter, keep, allowDeferral);
}
// A permanent font download on PostScript goes into global VM; other languages have no
// such bracket.
// Global VM matters only where downloads persist in the printer (device flag 0x4000).
static bool PSUsesGlobalVM() { return Job().OutputLanguage == kLangPostScript && (Job().deviceFlags & kFlag4000) != 0; }

void DeviceDriver::PSBeginGlobalDict(int lineEnd) {
  if (!PSUsesGlobalVM()) return;
  drivers::WriteOutputText(lineEnd ? "globaldict begin true setglobal\r\n" : "globaldict begin true setglobal ");
}
void DeviceDriver::PSEndGlobalDict(int lineEnd) {
  if (!PSUsesGlobalVM()) return;
  drivers::WriteOutputText(lineEnd ? "false setglobal end\r\n" : "false setglobal end ");
}
// Forms in printer storage.
int DeviceDriver::PCLSendModeF() { return drivers::PCLSendModeF(); }
int DeviceDriver::InitPrinterVolume() { return drivers::InitPrinterVolume(); }
int DeviceDriver::DecodeInputTray(MergeOptions& layer, const char* setting) {
  return drivers::DecodeInputTray(layer, setting);
}
int DeviceDriver::DecodeOutputTray(MergeOptions& layer, const char* setting) {
  return drivers::DecodeOutputTray(layer, setting);
}
int DeviceDriver::DecodeDuplex(MergeOptions& layer, const char* setting) { return drivers::DecodeDuplex(layer, setting); }
int DeviceDriver::OpenPdfFormFile(std::string& key) { return drivers::BeginPdfFormResources(key); }
void DeviceDriver::SetPdfFormFileSwitch(bool on) { drivers::SelectPdfResourceFile(on); }
int DeviceDriver::OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return drivers::OutputImage(phase, rowOrName, x, y, image);
}
int DeviceDriver::OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return drivers::OutputColourImage(phase, rowOrName, x, y, image);
}
void DeviceDriver::ComputeImageScale(ImageRecord& image) { drivers::ComputeImageScale(image); }
int DeviceDriver::RecallStoredGraphic(const char* fileName, int x, int y) {
  return drivers::RecallStoredGraphic(fileName, x, y);
}
int DeviceDriver::OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return drivers::OutputImageDJDE(phase, rowOrName, x, y, image);
}
int DeviceDriver::PCLOutputCCITTImage(const CCITTImageInfo& info) { return drivers::PCLOutputCCITTImage(info); }
int DeviceDriver::PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) {
  return drivers::PSOutputCCITTImage(phase, data, x, y, image);
}
int DeviceDriver::OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation, int type,
                                        int height, int textMode, const int32_t* bars, const int32_t* spaces,
                                        int checkMode) {
  return drivers::OutputResidentBarcode(text, x, y, font, fifth, orientation, type, height, textMode, bars, spaces,
                                        checkMode);
}
