// Help -> View Documentation: the administrator's guide (control.pdf beside the program)
// handed to xdg-open, which is watched until it ends: a failure (no program for PDF
// files, a file it cannot open) is shown in a message box with the file and xdg-open's
// own words, and the ended process is reaped.
#pragma once

#include "port/kit/kit.h"

// Starts xdg-open on the guide; a message box at once when it cannot be started.
void ViewDocumentation(kit::Window task);
// The task window's timer events: true when the event was the watch's.
bool DocumentationTimer(kit::Window task, const kit::Event& e);
// Whether a started xdg-open has not been seen to end yet (tests).
bool DocumentationOpenerRunning();
