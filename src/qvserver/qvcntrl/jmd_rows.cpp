/*
 * Carries out the edit commands on the rows of an editor list and keeps the clipboard they share.
 * Copying puts a single row into g_clipRow, or steps into the clipboard table, and g_clipKind
 * tells which; pasting goes ahead only in a list of that same kind. Cutting is copying followed by
 * deletion, so nothing is deleted when the copy fails. List lines are turned into table rows
 * through JmdListRowAt, and JmdEditMenuState derives the enabled commands from the selection and
 * the clipboard.
 */
#include "qvserver/qvcntrl/jmd_rows.h"

#include <algorithm>
#include <cstring>

#include "jobdb/gdb_query.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/jmd_dialogs.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_windows.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/strutil.h"

namespace {


// The list kind the clipboard was filled from, -1 for empty. It can outlast the table of steps it
// refers to, so JmdClipboardKind checks that before handing it out.
int g_clipKind = -1;
std::vector<unsigned char> g_clipRow;  // a copied task, printer or managed memory row

// Jobs and job steps both travel as step rows in the clipboard table; the other kinds use
// g_clipRow.
bool HoldsSteps(int kind) { return kind == kJobsKind || kind == kStepsKind; }

// The selected lines that stand for rows (the job window's blank line does not).
std::vector<int> SelectedRowLines(kit::Window w) {
  std::vector<int> out;
  for (int i : kit::ListSelection(w, kListBox))
    if (JmdListRowAt(w, i) != 0) out.push_back(i);
  return out;
}

// The kind is reset last, because the old kind decides whether the clipboard table has to be
// closed.
void DropClipboard() {
  if (HoldsSteps(g_clipKind)) JMDClipboardClose();
  g_clipRow.clear();
  g_clipKind = -1;
}

// Appending keeps the steps in the order in which JmdPasteSteps reads them back, as rows 1, 2, 3
// and on.
bool AppendToClipboard(GDBTable* clip, GDBTable* from, std::int32_t row) {
  JMDJobStep step{};
  return GDBRowGet(from, row, &step) && GDBRowAdd(clip, &step, kGDBAppend) != 0;
}

// Copies the selection into the clipboard; false when it stopped on a failure.
bool CopySelection(kit::Window w, JMDListState& s) {
  const std::vector<int> lines = SelectedRowLines(w);
  // This test comes before the drop, so copying with no row selected leaves the old clipboard as
  // it is.
  if (lines.empty()) return false;
  DropClipboard();
  g_clipKind = s.kind;
  if (!HoldsSteps(s.kind)) {
    // GDBRowGet fills a whole row, so the buffer must have the kind's row size before the call.
    g_clipRow.assign(static_cast<std::size_t>(JMDRowSize(s.kind)), 0);
    if (GDBRowGet(s.table, JmdListRowAt(w, lines[0]), g_clipRow.data())) return true;
    JmdInternalError("qvjmdcb", __LINE__);
    DropClipboard();
    return false;
  }
  GDBTable* clip = JMDClipboardTable();
  JMDTables* jmd = JMDEditorTables();
  if (!clip || !jmd) {
    JmdInternalError("qvjmdcb", __LINE__);
    g_clipKind = -1;
    return false;
  }
  GDBTable* steps = jmd->table[kJMDJobSteps];
  if (s.kind == kJobsKind) {
    JMDJobStep job{};
    if (!GDBRowGet(s.table, JmdListRowAt(w, lines[0]), &job)) {
      JmdInternalError("qvjmdcb", __LINE__);
      return false;
    }
    // The job's steps are copied, not its own row; a pasted job gets its name from the dialog. A
    // job without steps still counts as copied.
    for (std::int32_t n : JmdJobStepRows(job.FormName))
      if (!AppendToClipboard(clip, steps, n)) {
        JmdInternalError("qvjmdcb", __LINE__);
        return false;
      }
    return true;
  }
  // Job steps: the block from the first selected line on.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!AppendToClipboard(clip, steps, JmdListRowAt(w, lines[0] + static_cast<int>(i)))) {
      JmdInternalError("qvjmdcb", __LINE__);
      return false;
    }
  return true;
}

// Cutting skips the general question, but printers that steps name are still asked about; on
// Cancel the rows stay and the clipboard keeps the copy.
void CutOrCopy(kit::Window w, bool cut) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  kit::BusyCursor(true);
  const bool copied = CopySelection(w, *s);
  kit::BusyCursor(false);
  if (copied && cut) JmdDeleteRows(w, true);
  JmdEditMenuState(w);
}

// Both rows are read before either is written, so neither content is lost when they trade places.
bool SwapContents(GDBTable* t, std::int32_t a, std::int32_t b) {
  JMDJobStep ra{}, rb{};
  return GDBRowGet(t, a, &ra) && GDBRowGet(t, b, &rb) && GDBRowUpdate(t, a, &rb) && GDBRowUpdate(t, b, &ra);
}

void SetLine(kit::Window w, JMDListState& s, int line) {
  JMDJobStep row{};
  if (!GDBRowGet(s.table, JmdListRowAt(w, line), &row)) return;
  // The new text pushes the old one to line + 1, where it is then removed; the lines below end up
  // where they were.
  kit::ListAdd(w, kListBox, JMDListLine(s.kind, &row), line);
  kit::ListRemove(w, kListBox, line + 1);
}

}  // namespace

int JmdClipboardKind() {
  // A clipboard of steps went with the JMD that was closed.
  if (HoldsSteps(g_clipKind) && !JMDClipboardOpen()) g_clipKind = -1;
  return g_clipKind;
}

void JmdCut(kit::Window w) { CutOrCopy(w, true); }

void JmdCopy(kit::Window w) { CutOrCopy(w, false); }

void JmdPaste(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  // An empty clipboard has kind -1, which matches no list, so this test covers it too.
  if (!s || JmdClipboardKind() != s->kind) return;
  kit::BusyCursor(true);
  if (s->kind == kStepsKind) {
    JmdPasteSteps(w);
  } else if (s->kind == kJobsKind) {
    std::string name;
    if (JmdRunJobNameDialog(w, JmdDialogMode::kClipboard, name)) {
      JmdJobNameAdd(w, name);
      JMDJobWindowOpen(w, JobWindowMode::kPaste, name);
    }
  } else {
    JmdRowDialogContext ctx;
    ctx.mode = JmdDialogMode::kClipboard;
    ctx.copied = g_clipRow;
    // The state is looked up again because the list may be gone by the time the dialog returns.
    if (JmdRunRowDialog(w, s->kind, ctx) && (s = JMDListGet(w)) != nullptr) {
      s->currentRow = ctx.row;
      JMDListRefresh(w);
    }
  }
  kit::BusyCursor(false);
  JmdEditMenuState(w);
}

// Inserts the clipboard's steps in front of the selected line. On the blank line JmdListRowAt
// gives 0, which JmdInsertSteps takes as the end of the job.
void JmdPasteSteps(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  GDBTable* clip = JMDClipboardOpen() ? JMDClipboardTable() : nullptr;
  const int line = kit::ListFirstSelected(w, kListBox);
  if (!s || !clip || line < 0) return;
  const int k = GDBRowCount(clip);
  if (k == 0) return;
  // With job rows 4, 7, 9, the selection on 7 and two steps to paste, rows such as 12 and 13 are
  // appended, the contents of 7 and 9 move there, and 7 and 9 come back blank, so first is 7.
  const std::int32_t first = JmdInsertSteps(s->jobName, JmdListRowAt(w, line), k);
  if (first == 0) {
    JmdInternalError("qvjmdedt", __LINE__);
    return;
  }
  const std::vector<std::int32_t> rows = JmdJobStepRows(s->jobName);
  const auto at = std::find(rows.begin(), rows.end(), first);
  // The loop below reads at[0] to at[k - 1], so k entries must remain. If first was not found the
  // distance is 0, which fails here as well.
  if (rows.end() - at < k) {
    JmdInternalError("qvjmdedt", __LINE__);
    return;
  }
  GDBTable* steps = s->table;
  JMDJobStep row{};
  for (int i = 0; i < k; ++i) {
    if (!GDBRowGet(clip, i + 1, &row)) {
      JmdInternalError("qvjmdedt", __LINE__);
      return;
    }
    // The copied step still carries the name of the job it came from; without this job's name it
    // would not belong to the job it is pasted into.
    std::snprintf(row.FormName, sizeof row.FormName, "%s", s->jobName.c_str());
    GDBRowUpdate(steps, at[i], &row);
  }
  s->total += k;
  JmdSetDirty();
  JMDListShowPosition(w, static_cast<int>(at - rows.begin()));
}

void JmdDelete(kit::Window w) {
  kit::BusyCursor(true);
  JmdDeleteRows(w, false);
  kit::BusyCursor(false);
}

namespace {

// A name that fills its field may have no terminating zero, so the field size bounds the length.
std::string FixedText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The names joined with ", ".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Of the printer rows selected in a printer list, those that job steps name, and the jobs
// of those steps (each once, as the steps give them): a database saved without the printers
// would have jobs that name a printer that does not exist.
void PrintersInUse(kit::Window w, const std::vector<int>& lines, std::vector<std::string>& printers,
                   std::vector<std::string>& jobs) {
  JMDTables* jmd = JMDEditorTables();
  JMDListState* s = JMDListGet(w);
  if (!jmd || !s || s->kind != kPrintersKind) return;
  std::vector<std::string> selected;
  for (int line : lines) {
    JMDPrinter p{};
    if (GDBRowGet(s->table, JmdListRowAt(w, line), &p)) selected.push_back(FixedText(p.PrinterName, sizeof p.PrinterName));
  }
  GDBTable* steps = jmd->table[kJMDJobSteps];
  // The steps are walked through the job-name index, so deleted steps, which have left it, do not
  // count as use.
  GDBQuery* q = GDBQueryStart(steps, kJSFormName, nullptr, false);
  if (!q) return;
  for (std::int32_t n = GDBQueryNext(q); n != 0; n = GDBQueryNext(q)) {
    JMDJobStep step{};
    if (!GDBRowGet(steps, n, &step)) continue;
    const std::string printer = FixedText(step.PrinterName, sizeof step.PrinterName);
    // Case is ignored and the printer list's own spelling is reported, so steps naming LASER1 and
    // laser1 give one entry.
    const auto named = std::find_if(selected.begin(), selected.end(), [&](const std::string& p) { return StrEqualNoCase(p, printer); });
    if (named == selected.end()) continue;
    if (std::find(printers.begin(), printers.end(), *named) == printers.end()) printers.push_back(*named);
    const std::string job = FixedText(step.FormName, sizeof step.FormName);
    if (std::find(jobs.begin(), jobs.end(), job) == jobs.end()) jobs.push_back(job);
  }
  GDBQueryStop(q);
}

}  // namespace

// Works in three stages: the questions, the removal from the tables, then the update of the
// window's lines.
void JmdDeleteRows(kit::Window w, bool withoutQuestion) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  const std::vector<int> lines = SelectedRowLines(w);
  if (lines.empty()) return;
  // Printers that jobs use are deleted (or cut) only when the user says so, told which.
  std::vector<std::string> printers, jobs;
  PrintersInUse(w, lines, printers, jobs);
  if (!printers.empty()) {
    if (kit::QuestionBox(ConsoleMsgText(kMsgCaption),
                         ConsoleFormat(ConsoleMsgText(kMsgPrinterInUse), {Joined(printers), Joined(jobs)}),
                         ConsoleMsgText(kMsgButtonDelete), ConsoleMsgText(kMsgButtonCancel)) != 1)
      return;
    // Agreeing to the printer warning also answers the general question below.
    withoutQuestion = true;
  }
  if (!withoutQuestion && kit::QuestionBox(ConsoleMsgText(kMsgCaption), ConsoleMsgText(kMsgDeleteRows),
                                           ConsoleMsgText(kMsgButtonDelete), ConsoleMsgText(kMsgButtonCancel)) != 1)
    return;
  JmdSetDirty();
  kit::BusyCursor(true);
  JMDTables* jmd = JMDEditorTables();
  const int oldTotal = s->total;
  const int firstPosition = s->pageStart + lines[0];
  // The loop stops at the first failure, so exactly the first "deleted" entries of lines are gone;
  // the window update relies on this.
  int deleted = 0;
  // Each selected row, whether or not the selection is one block.
  for (int line : lines) {
    const std::int32_t row = JmdListRowAt(w, line);
    if (s->kind == kJobsKind) {
      JMDJobStep job{};
      if (!jmd || !GDBRowGet(s->table, row, &job)) break;
      // The steps go before the job row; a step that cannot be removed leaves the job row in place
      // and ends the loop.
      bool stepsGone = true;
      for (std::int32_t n : JmdJobStepRows(job.FormName))
        stepsGone = stepsGone && GDBIndexRowDelete(jmd->table[kJMDJobSteps], n, kJSFormName);
      if (!stepsGone) break;
    }
    if (!GDBIndexRowDelete(s->table, row, 1)) break;
    ++deleted;
  }
  s->total -= deleted;
  if (oldTotal <= kListPageLines && s->total <= kListPageLines) {
    for (int i = deleted - 1; i >= 0; --i) {
      const int line = lines[static_cast<std::size_t>(i)];
      kit::ListRemove(w, kListBox, line);
      s->rows.erase(s->rows.begin() + line);
    }
    s->onPage = static_cast<int>(s->rows.size());
    kit::ListSelectAll(w, kListBox, false);
  } else if (s->total <= kListPageLines) {
    JMDListShowPosition(w, 0, false);
  } else {
    // The page starts half a page ahead of the first deleted row: position 1200 gives a start of
    // 700, while positions up to 1000 give 0.
    JMDListShowFrom(w, firstPosition <= kListPageLines ? 0 : firstPosition - kListPageLines / 2);
  }
  kit::BusyCursor(false);
  JmdEditMenuState(w);
}

void JmdMoveSteps(kit::Window w, bool down) {
  JMDListState* s = JMDListGet(w);
  if (!s || s->kind != kStepsKind) return;
  const std::vector<int> lines = SelectedRowLines(w);
  if (lines.empty()) return;
  const int a = lines.front(), b = lines.back();
  if (b - a + 1 != static_cast<int>(lines.size())) return;
  GDBTable* t = s->table;
  if (down) {
    if (JmdListRowAt(w, b + 1) == 0) return;
    for (int i = b + 1; i > a; --i)
      if (!SwapContents(t, JmdListRowAt(w, i), JmdListRowAt(w, i - 1))) return;
  } else {
    if (a == 0) return;
    for (int i = a - 1; i < b; ++i)
      if (!SwapContents(t, JmdListRowAt(w, i), JmdListRowAt(w, i + 1))) return;
  }
  // Redraws the block and the one line it traded places with.
  for (int i = down ? a : a - 1; i <= (down ? b + 1 : b); ++i) SetLine(w, *s, i);
  kit::ListSelectAll(w, kListBox, false);
  kit::ListSelect(w, kListBox, down ? a + 1 : a - 1);
  JmdSetDirty();
  JmdEditMenuState(w);
}

void JmdSelectionContiguous(kit::Window w) {
  const std::vector<int> sel = kit::ListSelection(w, kListBox);
  if (sel.size() < 2) return;
  // Each line must be the first plus its index: 3, 4, 5 passes, while 3, 5 fails at i = 1 because
  // 5 is not 4.
  for (std::size_t i = 1; i < sel.size(); ++i)
    if (sel[i] != sel[0] + static_cast<int>(i)) {
      kit::ListSelectAll(w, kListBox, false);
      return;
    }
}

void JmdEditMenuState(kit::Window w) {
  const kit::Window task = kit::TaskWindow();
  int slot = 0;
  JMDListState* s = EditorWindowFind(w, slot) ? JMDListGet(w) : nullptr;
  if (!s) {
    for (int command : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete}) kit::MenuEnable(task, command, false);
    return;
  }
  // n counts selected rows, while selected also counts the job window's blank line. New uses the
  // latter, so a step can be added after the last one.
  const int n = static_cast<int>(SelectedRowLines(w).size());
  const int selected = static_cast<int>(kit::ListSelection(w, kListBox).size());
  const bool steps = s->kind == kStepsKind;
  // Steps can be cut or copied as a block, the other kinds one row at a time.
  kit::MenuEnable(task, kCmdCut, steps ? n >= 1 : n == 1);
  kit::MenuEnable(task, kCmdCopy, steps ? n >= 1 : n == 1);
  kit::MenuEnable(task, kCmdPaste, JmdClipboardKind() == s->kind);
  kit::MenuEnable(task, kCmdDelete, n >= 1);
  kit::CtlEnable(w, kListEdit, n == 1);
  kit::CtlEnable(w, kListDelete, n >= 1);
  if (!steps) return;
  kit::CtlEnable(w, kListNew, selected == 1);
  const int first = kit::ListFirstSelected(w, kListBox);
  const std::vector<int> lines = SelectedRowLines(w);
  kit::CtlEnable(w, kListUp, n >= 1 && first > 0);
  kit::CtlEnable(w, kListDown, n >= 1 && JmdListRowAt(w, lines.empty() ? 0 : lines.back() + 1) != 0);
}
