// The EMF print utility (emfprint): a marked enhanced metafile (emf_pages.h) printed
// page by page, each page once for every entry of a form list, each entry choosing a
// paper tray: -f1,2,3 prints page 1 from trays 1, 2 and 3, then page 2 from trays 1, 2
// and 3 (uncollated copies). Pages play through the device-context layer into a printer
// device context; every change of tray starts a new CUPS job there.
//
// Command line: input files (the first is printed), -f<list> (required), -z<printer>
// (required, up to the first ','), -d (debug), -all<log file>, -aii<file> (no effect).
// Log lines "YYYY/MM/DD HH:MM:SS UNCOLLATE LEVEL: text"; the response file "vorlane.rsp"
// in the current directory says how the run ended.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"

enum EmfLogLevel { kEmfInfo = 0, kEmfFatal = 1, kEmfError = 2, kEmfWarning = 3, kEmfDebug = 4 };

// A FATAL message ends the run: the program's top level writes the closing line and the
// response file.
struct EmfFatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The local time as the log lines show it: "YYYY/MM/DD HH:MM:SS".
std::string EmfLogStamp();

class EmfLog {
 public:
  // Writes the line when level is FATAL or not above the verbosity; the last line written
  // is the response file's message. FATAL (and a level of 5 or more) throws EmfFatal.
  void Write(int level, const std::string& text);
  void SetFile(std::string file) { file_ = std::move(file); }
  void SetVerbosity(int v) { verbosity_ = v; }
  bool debug() const { return verbosity_ >= kEmfDebug; }
  const std::string& lastMessage() const { return last_; }
  // Appends one line as it stands to the log's target.
  void Emit(const std::string& line) const;

 private:
  std::string file_;
  int verbosity_ = kEmfWarning;
  std::string last_;
};

// The Windows paper-source number of a form-list entry: the number itself when its
// decimal value is above 0, else the first tray name the entry begins (without regard
// to case; the empty entry begins FIRST), else 7 (automatic). kind says how it was found
// for the debug lines: 'n' number, 't' tray name, '-' none.
int16_t EmfTraySource(std::string_view entry, char& kind);

// The form list of -f: split at ',', empty entries kept.
std::vector<std::string> EmfSplitFormList(std::string_view list);

// The metafile record type's name for debug lines ("EMR_POLYGON"), "Unknown Type" else.
std::string_view EmfRecordName(uint32_t type);

// One form-list entry: its paper source and the debug line that tells how it was chosen.
struct EmfTray {
  int16_t source = 7;
  std::string debug;
};
// The trays of a form list. A source the printer does not offer (offered: its bin
// numbers; empty: not known) draws a WARNING and becomes automatic (7).
std::vector<EmfTray> EmfTrays(const std::vector<std::string>& forms, const std::vector<int16_t>& offered,
                              EmfLog& log);

// The playback rectangle: the header's frame converted to the device's pixels by its
// resolution and size in millimetres.
port::gdi::Rect EmfPlaybackRect(const port::gdi::DeviceContext& dc, const port::gdi::EnhMetaFile& emf);
// Prints every page of emf on dc (a document already started) once per tray, in order,
// each into the playback rectangle. Returns the status: 1 when a page could not be
// reset, started or ended, else 0. pages is set to the number of marked pages.
int EmfPrintPages(port::gdi::DeviceContext& dc, const port::gdi::EnhMetaFile& emf, const std::vector<EmfTray>& trays,
                  EmfLog& log, int& pages);

// The run on the command line: the exit status.
int EmfPrintMain(int argc, char** argv);
