#include "printagent/drivers/testing/recording_driver.h"

#include "printagent/render/image_row.h"

#include <cstring>
#include <utility>

namespace {

std::string N(long long v) { return std::to_string(v); }
std::string T(const char* text) { return text != nullptr ? std::string(text) : "(none)"; }
std::string H(const TextHolder& h) { return h ? *h : "(none)"; }

}  // namespace

void RecordingDriver::SetResult(std::string_view operation, int result) {
  results_[std::string(operation)] = result;
}

int RecordingDriver::Count(std::string_view operation) const {
  int n = 0;
  for (const DriverCall& c : calls_) n += c.operation == operation ? 1 : 0;
  return n;
}

std::string RecordingDriver::Trace() const {
  std::string out;
  for (const DriverCall& c : calls_) {
    out += c.operation + "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) out += (i ? "," : "") + c.args[i];
    out += ")\n";
  }
  return out;
}

void RecordingDriver::Clear() {
  calls_.clear();
  output_.clear();
  results_.clear();
  imageRows_.clear();
}

int RecordingDriver::Record(const char* operation, std::vector<std::string> args, int fallback) {
  calls_.push_back(DriverCall{operation, std::move(args)});
  if (hook_) {
    const DriverCall call = calls_.back();  // the hook may call the driver again
    hook_(call);
  }
  auto it = results_.find(std::string_view(operation));
  return it != results_.end() ? it->second : fallback;
}

int RecordingDriver::WriteOutput(const void* bytes, std::size_t n) {
  int r = Record("WriteOutput", {N(static_cast<long long>(n))}, 0);
  if (r >= 0 && bytes != nullptr) output_.append(static_cast<const char*>(bytes), n);
  return r;
}
int RecordingDriver::WriteOutputString(const char* text) {
  int r = Record("WriteOutputString", {T(text)}, 0);
  if (r >= 0 && text != nullptr) output_ += text;
  return r;
}
int RecordingDriver::MoveCursor(int x, int y, int font) {
  return Record("MoveCursor", {N(x), N(y), N(font)}, 1);
}
int RecordingDriver::EmitCursorMove(int x, int y, int font) {
  return Record("EmitCursorMove", {N(x), N(y), N(font)}, 0);
}
int RecordingDriver::DrawRule(int x, int topY, int bottomY, int thickness, int rotation, int originX,
                              int originY, int colour) {
  return Record("DrawRule",
                {N(x), N(topY), N(bottomY), N(thickness), N(rotation), N(originX), N(originY), N(colour)}, 0);
}
int RecordingDriver::ScaleBarWidth(int width) { return Record("ScaleBarWidth", {N(width)}, width); }
int RecordingDriver::RotateBox(int angle, int originX, int originY, int& x1, int& y1, int& x2, int& y2) {
  return Record("RotateBox", {N(angle), N(originX), N(originY), N(x1), N(y1), N(x2), N(y2)}, 1);
}
int RecordingDriver::RestorePageOffsets() { return Record("RestorePageOffsets", {}, 0); }
int RecordingDriver::OutputResidentBarcode(const char* text, int x, int y, int font, int fifth, int orientation,
                                           int type, int height, int textMode, const int32_t* barWidths,
                                           const int32_t* spaceWidths, int checkMode) {
  std::vector<std::string> args = {T(text), N(x), N(y), N(font), N(fifth), N(orientation), N(type), N(height),
                                   N(textMode)};
  for (int i = 0; i < 4; ++i) args.push_back(N(barWidths[i]));
  for (int i = 0; i < 4; ++i) args.push_back(N(spaceWidths[i]));
  args.push_back(N(checkMode));
  return Record("OutputResidentBarcode", std::move(args), 0);
}
int RecordingDriver::OutputField(TextHolder& value, std::size_t* bufferSize) {
  return Record("OutputField", {H(value), bufferSize ? N(static_cast<long long>(*bufferSize)) : "(none)"}, 0);
}
int RecordingDriver::OutputCurrentField(const char* record, std::size_t size) {
  return Record(
      "OutputCurrentField",
      {record ? std::string(record, strnlen(record, size)) : "(none)", N(static_cast<long long>(size))}, 0);
}
int RecordingDriver::AddFieldDataLines(const char* text) { return Record("AddFieldDataLines", {T(text)}, 0); }
int RecordingDriver::FlushPendingField() { return Record("FlushPendingField", {}, 0); }
int RecordingDriver::RunDeferredCommands() { return Record("RunDeferredCommands", {}, 0); }
int RecordingDriver::OutputFieldData(TextHolder& text, int flag) {
  return Record("OutputFieldData", {H(text), N(flag)}, 0);
}
int RecordingDriver::OutputFieldText(const char* text, std::size_t length, int x, int y, int rotation,
                                     int colour) {
  return Record("OutputFieldText",
                {text ? std::string(text, length) : "(none)", N(static_cast<long long>(length)), N(x), N(y),
                 N(rotation), N(colour)},
                0);
}
int RecordingDriver::OutputTextString(const char* text, std::size_t length, int font, int reserved,
                                      int flag) {
  return Record("OutputTextString",
                {text ? std::string(text, length) : "(none)", N(static_cast<long long>(length)), N(font),
                 N(reserved), N(flag)},
                0);
}
int RecordingDriver::ZPLEndStoredField() { return Record("ZPLEndStoredField", {}, 0); }
int RecordingDriver::EPLPadStoredFields() { return Record("EPLPadStoredFields", {}, 0); }
int RecordingDriver::SelectDeviceFont(int formFont) { return Record("SelectDeviceFont", {N(formFont)}, 0); }
int RecordingDriver::DownloadFont(int font) { return Record("DownloadFont", {N(font)}, 0); }
int RecordingDriver::DownloadScalableFont(int font) { return Record("DownloadScalableFont", {N(font)}, 0); }
void RecordingDriver::MarkFontDownloaded(int font, bool scalable) {
  Record("MarkFontDownloaded", {N(font), N(scalable)}, 0);
}
int RecordingDriver::LoadWindowsFontWidths(int font) { return Record("LoadWindowsFontWidths", {N(font)}, 0); }
int RecordingDriver::MatchWindowsFont(const FontInfo&, bool strict, std::string&) {
  return Record("MatchWindowsFont", {N(strict)}, 0);
}
void RecordingDriver::ListWindowsFonts(std::vector<int32_t>&, std::vector<int32_t>&) {
  Record("ListWindowsFonts", {}, 0);
}
void RecordingDriver::GdiSetTextColour(int colour) { Record("GdiSetTextColour", {N(colour)}, 0); }
int RecordingDriver::OutputColour(int n) { return Record("OutputColour", {N(n)}, 0); }
int RecordingDriver::StartDocument() { return Record("StartDocument", {}, 0); }
int RecordingDriver::EndJobOutput() { return Record("EndJobOutput", {}, 0); }
int RecordingDriver::AddStoredResource(const char* name, char kind) {
  return Record("AddStoredResource", {T(name), std::string(1, kind)}, 1);
}
void RecordingDriver::ClearStoredResources() { Record("ClearStoredResources", {}, 0); }
int RecordingDriver::FindFormPageByName(const char* name) {
  return Record("FindFormPageByName", {T(name)}, 0);
}
int RecordingDriver::BeginSubformPlacement(const char* text, int&) {
  return Record("BeginSubformPlacement", {T(text)}, 0);
}
int RecordingDriver::GetPCLXLUnits() { return Record("GetPCLXLUnits", {}, 600); }
void RecordingDriver::SetPCLXLUnits(const char* text) { Record("SetPCLXLUnits", {T(text)}, 0); }
int RecordingDriver::PCLXLAttrUByte(uint8_t value) { return Record("PCLXLAttrUByte", {N(value)}, 0); }
int RecordingDriver::PCLXLAttrUInt16(uint16_t value) { return Record("PCLXLAttrUInt16", {N(value)}, 0); }
int RecordingDriver::PCLXLAttrUByteArray(const uint8_t* bytes, uint16_t n) {
  return Record("PCLXLAttrUByteArray",
                {bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : "(none)"}, 0);
}
int RecordingDriver::PCLXLAttrId(uint8_t id) { return Record("PCLXLAttrId", {N(id)}, 0); }
int RecordingDriver::PCLXLOperator(uint8_t op) { return Record("PCLXLOperator", {N(op)}, 0); }
int RecordingDriver::PDFSecondPass() { return Record("PDFSecondPass", {}, 0); }
void RecordingDriver::MapLabelPosition(int& x, int& y, int font) {
  Record("MapLabelPosition", {N(x), N(y), N(font)}, 0);
}
int RecordingDriver::SetLabelHome(int x, int y, int font, int pageIndex, bool withOffset) {
  return Record("SetLabelHome", {N(x), N(y), N(font), N(pageIndex), N(withOffset)}, 0);
}
int RecordingDriver::ZPLSelectFont(int font, int rotation) {
  return Record("ZPLSelectFont", {N(font), N(rotation)}, 0);
}
int RecordingDriver::IPLEnterProgramMode() { return Record("IPLEnterProgramMode", {}, 0); }
int RecordingDriver::IPLExitProgramMode() { return Record("IPLExitProgramMode", {}, 0); }
int RecordingDriver::IPLSelectFormat() { return Record("IPLSelectFormat", {}, 0); }
int RecordingDriver::IPLNextFieldNumber() { return Record("IPLNextFieldNumber", {}, 0); }
int RecordingDriver::IPLNextGraphicNumber() { return Record("IPLNextGraphicNumber", {}, 0); }
void RecordingDriver::IPLResetCounters() { Record("IPLResetCounters", {}, 0); }
void RecordingDriver::IPLResetFieldOrigin(int flag, int x, int y) {
  Record("IPLResetFieldOrigin", {N(flag), N(x), N(y)}, 0);
}
int RecordingDriver::TECReadPageVars() { return Record("TECReadPageVars", {}, 0); }
int RecordingDriver::OpenWindowsPrinter(const char* name) {
  return Record("OpenWindowsPrinter", {T(name)}, 0);
}
int RecordingDriver::WindowsEndPage() { return Record("WindowsEndPage", {}, 0); }
void RecordingDriver::GDICloseDocument() { Record("GDICloseDocument", {}, 0); }
int RecordingDriver::GDIPlayOverlay(std::size_t size, int page, bool inlineOverlay) {
  return Record("GDIPlayOverlay", {N(static_cast<long long>(size)), N(page), N(inlineOverlay)}, 0);
}
void RecordingDriver::GDIFreeOverlays() { Record("GDIFreeOverlays", {}, 0); }
void RecordingDriver::GDISaveState() { Record("GDISaveState", {}, 0); }
void RecordingDriver::GDIRestoreState() { Record("GDIRestoreState", {}, 0); }
int RecordingDriver::GDIOutputImage(int phase, const uint8_t*, int x, int y, ImageRecord&) {
  return Record("GDIOutputImage", {N(phase), N(x), N(y)}, 1);
}
int RecordingDriver::EndDocument() { return Record("EndDocument", {}, 0); }
int RecordingDriver::CloseOutputDestination() { return Record("CloseOutputDestination", {}, 0); }
int RecordingDriver::FinishPDFOutput() { return Record("FinishPDFOutput", {}, 0); }
int RecordingDriver::OpenOutputDestination(OutputHandle& handle) {
  int r = Record("OpenOutputDestination", {N(static_cast<long long>(handle))}, 1);
  if (r == 1) handle = kOutputViaPort;
  return r;
}
int RecordingDriver::SetDuplexOption(const char* text, MergeOptions&) {
  return Record("SetDuplexOption", {T(text)}, 0);
}
int RecordingDriver::SetInputTrayOption(const char* text, MergeOptions&) {
  return Record("SetInputTrayOption", {T(text)}, 0);
}
int RecordingDriver::SetOutputTrayOption(const char* text, MergeOptions&) {
  return Record("SetOutputTrayOption", {T(text)}, 0);
}
int RecordingDriver::BeginPage(int page, int reentry) { return Record("BeginPage", {N(page), N(reentry)}, 0); }
int RecordingDriver::EndPage(int nextPage) { return Record("EndPage", {N(nextPage)}, 0); }
int RecordingDriver::PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter,
                                      int keep, bool allowDeferral) {
  return Record("PrepareFormMacro",
                {N(macroNumber), N(pageIndex), N(checkResidency), std::string(1, storageLetter), N(keep),
                 N(allowDeferral)},
                0);
}
void RecordingDriver::PSBeginGlobalDict(int lineEnd) { Record("PSBeginGlobalDict", {N(lineEnd)}, 0); }
void RecordingDriver::PSEndGlobalDict(int lineEnd) { Record("PSEndGlobalDict", {N(lineEnd)}, 0); }
int RecordingDriver::PCLSendModeF() { return Record("PCLSendModeF", {}, 0); }
int RecordingDriver::InitPrinterVolume() { return Record("InitPrinterVolume", {}, 0); }
int RecordingDriver::DecodeInputTray(MergeOptions&, const char* setting) {
  return Record("DecodeInputTray", {T(setting)}, 0);
}
int RecordingDriver::DecodeOutputTray(MergeOptions&, const char* setting) {
  return Record("DecodeOutputTray", {T(setting)}, 0);
}
int RecordingDriver::DecodeDuplex(MergeOptions&, const char* setting) {
  return Record("DecodeDuplex", {T(setting)}, 0);
}
int RecordingDriver::OpenPdfFormFile(std::string& key) {
  key = "form-resources-" + std::to_string(Count("OpenPdfFormFile") + 1);
  return Record("OpenPdfFormFile", {key}, 0);
}
int RecordingDriver::RecordImage(const char* operation, int phase, const uint8_t* rowOrName, int x, int y,
                                 const ImageRecord& image, int fallback) {
  if (phase == 0) {
    const char* name = reinterpret_cast<const char*>(rowOrName);
    return Record(operation,
                  {N(phase), T(name), N(x), N(y), N(image.kind), N(image.bitsPerPixel), N(image.width),
                   N(image.bytesPerRow), N(image.height), N(image.resolution), N(image.rotation)},
                  fallback);
  }
  if (phase == 1 && keepImageRows_ && rowOrName != nullptr && image.bytesPerRow > 0)
    imageRows_.emplace_back(reinterpret_cast<const char*>(rowOrName), static_cast<std::size_t>(image.bytesPerRow));
  return Record(operation, {N(phase), N(x), N(y)}, fallback);
}
int RecordingDriver::OutputImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return RecordImage("OutputImage", phase, rowOrName, x, y, image, 1);
}
int RecordingDriver::OutputColourImage(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  return RecordImage("OutputColourImage", phase, rowOrName, x, y, image, 1);
}
void RecordingDriver::ComputeImageScale(ImageRecord& image) {
  Record("ComputeImageScale", {N(image.width), N(image.height), N(image.resolution)}, 0);
  if (imageScaleSet_) image.scale = imageScale_;
}
int RecordingDriver::RecallStoredGraphic(const char* fileName, int x, int y) {
  return Record("RecallStoredGraphic", {T(fileName), N(x), N(y)}, 1);
}
int RecordingDriver::OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  if (phase == 3) return Record("OutputImageDJDE", {N(phase), T(reinterpret_cast<const char*>(rowOrName)), N(x), N(y)}, 1);
  return RecordImage("OutputImageDJDE", phase, rowOrName, x, y, image, 1);
}
int RecordingDriver::PCLOutputCCITTImage(const CCITTImageInfo& info) {
  return Record("PCLOutputCCITTImage",
                {N(info.width), N(info.height), N(info.compression), N(info.fillOrder), N(info.t4Options),
                 N(info.t6Options)},
                0);
}
int RecordingDriver::PSOutputCCITTImage(int phase, const uint8_t* data, int x, int y, ImageRecord& image) {
  return RecordImage("PSOutputCCITTImage", phase, data, x, y, image, 1);
}
void RecordingDriver::SetPdfFormFileSwitch(bool on) { Record("SetPdfFormFileSwitch", {N(on)}, 0); }
