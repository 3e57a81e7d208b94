// The in-line commands that set the colour, underline, strike-through and sub- and
// superscript offset of the current format level, and the colour selection on the device.
//
// Commands take the text and the parsed command; argument errors are reported (-161,
// -168, -171, -235, -236) and leave the attribute unchanged.
#pragma once

#include <string_view>

#include "printagent/merge/itc_commands.h"

// \c: no argument 0 (1 on Xerox Metacode); a palette number below the palette size. 0 or -99.
int ColourByNumber(std::string_view text, const ITCCommand& command);
// \cn: "default" (the field's colour) or a named colour of the form. 0 or -99.
int ColourByName(std::string_view text, const ITCCommand& command);
// The current level's colour becomes the field's (0 on a device without colour). 0, or
// -99 (colour -1) without a current field.
int SetFieldDefaultColour();
// The colour SetFieldDefaultColour gives a level where there is a current field.
int FieldDefaultColour();
// Makes palette colour n the device's current colour. 0.
int SelectColour(int n);
// The colour last selected on the device; -1 before any (job start, page start).
int GetDeviceColour();
void ResetDeviceColour();

// \ul: none 2, "0" 0, W 1, DB 4 (D alone -171); \strike: none 8, "0" 0, D 16. 0.
int UnderlineCommand(std::string_view text, const ITCCommand& command);
int StrikeCommand(std::string_view text, const ITCCommand& command);
void UnderlineOff();
void SubSuperOff();
// \dn and \up: none one twenty-fourth of an inch, "0" none, else points. 0.
int SubscriptCommand(std::string_view text, const ITCCommand& command);
int SuperscriptCommand(std::string_view text, const ITCCommand& command);
