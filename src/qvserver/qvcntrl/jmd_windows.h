// The editor's windows: the four list windows (jobs, tasks, printers, managed memory; one
// each) and the job window with the steps of one job. While the job window is open the
// jobs list is disabled; closing it gives the jobs list the focus again.
#pragma once

#include <string>

#include "port/kit/kit.h"

// How the job window was asked for.
enum class JobWindowMode { kEdit = 0, kNew = 1, kPaste = 2 };

// Opens the list window of kind 0 to 3, or gives the open one the focus (message 100).
void JMDEditorShowList(int kind);
// Opens the job window for the job (message 100); the jobs list, when given, is disabled
// meanwhile.
kit::Window JMDJobWindowOpen(kit::Window jobsList, JobWindowMode mode, const std::string& jobName);
bool JmdListWindowEvent(kit::Window w, const kit::Event& e);
bool JmdJobWindowEvent(kit::Window w, const kit::Event& e);
