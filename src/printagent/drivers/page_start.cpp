#include "printagent/drivers/page_start.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/overlay_macros.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/not_built.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "printagent/render/text_field.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

constexpr int kScopeUser = 1;
constexpr int kScopeDocVar = 5;

bool FormOpen() {
  const JobState& j = Job();
  return static_cast<bool>(j.formstream) || j.loadedForm.inMemory;
}

std::string FormBaseName() {
  std::string name = PathGetBaseName(Job().loadedForm.path.empty() ? Job().mdfname.value_or("")
                                                                   : Job().loadedForm.path);
  PathRemoveExtension(name);
  return name;
}

// A PDF page start's text found from one input, kept with that input: every page of a
// form asks with the same one, and comparing it costs less than finding the text again.
template <typename Input>
struct KeptPageText {
  bool known = false;
  Input input{};
  std::string text;
};
// At namespace scope, made before main, so that a use needs no check of construction.
KeptPageText<std::string> g_pdfFormName;
KeptPageText<std::pair<int, int>> g_pdfScale;

// The PDF form name: the base name lower-cased, blanks as '_'. Found from the form's path
// (its name as asked for before one is opened) alone.
const std::string& PdfFormName() {
  const JobState& j = Job();
  // FormBaseName's input, compared without a copy of it.
  const std::string_view from = !j.loadedForm.path.empty() ? std::string_view(j.loadedForm.path)
                                : j.mdfname                ? std::string_view(*j.mdfname)
                                                           : std::string_view();
  KeptPageText<std::string>& kept = g_pdfFormName;
  if (kept.known && kept.input == from) return kept.text;
  std::string name = FormBaseName();
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  kept.input = from;
  kept.text = std::move(name);
  kept.known = true;
  return kept.text;
}

// "x 0 0 -y 0 ": the PDF page's scale from the form's dots to points, found from the two
// resolutions alone.
const std::string& PdfScaleText(int xdpi, int ydpi) {
  KeptPageText<std::pair<int, int>>& kept = g_pdfScale;
  if (kept.known && kept.input == std::pair{xdpi, ydpi}) return kept.text;
  std::string text;
  AppendFixed(text, 72.0 / xdpi, 6);
  text += " 0 0 -";
  AppendFixed(text, 72.0 / ydpi, 6);
  text += " 0 ";
  kept.input = {xdpi, ydpi};
  kept.text = std::move(text);
  kept.known = true;
  return kept.text;
}

std::string PageStartData(int macro, const char* what) {
  const FormBlob& b = Job().loadedForm.macroCall;
  if (!b.present) return {};
  return FillFormTemplate(b.bytes, {TemplateArg::Int(macro)}, what).value_or("");
}

std::string PostScriptPageStart(int macro, int reentry, int page) {
  JobState& j = Job();
  std::string text;
  if (!reentry) text += "save\r\n";
  (void)page;
  const FormBlob& b = j.loadedForm.macroCall;
  if (b.present) {
    std::string data = b.bytes;
    // A leading "save " of the data is the save just written.
    if (!reentry && data.size() >= 5 && StrEqualNoCase(std::string_view(data).substr(0, 5), "save "))
      data.erase(0, 5);
    text += FillFormTemplate(data, {TemplateArg::Int(macro)}, "page-start data").value_or("");
  }
  if (reentry) text += "grestore\r\n";
  return text;
}

// The user's page command of a PostScript document with page comments: the document
// variable Page_<n>, else Page_Default ("%%Page: @$PAGE. @$PAGE."). It opens the page, so
// it comes before anything the page draws or sets up (its overlay, its macro, its tray):
// a spooler that picks or reorders pages takes everything from one "%%Page:" to the next.
int WriteDscPageComment() {
  TextHolder user = std::string("@DOCVAR:Page_@$PAGE.");
  SubstituteVarsQuiet(user);
  if (user.value_or("").empty()) {
    user = std::string("@DOCVAR:Page_Default.");
    SubstituteVarsQuietKeep(user);
  }
  // The comment is the form's text: its own variables ("%%Page: @$PAGE. @$PAGE.") are
  // the page's.
  if (user.value_or("").find('@') != std::string::npos) SubstituteVarsQuiet(user);
  return WriteOutputText(user.value_or("") + "\r\n");
}

}  // namespace

int SendPageOverlay(int page) {
  JobState& j = Job();
  if (page < 0 || static_cast<std::size_t>(page) >= j.formpages.size()) return -107;
  int64_t sent = 0;
  return SendOverlayData(page, sent, true, false, j.formpages[static_cast<std::size_t>(page)].macro, false);
}

int DefineUserVarDefault(const char* name, const char* def, bool fromDocVar) {
  std::string value;
  if (GetVar(kScopeUser, name, value) == 0) return 0;
  if (!fromDocVar || GetVar(kScopeDocVar, name, value) != 0) value = def != nullptr ? def : "";
  return SetVar(kScopeUser, name, value.c_str());
}

int ZPLCopyControls() {
  JobState& j = Job();
  const bool stored = j.OutputLanguage == kLangZPLStored;
  const int copies = j.active.ncopies;
  const int replicates = j.active.nreplicates;
  if (int r = DefineUserVarDefault("ZPLCOPIES", std::to_string(copies).c_str(), false); r != 0) return r;
  if (int r = DefineUserVarDefault("ZPLREPLICATES", std::to_string(replicates).c_str(), false); r != 0) return r;
  if (int r = DefineUserVarDefault("ZPLPAUSECOUNT", stored ? "0" : "1", true); r != 0) return r;
  if (int r = DefineUserVarDefault("ZPLOVERRIDE", "Y", true); r != 0) return r;
  FormBlob& data = j.loadedForm.printTemplate;
  if (!data.present) return 0;
  // The substituted text replaces the form's, so later pages reuse the first values.
  TextHolder text = data.bytes;
  SubstituteVarsQuiet(text);
  data.bytes = text.value_or("");
  std::optional<std::string> cmd =
      stored ? FillFormTemplate(data.bytes, {TemplateArg::Int(copies), TemplateArg::Int(replicates)}, "copy controls")
             : FillFormTemplate(data.bytes, {TemplateArg::Int(copies)}, "copy controls");
  if (!cmd) return -3040;
  return WriteOutputText(*cmd);
}

int EmitPageStart(int macro, int orientation, int reentry, int page) {
  JobState& j = Job();
  const int lang = j.OutputLanguage;
  std::string text;
  switch (lang) {
    case kLangPCL:
      text = "\x1b&f";
      AppendInt(text, macro);
      text += 'Y';
      if (j.deviceFlags & kFlag100) {
        const std::string digits = std::to_string(macro);
        text += "\x1b&n";
        AppendInt(text, static_cast<int64_t>(digits.size() + 1));
        text += 'W';
        text += '\x05';
        text += digits;
      }
      text += "\x1b&f2X";
      break;
    case kLangPostScript:
      text = PostScriptPageStart(macro, reentry, page);
      break;
    case kLangBracket:
      text = j.loadedForm.macroCall.bytes;
      AppendBE16(text, macro);
      break;
    case kLangPCLXL: {
      PutByte(text, kXLPushGS);
      PutUByte(text, 1);
      PutAttr(text, kXAColorSpace);
      PutByte(text, kXLSetColorSpace);
      const std::string name = "vorlmacro_" + std::to_string(macro);
      PutUByteArray(text, reinterpret_cast<const uint8_t*>(name.data()), name.size());
      PutAttr(text, kXAStreamName);
      PutByte(text, kXLExecStream);
      PutByte(text, kXLPopGS);
      break;
    }
    case kLangZPLStored:
      text = j.loadedForm.macroCall.bytes + j.IcfName.value_or("") + "\n";
      break;
    case kLangEPLStored: {
      const std::string name = j.IcfName.value_or("");
      DriverState& d = Drivers();
      for (const std::string& started : d.eplStartedForms)
        if (StrEqualNoCase(std::string_view(started).substr(0, name.size()), name)) return 0;
      d.eplStartedForms.push_back(name);
      if (j.loadedForm.macroCall.present)
        text = FillFormTemplate(j.loadedForm.macroCall.bytes, {TemplateArg::Text(name)}, "page-start data").value_or("");
      break;
    }
    case kLangZPL: {
      const FormBlob& b = j.loadedForm.macroCall;
      if (b.present)
        text = FillFormTemplate(b.bytes, {TemplateArg::Int(macro), TemplateArg::Text(orientation == 1 ? "R" : "N")},
                                "page-start data")
                   .value_or("");
      if (reentry) {
        // A subform: the label home moves to where the subform lands and the format
        // start of the data is left out.
        ::SetLabelHome(Drivers().subformX, Drivers().subformY, j.currentFont, page, true);
        const std::size_t xa = text.find("^XA\r\n");
        if (xa != std::string::npos) text.erase(0, xa + 5);
      }
      break;
    }
    case kLangDPL: {
      if (int r = WriteOutputText("\x02L\r\n"); r != 0) return r;
      if (j.active.downloadmacros == 1 || !j.loadedForm.macroCall.present) return 0;
      text = FillFormTemplate(j.loadedForm.macroCall.bytes, {TemplateArg::Text(FormBaseName())}, "page-start data")
                 .value_or("");
      break;
    }
    case kLangIPL:
      if (!reentry) ::IPLResetFieldOrigin(0, 0, 0);
      return 0;
    case kLangTEC: {
      if (j.active.macrotype != 'R') return 0;
      TextHolder format = std::string("@DOCVAR:TEC_Cmd_Format.");
      SubstituteVarsQuiet(format);
      const bool esc = std::atoi(format.value_or("").c_str()) != 0;
      text = esc ? "\x1b" : "{";
      text += PageStartData(macro, "page-start data");
      text += esc ? std::string("\n\0", 2) : std::string("|}");
      break;
    }
    case kLangMetacode: {
      if (reentry) return 0;
      DriverState& d = Drivers();
      if (d.metacodeFormCode.empty()) {
        d.metacodeFormCode = FormBaseName().substr(0, 4);
        for (char& c : d.metacodeFormCode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      if (j.loadedForm.macroCall.present)
        text = FillFormTemplate(j.loadedForm.macroCall.bytes,
                                {TemplateArg::Text(d.metacodeFormCode), TemplateArg::Int(page + 1)}, "page-start data")
                   .value_or("");
      break;
    }
    case kLangPDF: {
      const int xdpi = std::max(1, j.xdpi), ydpi = std::max(1, j.ydpi);
      const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
      const int w = p.pageWidth * 72 / xdpi, h = p.pageHeight * 72 / ydpi;
      if (!reentry) {
        const FormBlob& b = j.loadedForm.macroCall;
        if (b.present)
          text = FillFormTemplate(b.bytes, {TemplateArg::Int(w), TemplateArg::Int(h)}, "page-start data").value_or("");
        const std::string& scale = PdfScaleText(xdpi, ydpi);
        // Room for the rest of the page start: the text grows once, not at each piece.
        text.reserve(text.size() + scale.size() + 48 + PdfFormName().size());
        text += scale;
        AppendInt(text, h);
        text += " cm\r\n";
      }
      text += reentry ? "![SREF] " : "![PREF] ";
      const bool inlineMacros = j.active.InlineMacros == 1;
      AppendIntPadded(text, inlineMacros ? p.dataSize : 0, 10, true);
      text += " Fm";
      AppendIntPadded(text, page + 1, 4, true);
      text += ' ';
      text += PdfFormName();
      text += "\r\n";
      if (int r = WriteOutputText(text); r != 0) return r;
      return inlineMacros ? SendPageOverlay(page) : 0;
    }
    default:
      text = PageStartData(macro, "page-start data");
      break;
  }
  (void)orientation;
  return WriteOutputText(text);
}

int StartFormPage(int page, int reentry) {
  JobState& j = Job();
  const int lang = j.OutputLanguage;
  // Just in time: a page whose temporary overlay macro is not yet in the printer gets it
  // now, under its number or else the next one. A temporary macro is never taken to be
  // there already: calling one this job did not define would print the page without it.
  if (lang == kLangPostScript && (j.deviceFlags & kFlag400) && !reentry)
    if (int r = WriteDscPageComment(); r != 0) return r;
  const bool jitLanguage = lang == kLangPCL || lang == kLangPCLXL || lang == kLangPDF ||
                           (lang == kLangPostScript && (j.deviceFlags & kFlag4000));
  const int assigned = j.formpages[static_cast<std::size_t>(page)].macro;
  const std::vector<int32_t>& defined = Drivers().definedMacros;
  const bool missing = assigned < 0 || std::find(defined.begin(), defined.end(), assigned) == defined.end();
  if (jitLanguage && missing && j.active.macrotype == 'T' && j.JustInTimeMacros && j.active.macronum >= 0) {
    const int number = assigned >= 0 ? assigned : j.active.macronum;
    const int r = PrepareFormMacro(number, page, j.active.downloadmacros != 1, 'T', j.active.keepmacroflag, false);
    if (r != 0) return r;
    if (assigned < 0) ++j.active.macronum;
  }
  const FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  if (p.macro >= 0) {
    if (!reentry) SendPageSetup(page);
    if (int r = EmitPageStart(p.macro, p.orientation, reentry, page); r != 0) return r;
    if (lang == kLangZPL && !reentry) return ZPLCopyControls();
    return 0;
  }
  if (j.bPrintDataOnly) {
    if (!reentry) SendPageSetup(page);
    if (lang == kLangPostScript && !reentry) return WriteOutputText("save\r\n");
    return 0;
  }
  if (lang == kLangPostScript) {
    const bool forms = (j.deviceFlags & kFlag4000) != 0;
    int overlay = 0;
    if (forms) WriteOutputText("/vorlane <<\r\n");
    overlay = SendPageOverlay(page);
    if (forms) WriteOutputText(">> def\r\n/vorlmacro_0 {vorlane execform} def\r\n");
    if (overlay != 0) return overlay;
    if (!reentry) SendPageSetup(page);
    return EmitPageStart(0, 0, reentry, page);
  }
  if (lang == kLangPCLXL && !reentry) {
    // The page's BeginPage comes from its set-up records; its overlay follows.
    SendPageSetup(page);
  }
  if (lang == kLangPDF) {
    if (int r = EmitPageStart(0, 0, reentry, page); r != 0) return r;
    return 0;
  }
  if (lang == kLangDPL && reentry) ::SetLabelHome(Drivers().subformX, Drivers().subformY, j.currentFont, page, true);
  return SendPageOverlay(page);
}

int BeginPage(int page, int reentry) {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (!FormOpen()) {
    d.pendingPage = page;
    return 0;
  }
  // A page asked for before the form was open (^page 2 as the first command) is where
  // the form starts.
  if (!reentry && d.pendingPage >= 0) page = std::exchange(d.pendingPage, -1);
  if (page < 0 || static_cast<std::size_t>(page) >= j.formpages.size()) {
    MsgReportInt(-107, page + 1);
    return -107;
  }
  if (!reentry) {
    ++j.printedpagenum;
    ++d.physicalPages;
    ::IPLResetCounters();
  }
  // Print ranges: physical pages outside every range write nothing but still count.
  bool skip = false, beyond = false;
  if (!d.printRanges.empty()) {
    const int counter = d.physicalPages;
    int last = 0;
    skip = true;
    for (auto [first, end] : d.printRanges) {
      if (counter >= first && counter <= end) skip = false;
      last = std::max(last, end);
    }
    beyond = counter > last;
  }
  j.outputSuppressed = skip ? 1 : 0;
  if (!reentry && !skip && j.MaximumPagesToPrint > 0 && j.numpagesprinted >= j.MaximumPagesToPrint) {
    MsgReportInt(-266, j.MaximumPagesToPrint);
    return -99;
  }
  FormPage& p = j.formpages[static_cast<std::size_t>(page)];
  if (!p.fieldsLoaded && p.fieldSection > 0)
    if (int r = LoadPageFields(p); r != 0) return r;
  for (FormField& f : p.fields) {
    f.used = 0;
    f.eventState = 0;
  }
  ResetCurrentFont();
  ResetCurrentColour();
  j.currentFont = -1;
  if (!skip)
    if (int r = StartFormPage(page, reentry); r != 0) return r;
  if (!reentry && !skip) {
    d.pageOpen = true;
    ++j.numpagesprinted;
    if (j.duplexmode >= 1) ++j.numdpxpagesprinted;
  }
  j.curpage = page;
  j.curfield = -1;
  if (!reentry) {
    d.savedXOffset = j.active.xoffset;
    d.savedYOffset = j.active.yoffset;
    // The lowest usable position and the printable area of the new page.
    SetPageBottomLimit(j.active.UseOldPageLength == 1 ? p.pageHeight + p.originY : p.pageHeight);
    UpdatePrintableArea();
  }
  UpdateFieldYOffset(0);
  SetPositionFromField();
  SelectDeviceFont(j.active.overlayfont);
  int r = 0;
  if (j.loadedForm.beginPage.present) r = WriteOutputText(j.loadedForm.beginPage.bytes);
  if (!reentry) FireEvent(4, nullptr, nullptr);
  return beyond ? 6 : r;
}

}  // namespace drivers
