// The deferred-command buffer: in-line commands queued for late execution by events,
// group actions and field texts. The deferred-command runner of the drivers runs it from
// the front. The text lives in the job state (deferredText).
#pragma once

// The buffer becomes its old text followed by text. 1.
int AppendDeferredCommands(const char* text);
// The buffer becomes text followed by its old text. 1.
int PrependDeferredCommands(const char* text);
// True when commands are waiting.
bool HasDeferredCommands();
