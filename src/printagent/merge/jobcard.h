// Job card options: the arguments of ^job and ^form lines, written like a command line
// (the same switches and positional form name), fill the job and form option layers.
// Both layers rank above the command line in the effective options. Job cards are read
// after the agent's own command line, so their switches are checked against
// SecurityLevel (option_args.h).
#pragma once

#include <string>
#include <vector>

// Splits text into arguments with the command line's quoting rules; args[0] is empty (a
// card has no program name), then at most max - 1 arguments. "@file" words are not
// expanded: a card from the data cannot make the agent read a file. The argument count,
// 0 when the text cannot be split.
int SplitJobCard(const char* text, std::vector<std::string>& args, int max);
// A ^form line: refills the form layer and starts the form it names. 0 or a status; -17
// when the card names no form (the form in effect before stays).
int ProcessHatForm(const char* text, int subform);
// A ^job line: refills the job layer and clears the form layer. A card that names no
// form, or names one while a form is open, leaves the job's form as it was. 0 or a
// status; ignored while bEnableHatJob is 0.
int ProcessJobCommand(const char* text);
