#include "printagent/drivers/overlay_macros.h"

#include <algorithm>
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "runtime/log.h"

namespace drivers {

namespace {

const FormBlob& BeginFormat(bool temporary) {
  const JobState& j = Job();
  const bool useTemporary = temporary && !(j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlag4000));
  return useTemporary ? j.loadedForm.libMacroBegin : j.loadedForm.macroBegin;
}

const FormBlob& EndFormat(bool temporary) {
  const JobState& j = Job();
  const bool useTemporary = temporary && !(j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlag4000));
  return useTemporary ? j.loadedForm.libMacroEnd : j.loadedForm.macroEnd;
}

int WriteFilledTemplate(const FormBlob& f, std::initializer_list<TemplateArg> args, const char* what) {
  if (!f.present) return 0;
  std::optional<std::string> text = FillFormTemplate(f.bytes, args, what);
  if (!text) return -3040;
  return WriteOutputText(*text);
}

}  // namespace

int BeginOverlayMacro(int macroNumber, int pageIndex, bool temporary) {
  JobState& j = Job();
  const FormBlob& begin = BeginFormat(temporary);
  switch (j.OutputLanguage) {
    case kLangDPL:
      return 0;
    case kLangPostScript:
      if (j.JustInTimeMacros) ::PSBeginGlobalDict(0);
      return WriteFilledTemplate(begin, {TemplateArg::Int(macroNumber)}, "macro-begin format");
    case kLangPCLXL: {
      std::string cmd;
      const std::string name = "vorlmacro_" + std::to_string(macroNumber);
      PutUByteArray(cmd, reinterpret_cast<const uint8_t*>(name.data()), name.size());
      PutAttr(cmd, kXAStreamName);
      PutByte(cmd, kXLBeginStream);
      return WriteOutputText(cmd);
    }
    case kLangBracket: {
      // ESC [ l, the length (overlay size + 3, low byte first), temporary 2 or 1, and the
      // macro number high byte first.
      const FormPage* p = pageIndex >= 0 && static_cast<std::size_t>(pageIndex) < j.formpages.size()
                              ? &j.formpages[static_cast<std::size_t>(pageIndex)]
                              : nullptr;
      std::string cmd = "\x1b[l";
      AppendLE16(cmd, (p != nullptr ? p->dataSize : 0) + 3);
      cmd += temporary ? '\x02' : '\x01';
      AppendBE16(cmd, macroNumber);
      return WriteOutputText(cmd);
    }
    case kLangPrescribe: {
      std::optional<std::string> text =
          begin.present ? FillFormTemplate(begin.bytes, {TemplateArg::Int(macroNumber)}, "macro-begin format")
                        : std::optional<std::string>("");
      if (!text) return -3040;
      return WriteOutputText("DELM J" + std::to_string(macroNumber) + ";" + *text);
    }
    case kLangZPL:
      return WriteFilledTemplate(begin, {TemplateArg::Int(macroNumber), TemplateArg::Int(macroNumber)}, "macro-begin format");
    case kLangIPL:
      return 0;
    case kLangCSI:
    case kLangZPLStored:
    case kLangEPLStored:
    case kLangESCPage:
    case kLangTEC:
      return ReportNotBuilt("Overlay macros of this output language");
    default:
      return WriteFilledTemplate(begin, {TemplateArg::Int(macroNumber)}, "macro-begin format");
  }
}

int EndOverlayMacro(int macroNumber, bool temporary) {
  JobState& j = Job();
  const FormBlob& end = EndFormat(temporary);
  switch (j.OutputLanguage) {
    case kLangPostScript: {
      int r = WriteFilledTemplate(end, {TemplateArg::Int(macroNumber), TemplateArg::Int(macroNumber)}, "macro-end format");
      if (r == 0 && j.JustInTimeMacros && (j.deviceFlags & kFlag4000)) r = WriteOutputText("false setglobal end\r\n");
      return r;
    }
    case kLangPCLXL:
      return end.present ? WriteOutputText(end.bytes) : 0;
    case kLangIPL:
      return 0;
    default:
      return WriteFilledTemplate(end, {TemplateArg::Int(macroNumber)}, "macro-end format");
  }
}

int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int /*keep*/,
                     bool allowDeferral) {
  JobState& j = Job();
  const int lang = j.OutputLanguage;
  const bool pdf = lang == kLangPDF;
  const bool previous = pdf ? SelectPdfResourceFile(true) : false;
  struct Restore {
    bool active, previous;
    ~Restore() {
      if (active) SelectPdfResourceFile(previous);
    }
  } restore{pdf, previous};
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= j.formpages.size()) {
    MsgReportInt(-107, pageIndex);
    return 0;
  }
  if (storageLetter == 'F' || storageLetter == 'M') {
    MsgReport(-197);
    return -197;
  }
  // Without a status table only temporary overlays are downloaded, unless forced.
  const bool download = !checkResidency || storageLetter == 'T';
  FormPage& page = j.formpages[static_cast<std::size_t>(pageIndex)];
  const bool jit = j.JustInTimeMacros != 0;
  if (jit && download && storageLetter == 'T' && allowDeferral &&
      (lang == kLangPostScript || lang == kLangPCL || lang == kLangPCLXL ||
       (pdf && !(pageIndex == 0 && !j.loadedForm.prologue.present)))) {
    page.macro = -1;
    return 0;
  }
  if (download) {
    if (storageLetter == 'R' || storageLetter == 'H') return ReportNotBuilt("Forms in printer storage");
    const bool temporary = storageLetter == 'T';
    if (int r = BeginOverlayMacro(macroNumber, pageIndex, temporary); r != 0) return r;
    if (int r = SendPageOverlay(pageIndex); r != 0) return r;
    if (int r = EndOverlayMacro(macroNumber, temporary); r != 0) return r;
    std::vector<int32_t>& defined = Drivers().definedMacros;
    if (std::find(defined.begin(), defined.end(), macroNumber) == defined.end()) defined.push_back(macroNumber);
  }
  if (!(jit && !download && storageLetter != 'P'))
    for (FormPage& p : j.formpages)
      if (p.macro == macroNumber) p.macro = -1;
  page.macro = macroNumber;
  return 0;
}

}  // namespace drivers
