// Control files: the data files of the job "qvcntrl" that the control console writes.
//
//   ^job qvcntrl          the card (opens no field)
//   ^field Command        opens the field "Command"
//   Pause Server          its value 1, stored as "Command.1"
//   ^field Printer        further fields: "Printer.1", "Printer.2", ...
//
// Commands: "Shut Down Server", "Pause Server", "Resume Server", "Job Table Reload",
// "Printer Reload", "Delete File"; any other does nothing.
#include <cstring>
#include <memory>

#include "port/file.h"
#include "port/paths.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

constexpr std::size_t kMaxLine = 1024;

// A missing name and an empty value look the same to the callers.
std::string ListGet(NVList* list, const std::string& name) {
  const char* v = NVListGet(list, name);
  return v ? std::string(v) : std::string();
}

void StripSeparators(std::string& p) {
  while (!p.empty() && PathIsSeparator(p.back())) p.pop_back();
}

// Deletes DataFile.1. A path with a directory must name the collector itself, compared without
// regard to case or trailing separators, and must end in a file name; a bare name is taken as a
// file of the collector.
void DeleteFileCommand(NVList* list) {
  std::string path = Cut(ListGet(list, "DataFile.1"), 519);
  std::string collector = ParamGet("CollectorPath");
  std::string dir = PathGetDirectory(path);
  if (!dir.empty()) {
    std::string a = port::MapPath(dir), b = collector;
    StripSeparators(a);
    StripSeparators(b);
    // Also the resolved form: "x/../y" must not pass as the collector.
    if (!StrEqualNoCase(a, b) || !port::IsInsideDir(port::MapPath(path), collector) ||
        PathFindFileName(path).empty()) {
      Report(-372, path, "Path is not the collector path");
      return;
    }
  } else {
    // Nothing is put between the two, so CollectorPath has to end in a separator.
    path = collector + path;
  }
  if (port::RemoveFile(port::MapPath(path)))
    Report(-323, path);
  else
    Report(-372, path, std::strerror(errno));
}

// Serves Printer.1, Printer.2 and so on up to the first empty or missing one. A form name starting
// with '*' goes to DownloadForms; any other, even an empty one, runs the job steps.
void PrinterReload(NVList* list) {
  std::string form = Cut(ListGet(list, "FormFile.1"), 81);
  ParamSet("@MDFName", form);
  for (int n = 1;; ++n) {
    std::string printer = Cut(ListGet(list, "Printer." + std::to_string(n)), 260);
    if (printer.empty()) break;
    ParamSet("@PrinterName", printer);
    // Set again for each printer, so a change made to it while serving one does not reach the
    // next.
    ParamSet("@MDFName", form);
    if (!form.empty() && form[0] == '*')
      DownloadForms(printer.c_str());
    else
      DispatchJobSteps(true, false);
  }
}

}  // namespace

// Fills list with numbered values. False, after a report, when the file does not open or a ^field
// line has no name; values read before that line stay in list.
bool ReadControlFile(NVList* list, const std::string& path) {
  port::File f = port::File::Open(path, "r");
  if (!f) {
    Report(-386, path);
    return false;
  }
  std::string field;
  int n = 0;
  char buffer[kMaxLine + 1];
  while (std::fgets(buffer, sizeof buffer, f.get())) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    StrTrim(line);
    if (!line.empty() && line[0] == '^') {
      // Any '^' line closes the open field, so values after a card other than ^field are skipped
      // until the next ^field.
      field.clear();
      std::size_t pos = 1;
      std::string word;
      auto next = [&](std::string& out) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        out = line.substr(start, pos - start);
      };
      next(word);
      // Only the first five letters count, in either case.
      if (word.size() >= 5 && StrEqualNoCase(word.substr(0, 5), "field")) {
        next(field);
        if (field.empty()) {
          Report(-359);
          return false;
        }
        // Numbering starts over with each ^field line.
        n = 1;
      }
      continue;
    }
    if (field.empty()) continue;
    // A blank line under an open field also takes a number: "A", blank, "B" under Printer gives
    // Printer.1 and Printer.3 their names and leaves Printer.2 empty, where PrinterReload stops.
    std::string name = field + "." + std::to_string(n++);
    NVListSet(list, name, line);
    Info("Control file: name " + name + " value '" + line + "'");
  }
  return true;
}

bool RunControlJob() {
  ServerState& s = Server();
  std::unique_ptr<NVList> list = NVListCreate();
  if (!list) {
    Report(-385);
    return false;
  }
  // An unreadable control file has been reported already and does not count as a failure of this
  // function.
  if (!ReadControlFile(list.get(), ParamGet("@DataFile"))) return true;
  std::string command = Cut(ListGet(list.get(), "Command.1"), 19);
  Info("Control command '" + command + "'");
  bool ok = true;
  if (StrEqualNoCase(command, "Shut Down Server")) {
    s.stop = true;
  } else if (StrEqualNoCase(command, "Pause Server")) {
    s.paused = true;
  } else if (StrEqualNoCase(command, "Resume Server")) {
    s.paused = false;
    ReportState(0);  // running again: the status file follows the messages
    Report(-316);
  } else if (StrEqualNoCase(command, "Job Table Reload")) {
    Report(-317);
    // The old table is closed before the new one is opened, so if the open fails the server is
    // left with a null jmd and the result is false.
    if (s.jmd) JMDClose(s.jmd);
    s.jmd = JMDOpen(port::MapPath(ParamGet("JMDFileName")).c_str());
    ok = s.jmd != nullptr;
  } else if (StrEqualNoCase(command, "Printer Reload")) {
    PrinterReload(list.get());
  } else if (StrEqualNoCase(command, "Delete File")) {
    DeleteFileCommand(list.get());
  }
  NVListFree(list.get());
  return ok;
}
