// The status and queue window: every configured instance with its status line and the
// files waiting in its collector, refreshed on a timer; and the windows of rejected files
// and of the e-mail agent's queue.
//
// One instance's block (widths in characters):
//   "%s - "           the instance's title
//   "  - %s"          the first line of its status file (at most 339 characters)
//   "  %-28s  %s"     DataPath (shortened to 30) and the first waiting file, or message 174
//   "%30s  %s"        30 blanks and each further file
// Waiting files are the control files ("qv*.msg" of the control directory in use, else of
// DataPath) by age, then the data files (the first pattern of FileSpec in DataPath) by age.
// An instance whose settings are missing gives one line: its title (to 30) and the error.
#pragma once

#include <string>
#include <vector>

#include "port/kit/kit.h"

// Appends the block of one instance.
void ListInstanceStatus(std::vector<std::string>& lines, const std::string& instance);
// The blocks of every instance in install-INI order (the current instance's mapping is
// loaded again afterwards).
std::vector<std::string> StatusListLines();

void OpenStatusWindow();
void RefreshStatusList(kit::Window w, int list);
// The open status window, kit::kNoWindow when none.
kit::Window StatusWindow();
bool StatusWindowEvent(kit::Window w, const kit::Event& e);
// [Options] QueueRefreshCycle of the console INI in milliseconds: below one second it is
// one second, as a timer of 0 would leave the console no time for anything else.
int QueueRefreshMs();

// Reject windows (data 0 the server, 1 the e-mail agent) and the e-mail agent's queue.
// Each gives 0 after filling, or destroys the window after a configuration error.
int ListServerRejects(kit::Window w, int list, int label);
int ListEmailAgentRejects(kit::Window w, int list, int label);
int ListEmailAgentQueue(kit::Window w, int list, int label);
bool RejectWindowEvent(kit::Window w, const kit::Event& e);
bool QueueWindowEvent(kit::Window w, const kit::Event& e);
// Opens a reject window for the server (0) or the e-mail agent (1), the agent's queue.
void OpenRejectWindow(long whose);
void OpenEmailQueueWindow();

// Creates a window child of the task window; message 100 when the kit could not make it
// (a window that closed itself on create, after its own message, is no failure). Gives the
// window, kit::kNoWindow when there is none.
kit::Window OpenViewWindow(const kit::WindowRes& res, kit::Handler handler, long data = 0);

// The end of every monitor, viewer and configuration window: close destroys it, destroy
// forgets its help topics. True when the event was one of them.
bool CloseOrForget(kit::Window w, const kit::Event& e);

// Lays out a monitor window: the list stretched to the right edge less a column for the
// buttons (at least 50 units) and to bottom units from the bottom, the buttons in that
// column 10 units right of the list, about its middle, gap units apart.
void LayoutMonitorWindow(kit::Window w, int list, const std::vector<int>& buttons, int bottom, int firstOffset,
                         int gap);
