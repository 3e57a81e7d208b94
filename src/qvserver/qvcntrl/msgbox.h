// The console's message boxes, numbered by console message, and the shortening of paths
// shown in them.
#pragma once

#include <string>
#include <string_view>

#include "qvserver/qvcntrl/console_msg.h"

// Message 183 is the caption of every box; warning gives the exclamation icon, else the
// information icon.
void MsgBoxShow(std::string_view text, bool warning);
// The text of message n as it stands.
void MsgWarn(int n);
void MsgInfo(int n);
// The text of message n used as a format for the arguments (ConsoleFormat), at most 1023
// characters.
void MsgWarnArgs(int n, MsgArg a);
void MsgWarnArgs(int n, MsgArg a, MsgArg b);
void MsgWarnArgs(int n, MsgArg a, MsgArg b, MsgArg c);

// Every path the console shows in a message is shortened to this many characters.
inline constexpr std::size_t kMessagePathLength = 30;
// Shortens text to at most n characters when it is longer: ".." and the text from the
// first separator ('\' or '/') at or after length - n + 2, else ".." and the last n - 2
// characters.
void PathShorten(std::string& text, std::size_t n = kMessagePathLength);
// The same, as a copy.
std::string PathShortened(std::string_view text, std::size_t n = kMessagePathLength);
