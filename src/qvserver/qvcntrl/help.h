// Help: the console's HTML help file, opened on the first help request, and the help
// topics of windows, controls and menu items.
//
// Associations made before the file is open wait in a table of entries {object, item,
// topic, kind}; the table grows by 50 entries, an entry without an object is free, and the
// first free one is remembered. When the file opens every waiting entry is applied and the
// table is freed; later associations go to the open file at once.
#pragma once

#include <string>
#include <string_view>

#include "port/kit/kit.h"

enum class HelpKind { kWindow = 1, kControl = 2, kMenuItem = 3 };

// kWindow: object is the window; kControl: the window and the control id; kMenuItem: the
// menu command as item (object unused).
void HelpAssociate(kit::Window object, int item, std::string_view topic, HelpKind kind);
// Drops the waiting entries of a window that is being destroyed.
void HelpForgetWindow(kit::Window w);
// A help request from a window (a help event, or a help menu command): opens the help
// file first, asking the user for it while it cannot be opened; then shows the topic.
void ConsoleHelpRequest(kit::Window w, int id);
// Closes the help file and frees the table (the task window's destroy).
void HelpShutDown();

// The table as it stands: entries in use, its size, the first free index (tests).
int HelpPendingCount();
int HelpTableSize();
int HelpFirstFree();
