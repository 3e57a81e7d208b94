// The editor's row dialogs: New/Edit Job Step, Task, Printer, Printer Managed Memory and
// New Job Name, with their fields, limits, defaults and checks, and what the list and job
// windows do with them. Every store marks the JMD as changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/kit/kit.h"

enum class JmdDialogMode { kEdit = 0, kNew = 1, kClipboard = 2 };

struct JmdRowDialogContext {
  std::int32_t row = 0;  // the row edited; after a new one was stored, its row
  JmdDialogMode mode = JmdDialogMode::kNew;
  int result = 0;        // 1 OK, 2 Cancel
  std::string key;       // the new row's key; for a step, the job it belongs to
  std::vector<unsigned char> copied;  // the row a clipboard dialog is filled from
};

// Runs the row dialog of the list kind (1 tasks, 2 printers, 3 managed memory, 4 a job
// step); true when OK stored the row (message 101 when it cannot be made).
bool JmdRunRowDialog(kit::Window parent, int kind, JmdRowDialogContext& ctx);
// The handler of every row dialog and of New Job Name.
bool JmdRowDialogEvent(kit::Window w, const kit::Event& e);
// New Job Name; true with the name accepted.
bool JmdRunJobNameDialog(kit::Window parent, JmdDialogMode mode, std::string& name);
// Adds the name to the job-name table and shows it in the jobs list, selected.
void JmdJobNameAdd(kit::Window jobsList, const std::string& name);

// What the list and job windows' Edit and New do.
void JmdEditSelected(kit::Window w);
void JmdNewRow(kit::Window w);
void JmdEditStep(kit::Window w);
void JmdNewStep(kit::Window w);

// False for the reserved device names lpt1-9, com1-9, prn, con and aux (any case).
bool JmdDeviceNameCheck(const std::string& id);
// 0 when the job name may be added, else the message: 118 empty, 295 a blank or tab in it,
// 119 the job exists.
int JmdJobNameCheck(const std::string& name);
// The form file of a step whose field was left empty: the job name, with ".mdf" added when
// it has no extension.
std::string JmdDefaultFormName(const std::string& jobName);
