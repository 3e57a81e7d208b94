/*
 * Fills, checks and stores the dialogs that edit the rows of the job management database. A caller
 * prepares a JmdRowDialogContext, DialogRun hands a DialogRunState pointing at it to
 * JmdRowDialogEvent, and that handler picks a Fill function at creation and a Store function on OK
 * by the kind. A Store function that gives false leaves the dialog open; one that gives true
 * closes it with result 1, and the caller then updates its list from the row and key left in the
 * context. Step and printer dialogs can open a second row dialog over themselves through
 * AddFromDialog.
 */
#include "qvserver/qvcntrl/jmd_dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jobdb/gdb_query.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/jmd_windows.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/strutil.h"

namespace {

// Caps how many keys FillStep loads into the task and printer lists of a new step. Editing passes
// 1 << 30 instead, which is in practice no cap.
constexpr int kNewListMax = 200;

// The length limit of each field, and whether it takes digits only.
struct FieldLimit {
  // JmdRowDialogEvent passes limit + 1 to FieldCapLength, so a limit of 9 arrives there as 10.
  int id, limit;
  bool digits;
};
// A control that is missing from its kind's table is not filtered: LimitOf gives null for it and
// the event is ignored.
constexpr FieldLimit kStepLimits[] = {{kStepJobName, 51, false}, {kStepTaskId, 9, false},  {kStepInFile, 1, false},
                                      {kStepOutFile, 1, false},  {kStepOnError, 1, false}, {kStepForm, 81, false},
                                      {kStepPreamble, 81, false}, {kStepPrinter, 9, false}, {kStepMacro, 5, true},
                                      {kStepLoadFlag, 1, false}, {kStepComment, 81, false}};
constexpr FieldLimit kTaskLimits[] = {{kTaskId, 9, false}, {kTaskName, 255, false}, {kTaskParms, 1023, false},
                                      {kTaskComment, 81, false}};
constexpr FieldLimit kPrinterLimits[] = {{kPrnName, 9, false},   {kPrnId, 8, false},       {kPrnDevice, 51, false},
                                         {kPrnParms, 127, false}, {kPrnPriority, 2, true}, {kPrnComment, 81, false}};
constexpr FieldLimit kMemoryLimits[] = {{kMemId, 8, false}, {kMemAmount, 9, true}, {kMemComment, 81, false}};
// Reached through the default case of LimitOf, since New Job Name runs with kind -1.
constexpr FieldLimit kJobNameLimits[] = {{kJobNameField, 51, false}};

// What a running dialog knows about itself. Its address goes through DialogRun as a long and comes
// back from WinGetData, so the struct must outlive the dialog; the callers keep it on their stack
// across DialogRun.
struct DialogRunState {
  int kind;  // a list kind, or -1 for New Job Name
  // Not owned. The caller reads result, row and key from it once DialogRun has returned.
  JmdRowDialogContext* ctx;
};

// N is deduced from the array, so the text is cut to what the column holds and is always
// terminated: a char[10] keeps at most 9 characters. It takes true arrays only; a pointer does not
// compile.
template <std::size_t N>
void Put(char (&field)[N], const std::string& value) {
  std::snprintf(field, N, "%s", value.c_str());
}

// StrTrim works in place on the copy, so the control keeps what was typed. The comment fields are
// read with CtlGetText instead and keep their blanks.
std::string Trimmed(kit::Window w, int id) {
  std::string s = kit::CtlGetText(w, id);
  StrTrim(s);
  return s;
}

// Reads a one-letter column: with upper set, "stop" gives 'S', and an empty field gives none. The
// cast to unsigned char is needed because toupper is undefined for negative char values.
char FirstChar(kit::Window w, int id, char none, bool upper) {
  const std::string s = Trimmed(w, id);
  if (s.empty()) return none;
  return upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))) : s[0];
}

// A zero byte becomes empty text, not a string holding a NUL. With FirstChar and none = 0 this
// lets an empty InFile or OutFile survive being shown and stored again.
std::string CharText(char c) { return c ? std::string(1, c) : std::string(); }

// The default stands in for an empty field only: with empty = 50, "" gives 50 but "0" gives 0, as
// does text that does not begin with a number.
long Number(const std::string& s, long empty) { return s.empty() ? empty : std::strtol(s.c_str(), nullptr, 10); }

// The Store functions call this as "return Refuse(...), false", so one statement warns and keeps
// the dialog open. The focus is set after the message, to leave the user in the field to correct.
void Refuse(kit::Window w, int field, int message) {
  kit::Beep();
  MsgWarn(message);
  kit::CtlSetFocus(w, field);
}

// Whether a row with that key exists in the kind's table: 1 yes, 0 no, -1 the query could
// not be made (the box has been shown).
int KeyExists(int kind, const std::string& key) {
  GDBTable* t = JMDKindTable(kind);
  // The key is copied into a writable, zero-filled buffer for the query; anything past 255
  // characters is cut.
  std::vector<char> value(256, '\0');
  std::snprintf(value.data(), value.size(), "%s", key.c_str());
  // A missing table and a query that cannot start end in the same error box, so callers that get
  // -1 return without a message of their own.
  GDBQuery* q = t ? GDBQueryStart(t, 1, value.data(), true) : nullptr;
  if (!q) {
    kit::ErrorBox(ConsoleMsgText(kMsgCaption), ConsoleFormat("Internal Error - Null Cursor. %s  %d", {"qvjmdedt", std::int64_t{__LINE__}}));
    return -1;
  }
  // One fetch settles it, because row number 0 means that nothing matched.
  const bool found = GDBQueryNext(q) != 0;
  GDBQueryStop(q);
  return found ? 1 : 0;
}

// The keys of a kind's table in key order into a list field (at most max).
void FillKeys(kit::Window w, int id, int kind, int max) {
  GDBQuery* q = JMDQueryKind(kind);
  GDBTable* t = JMDKindTable(kind);
  if (!q || !t) return;
  // The row is held as raw bytes sized by its kind, which lets one loop serve every table;
  // JMDRowKey picks the key out.
  std::vector<unsigned char> row(static_cast<std::size_t>(JMDRowSize(kind)));
  int n = 0;
  // n counts the rows stepped over, including one that cannot be read, so the list may end up with
  // fewer than max keys.
  for (std::int32_t r = GDBQueryNext(q); r != 0 && n < max; r = GDBQueryNext(q), ++n)
    if (GDBRowGet(t, r, row.data())) kit::ListAdd(w, id, JMDRowKey(kind, row.data()));
  GDBQueryStop(q);
}

// After a row was added from a dialog: its key into the field's list and text, and an open
// list of its kind shows it.
void AddedFromDialog(kit::Window w, int field, int kind, const JmdRowDialogContext& added) {
  kit::ListAdd(w, field, added.key);
  kit::CtlSetText(w, field, added.key);
  // The cast holds because the list kind numbers equal the EditorKind order. With no window or no
  // list state for the kind, only the dialog's own field changes.
  const kit::Window list = EditorWindowGet(static_cast<EditorKind>(kind));
  JMDListState* s = list != kit::kNoWindow ? JMDListGet(list) : nullptr;
  if (s) {
    // Must be set before JMDListRefresh, which searches for this row to find the page to show.
    s->currentRow = added.row;
    JMDListRefresh(list);
  }
}

// Runs a second dialog through the same handler with its own context, so the outer dialog's state
// is untouched. The added row is written to its table at once and stays there even if the outer
// dialog is then cancelled. Any kind other than tasks and printers gets the memory dialog.
void AddFromDialog(kit::Window w, int field, int kind) {
  JmdRowDialogContext added;
  added.mode = JmdDialogMode::kNew;
  DialogRunState run{kind, &added};
  const kit::WindowRes& res = kind == kTasksKind ? TaskDialogRes() : kind == kPrintersKind ? PrinterDialogRes() : MemoryDialogRes();
  if (kit::DialogRun(res, w, JmdRowDialogEvent, reinterpret_cast<long>(&run)) != 0) {
    kit::ErrorBox(ConsoleMsgText(kMsgCaption), "Can't open dialog");
    return;
  }
  // Result 1 is set only after the row was stored; Cancel leaves 2 and closing the window leaves
  // 0, and both keep the field as it was.
  if (added.result == 1) AddedFromDialog(w, field, kind, added);
}

// ---- fills ----

void FillStep(kit::Window w, const JmdRowDialogContext& ctx) {
  const bool edit = ctx.mode == JmdDialogMode::kEdit;
  kit::WinSetTitle(w, ConsoleMsgText(edit ? kMsgStepTitleEdit : kMsgStepTitleNew));
  FillKeys(w, kStepTaskId, kTasksKind, edit ? 1 << 30 : kNewListMax);
  FillKeys(w, kStepPrinter, kPrintersKind, edit ? 1 << 30 : kNewListMax);
  for (const char* c : {"C", "S"}) kit::ListAdd(w, kStepOnError, c);
  for (const char* c : {"F", "P", "T", "M", "R", "H"}) kit::ListAdd(w, kStepLoadFlag, c);
  // For a new step the context's key is the job name, so the step belongs to its job from the
  // start.
  JMDJobStep r = JmdStepInit(ctx.key);
  if (edit) {
    // An unreadable row shows a fresh step rather than partial data. StoreStep reads the row again
    // and refuses to store if that fails too.
    if (!GDBRowGet(JMDKindTable(kStepsKind), ctx.row, &r)) r = JmdStepInit(ctx.key);
    // The flags are raised to upper case to match the entries just put into the two lists.
    r.OnErrorFlag = static_cast<char>(std::toupper(static_cast<unsigned char>(r.OnErrorFlag)));
    r.LoadFlag = static_cast<char>(std::toupper(static_cast<unsigned char>(r.LoadFlag)));
  } else {
    Put(r.TaskId, "QVMERGE");
    r.InFile = r.OutFile = '*';
    r.OnErrorFlag = 'C';
    // Job "INVOICE" proposes the form "INVOICE.mdf".
    Put(r.MDFName, JmdDefaultFormName(ctx.key));
    Put(r.PreambleName, "*");
    Put(r.PrinterName, "*");
    r.MacroNum = 1;
    r.LoadFlag = 'T';
    Put(r.Comment, "*");
  }
  kit::CtlSetText(w, kStepJobName, r.FormName);
  // A step cannot be moved to another job here. The locked field still matters: StoreStep takes a
  // new step's job name from it.
  kit::CtlEnable(w, kStepJobName, false);
  kit::CtlSetText(w, kStepTaskId, r.TaskId);
  kit::CtlSetText(w, kStepInFile, CharText(r.InFile));
  kit::CtlSetText(w, kStepOutFile, CharText(r.OutFile));
  kit::CtlSetText(w, kStepOnError, CharText(r.OnErrorFlag));
  kit::CtlSetText(w, kStepForm, r.MDFName);
  kit::CtlSetText(w, kStepPreamble, r.PreambleName);
  kit::CtlSetText(w, kStepPrinter, r.PrinterName);
  kit::CtlSetText(w, kStepMacro, std::to_string(r.MacroNum));
  kit::CtlSetText(w, kStepLoadFlag, CharText(r.LoadFlag));
  kit::CtlSetText(w, kStepComment, r.Comment);
}

void FillTask(kit::Window w, const JmdRowDialogContext& ctx) {
  JMDTask r{};
  // The row comes from the table when editing, from the copied bytes when pasting, and from
  // defaults otherwise. The size test makes the byte copy fit the struct; copied data of another
  // size falls through to the defaults.
  if (ctx.mode == JmdDialogMode::kEdit) {
    GDBRowGet(JMDKindTable(kTasksKind), ctx.row, &r);
  } else if (ctx.mode == JmdDialogMode::kClipboard && ctx.copied.size() == sizeof r) {
    std::memcpy(&r, ctx.copied.data(), sizeof r);
  } else {
    Put(r.TaskName, "QVMERGE");
    Put(r.TaskParms, "*");
    Put(r.Comment, "*");
  }
  kit::WinSetTitle(w, ConsoleMsgText(ctx.mode == JmdDialogMode::kEdit ? kMsgTaskTitleEdit : kMsgTaskTitleNew));
  kit::CtlSetText(w, kTaskId, r.TaskId);
  // The id is the key, so it can be typed for a new or pasted task only. A pasted task shows the
  // copied id, which StoreTask refuses for as long as a task with that id exists.
  kit::CtlEnable(w, kTaskId, ctx.mode != JmdDialogMode::kEdit);
  kit::CtlSetText(w, kTaskName, r.TaskName);
  kit::CtlSetText(w, kTaskParms, r.TaskParms);
  kit::CtlSetText(w, kTaskComment, r.Comment);
}

void FillPrinter(kit::Window w, const JmdRowDialogContext& ctx) {
  JMDPrinter r{};
  if (ctx.mode == JmdDialogMode::kEdit) {
    GDBRowGet(JMDKindTable(kPrintersKind), ctx.row, &r);
  } else if (ctx.mode == JmdDialogMode::kClipboard && ctx.copied.size() == sizeof r) {
    std::memcpy(&r, ctx.copied.data(), sizeof r);
  } else {
    Put(r.PrinterId, "*");
    Put(r.PhysicalDev, "LPT1");
    Put(r.PrintDirectorParms, "*");
    r.Priority = 50;
    Put(r.Comment, "*");
  }
  kit::WinSetTitle(w, ConsoleMsgText(ctx.mode == JmdDialogMode::kEdit ? kMsgPrinterTitleEdit : kMsgPrinterTitleNew));
  // The choices for the printer id are the keys of the managed memory table, which ties a printer
  // to its memory row.
  FillKeys(w, kPrnId, kMemoryKind, 1 << 30);
  kit::CtlSetText(w, kPrnName, r.PrinterName);
  kit::CtlEnable(w, kPrnName, ctx.mode != JmdDialogMode::kEdit);
  kit::CtlSetText(w, kPrnId, r.PrinterId);
  kit::CtlSetText(w, kPrnDevice, r.PhysicalDev);
  kit::CtlSetText(w, kPrnParms, r.PrintDirectorParms);
  kit::CtlSetText(w, kPrnPriority, std::to_string(r.Priority));
  // Locked in every mode, so StorePrinter reads back what was filled in: 50 for a new printer, the
  // row's own value for an edited or pasted one.
  kit::CtlEnable(w, kPrnPriority, false);
  kit::CtlSetText(w, kPrnComment, r.Comment);
}

void FillMemory(kit::Window w, const JmdRowDialogContext& ctx) {
  JMDManagedMemory r{};
  if (ctx.mode == JmdDialogMode::kEdit) {
    GDBRowGet(JMDKindTable(kMemoryKind), ctx.row, &r);
  } else if (ctx.mode == JmdDialogMode::kClipboard && ctx.copied.size() == sizeof r) {
    std::memcpy(&r, ctx.copied.data(), sizeof r);
  } else {
    // The id stays empty and must be typed; the zeroed Amount shows as "0".
    Put(r.Comment, "*");
  }
  kit::WinSetTitle(w, ConsoleMsgText(ctx.mode == JmdDialogMode::kEdit ? kMsgMmTitleEdit : kMsgMmTitleNew));
  kit::CtlSetText(w, kMemId, r.PrinterId);
  kit::CtlEnable(w, kMemId, ctx.mode != JmdDialogMode::kEdit);
  kit::CtlSetText(w, kMemAmount, std::to_string(r.Amount));
  kit::CtlSetText(w, kMemComment, r.Comment);
}

// ---- stores ----

// Writes a row: the edited row in place, a new one appended; the context gets its row.
bool StoreRow(int kind, JmdRowDialogContext& ctx, const void* row) {
  GDBTable* t = JMDKindTable(kind);
  if (!t) return false;
  if (ctx.mode == JmdDialogMode::kEdit) {
    // Row 0 stands for no row, so an edit without a row fails before the table is touched.
    if (ctx.row == 0 || !GDBRowUpdate(t, ctx.row, row)) return false;
  } else {
    const std::int32_t n = GDBRowAdd(t, row, kGDBAppend);
    if (n == 0) return false;
    // Tells the caller which row to make current in its list.
    ctx.row = n;
  }
  // The key is taken from the stored bytes, not from the field, so a name that Put cut short is
  // reported as it stands in the table.
  ctx.key = JMDRowKey(kind, row);
  JmdSetDirty();
  return true;
}

bool StoreStep(kit::Window w, JmdRowDialogContext& ctx) {
  // Supplies the job name for a new step. When editing, the next line replaces the whole record
  // with the table's row, so columns the dialog does not show keep their values.
  JMDJobStep r = JmdStepInit(kit::CtlGetText(w, kStepJobName));
  if (ctx.mode == JmdDialogMode::kEdit && !GDBRowGet(JMDKindTable(kStepsKind), ctx.row, &r)) return false;
  const std::string job = r.FormName;
  std::string task = Trimmed(w, kStepTaskId);
  Put(r.TaskId, task.empty() ? "QVMERGE" : task);
  // An empty file letter is stored as 0 and its case is kept, while the two flags below fall back
  // to 'C' and 'T' and are raised to upper case.
  r.InFile = FirstChar(w, kStepInFile, 0, false);
  r.OutFile = FirstChar(w, kStepOutFile, 0, false);
  r.OnErrorFlag = FirstChar(w, kStepOnError, 'C', true);
  const std::string form = Trimmed(w, kStepForm);
  Put(r.MDFName, form.empty() ? JmdDefaultFormName(job) : form);
  Put(r.PreambleName, Trimmed(w, kStepPreamble));
  Put(r.PrinterName, Trimmed(w, kStepPrinter));
  r.MacroNum = static_cast<std::int32_t>(Number(Trimmed(w, kStepMacro), 1));
  r.LoadFlag = FirstChar(w, kStepLoadFlag, 'T', true);
  Put(r.Comment, kit::CtlGetText(w, kStepComment));
  // For a new step ctx.row comes in as the selected step, set by JmdNewStep. Row 0 means nothing
  // was selected, and the step is then appended by StoreRow below.
  if (ctx.mode != JmdDialogMode::kEdit && ctx.row != 0) {
    // In front of the selected step: its place is freed and the new step written there.
    const std::int32_t at = JmdInsertSteps(job, ctx.row, 1);
    if (at == 0 || !GDBRowUpdate(JMDKindTable(kStepsKind), at, &r)) return false;
    // From here on the row means the new step instead of the one it was put in front of;
    // JmdNewStep makes it the current row. This path bypasses StoreRow, so key and changed flag
    // are set here as well.
    ctx.row = at;
    ctx.key = job;
    JmdSetDirty();
    return true;
  }
  return StoreRow(kStepsKind, ctx, &r);
}

bool StoreTask(kit::Window w, JmdRowDialogContext& ctx) {
  JMDTask r{};
  // Editing starts from the stored row, which keeps the key and any column without a field; a new
  // row starts zeroed with Deleted set to 'F'.
  if (ctx.mode == JmdDialogMode::kEdit && !GDBRowGet(JMDKindTable(kTasksKind), ctx.row, &r)) return false;
  if (ctx.mode != JmdDialogMode::kEdit) {
    r = JMDTask{};
    r.Deleted = 'F';
    const std::string id = Trimmed(w, kTaskId);
    if (id.empty()) return Refuse(w, kTaskId, kMsgTaskEmpty), false;
    const int exists = KeyExists(kTasksKind, id);
    // KeyExists has already shown its error box, so no second message follows.
    if (exists < 0) return false;
    if (exists) return Refuse(w, kTaskId, kMsgTaskExists), false;
    Put(r.TaskId, id);
  }
  const std::string name = Trimmed(w, kTaskName);
  Put(r.TaskName, name.empty() ? "QVMERGE" : name);
  Put(r.TaskParms, Trimmed(w, kTaskParms));
  Put(r.Comment, kit::CtlGetText(w, kTaskComment));
  return StoreRow(kTasksKind, ctx, &r);
}

bool StorePrinter(kit::Window w, JmdRowDialogContext& ctx) {
  JMDPrinter r{};
  if (ctx.mode == JmdDialogMode::kEdit && !GDBRowGet(JMDKindTable(kPrintersKind), ctx.row, &r)) return false;
  if (ctx.mode != JmdDialogMode::kEdit) {
    r = JMDPrinter{};
    r.Deleted = 'F';
    const std::string name = Trimmed(w, kPrnName);
    if (name.empty()) return Refuse(w, kPrnName, kMsgPrinterEmpty), false;
    const int exists = KeyExists(kPrintersKind, name);
    if (exists < 0) return false;
    if (exists) return Refuse(w, kPrnName, kMsgPrinterExists), false;
    Put(r.PrinterName, name);
  }
  const std::string id = Trimmed(w, kPrnId);
  // Checked in both modes, because the printer id stays open for editing while the name does not.
  // An empty id passes.
  if (!JmdDeviceNameCheck(id)) return Refuse(w, kPrnId, kMsgReservedDevice), false;
  Put(r.PrinterId, id);
  const std::string device = Trimmed(w, kPrnDevice);
  Put(r.PhysicalDev, device.empty() ? "LPT1" : device);
  Put(r.PrintDirectorParms, Trimmed(w, kPrnParms));
  r.Priority = static_cast<std::int32_t>(Number(Trimmed(w, kPrnPriority), 50));
  Put(r.Comment, kit::CtlGetText(w, kPrnComment));
  return StoreRow(kPrintersKind, ctx, &r);
}

bool StoreMemory(kit::Window w, JmdRowDialogContext& ctx) {
  JMDManagedMemory r{};
  if (ctx.mode == JmdDialogMode::kEdit && !GDBRowGet(JMDKindTable(kMemoryKind), ctx.row, &r)) return false;
  if (ctx.mode != JmdDialogMode::kEdit) {
    r = JMDManagedMemory{};
    r.Deleted = 'F';
    const std::string id = Trimmed(w, kMemId);
    if (id.empty()) return Refuse(w, kMemId, kMsgMmIdEmpty), false;
    // Only a new row needs this check, since the id is locked while editing.
    if (!JmdDeviceNameCheck(id)) return Refuse(w, kMemId, kMsgReservedDevice), false;
    const int exists = KeyExists(kMemoryKind, id);
    if (exists < 0) return false;
    if (exists) return Refuse(w, kMemId, kMsgMmIdExists), false;
    Put(r.PrinterId, id);
  }
  r.Amount = static_cast<std::int32_t>(Number(Trimmed(w, kMemAmount), 0));
  Put(r.Comment, kit::CtlGetText(w, kMemComment));
  return StoreRow(kMemoryKind, ctx, &r);
}

// Writes no table row and does not touch the changed flag; it only hands the accepted name back
// through ctx.key. JmdJobNameAdd puts it into the job-name table later.
bool StoreJobName(kit::Window w, JmdRowDialogContext& ctx) {
  const std::string name = Trimmed(w, kJobNameField);
  const int message = JmdJobNameCheck(name);
  if (message != 0) return Refuse(w, kJobNameField, message), false;
  ctx.key = name;
  return true;
}

const FieldLimit* LimitOf(int kind, int id) {
  // Generic because the tables differ in length: const auto& binds to the array itself, so the
  // range loop knows its size.
  auto find = [id](const auto& table) -> const FieldLimit* {
    for (const FieldLimit& f : table)
      if (f.id == id) return &f;
    return nullptr;
  };
  switch (kind) {
    case kTasksKind: return find(kTaskLimits);
    case kPrintersKind: return find(kPrinterLimits);
    case kMemoryKind: return find(kMemoryLimits);
    case kStepsKind: return find(kStepLimits);
    default: return find(kJobNameLimits);
  }
}

}  // namespace

bool JmdRowDialogEvent(kit::Window w, const kit::Event& e) {
  // Every event reaches the state through this pointer, so the window must have been made by
  // DialogRun with a DialogRunState.
  auto* run = reinterpret_cast<DialogRunState*>(kit::WinGetData(w));
  JmdRowDialogContext& ctx = *run->ctx;
  switch (e.type) {
    case kit::Ev::kCreate:
      switch (run->kind) {
        case kTasksKind: FillTask(w, ctx); break;
        case kPrintersKind: FillPrinter(w, ctx); break;
        case kMemoryKind: FillMemory(w, ctx); break;
        case kStepsKind: FillStep(w, ctx); break;
        default:
          if (ctx.mode == JmdDialogMode::kClipboard) kit::CtlSetText(w, kJobNameField, ctx.key);
          break;
      }
      return true;
    case kit::Ev::kDestroy:
      HelpForgetWindow(w);
      return true;
    // The result is left at 0, so closing the window counts as not stored.
    case kit::Ev::kClose:
      kit::WinDestroy(w);
      return true;
    case kit::Ev::kControl:
      break;
    default:
      return true;
  }
  if (e.id == kIdOk) {
    bool stored = false;
    switch (run->kind) {
      case kTasksKind: stored = StoreTask(w, ctx); break;
      case kPrintersKind: stored = StorePrinter(w, ctx); break;
      case kMemoryKind: stored = StoreMemory(w, ctx); break;
      case kStepsKind: stored = StoreStep(w, ctx); break;
      default: stored = StoreJobName(w, ctx); break;
    }
    // When the store was refused the window stays, with everything the user typed.
    if (stored) {
      ctx.result = 1;
      kit::WinDestroy(w);
    }
  } else if (e.id == kIdCancel) {
    ctx.result = 2;
    kit::WinDestroy(w);
  } else if (run->kind == kStepsKind && e.id == kStepAddTask) {
    // The kind is tested along with the id, so an Add button counts only in the dialog it belongs
    // to.
    AddFromDialog(w, kStepTaskId, kTasksKind);
  } else if (run->kind == kStepsKind && e.id == kStepAddPrinter) {
    AddFromDialog(w, kStepPrinter, kPrintersKind);
  } else if (run->kind == kPrintersKind && e.id == kPrnAddMemory) {
    AddFromDialog(w, kPrnId, kMemoryKind);
  } else if (const FieldLimit* f = LimitOf(run->kind, e.id)) {
    // Digits are filtered before the length is capped, so characters that are thrown away do not
    // use up the room.
    if (f->digits) FieldDigitsOnly(w, f->id);
    FieldCapLength(w, f->id, f->limit + 1);
  }
  return true;
}

bool JmdRunRowDialog(kit::Window parent, int kind, JmdRowDialogContext& ctx) {
  const kit::WindowRes& res = kind == kTasksKind      ? TaskDialogRes()
                              : kind == kPrintersKind ? PrinterDialogRes()
                              : kind == kMemoryKind   ? MemoryDialogRes()
                                                      : StepDialogRes();
  DialogRunState run{kind, &ctx};
  // Cleared because the context belongs to the caller and could hold the result of an earlier run.
  ctx.result = 0;
  if (kit::DialogRun(res, parent, JmdRowDialogEvent, reinterpret_cast<long>(&run)) != 0) {
    MsgWarn(kMsgDialogNotCreated);
    return false;
  }
  return ctx.result == 1;
}

// The caller's name is written only after OK; on Cancel, close or failure it keeps its value.
bool JmdRunJobNameDialog(kit::Window parent, JmdDialogMode mode, std::string& name) {
  JmdRowDialogContext ctx;
  ctx.mode = mode;
  if (mode == JmdDialogMode::kClipboard) {
    // The copied job's name stands in the field; it must be changed, as it exists.
    JMDJobStep first{};
    // Row numbers begin at 1, so this is the first copied step. With no clipboard or no row in it
    // the field simply starts empty.
    GDBTable* clip = JMDClipboardOpen() ? JMDClipboardTable() : nullptr;
    if (clip && GDBRowGet(clip, 1, &first)) ctx.key = first.FormName;
  }
  DialogRunState run{-1, &ctx};
  if (kit::DialogRun(JobNameDialogRes(), parent, JmdRowDialogEvent, reinterpret_cast<long>(&run)) != 0) {
    MsgWarn(kMsgDialogNotCreated);
    return false;
  }
  if (ctx.result != 1) return false;
  name = ctx.key;
  return true;
}

// The row holds nothing but the name, in the layout of a job step. It stays in the table even when
// the window has no list state; only the display is then skipped.
void JmdJobNameAdd(kit::Window jobsList, const std::string& name) {
  GDBTable* names = JMDJobNameTable();
  if (!names) return;
  const JMDJobStep row = JmdStepInit(name);
  const std::int32_t n = GDBRowAdd(names, &row, kGDBAppend);
  JMDListState* s = JMDListGet(jobsList);
  if (n == 0 || !s) return;
  s->currentRow = n;
  JMDListRefresh(jobsList);
}

// Compares the whole name in lower case: "LPT1" becomes "lpt1" and is refused, while "lpt0",
// "lpt10" and "lpt1x" pass. An empty id passes as well, so callers that need one test for it
// themselves.
bool JmdDeviceNameCheck(const std::string& id) {
  std::string lower = id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "prn" || lower == "con" || lower == "aux") return false;
  if (lower.size() == 4 && (lower.rfind("lpt", 0) == 0 || lower.rfind("com", 0) == 0) && lower[3] >= '1' && lower[3] <= '9')
    return false;
  return true;
}

int JmdJobNameCheck(const std::string& name) {
  if (name.empty()) return kMsgJobNameEmpty;
  if (name.find_first_of(" \t") != std::string::npos) return kMsgJobNameBlank;
  GDBTable* names = JMDJobNameTable();
  GDBQuery* q = names ? JMDQueryKind(kJobsKind) : nullptr;
  bool exists = false;
  JMDJobStep row{};
  // The names are compared byte for byte, so "ABC" and "abc" are two different jobs.
  for (std::int32_t n = q ? GDBQueryNext(q) : 0; n != 0 && !exists; n = GDBQueryNext(q))
    exists = GDBRowGet(names, n, &row) && name == row.FormName;
  if (q) GDBQueryStop(q);
  return exists ? kMsgJobNameExists : 0;
}

// A dot counts as an extension only after the last path separator. In "forms.v2/invoice" the dot
// is at 5 and the separator at 8, so ".mdf" is added; "invoice.frm" is returned as it is.
std::string JmdDefaultFormName(const std::string& jobName) {
  const std::size_t sep = jobName.find_last_of("/\\");
  const std::size_t dot = jobName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return hasExtension ? jobName : jobName + ".mdf";
}

void JmdEditSelected(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  const int line = kit::ListFirstSelected(w, kListBox);
  // A selection outside the listed rows gives row 0, which ends the call below.
  const std::int32_t row = JmdListRowAt(w, line);
  if (!s || row == 0) return;
  // A job is not one row but a set of steps, so it opens a window of its own instead of a dialog.
  if (s->kind == kJobsKind) {
    JMDJobStep job{};
    if (GDBRowGet(s->table, row, &job)) JMDJobWindowOpen(w, JobWindowMode::kEdit, job.FormName);
    return;
  }
  JmdRowDialogContext ctx;
  ctx.mode = JmdDialogMode::kEdit;
  ctx.row = row;
  // The state is fetched again because the dialog has run in between and the list may be gone.
  if (JmdRunRowDialog(w, s->kind, ctx) && (s = JMDListGet(w)) != nullptr) {
    s->currentRow = row;
    // Replacing the line is enough: the key is locked while editing, so the row keeps its place.
    // JMDListRefresh would also count the row as an added one.
    JMDListReplaceLine(w);
  }
}

void JmdNewRow(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  if (s->kind == kJobsKind) {
    std::string name;
    if (!JmdRunJobNameDialog(w, JmdDialogMode::kNew, name)) return;
    // The name is listed before its window opens, so the job appears among the jobs even while it
    // has no steps.
    JmdJobNameAdd(w, name);
    JMDJobWindowOpen(w, JobWindowMode::kNew, name);
    return;
  }
  JmdRowDialogContext ctx;
  ctx.mode = JmdDialogMode::kNew;
  if (JmdRunRowDialog(w, s->kind, ctx) && (s = JMDListGet(w)) != nullptr) {
    s->currentRow = ctx.row;
    JMDListRefresh(w);
    JmdEditMenuState(w);
  }
}

void JmdEditStep(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  const std::int32_t row = JmdListRowAt(w, kit::ListFirstSelected(w, kListBox));
  if (!s || row == 0) return;
  JmdRowDialogContext ctx;
  ctx.mode = JmdDialogMode::kEdit;
  ctx.row = row;
  // FillStep needs the job name in case the row cannot be read.
  ctx.key = s->jobName;
  if (JmdRunRowDialog(w, kStepsKind, ctx) && (s = JMDListGet(w)) != nullptr) {
    s->currentRow = row;
    JMDListReplaceLine(w);
  }
}

void JmdNewStep(kit::Window w) {
  JMDListState* s = JMDListGet(w);
  if (!s) return;
  JmdRowDialogContext ctx;
  ctx.mode = JmdDialogMode::kNew;
  // For a new step this is the row to insert in front of. The blank line at the end of the list
  // has no row and gives 0, which appends the step.
  ctx.row = JmdListRowAt(w, kit::ListFirstSelected(w, kListBox));
  ctx.key = s->jobName;
  if (JmdRunRowDialog(w, kStepsKind, ctx) && (s = JMDListGet(w)) != nullptr) {
    // StoreStep has replaced the row by that of the new step, so the refresh finds the new one.
    s->currentRow = ctx.row;
    JMDListRefresh(w);
    JmdEditMenuState(w);
  }
}
