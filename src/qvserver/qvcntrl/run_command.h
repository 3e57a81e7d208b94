// Running programs from the console: command lines split by the runtime's tokenizer and
// started without a shell, waited for or left to run; and a wait on an event.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "port/named_event.h"

// Starts the command line; with wait, waits for its end and gives its exit code (255 when
// it cannot be read), else gives 0. 255 when it cannot be started. The console's
// environment and current directory are the program's.
int RunCommandLine(std::string_view commandLine, bool wait);
// Flushes every output stream, then runs and waits, letting the windows redraw meanwhile.
int RunAndWait(std::string_view commandLine);
int RunNoWait(std::string_view commandLine);
// The same as RunAndWait for an argument vector taken as it stands.
int RunArgvAndWait(const std::vector<std::string>& argv);
// Starts a program from its argument vector and leaves it running: false when it cannot
// be started.
bool RunDetached(const std::vector<std::string>& argv);

// Starts a program from its argument vector in a session of its own, standard streams on
// /dev/null, and does not wait for it: closing the console leaves it running. False when it
// cannot be started.
bool RunInOwnSession(const std::vector<std::string>& argv);

// The spawn visibility flag: bit 0 set asks for programs started minimised. Under X a
// program places its own windows, so it is kept and reported, without effect.
void SetSpawnMinimized(int flag);
int GetSpawnMinimized();

// With an event: waits up to seconds (-1: no limit); true with code 0 when it was set,
// 258 when the time ran out; the event is reset afterwards. Without one: sleeps that long
// (not at all for -1) and gives true with code 0.
bool WaitEventSeconds(port::NamedEvent* event, int seconds, int& code);

// What RunAndWait calls between its looks at the process (the kit's Pump in the console).
void SetRunAndWaitPump(std::function<void()> pump);
