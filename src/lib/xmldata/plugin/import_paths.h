// The files an import run may open or create by a name from its configuration: the data
// file and the stylesheet its argument vector names, and the files its own configuration
// file names (log files, output, a stylesheet set there). Any other name, whatever layer it
// comes from, is refused by the agent's path check, so a setting added to the argument
// vector cannot make the run read or write a file its host did not hand it.
//
// Names are compared after the system's path mapping, made absolute from the working
// directory and with "." and ".." taken out, so "./a.xml" and "a.xml" are one file.
#pragma once

#include <set>
#include <string>

#include "lib/core/qvstring.h"
#include "lib/formsvc/agent/agent_log.h"

class qvXMLImportPaths {
 public:
  // The values of "data.uri=" and "data.xsl.uri=" among argv[1..] (blanks before the name
  // are ignored, as the argument reader ignores them).
  void AdmitArguments(int argc, char** argv);
  // Every "uri" element's text in the configuration file; a file that does not exist or
  // cannot be read names nothing (the merge reports it in its own words).
  void AdmitConfigurationFile(const qvString& path);
  void Admit(const qvString& path);
  int Admits(const qvString& path) const;
  // A check for the agent base and the storage; it refers to this object.
  KivoPathCheck Check() const;

 private:
  static std::string Key(const qvString& path);
  std::set<std::string> admitted_;
};
