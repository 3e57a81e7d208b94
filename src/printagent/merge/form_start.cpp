#include "printagent/merge/form_start.h"

#include <string>

#include "port/file.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/jobstate.h"
#include "runtime/pathutil.h"
#include "printagent/merge/not_built.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

int StartForm(const char* name, const char* /*pageName*/, int /*subform*/) {
  JobState& j = Job();
  std::string file = name != nullptr ? name : "";
  if (PathGetExtension(file).empty()) PathAddExtension(file, "mdf");
  if (j.formstream) {
    if (int r = EndDocument(); r < 0) return r;
  }
  j.curpage = -1;
  j.outputSuppressed = 0;
  OutputHandle output = j.outputstream;
  if (int r = LoadMdf(file.c_str(), output); r != 0) return r;
  // Prologue, font download, overlays, group variables and the first page follow with
  // the document drivers.
  return ReportNotBuilt("Form start after loading");
}

int EnsureFormStarted(const char* pageName, int report) {
  JobState& j = Job();
  if (j.formstream) return 0;
  if (IsUnsetText(j.mdfname)) {
    if (report) MsgReport(-9);
    return -9;
  }
  const std::string name = *j.mdfname;
  return StartForm(name.c_str(), pageName, 0);
}

void NameListAdd(std::vector<std::string>& list, const std::string& name) { list.push_back(name); }

bool NameListFind(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (StrEqualNoCase(n, name)) return true;
  return false;
}

void FreeNameList(std::vector<std::string>& list, bool deleteFiles) {
  if (deleteFiles)
    for (const std::string& n : list) port::RemoveFile(n);
  list.clear();
}
