// A value line must not begin with the command prefix: the reader takes such a line for a
// command (a value "^job X" read back would become a job card). A node whose text has such a
// line is written between two "prefix" commands: the first switches to a character that
// begins none of its lines, the second switches back, so that the file reads back as the
// text written and, read and written again, gives the same lines.
#pragma once

#include <initializer_list>

#include "lib/core/qvstring.h"

class qvDataStreamFile;

// The prefix to write text under: the current one when no line of the texts begins with
// it, else the first of "!#$%*()-+=?" that begins none of them (the current one when
// every candidate does). "~", "`" and "@" are not candidates: the print agent takes them for
// the line break, the field separator and the variable prefix (and a form may make any of
// them its field character, which the print agent refuses as a prefix).
char16_t qvDataPrefixFor(std::initializer_list<const qvString*> texts, char16_t current);

// Writes the switch when the texts need one; gives the prefix to switch back to.
char16_t qvDataSwitchPrefix(qvDataStreamFile& stream, std::initializer_list<const qvString*> texts);
// Writes the switch back to that prefix, when there was a switch. (Not in a destructor: a
// write can fail, and a file whose write failed is given up whole.)
void qvDataSwitchPrefixBack(qvDataStreamFile& stream, char16_t old);
