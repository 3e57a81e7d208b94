#include "printagent/drivers/document_end.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "port/file.h"
#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/job_prologue.h"
#include "printagent/drivers/label_state.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/pdf_writer.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "printagent/merge/substitute_vars.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

// A form template with its values; "" after -3040 when it does not take them.
std::string FilledPrintCommand(const FormBlob& blob, std::initializer_list<TemplateArg> args) {
  if (!blob.present) return {};
  return FillFormTemplate(blob.bytes, args, "print command").value_or("");
}

bool PageLimitReached() {
  const JobState& j = Job();
  return j.MaximumPagesToPrint > 0 && j.numpagesprinted >= j.MaximumPagesToPrint;
}

}  // namespace

int FreeFontWidthTables() {
  JobState& j = Job();
  for (auto* fonts : {&j.regularFonts, &j.scalableFonts})
    for (FontDef& f : *fonts) f.widths.clear();
  return 1;
}

void WritePJLDefaultResources() {
  JobState& j = Job();
  const char* storage = j.active.macrotype == 'R' ? "flash" : "disk";
  TextHolder desc = std::string("@DOCVAR:FormName.");
  SubstituteVarsQuiet(desc);
  std::string d = desc.value_or("");
  if (d.empty()) {
    d = PathGetBaseName(j.loadedForm.path);
    PathRemoveExtension(d);
  }
  std::replace(d.begin(), d.end(), '"', ' ');
  StrTrim(d);
  const std::size_t pages = j.formpages.size();
  const std::size_t cut = pages == 1 ? 16 : pages >= 100 ? 12 : pages >= 10 ? 13 : 14;
  if (d.size() > cut) d.resize(cut);
  const int first = j.active.macronum;
  for (std::size_t i = 0; i < std::max<std::size_t>(pages, 1); ++i) {
    std::string line = "@PJL DEFAULT LRESOURCE: \"";
    line += storage;
    line += ':';
    AppendInt(line, first + static_cast<int>(i));
    line += ".p5macro\" LDESCRIPTION=\"";
    line += d;
    if (pages > 1) {
      line += '-';
      AppendInt(line, static_cast<int64_t>(i + 1));
    }
    line += "\"\n";
    WriteOutputText(line);
  }
}

int EndDocument() {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (!j.formstream && !j.loadedForm.inMemory) return 0;
  const int fields = PrintPageGlobalFields();
  // The in-line text fonts are kept by name, so the next form can find them again.
  SaveITCFontNames();
  const int lang = j.OutputLanguage;
  // Overlays are kept by page index: the next form's pages must not play this form's.
  if (IsWindowsLanguage(lang)) ::GDIFreeOverlays();
  const LoadedForm& lf = j.loadedForm;
  // The last page ends only when one was begun: a form started without a page (quiet)
  // must not close a page the device never opened.
  const bool pageOpen = d.pageOpen;
  d.pageOpen = false;
  switch (pageOpen ? lang : -1) {
    case -1:
      break;
    case kLangPostScript:
      if (!d.placingSubform && !((j.deviceFlags & kFlag4000) && j.active.quiet == 1) && !PageLimitReached())
        WriteOutputText(lf.pageEnd.bytes);
      if (j.deviceFlags & kFlag400) WriteOutputText("%%PageTrailer\r\n");
      break;
    case kLangPDF:
      WriteOutputText(j.active.datamode == 3 ? std::string(" ET\r\n") : lf.pageEnd.bytes);
      break;
    case kLangPCLXL:
      if (!d.placingSubform && !PageLimitReached()) {
        std::string cmd;
        if (j.active.ncopies > 1) {
          PutUInt16(cmd, static_cast<uint16_t>(j.active.ncopies));
          PutAttr(cmd, kXAPageCopies);
        }
        PutByte(cmd, kXLEndPage);
        WriteOutputText(cmd);
      }
      break;
    case kLangZPLStored:
      ZPLCopyControls();
      break;
    case kLangEPLStored:
      WriteOutputText(FilledPrintCommand(lf.printTemplate, {TemplateArg::Int(j.active.ncopies)}));
      break;
    // The last label ends as every label before it does (EndPage): its page-end data
    // (DPL's "E", MPCL's "}", IPL's print sequence) first, then the print command; without
    // them the printer never closes or prints it.
    case kLangMPCL:
      WriteOutputText(lf.pageEnd.bytes);
      WriteOutputText(FilledPrintCommand(lf.printTemplate, {TemplateArg::Int(j.printedpagenum), TemplateArg::Int(j.active.ncopies)}));
      break;
    case kLangDPL: {
      WriteOutputText(lf.pageEnd.bytes);
      WriteOutputText(FilledPrintCommand(lf.printTemplate, {TemplateArg::Int(j.active.ncopies)}));
      const char t = j.active.macrotype;
      if ((t == 'P' || t == 'F' || t == 'M') && j.active.downloadmacros == 1) {
        std::string base = PathGetBaseName(lf.path);
        PathRemoveExtension(base);
        WriteOutputText(FilledPrintCommand(lf.macroBegin, {TemplateArg::Text(base)}));
      }
      break;
    }
    case kLangIPL: {
      WriteOutputText(lf.pageEnd.bytes);
      WriteOutputText("\x02R\x03\r\n\x02\x1bG" + std::to_string(label::State().iplFormat) + "\x03\r\n");
      WriteOutputText(lf.libMacroEnd.bytes);
      // The print command is cut to the length of its format.
      std::string print = FilledPrintCommand(lf.printTemplate, {TemplateArg::Int(j.active.ncopies)});
      if (print.size() > lf.printTemplate.bytes.size()) print.resize(lf.printTemplate.bytes.size());
      WriteOutputText(print);
      break;
    }
    case kLangTEC:
      if (j.active.quiet != 1) {
        WriteTecPageEnd();
        TextHolder cut = std::string("@DOCVAR:TEC_Cut_Last.");
        SubstituteVars(cut);
        if (std::atoi(cut.value_or("").c_str()) != 0) WriteTecCommand("LB");
        WriteTecCommand("C");
      }
      break;
    default:
      if (!IsWindowsLanguage(lang)) WriteOutputText(lf.pageEnd.bytes);
      break;
  }
  int result = 0;
  if (j.active.keepmacroflag != 1) {
    result = SendDocumentEpilogue();
    if ((j.active.macrotype == 'R' || j.active.macrotype == 'H') && lang == kLangPCL && (j.deviceFlags & kFlag200))
      WritePJLDefaultResources();
  }
  ImFclose();
  FreeFontWidthTables();
  return fields < 0 ? fields : result;
}

namespace {

// The level of a message that fails a job (the levels a message's text begins with).
constexpr int kErrorLevel = 20;

// A failed pass is reported as -265. When the pass has said why itself (a queue that
// does not exist, an output file it may not write), that reason stays the message the
// response gives, which a job server puts first in the job's report: "the PDF could not
// be written" alone would send the administrator to the agent's log for it.
void ReportFailedPass(const std::string& keptBefore) {
  LogState& s = LogGetState();
  const int number = s.keptNumber;
  const int level = s.keptLevel;
  const std::string reason = s.keptText;
  MsgReport(-265);
  if (level < kErrorLevel || reason == keptBefore) return;
  s.keptNumber = number;
  s.keptLevel = level;
  s.keptText = reason;
}

}  // namespace

int FinishPDFOutput() {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (j.OutputLanguage != kLangPDF) return 0;
  // A form's resources that did not reach their file would make a PDF without them.
  int result = 0;
  if (EndPdfFormResources() < 0) {
    AbandonOutputDestination();
    result = -99;
  }
  // A failed job's output is abandoned: the pass, which could only write the PDF of a
  // failed job or fail over a preparation file the job never made, does not run. The
  // temporary files go in either case.
  if (!OutputDestinationAbandoned()) {
    const std::string keptBefore = LogGetState().keptText;
    result = ::PDFSecondPass();
    if (result == -99) ReportFailedPass(keptBefore);
  }
  d.pdfUniqueFile.clear();
  d.pdfCommand.clear();
  d.pdfPrep.reset();
  pdf::SetPDFPreparationFile("");
  RemovePdfFormResourceFiles();
  return result == -99 ? -99 : 0;
}

}  // namespace drivers
