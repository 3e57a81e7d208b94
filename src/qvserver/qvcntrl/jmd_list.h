// The editor's lists: the jobs, tasks, printers and managed memory list windows and the
// steps of one job in the job window. A list shows at most 1000 lines at a time and pages
// through longer tables; its query stands after the last listed row, so Next continues
// from there and Previous steps back over two pages at most.
//
// Line formats by kind:
//   0 jobs             "%-51.51s"                    FormName
//   1 tasks            "%-9.9s %-40.40s"              TaskId, TaskName
//   2 printers         "%-9.9s     %-8.8s   %-24.24s" PrinterName, PrinterId, PhysicalDev
//   3 managed memory   "%-8.8s   %9ld  %-28.28s"      PrinterId, Amount, Comment
//   4 job steps        "%-9.9s %-20.20s %-9.9s"       TaskId, form file without directory,
//                                                     PrinterName
// The job window's page that reaches the end of the job ends with a blank line: the place
// after the last step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/kit/kit.h"

struct GDBQuery;
struct GDBTable;

inline constexpr int kListPageLines = 1000;

// The controls of the list window (resource 143) and of the job window (146).
enum ListControl : int {
  kListBox = 1, kListEdit = 2, kListNew = 3, kListDelete = 4, kListClose = 5, kListPrevious = 6, kListNext = 7,
  kListUp = 8, kListDown = 9, kListJobName = 10, kListHeading = 11, kListHeading2 = 12, kListJobLabel = 13,
};

struct JMDListState {
  int kind = 0;
  int total = 0;       // rows of the whole list
  int pageStart = 0;   // position of the page's first row
  int onPage = 0;      // rows listed on the page (the blank line not counted)
  GDBQuery* query = nullptr;
  GDBTable* table = nullptr;
  std::int32_t currentRow = 0;  // the row to show, or the last one listed
  std::string jobName;          // kind 4
  std::vector<std::int32_t> rows;  // the row of each line on the page
};

// The list of the window, or null.
JMDListState* JMDListGet(kit::Window w);
// The list line of a row of the kind.
std::string JMDListLine(int kind, const void* row);
// Sets up the list of a new list window of kind 0 to 3; false when it stays empty.
bool JMDListCreate(kit::Window w, int kind);
// The job window's list: the steps of the job, or the clipboard's steps pasted under it.
bool JMDJobWindowLoad(kit::Window w, const std::string& jobName);
bool JMDJobWindowPaste(kit::Window w, const std::string& jobName);
// Lists the page from the query's place on.
void JMDListFill(kit::Window w);
void JMDListPage(kit::Window w, bool next);
// Shows the page holding the list position (0 = the first row) and selects its line.
void JMDListShowPosition(kit::Window w, int position, bool select = true);
// Shows the page that starts at the list position.
void JMDListShowFrom(kit::Window w, int start);
// After a row was added (the state's current row): the page of that row, its line selected.
void JMDListRefresh(kit::Window w);
// After the selected line's row (the current row) was edited.
void JMDListReplaceLine(kit::Window w);
void JMDListFree(kit::Window w);
// The row of a line of the page, 0 for none (the blank line).
std::int32_t JmdListRowAt(kit::Window w, int line);
// The list position of a row (0 based), -1 when the list does not hold it.
int JMDListPositionOf(kit::Window w, std::int32_t row);
// The internal error box of the editor: "Internal error '<module>', line <n>".
void JmdInternalError(const char* module, int line);
