// The database editor's windows and row dialogs, and the Reload Printer dialog.
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/resources.h"

using kit::Ctl;
using kit::ControlRes;
using kit::WindowRes;
using kit::WinKind;

namespace {

// A label and its field on one row of a dialog.
void Row(std::vector<ControlRes>& c, int id, const char* label, Ctl kind, int y, int width = 300) {
  // The label's id is the field's plus 100, so no two fields in one dialog may have ids exactly
  // 100 apart. The label is 3 units lower than the field to line up the text.
  c.push_back({100 + id, Ctl::kStatic, label, {10, y + 3, 150, 20}});
  // The field starts at 165, 5 past the label, and at the default width ends at 465, clear of the
  // OK and Cancel column at 490.
  c.push_back({id, kind, "", {165, y, width, 24}});
}

// Adds the two closing buttons after the caller's controls, so they come last in the list. The
// vector is taken by value and moved on, so callers hand theirs over with std::move and must not
// use it afterwards. The width is fixed at 590; only the height varies.
WindowRes Dialog(int id, const char* title, int height, std::vector<ControlRes> controls) {
  controls.push_back({kIdOk, Ctl::kDefaultButton, "OK", {490, 15, 85, 28}});
  controls.push_back({kIdCancel, Ctl::kButton, "Cancel", {490, 50, 85, 28}});
  return WindowRes{id, WinKind::kModal, title, {-1, -1, 590, height}, std::move(controls), 0};
}

}  // namespace

// The heading and the list start empty, to be filled at run time. The ids are shared with the job
// window, so code written against them can serve both windows.
const WindowRes& ListWindowRes() {
  static const WindowRes res{kResListWindow, WinKind::kDocument, "List", {-1, -1, 600, 420}, {
      {kListHeading, Ctl::kStatic, "", {10, 8, 430, 20}},
      {kListBox, Ctl::kListBoxMulti, "", {10, 30, 430, 340}},
      {kListEdit, Ctl::kDefaultButton, "&Edit...", {455, 30, 135, 28}},
      {kListNew, Ctl::kButton, "&New...", {455, 65, 135, 28}},
      {kListDelete, Ctl::kButton, "&Delete", {455, 100, 135, 28}},
      {kListClose, Ctl::kButton, "&Close", {455, 135, 135, 28}},
      {kListPrevious, Ctl::kButton, "&Previous", {10, 380, 95, 28}},
      {kListNext, Ctl::kButton, "Ne&xt", {115, 380, 95, 28}},
  }, 0};
  return res;
}

// The list window's layout with a job name field, a second heading and the Up and Down buttons
// added. Controls common to both keep their ids, though the captions here speak of steps. The list
// starts at 82 instead of 30 to make room for the name and the two headings.
const WindowRes& JobWindowRes() {
  static const WindowRes res{kResJobWindow, WinKind::kDocument, "Job", {-1, -1, 600, 470}, {
      {kListJobLabel, Ctl::kStatic, "", {10, 10, 100, 20}},
      {kListJobName, Ctl::kEdit, "", {115, 8, 325, 24}},
      {kListHeading, Ctl::kStatic, "", {10, 40, 430, 20}},
      {kListHeading2, Ctl::kStatic, "", {10, 60, 430, 20}},
      {kListBox, Ctl::kListBoxMulti, "", {10, 82, 430, 330}},
      {kListEdit, Ctl::kDefaultButton, "&Edit Step...", {455, 82, 135, 28}},
      {kListNew, Ctl::kButton, "&New Step...", {455, 117, 135, 28}},
      {kListDelete, Ctl::kButton, "&Delete Step", {455, 152, 135, 28}},
      {kListClose, Ctl::kButton, "&Close", {455, 187, 135, 28}},
      {kListUp, Ctl::kButton, "&Up", {455, 240, 135, 28}},
      {kListDown, Ctl::kButton, "Do&wn", {455, 275, 135, 28}},
      {kListPrevious, Ctl::kButton, "&Previous", {10, 425, 95, 28}},
      {kListNext, Ctl::kButton, "Ne&xt", {115, 425, 95, 28}},
  }, 0};
  return res;
}

const WindowRes& StepDialogRes() {
  // The lambda runs once, at the first call. It is needed because Row adds two controls at a time
  // to a vector, which a braced list cannot do.
  static const WindowRes res = [] {
    std::vector<ControlRes> c;
    Row(c, kStepJobName, "&Job name:", Ctl::kEdit, 15);
    // The field is narrowed to 190 to end at 355, leaving 10 units before the button at 365; the
    // default width would run underneath it. The printer row does the same.
    Row(c, kStepTaskId, "&Task id:", Ctl::kListEdit, 45, 190);
    c.push_back({kStepAddTask, Ctl::kButton, "Add Tas&k...", {365, 45, 100, 24}});
    Row(c, kStepInFile, "&Input file:", Ctl::kEdit, 75, 40);
    Row(c, kStepOutFile, "O&utput file:", Ctl::kEdit, 105, 40);
    Row(c, kStepOnError, "On &error:", Ctl::kListEdit, 135, 60);
    Row(c, kStepForm, "&Form file:", Ctl::kEdit, 165);
    Row(c, kStepPreamble, "Pr&eamble file:", Ctl::kEdit, 195);
    Row(c, kStepPrinter, "P&rinter name:", Ctl::kListEdit, 225, 190);
    c.push_back({kStepAddPrinter, Ctl::kButton, "Add &Printer...", {365, 225, 100, 24}});
    Row(c, kStepMacro, "&Macro number:", Ctl::kEdit, 255, 80);
    Row(c, kStepLoadFlag, "&Load flag:", Ctl::kListEdit, 285, 60);
    Row(c, kStepComment, "&Comments:", Ctl::kEdit, 315);
    return Dialog(kResStepDialog, "Job Step", 360, std::move(c));
  }();
  return res;
}

// Rows are 30 units apart, so the last field, at y 105, ends at 129 within the height of 150. One
// more row would need the height raised by 30.
const WindowRes& TaskDialogRes() {
  static const WindowRes res = [] {
    std::vector<ControlRes> c;
    Row(c, kTaskId, "Task &Id:", Ctl::kEdit, 15, 120);
    Row(c, kTaskName, "&Program name:", Ctl::kEdit, 45);
    Row(c, kTaskParms, "Program &options:", Ctl::kEdit, 75);
    Row(c, kTaskComment, "&Comments:", Ctl::kEdit, 105);
    return Dialog(kResTaskDialog, "Task", 150, std::move(c));
  }();
  return res;
}

const WindowRes& PrinterDialogRes() {
  static const WindowRes res = [] {
    std::vector<ControlRes> c;
    Row(c, kPrnName, "Printer &Name:", Ctl::kEdit, 15, 120);
    Row(c, kPrnId, "Printer &id:", Ctl::kListEdit, 45, 190);
    // At 115 wide this button ends at 480, only 10 short of the Cancel button, whose y range it
    // overlaps, so it cannot grow much.
    c.push_back({kPrnAddMemory, Ctl::kButton, "Add &Managed Memory...", {365, 45, 115, 24}});
    Row(c, kPrnDevice, "Physical &device:", Ctl::kEdit, 75);
    Row(c, kPrnParms, "Print agent &options:", Ctl::kEdit, 105);
    Row(c, kPrnPriority, "P&riority:", Ctl::kEdit, 135, 50);
    Row(c, kPrnComment, "&Comments:", Ctl::kEdit, 165);
    return Dialog(kResPrinterDialog, "Printer", 210, std::move(c));
  }();
  return res;
}

// The last field ends at 99 and the height of 120 leaves a margin of 21, the same as in the task
// and printer dialogs.
const WindowRes& MemoryDialogRes() {
  static const WindowRes res = [] {
    std::vector<ControlRes> c;
    Row(c, kMemId, "Printer &id:", Ctl::kEdit, 15, 120);
    Row(c, kMemAmount, "&Managed memory (bytes):", Ctl::kEdit, 45, 120);
    Row(c, kMemComment, "&Comments:", Ctl::kEdit, 75);
    return Dialog(kResMemoryDialog, "Printer Managed Memory", 120, std::move(c));
  }();
  return res;
}

// Here the buttons set the height, not the row: Cancel ends at 78 while the single field ends at
// 39, so 95 is about as low as a dialog made this way can go.
const WindowRes& JobNameDialogRes() {
  static const WindowRes res = [] {
    std::vector<ControlRes> c;
    Row(c, kJobNameField, "&Job name:", Ctl::kEdit, 15);
    return Dialog(kResJobNameDialog, "New Job Name", 95, std::move(c));
  }();
  return res;
}

// Built as a plain table because its buttons stand at 315 and the dialog is 420 wide, which Dialog
// does not provide. Its two labels have literal ids, 103 and 105, which no other control in the
// table may use. The %s in the title is left for run time.
const WindowRes& ReloadPrinterRes() {
  static const WindowRes res{kResReloadPrinter, WinKind::kModal, "Reload Printer for %s", {-1, -1, 420, 330}, {
      {103, Ctl::kStatic, "&Printers:", {10, 10, 200, 20}},
      {kReloadList, Ctl::kListBoxMulti, "", {10, 32, 290, 200}},
      {kReloadAllPrinters, Ctl::kCheckBox, "&All printers", {10, 240, 200, 24}},
      {105, Ctl::kStatic, "&Form file:", {10, 272, 80, 20}},
      {kReloadForm, Ctl::kEdit, "", {95, 270, 205, 24}},
      {kReloadAllForms, Ctl::kCheckBox, "All f&orms", {10, 298, 200, 24}},
      {kIdOk, Ctl::kDefaultButton, "OK", {315, 32, 95, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {315, 67, 95, 28}},
  }, 0};
  return res;
}
