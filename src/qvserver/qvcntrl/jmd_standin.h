// The job management database editor as the shell sees it. The editor's windows, rows and
// file handling come with the editor itself; until then the database is never open and
// never changed, and what the shell calls here behaves as it will for a clean database.
#pragma once

#include "port/kit/kit.h"

// The five editor window kinds, in slot order.
enum class EditorKind { kJobs, kTasks, kPrinters, kManagedMemory, kJobSteps };
inline constexpr int kEditorSlotCount = 5;

// Whether the window is one of the open editor windows, and which slot it holds.
bool EditorWindowFind(kit::Window w, int& slot);
void EditorWindowSet(EditorKind kind, kit::Window w);
kit::Window EditorWindowGet(EditorKind kind);

// The unsaved-changes flag.
void JmdSetDirty();
bool JmdIsDirty();
// May the caller go on (exit, select another instance)? With unsaved changes the user is
// asked to save (message 291: 249 saves, 250 discards, 140 cancels); the database is then
// closed with its windows. False only for Cancel.
bool JmdCheckSaved();
// File, Save.
void JmdSaveCommand();
// Cut, Copy, Paste and Delete as the focused editor window allows; none disables them.
void JmdEditMenuState(kit::Window w);
