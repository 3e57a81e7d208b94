#include "printagent/drivers/job_prologue.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/fax_commands.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

int DocVarNumber(const char* reference) {
  TextHolder t = std::string(reference);
  SubstituteVarsQuiet(t);
  return std::atoi(t.value_or("").c_str());
}

std::string Substituted(const std::string& text) {
  TextHolder t = text;
  SubstituteVars(t);
  return t.value_or("");
}

// A PostScript text cut into its document-structuring comment lines ("%!" and "%%"
// lines) and the rest.
struct DscSplit {
  std::string comments;
  std::string rest;
};
DscSplit SplitDscComments(const std::string& text) {
  DscSplit out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const bool comment = text.compare(at, 2, "%%") == 0 || text.compare(at, 2, "%!") == 0;
    (comment ? out.comments : out.rest).append(text, at, end - at);
    at = end;
  }
  return out;
}

bool FlashStorage() {
  const JobState& j = Job();
  return (j.deviceFlags & kFlag2000) && j.active.macrotype == 'R' && j.active.downloadmacros == 1;
}

bool PermanentPostScript() {
  const JobState& j = Job();
  const char t = j.active.macrotype;
  return (j.deviceFlags & kFlag4000) && (t == 'P' || t == 'L' || t == 'M');
}

// Accumulates the first failing write.
struct Writer {
  int status = 0;
  void Put(std::string_view text) {
    const int r = WriteOutputText(text);
    if (status == 0) status = r;
  }
};

// The MICR or plain PCL job start text, with "= PCL\r\n" of its ENTER LANGUAGE line
// turned into FLASHSIMM when flash storage is used.
void PutPclLanguageLine(Writer& w, const std::string& text) {
  const std::size_t at = text.find("= PCL\r\n");
  if (FlashStorage() && at != std::string::npos) {
    w.Put(std::string_view(text).substr(0, at + 2));
    w.Put("FLASHSIMM\n");
    w.Put(std::string_view(text).substr(at + 7));
  } else {
    w.Put(text);
  }
}

int PclPrologue(const std::string& text) {
  JobState& j = Job();
  Writer w;
  const uint32_t f = j.deviceFlags;
  if (f & kFlag200) {
    const char t = j.active.macrotype;
    const char* device = t == 'R' ? "FLASH" : t == 'H' ? "DISK" : "RAM";
    std::string line;
    if (j.active.flashmemformat == 1 || j.active.fixeddiskformat == 1)
      line = std::string("@PJL LFORMAT DEVICE=") + device + "\n";
    std::optional<std::string> filled = FillFormTemplate(text, {TemplateArg::Text(line)}, "job start text");
    if (!filled) return -3040;
    w.Put(*filled);
    return w.status;
  }
  if (f & kFlag1000) {
    if (DocVarNumber("@DOCVAR:MICR_FONT_USED.") == 0) {
      PutPclLanguageLine(w, text);
      return w.status;
    }
    const std::size_t enter = text.find("@PJL ENTER LANGUAGE");
    if (enter == std::string::npos) {
      w.Put(text);
      return w.status;
    }
    w.Put(std::string_view(text).substr(0, enter));
    if (j.active.CPLOCK == 1) w.Put("@PJL DEFAULT CPLOCK = ON\r\n");
    const std::size_t pcl = text.find("= PCL\r\n", enter);
    const std::size_t end = pcl == std::string::npos ? text.size() : pcl + 7;
    PutPclLanguageLine(w, text.substr(enter, end - enter));
    w.Put("\x1b\x1b%-12400X\r\n");
    w.Put(std::string_view(text).substr(end));
    return w.status;
  }
  const std::size_t enter = text.find("@PJL ENTER");
  if (FlashStorage() && enter != std::string::npos) {
    w.Put(std::string_view(text).substr(0, enter));
    w.Put("@PJL ENTER LANGUAGE = FLASHSIMM\n");
    if (j.active.flashmemformat == 1) w.Put("@PJL FLASHSIMM ERASE\n");
    w.Put(std::string_view(text).substr(enter));
    return w.status;
  }
  w.Put(text);
  return w.status;
}

// The startjob password: -asj, else the protected [Printer] StartJobPassword setting of
// the program's INI file, whose default 0 is the password PostScript printers leave the
// factory with. A number is sent as a PostScript integer, anything else as a string.
// Never logged.
constexpr const char* kDefaultStartJobPassword = "0";

void StartJobPassword(std::string& password, bool& numeric) {
  const JobState& j = Job();
  if (!IsUnsetText(j.startjob)) {
    password = *j.startjob;
    numeric = false;
    return;
  }
  password = ProfileGetString("Printer", "StartJobPassword", kDefaultStartJobPassword);
  if (password.empty()) password = kDefaultStartJobPassword;
  numeric = password.find_first_not_of("0123456789") == std::string::npos;
}

// A PostScript string literal: '(' ')' '\' escaped.
std::string PsString(const std::string& s) {
  std::string out = "(";
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

}  // namespace

std::size_t WriteUpTo(const std::string& text, const std::string& marker, int& status) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return at;
  const int r = WriteOutput(text.data(), at);
  if (status == 0) status = r;
  return at;
}

int GetPostScriptOptionsValue() {
  const JobState& j = Job();
  int value = 0;
  for (int b = 2; b < 10; ++b) {
    const FormBlob& o = j.loadedForm.printerOptions[b];
    if (!o.present || o.bytes.size() < 17) continue;
    if (!StrEqualNoCase(std::string_view(o.bytes).substr(0, 17), "postscriptoptions")) continue;
    const std::size_t slash = o.bytes.rfind('/');
    value = slash == std::string::npos ? 0 : std::atoi(o.bytes.c_str() + slash + 1);
  }
  return value;
}

int SendPostScriptJobHeader() {
  JobState& j = Job();
  const std::string& text = j.loadedForm.prologue.bytes;
  int status = 0;
  std::size_t from = 0;
  // A conforming document's header comment: keep it, drop its "/doclevel save def".
  if (text.rfind("%!PS-Adobe-", 0) == 0) {
    const std::size_t at = WriteUpTo(text, "/doclevel save def", status);
    if (at == std::string::npos) return WriteOutputText(text);
    from = at + 18;
  }
  const std::string rest = text.substr(from);
  const std::size_t save = WriteUpTo(rest, "save", status);
  if (save == std::string::npos) {
    const int r = WriteOutputText(rest);
    return status != 0 ? status : r;
  }
  if (j.active.downloadmacros != 1) {
    const int r = WriteOutputText("save VorlaneDict begin\n");
    return status != 0 ? status : r;
  }
  std::string password;
  bool numeric = false;
  StartJobPassword(password, numeric);
  std::string cmd = "true " + (numeric ? password : PsString(password)) + " startjob\n";
  cmd +=
      "{ } {\nsave\n/un {72 mul 1000 div} bind def\n10 720 translate\n"
      "/Courier findfont 12 scalefont setfont\n"
      "100 un 10 un neg moveto\n"
      "(Failed to save permanent macro.  Postscript password incorrect.) show\n"
      "100 un 160 un neg moveto\n"
      "(Specify the password via the -asj option.) show\n"
      "showpage restore }\nifelse\n%\n"
      "userdict /VorlaneDict known not {/VorlaneDict 100 dict def}if\n"
      "VorlaneDict begin\n";
  const std::size_t after = std::min(rest.size(), save + 5);
  cmd.append(rest, after, std::string::npos);
  const int r = WriteOutputText(cmd);
  return status != 0 ? status : r;
}

int StartDocument() {
  JobState& j = Job();
  DriverState& d = Drivers();
  FreeDuplexCache();
  FreeTrayCaches();
  FreePageFormatCaches();
  if (DocVarNumber("@FAX:NumCommands") > 0 && !d.faxHeaderSent) {
    d.faxHeaderSent = true;
    if (int r = WriteFaxHeader(); r != 0) return r;
  }
  if (d.placingSubform || d.jobReload) return 0;
  const std::string& start = j.loadedForm.prologue.bytes;
  const int lang = j.OutputLanguage;
  int status = 0;
  switch (lang) {
    case kLangPCL:
      status = PclPrologue(start);
      break;
    case kLangPostScript:
      if (PermanentPostScript()) status = SendPostScriptJobHeader();
      else if (j.deviceFlags & kFlag400)
        // One document an output: a later form's start text without its header comments.
        status = WriteOutputText(d.dscHeaderSent ? SplitDscComments(Substituted(start)).rest : Substituted(start));
      else status = WriteOutputText(start);
      break;
    case kLangTEC:
      if (j.active.flashmemformat == 1) {
        const char letter = j.active.flashmemVolumeNumber == "2" ? 'B' : j.active.flashmemVolumeNumber == "3" ? 'C' : 'A';
        std::string cmd = DocVarNumber("@DOCVAR:TEC_Cmd_Format.") == 0 ? "{J1;" : "\x1bJ1;";
        cmd += letter;
        cmd += DocVarNumber("@DOCVAR:TEC_Cmd_Format.") == 0 ? "|}" : "\n";
        status = WriteOutputText(cmd);
      } else {
        status = WriteOutputText(start);
      }
      break;
    default:
      status = WriteOutputText(start);
      break;
  }
  if (status != 0) return status;
  ResetCharPrinterPosition();
  FreeDuplexCache();
  FreeTrayCaches();
  FreePageFormatCaches();
  if (lang == kLangPostScript && (j.deviceFlags & kFlag400) && !std::exchange(d.dscHeaderSent, true))
    if (int r = WriteOutputText("%%BeginSetup\r\n"); r != 0) return r;
  if (lang == kLangPCLXL || lang == kLangZPLStored || lang == kLangEPLStored || lang == kLangZPL) return 0;
  const FormBlob& copies = j.loadedForm.printTemplate;
  const int n = j.active.ncopies;
  if (n < 1 || !copies.present || copies.bytes.empty()) return 0;
  if (lang == kLangBracket) {
    std::string cmd = copies.bytes;
    cmd.back() = static_cast<char>(n & 0xFF);
    return WriteOutputText(cmd);
  }
  if (lang == kLangDPL || lang == kLangMPCL || lang == kLangIPL) return 0;
  if (lang == kLangPostScript && (j.deviceFlags & kFlag4000) && j.active.downloadmacros != 1) return 0;
  std::optional<std::string> cmd = FillFormTemplate(copies.bytes, {TemplateArg::Int(n)}, "copies command");
  if (!cmd) return -3040;
  return WriteOutputText(*cmd);
}

int SendDocumentEpilogue() {
  JobState& j = Job();
  DriverState& d = Drivers();
  if (d.placingSubform || d.jobReload) return 0;
  const int lang = j.OutputLanguage;
  if (!IsWindowsLanguage(lang)) j.outputSuppressed = 0;
  const std::string& end = j.loadedForm.epilogue.bytes;
  const char storage = j.active.macrotype;
  int r = 0;
  switch (lang) {
    case kLangPostScript:
      if (PermanentPostScript()) {
        std::string cmd = "end";
        if (j.active.downloadmacros != 1) cmd += "\r\nrestore";
        if (GetPostScriptOptionsValue() == 0) cmd += '\x04';
        return WriteOutputText(cmd);
      }
      r = WriteOutputText("restore\r\n");
      if (j.deviceFlags & kFlag400) {
        // The trailer comments end the output's one document: held until it closes, the
        // last form's (its page count) standing.
        DscSplit split = SplitDscComments(Substituted(end));
        d.dscTrailer = std::move(split.comments);
        if (int e = WriteOutputText(split.rest); e != 0) r = e;
        return r;
      }
      if (int e = WriteOutputText(end); e != 0) r = e;
      return r;
    case kLangWindows:
    case kLangWindowsFormFonts:
      return ::WindowsEndPage();
    case kLangPrescribe:
      if (storage == 'T' && j.active.keepmacroflag != 1)
        for (const FormPage& p : j.formpages) {
          std::string cmd = "DELM J";
          AppendInt(cmd, p.macro);
          cmd += ';';
          r = WriteOutputText(cmd);
        }
      return WriteOutputText(end);
    case kLangPCLXL:
      return WriteOutputText(end);
    case kLangZPLStored:
    case kLangEPLStored:
    case kLangZPL:
    case kLangTEC:
      if (lang == kLangTEC) return 0;
      if (lang == kLangZPL) {
        r = WriteOutputText(end);
        // Only the formats this job stored are deleted (its form's macro-begin format
        // stores them): another name may be a format the printer keeps for other jobs.
        if (storage == 'T' && j.loadedForm.macroBegin.present)
          for (const FormPage& p : j.formpages) {
            const std::vector<int32_t>& defined = d.definedMacros;
            if (p.macro < 0 || std::find(defined.begin(), defined.end(), p.macro) == defined.end()) continue;
            std::string cmd = "^XA^ID";
            AppendIntPadded(cmd, p.macro, 8, true);
            cmd += ".ZPL^XZ\r\n";
            r = WriteOutputText(cmd);
          }
        return r;
      }
      if (storage != 'T') return lang == kLangZPLStored ? WriteOutputText(end) : 0;
      if (lang == kLangZPLStored) {
        r = WriteOutputText(end);
        std::string cmd = "^XA^ID" + j.IcfName.value_or("") + "^FS\r\n";
        for (const DownloadedResource& res : d.downloaded) cmd += "^ID" + res.name + "^FS\r\n";
        cmd += "^XZ\r\n";
        ClearDownloadedResources();
        return WriteOutputText(cmd);
      }
      for (const DownloadedResource& res : d.downloaded) {
        std::string cmd(1, res.kind);
        cmd += "K\"" + res.name + "\"\r\n";
        r = WriteOutputText(cmd);
      }
      ClearDownloadedResources();
      return r;
    case kLangPDF: {
      // A form without a job end text has the loader put its start text (the PDF
      // header) in its place; that is no format for the page count.
      if (end.empty() || (j.loadedForm.prologue.present && end == j.loadedForm.prologue.bytes)) return 0;
      // The text takes the page count; a text of more than 63 bytes is cut, as the
      // formatted result is.
      std::optional<std::string> cmd =
          FillFormTemplate(end.substr(0, 63), {TemplateArg::Int(j.numpagesprinted)}, "job end text");
      if (!cmd) return -3040;
      if (cmd->size() > 63) cmd->resize(63);
      return WriteOutputText(*cmd + "\n");
    }
    case kLangDPL:
      // A form without a job end text of its own has its start text in that place, which
      // opens a label format (STX L) for the label after each one. After the document's
      // last label it would open one that nothing closes, and the printer would take what
      // comes next for the lines of that label.
      if (j.loadedForm.prologue.present && end == j.loadedForm.prologue.bytes) return 0;
      return WriteOutputText(end);
    default:
      if (lang == kLangPCL && (j.deviceFlags & kFlag1000)) {
        if (DocVarNumber("@DOCVAR:MICR_FONT_USED.") != 0) r = WriteOutputText("\x1b\x1b%-12401X\r\n");
        r = WriteOutputText(end);
        if (j.active.CPLOCK == 1) r = WriteOutputText("@PJL DEFAULT CPLOCK = OFF\r\n");
        return r;
      }
      return WriteOutputText(end);
  }
}

int WriteDscTrailer() {
  DriverState& d = Drivers();
  d.dscHeaderSent = false;
  const std::string trailer = std::exchange(d.dscTrailer, std::string());
  return trailer.empty() ? 0 : WriteOutputText(trailer);
}

int AddDownloadedResource(const char* name, char kind) {
  Drivers().downloaded.push_back(DownloadedResource{name != nullptr ? name : "", kind});
  return 1;
}

void RewindDownloadedResources() { Drivers().downloadedCursor = 0; }

int NextDownloadedResource(std::string& name, char& kind) {
  DriverState& d = Drivers();
  if (d.downloadedCursor >= d.downloaded.size()) return 0;
  name = d.downloaded[d.downloadedCursor].name;
  kind = d.downloaded[d.downloadedCursor].kind;
  ++d.downloadedCursor;
  return 1;
}

void ClearDownloadedResources() {
  DriverState& d = Drivers();
  d.downloaded.clear();
  d.downloadedCursor = 0;
}

}  // namespace drivers
