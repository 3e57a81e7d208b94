// The host side of the mail plug-in protocol: the mail-system setting made a library
// name, the library loaded, its mail environment asked for, switched to unattended use,
// initialised, logged in, and at the end logged out, uninitialised and freed.
//
//   mail system   library       (names compared without regard to case)
//   test          libembtest.so (a test transport that is not part of this system)
//   mapi          libqvbmap.so
//   vim           libqvbvim.so
//   smtp          libqvbpop.so
//
// A table library is looked for in the plug-in directories (port::PluginDirectories).
// A name with an extension is taken as the library's file name only when it came from the
// command line or the INI file and is a bare file name (no directory part); it is then
// looked for in the same directories. Anything else, and every name a data file gives
// that is not in the table, is refused with 606: a job's data never picks a library by
// path.
#pragma once

#include <optional>
#include <string>

#include "lib/email/em_env.h"
#include "port/shared_library.h"

class qvEmtEnvironment;

// The candidates to load for a mail-system name given from source (a store id), or none
// when the name is refused (606).
std::optional<std::vector<std::string>> QvEmtLibraryCandidates(const std::string& system, uint16_t source);
// The table's library file for a name ("libqvbpop.so"), empty when it is not in the table.
std::string QvEmtTableLibrary(const std::string& system);

class qvEmtPlugIn {
 public:
  // Raises 601, 606, 602/604/605 or 603.
  explicit qvEmtPlugIn(qvEmtEnvironment& environment);
  ~qvEmtPlugIn();
  qvEmtPlugIn(const qvEmtPlugIn&) = delete;
  qvEmtPlugIn& operator=(const qvEmtPlugIn&) = delete;

  // setUsage: sending only (no connection at log-on). User and password from the
  // program's handler.
  void LogIn(qvEmtEnvironment& environment, int setUsage);
  void Unload();
  qvEmEnv* MailEnv() const { return mailEnv_; }

 private:
  qvEmEnv* mailEnv_ = nullptr;
  std::optional<port::SharedLibrary> library_;
};
