// Notices of the mail plug-ins (a line for the program's log, not an error): a program
// that keeps a log names where they go; without one they go to standard error. One sink
// for the process, shared by the program and every plug-in it loads (this library is
// loaded once).
#pragma once

#include "lib/core/qvstring.h"

using qvEmNoticeSink = void (*)(const qvString& text);

// Sets the sink (null: standard error again); returns the one before.
qvEmNoticeSink qvEmSetNoticeSink(qvEmNoticeSink sink);
// Hands a notice to the sink.
void qvEmNotice(const qvString& text);
