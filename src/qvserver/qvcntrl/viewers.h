// Text files shown read-only: the log of a server process or of the e-mail agent, and a
// rejected file chosen in a reject window.
//
// A file of fewer than 10,000 lines is loaded whole (a log wrapped by [Options]
// LogLineWrap and LogLineIndent of the console INI) and shown from its end; a larger one is
// paged: indexed by line number (log_index.h), the view holding only a sliding block and
// the window's own scroll bar covering the whole file.
#pragma once

#include <string>

#include "port/kit/kit.h"

// The "Orbanel Log" command: the log window of the process whose log differs from the
// others, or the chooser when there are several. True when a window or the chooser opened.
bool OpenProcessLog(kit::Window task);
// The e-mail agent's log window.
void OpenEmailAgentLog();
// The viewer of a rejected file of the server ("QVSERVER") or the e-mail agent ("QVEMIO").
void OpenFileViewer(const std::string& owner, const std::string& name);

bool SelectProcessEvent(kit::Window w, const kit::Event& e);
bool LogWindowEvent(kit::Window w, const kit::Event& e);
bool FileViewerEvent(kit::Window w, const kit::Event& e);

// The process whose log the log window shows (a [Processes] key).
const std::string& SelectedProcess();

// What a text window holds: whole, or the block of a paged file.
bool LoadLogView(kit::Window w);
bool ViewRejectedFile(kit::Window w, int text, const std::string& owner, const std::string& name);
// The first file line in the view's top row (the row itself for a whole file).
long ViewTopLine(kit::Window w);
