/*
 * Puts a form page's overlay into the printer as a numbered macro, or arranges for a resident one
 * to be called. PrepareFormMacro drives the work: under the table lock it reads the status table,
 * picks download or reuse, and writes the table back if entries changed. Download frames the
 * overlay data with BeginOverlayMacro and EndOverlayMacro, or with stored-form or PJL commands
 * that state the size first. The framing texts come from the job's loaded form, and the outcome is
 * left in the page's macro field, where -1 means that no macro stands for the overlay.
 */
#include "printagent/drivers/overlay_macros.h"

#include <algorithm>
#include <optional>
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/printer_storage.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

// The ESC [ language frames a macro with a 16-bit length: overlay size + 3.
constexpr int32_t kBracketMaxFramed = 65535;

bool KeepMacros() { return Job().active.keepmacroflag > 0; }

// The library variant is used for temporary macros when the form has one; PostScript under
// kFlag4000 stays with the ordinary format. The reference points into the loaded form, so
// UseKeptMacroFormats has to run before this is read.
const FormBlob& BeginFormat(bool temporary) {
  const JobState& j = Job();
  const bool useTemporary = temporary && !(j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlag4000));
  return useTemporary && j.loadedForm.libMacroBegin.present ? j.loadedForm.libMacroBegin : j.loadedForm.macroBegin;
}

// The condition has to stay the same as in BeginFormat, or a definition opened with one set of
// formats would be closed with the other.
const FormBlob& EndFormat(bool temporary) {
  const JobState& j = Job();
  const bool useTemporary = temporary && !(j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlag4000));
  return useTemporary && j.loadedForm.libMacroEnd.present ? j.loadedForm.libMacroEnd : j.loadedForm.macroEnd;
}

// Keeps two cases apart: an absent format gives an empty string, a format that does not take its
// arguments gives nullopt, which callers turn into -3040.
std::optional<std::string> Filled(const FormBlob& f, std::initializer_list<TemplateArg> args, const char* what) {
  if (!f.present) return std::string();
  return FillFormTemplate(f.bytes, args, what);
}

// An absent or empty format is a success that writes nothing.
int WriteFilledTemplate(const FormBlob& f, std::initializer_list<TemplateArg> args, const char* what) {
  std::optional<std::string> text = Filled(f, args, what);
  if (!text) return -3040;
  return text->empty() ? 0 : WriteOutputText(*text);
}

// Unlike WriteFilledTemplate, an empty text is still framed and sent. The text is passed as a C
// string, so it ends at its first NUL.
int WriteTecFramed(const FormBlob& f, int macroNumber, const char* what) {
  std::optional<std::string> text = Filled(f, {TemplateArg::Int(macroNumber)}, what);
  if (!text) return -3040;
  return WriteTecCommand(text->c_str());
}

// Null for an index outside the form; BeginOverlayMacro then counts the overlay size as 0.
const FormPage* PageOf(int pageIndex) {
  const JobState& j = Job();
  return pageIndex >= 0 && static_cast<std::size_t>(pageIndex) < j.formpages.size()
             ? &j.formpages[static_cast<std::size_t>(pageIndex)]
             : nullptr;
}

// ISO 6429 with KeepMacros: the form's three kept-macro texts (NUL-separated) take the
// place of the begin, end and call formats.
void UseKeptMacroFormats() {
  LoadedForm& lf = Job().loadedForm;
  if (!lf.keptMacros.present) return;
  const std::string& all = lf.keptMacros.bytes;
  const std::size_t a = all.find('\0');
  // Without a first NUL there is no second one to look for; the whole text is then the begin
  // format and the other two are empty.
  const std::size_t b = a == std::string::npos ? std::string::npos : all.find('\0', a + 1);
  FormBlob* targets[] = {&lf.macroBegin, &lf.macroEnd, &lf.macroCall};
  // For "B\0E\0C", a is 1 and b is 3, which gives "B", one character from 2 ("E"), and the rest
  // from 4 ("C"). With a single NUL, b is npos and the oversized count makes substr take
  // everything after a.
  const std::string parts[] = {all.substr(0, a), a == std::string::npos ? std::string() : all.substr(a + 1, b - a - 1),
                               b == std::string::npos ? std::string() : all.substr(b + 1)};
  for (int i = 0; i < 3; ++i) {
    targets[i]->bytes = parts[i];
    // Marked present even when the part is empty, so an empty part writes nothing instead of
    // letting the form's ordinary format through.
    targets[i]->present = true;
  }
  // The library pair is replaced too, since BeginFormat and EndFormat prefer it for temporary
  // macros.
  lf.libMacroBegin = lf.macroBegin;
  lf.libMacroEnd = lf.macroEnd;
}

// PCL XL overlays open with their set-up record header; its length must fit the overlay.
int CheckPCLXLHeader(const FormPage& p) {
  if (p.dataSize <= 0 || p.dataOffset <= 0) return 0;
  // The form stream is shared, so its position is put back whether or not the eight bytes could be
  // read.
  const int64_t saved = ImFtell();
  char eight[8];
  const bool read = p.dataSize >= 8 && ImFseek(p.dataOffset, 0) == 0 && MdfReadExact(eight, 8);
  if (saved >= 0) ImFseek(saved, 0);
  if (!read) return -5;
  const int64_t n = OverlayHeaderLength(std::string_view(eight, 8));
  // The eight bytes of length text are part of the overlay, so with a dataSize of 100 the header
  // may take 92 bytes at most.
  return n < 0 || n > p.dataSize - 8 ? -5 : 0;
}

// Both the entry written by PrepareFormMacro and the comparison in EntryMatches take the name from
// here, so a change affects tables already on disk.
std::string FormFileName() {
  const JobState& j = Job();
  std::string name = j.loadedForm.path.empty() ? j.mdfname.value_or("") : j.loadedForm.path;
  PathStripDir(name);
  return name;
}

// An overlay that matches the table's entry is in the printer already.
bool EntryMatches(const MacroStatusEntry& e, char letter, const FormPage& page, int pageIndex) {
  // The timestamp is cut to 15 characters because entries are stored that way. The size is
  // compared as well, so an overlay of a different length is downloaded again even under the same
  // name, time and page.
  return e.kind == 'J' && e.storage == letter && StrEqualNoCase(e.name, FormFileName()) &&
         e.timestamp == Job().loadedForm.timestamp.substr(0, 15) && e.page == pageIndex && e.size == page.dataSize;
}

// Makes room for size bytes under the quota, each resident item removed from the table
// and from the printer in the order the table chooses.
int EvictForRoom(int32_t size, bool& changed) {
  const JobState& j = Job();
  // Ends when ChooseEviction names no victim, meaning nothing more has to go, or when it returns
  // an error.
  for (;;) {
    int32_t victim = -1;
    if (int r = ChooseEviction(size, j.active.macroquota, FormFileName(), j.loadedForm.timestamp.substr(0, 15),
                               CanDeleteSoftFont(), victim);
        r != 0)
      return r;
    if (victim < 0) return 0;
    // The entry is copied before it is removed, because its kind decides below which delete
    // command is sent.
    const std::optional<MacroStatusEntry> e = MstFind(victim);
    MstRemove(victim);
    // Set before the delete command is sent, so the caller writes the table back even if that
    // command fails.
    changed = true;
    const int r = e && e->kind == 'F' ? DeleteSoftFont(victim) : DeleteOverlayMacro(victim);
    if (r < 0) return r;
  }
}

// Whether a download under storage letter would define the overlay as a macro. In PCL 5
// and PostScript the form's macro-begin format is the whole of the definition's start:
// without one the overlay would reach the printer as the page's content and the pages
// after would call a macro never defined. Such an overlay is not made a macro (it is
// sent with each page). Stored forms and PJL macro downloads frame it themselves.
bool DefinesMacro(char letter) {
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  if (lang != kLangPCL && lang != kLangPostScript) return true;
  // This test and the next repeat the branch conditions in Download; a change to one has to be
  // made in the other.
  if (letter == 'H' && ((lang == kLangPCL && !(j.deviceFlags & kFlag200)) || lang == kLangPostScript)) return true;
  if (letter == 'R' && lang == kLangPCL && (j.deviceFlags & kFlag8000)) return true;
  return BeginFormat(letter == 'T').present;
}

int SendOverlay(int macroNumber, int pageIndex, bool write, int64_t& size) {
  return SendOverlayData(pageIndex, size, write, false, macroNumber, true);
}

// Three routes: stored form for letter H, PJL download for letter R, and otherwise begin format,
// data, end format. The first two run SendOverlay twice, first with write false, because the size
// must be stated before the data.
int Download(int macroNumber, int pageIndex, char letter) {
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  int64_t size = 0;
  if (letter == 'H' && ((lang == kLangPCL && !(j.deviceFlags & kFlag200)) || lang == kLangPostScript)) {
    if (int r = SendOverlay(macroNumber, pageIndex, false, size); r != 0) return r;
    if (int r = BeginStoredFormDownload(macroNumber, size); r != 0) return r;
    if (int r = SendOverlay(macroNumber, pageIndex, true, size); r != 0) return r;
    return EndStoredFormDownload(macroNumber);
  }
  if (letter == 'R' && lang == kLangPCL && (j.deviceFlags & kFlag8000)) {
    if (int r = SendOverlay(macroNumber, pageIndex, false, size); r != 0) return r;
    // For macro 5 with 1200 bytes this sends MACRODC0,5, closed by 0x03, then MACROLC0,5,1200,
    // followed by the overlay; the last 0x03 goes out after the data.
    std::string text = "\x1b%-12345X\x1b\x01\x02MACRODC0,";
    AppendInt(text, macroNumber);
    text += ",\x03\x1b%-12345X\x1b\x01\x02MACROLC0,";
    AppendInt(text, macroNumber);
    text += ',';
    AppendInt(text, size);
    text += ',';
    if (int r = WriteOutputText(text); r < 0) return r;
    if (int r = SendOverlay(macroNumber, pageIndex, true, size); r != 0) return r;
    return WriteOutputText("\x03") < 0 ? -8 : 0;
  }
  const bool temporary = letter == 'T';
  if (int r = BeginOverlayMacro(macroNumber, pageIndex, temporary); r != 0) return r;
  if (int r = SendOverlay(macroNumber, pageIndex, true, size); r != 0) return r;
  return EndOverlayMacro(macroNumber, temporary);
}

// A resident overlay: its page set-up strings, and for disk storage what calls it.
int UseResident(int macroNumber, int pageIndex, char letter) {
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  // No overlay data is sent on this path, so the page set-up strings that SendPageSetup needs are
  // gathered by a scan of their own.
  if (lang == kLangPCL || lang == kLangPostScript || lang == kLangZPL)
    if (int r = RescanOverlayPageSetup(pageIndex, macroNumber); r != 0) return r;
  // The remaining steps concern disk storage; for other letters the macro number is enough.
  if (letter != 'H') return 0;
  if (lang == kLangPostScript) return DefinePSFormProcedure(j.deviceFlags, macroNumber);
  if (lang == kLangPCL && (j.bUseAssociateTable || (j.deviceFlags & kFlag100)))
    return WriteOutputText(PCLMacroAssociation(macroNumber));
  return 0;
}

}  // namespace

// Opens the definition in the output language; the overlay data has to follow directly, then
// EndOverlayMacro with the same number and the same temporary value.
int BeginOverlayMacro(int macroNumber, int pageIndex, bool temporary) {
  JobState& j = Job();
  const FormPage* p = PageOf(pageIndex);
  const int32_t size = p != nullptr ? p->dataSize : 0;
  switch (j.OutputLanguage) {
    case kLangDPL:
    case kLangIPL:
    case kLangZPLStored:  // the stored format's header is read by the sender
    case kLangEPLStored:
      return 0;
    case kLangPostScript:
      if (j.JustInTimeMacros) ::PSBeginGlobalDict(0);
      return WriteFilledTemplate(BeginFormat(temporary), {TemplateArg::Int(macroNumber)}, "macro-begin format");
    case kLangCSI:
      if (KeepMacros()) {
        // Has to come before BeginFormat below, which would otherwise return the form's ordinary
        // format. The replaced end format is then picked up by EndOverlayMacro.
        UseKeptMacroFormats();
      } else if (j.deviceFlags & kFlagFaxMode) {
        // In fax mode the format takes the overlay size ahead of the number, and macro 0 is sent
        // as 255. EndOverlayMacro writes nothing for this mode.
        return WriteFilledTemplate(BeginFormat(temporary),
                                   {TemplateArg::Int(size), TemplateArg::Int(macroNumber == 0 ? 255 : macroNumber)},
                                   "macro-begin format");
      }
      return WriteFilledTemplate(BeginFormat(temporary), {TemplateArg::Int(macroNumber)}, "macro-begin format");
    case kLangPCLXL: {
      // Checked before anything is written, so a bad header does not leave a stream open in the
      // output.
      if (p != nullptr)
        if (int r = CheckPCLXLHeader(*p); r != 0) return r;
      std::string cmd;
      // Macro 7 becomes the stream vorlmacro_7; whatever runs the stream has to use the same
      // spelling.
      const std::string name = "vorlmacro_" + std::to_string(macroNumber);
      PutUByteArray(cmd, reinterpret_cast<const uint8_t*>(name.data()), name.size());
      // PCL XL is postfix: the value comes first, then its attribute tag, then the operator.
      PutAttr(cmd, kXAStreamName);
      PutByte(cmd, kXLBeginStream);
      return WriteOutputText(cmd);
    }
    case kLangBracket: {
      // ESC [ l, the length (overlay size + 3, low byte first), temporary 2 or 1, and the
      // macro number high byte first.
      if (size > kBracketMaxFramed - 3) {
        // The largest overlay that fits is 65532 bytes; one byte more would make the framed length
        // 65536, which 16 bits cannot hold. The message counts pages from 1.
        MsgReportStr2(-437, std::to_string(pageIndex + 1).c_str(), std::to_string(size).c_str());
        return -437;
      }
      std::string cmd = "\x1b[l";
      // An overlay of 1000 bytes gives 1003, sent as EB 03, while macro number 5 below goes out as
      // 00 05.
      AppendLE16(cmd, size + 3);
      cmd += temporary ? '\x02' : '\x01';
      AppendBE16(cmd, macroNumber);
      return WriteOutputText(cmd);
    }
    case kLangPrescribe: {
      // Filled before any output, so a format that does not take the number fails without deleting
      // the macro in the printer.
      std::optional<std::string> text = Filled(BeginFormat(temporary), {TemplateArg::Int(macroNumber)}, "macro-begin format");
      if (!text) return -3040;
      // An older macro of the same number is deleted first: macro 5 sends DELM J5; and then the
      // begin format.
      std::string cmd = "DELM J";
      AppendInt(cmd, macroNumber);
      return WriteOutputText(cmd + ";" + *text);
    }
    case kLangESCPage:
      // One kept-macro format serves both ends of the definition: its first argument is 1 here and
      // 0 in EndOverlayMacro.
      if (KeepMacros())
        return WriteFilledTemplate(j.loadedForm.keptMacros, {TemplateArg::Int(1), TemplateArg::Int(macroNumber)},
                                   "kept-macro format");
      return WriteFilledTemplate(BeginFormat(temporary), {TemplateArg::Int(macroNumber)}, "macro-begin format");
    case kLangZPL:
      return WriteFilledTemplate(BeginFormat(temporary), {TemplateArg::Int(macroNumber), TemplateArg::Int(macroNumber)},
                                 "macro-begin format");
    case kLangTEC:
      return j.active.macrotype == 'R' ? WriteTecFramed(BeginFormat(temporary), macroNumber, "macro-begin format") : 0;
    default:
      return WriteFilledTemplate(BeginFormat(temporary), {TemplateArg::Int(macroNumber)}, "macro-begin format");
  }
}

// Mirrors the cases of BeginOverlayMacro; languages for which that one wrote nothing get nothing
// here either.
int EndOverlayMacro(int macroNumber, bool temporary) {
  JobState& j = Job();
  const FormBlob& end = EndFormat(temporary);
  switch (j.OutputLanguage) {
    case kLangPostScript: {
      int r = WriteFilledTemplate(end, {TemplateArg::Int(macroNumber), TemplateArg::Int(macroNumber)}, "macro-end format");
      // Switches PostScript back to local memory and pops the current dictionary, after the end
      // format has closed the macro itself.
      if (r == 0 && j.JustInTimeMacros && (j.deviceFlags & kFlag4000)) r = WriteOutputText("false setglobal end\r\n");
      return r;
    }
    case kLangCSI:
      if ((j.deviceFlags & kFlagFaxMode) && !KeepMacros()) return 0;
      return WriteFilledTemplate(end, {TemplateArg::Int(macroNumber)}, "macro-end format");
    case kLangPCLXL:
      // Sent as it stands, without passing through FillFormTemplate, because it takes no
      // arguments.
      return end.present ? WriteOutputText(end.bytes) : 0;
    case kLangESCPage:
      if (KeepMacros())
        return WriteFilledTemplate(j.loadedForm.keptMacros, {TemplateArg::Int(0), TemplateArg::Int(macroNumber)},
                                   "kept-macro format");
      return end.present ? WriteOutputText(end.bytes) : 0;
    case kLangTEC:
      return j.active.macrotype == 'R' ? WriteTecFramed(end, macroNumber, "macro-end format") : 0;
    case kLangIPL:
    case kLangZPLStored:
    case kLangEPLStored:
    case kLangDPL:
      return 0;
    default:
      return WriteFilledTemplate(end, {TemplateArg::Int(macroNumber)}, "macro-end format");
  }
}

// For languages without a delete command here, nothing is written and the result is 0, so callers
// carry on and the new definition follows.
int DeleteOverlayMacro(int macroNumber) {
  std::string cmd;
  switch (Job().OutputLanguage) {
    case kLangPCL:
      cmd = "\x1b&f";
      AppendInt(cmd, macroNumber);
      // The lower-case y chains two PCL commands: macro 5 sends ESC &f5y8X, which selects macro ID
      // 5 and deletes it.
      cmd += "y8X";
      break;
    case kLangBracket:
      cmd = "\x1b[I";
      // Added as single characters, because a NUL inside a string literal would end the appended
      // text. 03 00 matches the three bytes that follow: 08 and the two-byte number.
      cmd += '\x03';
      cmd += '\x00';
      cmd += '\x08';
      AppendBE16(cmd, macroNumber);
      break;
    case kLangPrescribe:
      cmd = "DELM J";
      AppendInt(cmd, macroNumber);
      cmd += ';';
      break;
    default:
      return 0;
  }
  return WriteOutputText(cmd) < 0 ? -8 : 0;
}

bool CanDeleteSoftFont() { return Job().OutputLanguage == kLangPCL; }

int DeleteSoftFont(int fontNumber) {
  if (!CanDeleteSoftFont()) return 0;
  std::string cmd = "\x1b*c";
  AppendInt(cmd, fontNumber);
  // The first command sets the font ID, and 2F deletes the font with the ID set last, so the order
  // matters.
  cmd += "D\x1b*c2F";
  return WriteOutputText(cmd) < 0 ? -8 : 0;
}

// A result of 0 does not mean that a macro exists: a bad page index, an overlay that cannot be
// framed and a deferred download return 0 too. Callers have to look at the page's macro field.
int PrepareFormMacro(int macroNumber, int pageIndex, bool checkResidency, char storageLetter, int /*keep*/,
                     bool allowDeferral) {
  JobState& j = Job();
  const int lang = j.OutputLanguage;
  const bool pdf = lang == kLangPDF;
  const bool previous = pdf ? SelectPdfResourceFile(true) : false;
  // Puts the earlier PDF file selection back on every return path below.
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
  FormPage& page = j.formpages[static_cast<std::size_t>(pageIndex)];
  const std::string table = j.active.outmst.value_or("");
  // The read, the decision, the download and the write are one step for the agents that
  // share the table.
  const std::optional<port::FileLock> lock = table.empty() ? std::nullopt : MstLock(table);
  std::optional<MacroStatusEntry> entry;
  if (!table.empty()) {
    // The lock lives until the function returns, so it still covers the MstWrite at the end.
    if (!lock) return -195;
    if (int r = MstRead(table); r != 0) return r;
    entry = MstFind(macroNumber);
  } else if (storageLetter == 'F' || storageLetter == 'M') {
    // Letters F and M depend on table entries to know what is resident, so they cannot work
    // without a table.
    MsgReport(-197);
    return -197;
  }
  // Without a residency check the overlay is downloaded, and letter T is downloaded in either
  // case. M and F are downloaded unless the entry matches: one recorded with 1200 bytes does not
  // serve an overlay of 1300. Other letters are taken as resident on the caller's word.
  bool download;
  if (!checkResidency) download = true;
  else if (table.empty()) download = storageLetter == 'T';
  else if (storageLetter == 'T') download = true;
  else if (storageLetter == 'M' || storageLetter == 'F')
    download = !(entry && EntryMatches(*entry, storageLetter, page, pageIndex));
  else download = false;

  if (download && !DefinesMacro(storageLetter)) {
    // Decided before any entry is removed, so there is no table change to write back.
    page.macro = -1;
    return 0;
  }
  const bool jit = j.JustInTimeMacros != 0;
  // Deferral needs the caller's consent. In PDF the first page is excepted when the form has no
  // prologue, and its overlay is then written now.
  if (jit && download && storageLetter == 'T' && allowDeferral &&
      (lang == kLangPostScript || lang == kLangPCL || lang == kLangPCLXL ||
       (pdf && !(pageIndex == 0 && !j.loadedForm.prologue.present)))) {
    page.macro = -1;
    return 0;
  }

  bool changed = false;
  int result = 0;
  if (download) {
    // The entry is looked up by number alone, so it may belong to another form; it leaves the
    // table and the printer before the number is used again.
    if (entry) {
      MstRemove(macroNumber);
      changed = true;
      result = DeleteOverlayMacro(macroNumber);
    }
    if (result == 0 && storageLetter == 'M' && !table.empty()) {
      // A negative quota is refused with -198 before anything is evicted.
      if (j.active.macroquota < 0) {
        MsgReport(-198);
        result = -198;
      } else {
        result = EvictForRoom(page.dataSize, changed);
      }
    }
    const bool storageMode = storageLetter == 'R' && !(j.deviceFlags & kFlag2000);
    if (result == 0 && storageMode) result = PCLSendMode1();
    if (result == 0) result = Download(macroNumber, pageIndex, storageLetter);
    // Recorded after the download has succeeded, so a failed one is not taken for resident by the
    // next job.
    if (result == 0 && !table.empty() && (storageLetter == 'P' || storageLetter == 'M' || storageLetter == 'F')) {
      MacroStatusEntry e;
      e.number = macroNumber;
      e.kind = 'J';
      e.storage = storageLetter;
      e.name = FormFileName();
      e.secondNumber = macroNumber;
      e.timestamp = j.loadedForm.timestamp.substr(0, 15);
      e.page = pageIndex;
      e.size = page.dataSize;
      result = MstAdd(e);
      changed = true;
    }
    if (result == 0 && storageMode) result = PCLSendMode2();
    if (result == 0) {
      // Keeps a number once, however often it is defined again.
      std::vector<int32_t>& defined = Drivers().definedMacros;
      if (std::find(defined.begin(), defined.end(), macroNumber) == defined.end()) defined.push_back(macroNumber);
    }
  } else {
    result = UseResident(macroNumber, pageIndex, storageLetter);
  }
  if (result == 0) {
    // A number stands for one overlay, so other pages that carry it lose it. The exception is a
    // resident macro under just-in-time macros with a letter other than P, where pages keep a
    // number they share.
    if (!(jit && !download && storageLetter != 'P'))
      for (FormPage& p : j.formpages)
        if (p.macro == macroNumber) p.macro = -1;
    // Has to follow the loop, which would clear this page as well if it already had the number.
    page.macro = macroNumber;
  }
  // Written after a failure too, since entries may be gone and their macros deleted by then; the
  // earlier error is the one returned.
  if (changed) {
    const int w = MstWrite(table);
    if (result == 0) result = w;
  }
  return result;
}

}  // namespace drivers
