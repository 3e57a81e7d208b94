// The EMF print utility's run: command line, metafile, printer, document, response file
// (emfprint.h).
#include <cerrno>
#include <cstring>

#include "port/gdi/printer.h"
#include "port/paths.h"
#include "runtime/response.h"
#include "runtime/strutil.h"
#include "tools/emfprint.h"

namespace {

// The form list's table holds this many entries; a longer list is refused.
constexpr std::size_t kEmfMaxForms = 256;

// What the command line asked for. Inputs collect in order, while a repeated -f or -z replaces the
// earlier value.
struct EmfCommandLine {
  std::vector<std::string> inputs;
  std::string printer;
  std::vector<std::string> forms;
  bool formsGiven = false;
};

bool HasPrefixNoCase(std::string_view a, std::string_view prefix) {
  return a.size() >= prefix.size() && StrEqualNoCase(a.substr(0, prefix.size()), prefix);
}

// Arguments take effect from left to right, so a warning about an option that stands before -all
// goes to standard output, not to the log file. -d must match whole, whereas -all and -aii are
// prefixes. A bare -f or -z matches nothing and draws the warning, leaving its value unset for
// EmfRun to refuse.
EmfCommandLine EmfReadCommandLine(int argc, char** argv, EmfLog& log) {
  EmfCommandLine c;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.empty() || a[0] != '-') {
      c.inputs.emplace_back(a);
    } else if (StrEqualNoCase(a, "-d")) {
      log.SetVerbosity(kEmfDebug);
    } else if (HasPrefixNoCase(a, "-all")) {
      log.SetFile(port::MapPath(a.substr(4)));
    } else if (HasPrefixNoCase(a, "-aii")) {
      // Accepted for the callers that pass it; nothing to read.
    } else if (HasPrefixNoCase(a, "-f") && a.size() > 2) {
      c.forms = EmfSplitFormList(a.substr(2));
      c.formsGiven = true;
    } else if (HasPrefixNoCase(a, "-z") && a.size() > 2) {
      // The comma's position counts from the dash, hence the 2 taken off: in "-zLaser,x" it is 7,
      // which leaves the 5 characters of "Laser". With "-z,x" the name is empty and EmfRun treats
      // it as not given.
      c.printer = std::string(a.substr(2, a.find(',') == std::string_view::npos ? std::string_view::npos : a.find(',') - 2));
    } else {
      log.Write(kEmfWarning, "unrecognised command line option " + std::string(a));
    }
  }
  return c;
}

int EmfRun(int argc, char** argv, EmfLog& log, std::string& input) {
  const EmfCommandLine c = EmfReadCommandLine(argc, argv, log);
  // A fatal Write throws, so these checks need no return: past them there is at least one input, a
  // printer and a form list.
  if (c.inputs.empty()) log.Write(kEmfFatal, "no input file specified");
  if (c.printer.empty()) log.Write(kEmfFatal, "no printer specified");
  if (!c.formsGiven) log.Write(kEmfFatal, "no form list specified");
  if (c.forms.size() > kEmfMaxForms)
    log.Write(kEmfFatal, "the form list has " + std::to_string(c.forms.size()) + " entries; at most " +
                             std::to_string(kEmfMaxForms) + " are allowed");
  input = c.inputs.front();
  log.Write(kEmfInfo, "begin processing " + input);
  port::gdi::GdiError e;
  const std::optional<port::gdi::EnhMetaFile> emf = port::gdi::EnhMetaFile::FromFile(port::MapPath(input), e);
  if (!emf) {
    log.Write(kEmfError, "Windows error: " + e.text);
    log.Write(kEmfFatal, "unable to open input file " + input);
  }
  port::gdi::DevMode dm;
  if (!port::gdi::GetPrinterDevMode(c.printer, dm, e)) {
    log.Write(kEmfError, "Windows error: " + e.text);
    log.Write(kEmfError, "unable to get printer DEVMODE");
    // Missing printer settings do not end the run; whatever the failed call left in dm is replaced
    // by the defaults.
    dm = port::gdi::DevMode{};
  }
  std::unique_ptr<port::gdi::DeviceContext> dc = port::gdi::CreatePrinterDC(c.printer, dm, e);
  if (!dc) {
    log.Write(kEmfError, "Windows error: " + e.text);
    log.Write(kEmfFatal, "unable to open printer " + c.printer);
  }
  if (log.debug()) log.Write(kEmfDebug, "platform is not NT");
  std::vector<int16_t> offered;
  // When the capabilities cannot be had, offered stays empty, which EmfTrays takes as not known,
  // and the requested sources go through unchecked.
  if (port::gdi::PrinterCapabilities caps; port::gdi::GetPrinterCapabilities(c.printer, caps, e))
    for (const port::gdi::Bin& b : caps.bins) offered.push_back(b.number);
  const std::vector<EmfTray> trays = EmfTrays(c.forms, offered, log);
  const int job = dc->StartDoc({"EmfPrint Output", ""});
  if (job <= 0) log.Write(kEmfFatal, "failed to initiate print job");
  log.Write(kEmfInfo, "initiated print job, JobID=" + std::to_string(job));
  if (log.debug()) {
    const port::gdi::Rect r = EmfPlaybackRect(*dc, *emf);
    log.Write(kEmfDebug, "playback rectangle " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                             std::to_string(r.right) + "," + std::to_string(r.bottom));
  }
  int pages = 0;
  int status = EmfPrintPages(*dc, *emf, trays, log, pages);
  // The document is ended even when pages failed, and a failure here turns the status to 1 even if
  // every page went through.
  if (dc->EndDoc() <= 0) {
    log.Write(kEmfError, "Windows error: " + dc->lastError().text);
    log.Write(kEmfError, "error while processing print job");
    status = 1;
  }
  log.Write(kEmfInfo, "complete processing " + input + ", status is " + std::to_string(status));
  return status;
}

void EmfWriteResponse(int status, EmfLog& log) {
  // The last line written serves as the message: after a completed run that is normally the
  // "complete processing" line. The status text is used only when nothing was logged.
  const std::string message = log.lastMessage().empty() ? std::string(status == 0 ? "Success" : "Failure") +
                                                               "; status = " + std::to_string(status)
                                                         : log.lastMessage();
  constexpr const char* kRsp = "vorlane.rsp";
  RspSetFileName(kRsp);
  if (RspWrite(status, message.c_str())) return;
  // Taken at once, because building the message and writing the log may change errno.
  const int error = errno;
  try {
    log.Write(kEmfError, std::string("error creating RSP file ") + kRsp + ": " + std::strerror(error));
  } catch (const EmfFatal&) {
  }
}

}  // namespace

int EmfPrintMain(int argc, char** argv) {
  EmfLog log;
  std::string input;
  int status = 1;
  try {
    status = EmfRun(argc, argv, log, input);
  } catch (const EmfFatal&) {
    status = 1;
    // Emit leaves the remembered message alone, so the response file gives the actual cause and
    // not this closing line. Calling Write with a fatal level here would throw again, out of the
    // handler.
    log.Emit(EmfLogStamp() + " UNCOLLATE FATAL: exiting due to previous error(s)\n");
  }
  EmfWriteResponse(status, log);
  return status;
}
