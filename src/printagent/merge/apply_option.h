// The option applier: one option code with its value text, applied to a layer or to the
// job state. Every source of options ends here: the INI file, the command line and the
// ^job and ^form cards of the data stream.
#pragma once

#include "printagent/merge/options.h"

// Applies code with value (never null) to layer, or to the job state or the variable
// scopes for the options that live there. 0 or an error status; codes outside 2 to 172
// and codes without an effect do nothing and give 0.
int ApplyOption(int code, const char* value, MergeOptions& layer);
// The text becomes a copy of value. 0.
int SetOptionText(OptText& text, const char* value);
// Sets the twelve month names of one table from a list separated by commas; an empty
// entry puts the built-in name back. 0 or the first non-zero result of SetMonthName.
int SetMonthNameList(int language, int full, const char* list);
