/*
 * Shows the rows of a database table, or the steps of one job, page by page in a window's list
 * box. StartList counts a query, restarts it and keeps the state in g_lists; JMDListFill then
 * lists one page from wherever the query's cursor stands. Paging and jumping therefore move the
 * cursor first and fill afterwards, and the cursor, pageStart and onPage must agree. The rows of
 * the page are remembered by line, which is how a selected line leads back to its table row.
 */
#include "qvserver/qvcntrl/jmd_list.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "jobdb/gdb_query.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"

namespace {

// Each entry owns its running query, which has to be stopped before the entry is erased.
std::map<kit::Window, JMDListState> g_lists;


// Text beyond 255 characters is cut.
std::string Formatted(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// "C:\forms\inv.mdf" gives "inv.mdf"; the result points into the path passed in.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return base;
}

std::int32_t Next(JMDListState& s) {
  return s.kind == kStepsKind ? JMDStepNext(s.query, s.jobName) : GDBQueryNext(s.query);
}

std::int32_t Prev(JMDListState& s) {
  return s.kind == kStepsKind ? JMDStepPrev(s.query, s.jobName) : GDBQueryPrev(s.query);
}

// The old query is stopped before it is replaced, so a list holds one at most. On failure the
// query is null, which JMDListFill shows as an empty page.
bool Restart(JMDListState& s) {
  if (s.query) GDBQueryStop(s.query);
  s.query = JMDQueryKind(s.kind, s.jobName);
  return s.query != nullptr;
}

// Previous and Next, and the job window's blank line, for the page now listed.
void PageControls(kit::Window w, JMDListState& s) {
  const bool paged = s.total > kListPageLines;
  kit::CtlShow(w, kListPrevious, paged);
  kit::CtlShow(w, kListNext, paged);
  kit::CtlEnable(w, kListPrevious, s.pageStart > 0);
  // With 25 rows and a page from 20 holding 5, 20 + 5 is not below 25, so Next is disabled.
  kit::CtlEnable(w, kListNext, s.pageStart + s.onPage < s.total);
  // The blank line gets no entry in rows, so JmdListRowAt gives 0 for it and a new step goes to
  // the end of the job.
  if (s.kind == kStepsKind && s.pageStart + s.onPage >= s.total) kit::ListAdd(w, kListBox, "");
}

}  // namespace

void JmdInternalError(const char* module, int line) {
  kit::ErrorBox(ConsoleMsgText(kMsgCaption), "Internal error '" + std::string(module) + "', line " + std::to_string(line));
}

// The pointer stays good until JMDListFree erases the entry, which StartList also does; fetch it
// again after anything that may reload or close the window.
JMDListState* JMDListGet(kit::Window w) {
  auto it = g_lists.find(w);
  return it == g_lists.end() ? nullptr : &it->second;
}

// The widths keep the columns aligned and the precisions cut long values. The default case serves
// the jobs list, whose rows have the layout of a job step.
std::string JMDListLine(int kind, const void* row) {
  switch (static_cast<EditorKind>(kind)) {
    case EditorKind::kTasks: {
      const auto* r = static_cast<const JMDTask*>(row);
      return Formatted("%-9.9s %-40.40s", r->TaskId, r->TaskName);
    }
    case EditorKind::kPrinters: {
      const auto* r = static_cast<const JMDPrinter*>(row);
      // The physical device whole: a queue's or a file's name is longer than 24 characters.
      return Formatted("%-9.9s     %-8.8s   %.51s", r->PrinterName, r->PrinterId, r->PhysicalDev);
    }
    case EditorKind::kManagedMemory: {
      const auto* r = static_cast<const JMDManagedMemory*>(row);
      return Formatted("%-8.8s   %9ld  %-28.28s", r->PrinterId, static_cast<long>(r->Amount), r->Comment);
    }
    case EditorKind::kJobSteps: {
      const auto* r = static_cast<const JMDJobStep*>(row);
      return Formatted("%-9.9s %-20.20s %-9.9s", r->TaskId, BaseName(r->MDFName), r->PrinterName);
    }
    default:
      return Formatted("%-51.51s", static_cast<const JMDJobStep*>(row)->FormName);
  }
}

void JMDListFill(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  kit::ListSuspend(w, kListBox);
  kit::ListClear(w, kListBox);
  s->rows.clear();
  std::vector<std::string> lines;
  std::vector<unsigned char> row(static_cast<std::size_t>(JMDRowSize(s->kind)));
  s->currentRow = 0;
  while (static_cast<int>(s->rows.size()) < kListPageLines) {
    const std::int32_t n = s->query ? Next(*s) : 0;
    if (n == 0) break;
    if (!GDBRowGet(s->table, n, row.data())) {
      JmdInternalError("qvcjmd", __LINE__);
      break;
    }
    lines.push_back(JMDListLine(s->kind, row.data()));
    // Grows in step with lines, so the index of a line in the list box is also its index in rows.
    s->rows.push_back(n);
    s->currentRow = n;
  }
  kit::ListAddMany(w, kListBox, lines);
  s->onPage = static_cast<int>(s->rows.size());
  PageControls(w, *s);
  kit::ListResume(w, kListBox);
}

namespace {

// A new list state over the kind's query, counted; the first page listed.
bool StartList(kit::Window w, int kind, const std::string& jobName) {
  // Drops any earlier list of the window first, so a window can be loaded again without leaving a
  // query running.
  JMDListFree(w);
  kit::BusyCursor(true);
  JMDListState s;
  s.kind = kind;
  s.jobName = jobName;
  s.table = JMDKindTable(kind);
  bool ok = s.table != nullptr;
  if (ok && Restart(s)) {
    s.total = JMDQueryCount(s.query, kind, jobName);
    // Counting has stepped the query to its end, so it must start anew before the first page can
    // be read.
    ok = Restart(s);
  } else if (ok) {
    ok = false;
  }
  if (!ok) {
    if (s.query) GDBQueryStop(s.query);
    if (s.table) JmdInternalError("qvcjmd", __LINE__);
    kit::BusyCursor(false);
    return false;
  }
  // Only a list that started is entered, so after a failure JMDListGet gives null.
  g_lists[w] = s;
  JMDListFill(w);
  kit::BusyCursor(false);
  return true;
}

}  // namespace

bool JMDListCreate(kit::Window w, int kind) {
  const bool ok = StartList(w, kind, {});
  JMDListState* s = JMDListGet(w);
  const bool any = s && s->total > 0;
  kit::CtlEnable(w, kListEdit, any);
  kit::CtlEnable(w, kListDelete, any);
  if (any) kit::ListSelect(w, kListBox, 0);
  kit::CtlSetFocus(w, kListBox);
  return ok;
}

bool JMDJobWindowLoad(kit::Window w, const std::string& jobName) {
  kit::CtlSetText(w, kListJobName, jobName);
  kit::CtlEnable(w, kListJobName, false);
  return StartList(w, kStepsKind, jobName);
}

bool JMDJobWindowPaste(kit::Window w, const std::string& jobName) {
  kit::CtlSetText(w, kListJobName, jobName);
  kit::CtlEnable(w, kListJobName, false);
  JMDTables* jmd = JMDEditorOpen();
  GDBTable* clip = JMDClipboardOpen() ? JMDClipboardTable() : nullptr;
  if (!jmd) return false;
  GDBTable* steps = jmd->table[kJMDJobSteps];
  if (clip) {
    JMDJobStep row{};
    for (std::int32_t n = 1; n <= GDBRowCount(clip); ++n) {
      if (!GDBRowGet(clip, n, &row)) {
        JmdInternalError("qvcjmd", __LINE__);
        break;
      }
      // Each copied step is given the new job's name before it is appended; nothing else in it
      // changes. The loop stops at the first row that fails, and the steps added before it remain.
      std::snprintf(row.FormName, sizeof row.FormName, "%s", jobName.c_str());
      if (GDBRowAdd(steps, &row, kGDBAppend) == 0) {
        JmdInternalError("qvcjmd", __LINE__);
        break;
      }
    }
    JmdSetDirty();
  }
  return StartList(w, kStepsKind, jobName);
}

void JMDListPage(kit::Window w, bool next) {
  JMDListState* s = JMDListGet(w);
  if (!s || !s->query) return;
  if (next) {
    if (s->pageStart + s->onPage >= s->total) return;
    // The cursor already stands on the last row listed, so going forward needs no movement.
    s->pageStart += s->onPage;
  } else {
    if (s->pageStart == 0) return;
    const int back = std::min(kListPageLines, s->pageStart);
    // Goes back over the listed page and the one before it. If a page held 10 lines, at pageStart
    // 20 the cursor would stand on position 29; 20 steps back reach 9, and the fill begins with
    // 10.
    for (int i = 0; i < s->onPage + back; ++i) Prev(*s);
    s->pageStart -= back;
  }
  JMDListFill(w);
}

void JMDListShowFrom(kit::Window w, int start) {
  JMDListState* s = JMDListGet(w);
  if (!s || !Restart(*s)) {
    if (s) JmdInternalError("qvcjmd", __LINE__);
    return;
  }
  // The inner max keeps the upper bound from being -1 when the list is empty.
  s->pageStart = std::clamp(start, 0, std::max(0, s->total - 1));
  for (int i = 0; i < s->pageStart; ++i) Next(*s);
  JMDListFill(w);
}

void JMDListShowPosition(kit::Window w, int position, bool select) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  position = std::clamp(position, 0, std::max(0, s->total - 1));
  JMDListShowFrom(w, position - position % kListPageLines);
  if (select && JMDListGet(w)) kit::ListSelect(w, kListBox, position - JMDListGet(w)->pageStart);
}

int JMDListPositionOf(kit::Window w, std::int32_t row) {
  JMDListState* s = JMDListGet(w);
  if (!s || row == 0) return -1;
  // A query of its own, so that the search does not move the cursor of the shown page.
  GDBQuery* q = JMDQueryKind(s->kind, s->jobName);
  if (!q) return -1;
  int p = 0;
  for (std::int32_t n = s->kind == kStepsKind ? JMDStepNext(q, s->jobName) : GDBQueryNext(q); n != 0;
       n = s->kind == kStepsKind ? JMDStepNext(q, s->jobName) : GDBQueryNext(q), ++p) {
    if (n == row) {
      GDBQueryStop(q);
      return p;
    }
  }
  GDBQueryStop(q);
  return -1;
}

void JMDListRefresh(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  // Counts the row just added, so call this once per added row, with currentRow set to it, and not
  // for a mere redraw.
  ++s->total;
  const int p = JMDListPositionOf(w, s->currentRow);
  if (p < 0) {
    JmdInternalError("qvcjmd", __LINE__);
    return;
  }
  JMDListShowPosition(w, p);
}

void JMDListReplaceLine(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  const int index = kit::ListFirstSelected(w, kListBox);
  if (!s || index < 0) return;
  std::vector<unsigned char> row(static_cast<std::size_t>(JMDRowSize(s->kind)));
  if (!GDBRowGet(s->table, s->currentRow, row.data()) || index >= static_cast<int>(s->rows.size())) {
    MsgWarn(kMsgLineNotReplaced);
    return;
  }
  // The new text goes in at the index and pushes the old line to index + 1, where it is removed;
  // the selection is then set again.
  kit::ListAdd(w, kListBox, JMDListLine(s->kind, row.data()), index);
  kit::ListRemove(w, kListBox, index + 1);
  kit::ListSelect(w, kListBox, index);
}

void JMDListFree(kit::Window w) {
  auto it = g_lists.find(w);
  if (it == g_lists.end()) return;
  if (it->second.query) GDBQueryStop(it->second.query);
  g_lists.erase(it);
}

std::int32_t JmdListRowAt(kit::Window w, int line) {
  JMDListState* s = JMDListGet(w);
  // Row 0 means no row, and callers test for it instead of checking the line themselves.
  if (!s || line < 0 || line >= static_cast<int>(s->rows.size())) return 0;
  return s->rows[static_cast<std::size_t>(line)];
}
