// The editor's data: the loaded JMD, its save, the auxiliary tables and the queries the
// lists walk.
#include <array>
#include <cstring>
#include <set>

#include "jobdb/gdb_query.h"
#include "port/file.h"
#include "port/kit/kit.h"
#include "port/tempfile.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

// Loaded by JMDEditorOpen at first need and then shared by all editor windows until
// JMDEditorClose.
JMDTables* g_jmd = nullptr;
// One row for each job name, built from the job steps at first use and kept until JMDEditorClose.
GDBTable* g_jobNames = nullptr;
GDBTable* g_clipboard = nullptr;
// Indexed by the value of EditorKind, with at most one window for each kind; an unused slot holds
// kNoWindow.
std::array<kit::Window, kEditorSlotCount> g_slots{};
bool g_dirty = false;

// The table of a list kind within the JMD.
int JmdKindOf(int kind) {
  switch (static_cast<EditorKind>(kind)) {
    case EditorKind::kTasks: return kJMDTasks;
    case EditorKind::kPrinters: return kJMDPrinters;
    case EditorKind::kManagedMemory: return kJMDManagedMemory;
    default: return kJMDJobSteps;
  }
}

// An auxiliary table of the job-step layout over a new temporary file.
GDBTable* OpenStepTable(const char* prefix) {
  auto file = port::TempFile::Create("", prefix, ".gdb");
  if (!file) return nullptr;
  // The temporary file passes to the table with the move. Kind 0 has to reach the job-step default
  // of JMDRowSize, or the row size would not fit the columns given here.
  return GDBTableOpen(std::move(*file), JMDRowSize(0), JMDColumns(kJMDJobSteps), JMDColumnCount(kJMDJobSteps));
}

}  // namespace

bool EditorWindowFind(kit::Window w, int& slot) {
  for (int i = 0; i < kEditorSlotCount; ++i) {
    // Unused slots hold kNoWindow, so without the first test that value would be found as a
    // window. The slot argument is set only when the result is true.
    if (w != kit::kNoWindow && g_slots[static_cast<std::size_t>(i)] == w) {
      slot = i;
      return true;
    }
  }
  return false;
}

void EditorWindowSet(EditorKind kind, kit::Window w) { g_slots[static_cast<std::size_t>(kind)] = w; }

kit::Window EditorWindowGet(EditorKind kind) { return g_slots[static_cast<std::size_t>(kind)]; }

void JMDEditorForget(kit::Window w) {
  for (kit::Window& s : g_slots)
    if (s == w) s = kit::kNoWindow;
}

void JMDEditorCloseAll() {
  // The job window first: its end gives the jobs list the focus again.
  for (int i = kEditorSlotCount - 1; i >= 0; --i) {
    const kit::Window w = g_slots[static_cast<std::size_t>(i)];
    // The slot is emptied before the window is destroyed, so code run by the destruction no longer
    // finds the window here.
    g_slots[static_cast<std::size_t>(i)] = kit::kNoWindow;
    if (w != kit::kNoWindow) kit::WinDestroy(w);
  }
}

// Shows its own message for each failure it detects, so callers that get an empty name stay
// silent.
std::string JMDEditorFileName() {
  const ConsoleInstance* inst = CurrentInstance();
  const std::string ini = inst ? InstanceIniResolve(inst->iniPath) : std::string();
  if (ini.empty() || !port::File::Open(ini, "r")) {
    MsgWarnArgs(kMsgInstanceIniMissing, PathShortened(inst ? inst->iniPath : std::string()));
    return {};
  }
  const std::string name = ProfileGetString("Options", "JMDFileName", " ", 1024, ini.c_str());
  if (name.size() < 2) {
    // inst cannot be null here: without a current instance the INI path is empty and the function
    // has already returned.
    MsgWarnArgs(kMsgKeyMissing, "Options", PathShortened(inst->iniPath), "JMDFileName");
    return {};
  }
  return InstanceLocalPath(name);
}

JMDTables* JMDEditorOpen() {
  // The name is looked up even when a JMD is loaded, so a missing INI or key gives null in that
  // case too. A loaded JMD is returned whatever the name now says; another file is read only after
  // JMDEditorClose.
  const std::string file = JMDEditorFileName();
  if (file.empty()) return nullptr;
  if (g_jmd) return g_jmd;
  // The loader says why in its own message, which the user sees before 179.
  LogState& log = LogGetState();
  // Cleared so that a message found after the load comes from this load and not from something
  // earlier.
  log.keptLevel = log.keptNumber = 0;
  log.keptText.clear();
  g_jmd = JMDOpen(file.c_str());
  if (!g_jmd) {
    std::string why;
    if (LogGetLastMessage(why) != 0 && !why.empty()) MsgBoxShow(why, true);
    MsgWarnArgs(kMsgJmdNotLoaded, PathShortened(file));
  }
  return g_jmd;
}

JMDTables* JMDEditorTables() { return g_jmd; }

// Each pointer is set to null after its table is closed, so the next request opens it afresh.
// Table pointers handed out before are no longer valid.
void JMDEditorClose() {
  JMDClipboardClose();
  if (g_jobNames) GDBTableClose(g_jobNames);
  g_jobNames = nullptr;
  if (g_jmd) JMDClose(g_jmd);
  g_jmd = nullptr;
}

bool JMDEditorSave() {
  // With nothing loaded there is nothing to lose, so this counts as saved and lets JmdCheckSaved
  // go on.
  if (!g_jmd) return true;
  kit::BusyCursor(true);
  const std::string file = JMDEditorFileName();
  const bool saved = !file.empty() && JMDSave(g_jmd, file.c_str());
  kit::BusyCursor(false);
  // An empty name has already been reported by JMDEditorFileName.
  if (!saved && !file.empty()) MsgWarnArgs(kMsgJmdNotSaved, PathShortened(file));
  return saved;
}

GDBTable* JMDJobNameTable() {
  if (g_jobNames) return g_jobNames;
  JMDTables* jmd = JMDEditorOpen();
  if (!jmd) return nullptr;
  g_jobNames = OpenStepTable("jobname");
  if (!g_jobNames) {
    MsgWarn(kMsgJobTableNotOpened);
    return nullptr;
  }
  GDBTable* steps = jmd->table[kJMDJobSteps];
  GDBQuery* q = GDBQueryStart(steps, kJSFormName, nullptr, false);
  int failed = 0;
  // Names that differ only in case are two jobs; the index orders them together but may
  // interleave their rows, so every name seen is remembered.
  std::set<std::string> seen;
  JMDJobStep row{};
  for (std::int32_t n = q ? GDBQueryNext(q) : 0; n != 0; n = GDBQueryNext(q)) {
    if (!GDBRowGet(steps, n, &row)) continue;
    // The first row met for a name stands for the job: rows named A, a, A add two rows, one for A
    // and one for a.
    if (!seen.insert(row.FormName).second) continue;
    if (GDBRowAdd(g_jobNames, &row, kGDBAppend) == 0) ++failed;
  }
  if (q) GDBQueryStop(q);
  // Failures are counted and reported in one message; the table is returned with the rows that did
  // fit.
  if (failed) MsgWarnArgs(kMsgJobRowsNotStored, static_cast<std::int64_t>(failed));
  GDBFlush(steps);
  return g_jobNames;
}

bool JMDClipboardOpen() { return g_clipboard != nullptr; }

// Creates the table on first use; JMDClipboardOpen tells whether it exists without creating it.
GDBTable* JMDClipboardTable() {
  if (g_clipboard) return g_clipboard;
  g_clipboard = OpenStepTable("clipbrd");
  if (!g_clipboard) {
    MsgWarn(kMsgClipboardNotOpened);
    return nullptr;
  }
  if (g_jmd) GDBFlush(g_jmd->table[kJMDJobSteps]);
  return g_clipboard;
}

void JMDClipboardClose() {
  if (g_clipboard) GDBTableClose(g_clipboard);
  g_clipboard = nullptr;
}

GDBTable* JMDKindTable(int kind) {
  if (kind == static_cast<int>(EditorKind::kJobs)) return JMDJobNameTable();
  JMDTables* jmd = JMDEditorOpen();
  return jmd ? jmd->table[JmdKindOf(kind)] : nullptr;
}

GDBQuery* JMDQueryKind(int kind, const std::string& jobName) {
  GDBTable* t = JMDKindTable(kind);
  if (!t) return nullptr;
  if (kind == static_cast<int>(EditorKind::kJobSteps)) {
    char name[sizeof(JMDJobStep::FormName)] = {};
    // Copies one character less than the field holds, so the zero from the initialiser ends the
    // name even when a long one is cut.
    std::strncpy(name, jobName.c_str(), sizeof name - 1);
    return GDBQueryStart(t, kJSFormName, name, true);
  }
  return GDBQueryStart(t, 1, nullptr, false);
}

namespace {

// Compares with case. The query can also deliver steps of a job whose name differs only in case,
// and JMDStepNext and JMDStepPrev use this to pass over them. The JMD must be loaded.
bool StepOfJob(std::int32_t row, const std::string& jobName) {
  JMDJobStep step{};
  return GDBRowGet(g_jmd->table[kJMDJobSteps], row, &step) && jobName == step.FormName;
}

}  // namespace

std::int32_t JMDStepNext(GDBQuery* q, const std::string& jobName) {
  std::int32_t n = GDBQueryNext(q);
  while (n != 0 && !StepOfJob(n, jobName)) n = GDBQueryNext(q);
  return n;
}

std::int32_t JMDStepPrev(GDBQuery* q, const std::string& jobName) {
  std::int32_t n = GDBQueryPrev(q);
  while (n != 0 && !StepOfJob(n, jobName)) n = GDBQueryPrev(q);
  return n;
}

// Counts from where the query stands and leaves it at its end, so a caller that wants to walk the
// rows has to position it again.
int JMDQueryCount(GDBQuery* q, int kind, const std::string& jobName) {
  int count = 0;
  if (kind == static_cast<int>(EditorKind::kJobSteps)) {
    while (JMDStepNext(q, jobName) != 0) ++count;
  } else {
    while (GDBQueryNext(q) != 0) ++count;
  }
  return count;
}

void JmdSetDirty() { g_dirty = true; }

bool JmdIsDirty() { return g_dirty; }

bool JmdCheckSaved() {
  if (g_dirty) {
    const int answer = kit::QuestionBox(ConsoleMsgText(kMsgCaption), ConsoleMsgText(kMsgSaveChanges),
                                        ConsoleMsgText(kMsgButtonSave), ConsoleMsgText(kMsgButtonDiscard),
                                        ConsoleMsgText(kMsgButtonCancel));
    // Answers follow the button order: 1 saves, 2 discards, 3 cancels and leaves everything open.
    if (answer == 3) return false;
    // A save that failed keeps the edits and the windows: nothing is thrown away unasked.
    if (answer == 1 && !JMDEditorSave()) return false;
  }
  g_dirty = false;
  // The windows go first, because their lists read the tables closed next.
  JMDEditorCloseAll();
  JMDEditorClose();
  return true;
}

void JmdSaveCommand() {
  // After a failed save the edits still count as unsaved, so the question comes again on closing.
  if (JMDEditorSave()) g_dirty = false;
}

// The kind must match the row's real layout, since the cast is not checked. Jobs and job steps
// share the default, both being job-step rows.
std::string JMDRowKey(int kind, const void* row) {
  switch (static_cast<EditorKind>(kind)) {
    case EditorKind::kTasks: return static_cast<const JMDTask*>(row)->TaskId;
    case EditorKind::kPrinters: return static_cast<const JMDPrinter*>(row)->PrinterName;
    case EditorKind::kManagedMemory: return static_cast<const JMDManagedMemory*>(row)->PrinterId;
    default: return static_cast<const JMDJobStep*>(row)->FormName;
  }
}

std::int32_t JMDRowSize(int kind) {
  switch (static_cast<EditorKind>(kind)) {
    case EditorKind::kTasks: return sizeof(JMDTask);
    case EditorKind::kPrinters: return sizeof(JMDPrinter);
    case EditorKind::kManagedMemory: return sizeof(JMDManagedMemory);
    default: return sizeof(JMDJobStep);
  }
}
