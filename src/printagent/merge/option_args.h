// Filling an option layer from the INI file and from argument vectors (the process's own
// and those made from ^job and ^form cards).
//
// The first ParseOptionArgs of the process reads the agent's own command line and applies
// every switch. Every later one reads a job card, whose switches come from the data and
// may not steer the machine:
//   - the output location (-z) and the output file name (-t) are refused while
//     SecurityLevel has bit 5 (32), the trace file (-atf) while it has bit 4 (16);
//   - the symbol-set key file (-att), the macro status table (-ams), the form, logo and
//     data search paths (-afp, -alp, -adp) and the XSL file (-axaxsl=) are always
//     refused: they name files the job would read or write outside the directories the
//     INI configures.
// Each refusal is reported with message -259 and the rest of the card still applies.
#pragma once

#include "printagent/merge/options.h"

// Every option section of the INI file in order, then the variable sections. 0 or the
// result of the last section that failed.
int ReadIniOptions(MergeOptions& layer);
// 0 or the last non-zero result of ApplyOption in the section.
int ReadIniSection(const char* section, MergeOptions& layer);
// Defines every key of a [Global], [User] or [Group] section as a variable. 0 or the
// last non-zero result of SetVar.
int ReadIniVariables(const char* section);
// Switches and positional names of argv[1..argc-1] into layer: the first positional
// argument names the form (".mdf" added without an extension), the second, on the
// command layer only, the data file. 0, an error of ApplyOption, or -213 after the usage
// lines ("-?").
int ParseOptionArgs(int argc, char** argv, MergeOptions& layer);

// Set at process start and cleared by the first ParseOptionArgs; tests set it again to
// start over as a new process would.
void SetFirstParseFlag(bool on);
bool FirstParseFlag();
