// Form start: making a compiled form current (loading it, ending the previous printer
// document, sending the new prologue, beginning the first page), and the name lists of
// the forms and files a job started.
#pragma once

#include <string>
#include <vector>

// Starts form name ("mdf" is added when it has no extension); pageName, when given, names
// the first page. 0, 6 (the first page was not begun) or a negative status. The compiled
// form is loaded; the steps after it come with the document drivers and report -650 (-99).
int StartForm(const char* name, const char* pageName, int subform);
// 0 when a form is open; else starts the job's form (mdfname); -9 when none is named
// (message -9 only when report is set).
int EnsureFormStarted(const char* pageName, int report);
// A name list: names compared without regard to case.
void NameListAdd(std::vector<std::string>& list, const std::string& name);
bool NameListFind(const std::vector<std::string>& list, const std::string& name);
// Empties the list, deleting each named file first when asked.
void FreeNameList(std::vector<std::string>& list, bool deleteFiles);
