#include "printagent/merge/form_start.h"

#include <string>

#include "port/file.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

int StartForm(const char* name, const char* /*pageName*/, int /*subform*/) {
  std::string what = "Loading the compiled form ";
  what += name != nullptr ? name : "";
  return ReportNotBuilt(what.c_str());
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
