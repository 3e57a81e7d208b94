// The editor's row commands: Cut, Copy, Paste and Delete on the focused editor window, Up
// and Down in the job window, the clipboard, and which commands are enabled.
//
// The clipboard holds what was last cut or copied: a task, printer or managed memory row
// itself, or for jobs and job steps the steps, in the clipboard table. Closing the JMD
// empties a clipboard of steps; a copied row stays and can be pasted into the next JMD.
// A deleted row leaves its table's key index (and a job, with it, each of its steps the
// job-name index): no list, query or save sees it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobdb/jmd.h"
#include "port/kit/kit.h"

void JmdCut(kit::Window w);
void JmdCopy(kit::Window w);
void JmdPaste(kit::Window w);
void JmdDelete(kit::Window w);
// Deletes the selected rows, asking first (message 290) unless withoutQuestion.
void JmdDeleteRows(kit::Window w, bool withoutQuestion);
// Moves the selected block of steps one place down or up.
void JmdMoveSteps(kit::Window w, bool down);
void JmdPasteSteps(kit::Window w);
// The Edit menu and the window's buttons as the selection allows; none disables the menu.
void JmdEditMenuState(kit::Window w);
// A selection of the job window that is not one block is cleared.
void JmdSelectionContiguous(kit::Window w);
// The kind the clipboard holds (-1 when empty).
int JmdClipboardKind();

// A new step of the job: every other text empty, numbers 0, characters none.
JMDJobStep JmdStepInit(const std::string& jobName);
// The rows of the job's steps in step order.
std::vector<std::int32_t> JmdJobStepRows(const std::string& jobName);
// Makes room for count new steps in front of the step in row before (0: at the end): the
// first of the freed rows, which are the count steps from it on; 0 on failure.
std::int32_t JmdInsertSteps(const std::string& jobName, std::int32_t before, int count);
