// The configuration editors of the current instance's processes: the process list
// ("Configure Orbanel and Agents"), the job server's, the e-mail agent's and the print
// agent's settings, or an external editing command named by the instance.
//
// Instance INI keys:
//   [Processes] <id>=<display name>   QVSERVER, QVEMIO, QVMERGE or another process
//   [<id>] IniFileName                the process's INI (the server's is the instance INI)
//   [<id>] EditCfgRtn                 an external editor: a format with one "%s" for the
//                                     process's INI file; split into arguments, the file
//                                     name one argument, run without a shell
#pragma once

#include <string>
#include <vector>

#include "port/kit/kit.h"

// The Processes value without the leading brand words "Vorlane ", "Vantrel Quorral ",
// "Orvex Orbanel " (in that order, each compared without case).
std::string ProcessDisplayName(std::string value);
// The argument vector of an external editing command for the file.
std::vector<std::string> EditCommandArgs(const std::string& format, const std::string& file);
void ProcessEditConfig(const std::string& processId);

bool ProcessListEvent(kit::Window w, const kit::Event& e);
bool ServerConfigEvent(kit::Window w, const kit::Event& e);
bool FileLocationsEvent(kit::Window w, const kit::Event& e);
bool EmailConfigEvent(kit::Window w, const kit::Event& e);
bool JobCardEvent(kit::Window w, const kit::Event& e);
bool MergeConfigEvent(kit::Window w, const kit::Event& e);
bool CurrencyEvent(kit::Window w, const kit::Event& e);
bool SpecialCharsEvent(kit::Window w, const kit::Event& e);

// The menu command: the process list dialog.
void OpenConfigureDialog();
