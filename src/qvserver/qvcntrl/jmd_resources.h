// The windows and dialogs of the database editor and of the Reload Printer command, as
// tables for the kit, with the ids their handlers use.
#pragma once

#include "port/kit/kit.h"

inline constexpr int kResListWindow = 143;
inline constexpr int kResJobWindow = 146;
inline constexpr int kResStepDialog = 106;
inline constexpr int kResPrinterDialog = 108;
inline constexpr int kResTaskDialog = 126;
inline constexpr int kResMemoryDialog = 128;
inline constexpr int kResJobNameDialog = 129;
inline constexpr int kResReloadPrinter = 147;

// List window (ids in jmd_list.h).
const kit::WindowRes& ListWindowRes();
const kit::WindowRes& JobWindowRes();

// New/Edit Job Step.
enum StepField : int {
  kStepJobName = 3, kStepTaskId, kStepInFile, kStepOutFile, kStepOnError, kStepForm, kStepPreamble, kStepPrinter,
  kStepMacro, kStepLoadFlag, kStepComment, kStepAddTask, kStepAddPrinter,
};
const kit::WindowRes& StepDialogRes();

// New/Edit Task.
enum TaskField : int { kTaskId = 3, kTaskName, kTaskParms, kTaskComment };
const kit::WindowRes& TaskDialogRes();

// New/Edit Printer.
enum PrinterField : int {
  kPrnName = 3, kPrnId, kPrnDevice, kPrnParms, kPrnPriority, kPrnComment, kPrnAddMemory,
};
const kit::WindowRes& PrinterDialogRes();

// New/Edit Printer Managed Memory.
enum MemoryField : int { kMemId = 3, kMemAmount, kMemComment };
const kit::WindowRes& MemoryDialogRes();

// New Job Name.
inline constexpr int kJobNameField = 3;
const kit::WindowRes& JobNameDialogRes();

// Reload Printer for %s.
enum ReloadField : int { kReloadList = 3, kReloadAllPrinters, kReloadForm, kReloadAllForms };
const kit::WindowRes& ReloadPrinterRes();
