// The data input reader: a stack of open inputs (the main data file or standard input, a
// preamble above it, files the data pushes). Characters come from the top input; an
// exhausted input is closed and reading goes on below it. Byte 26 (Ctrl-Z) ends an
// input.
//
// This build has the input stack and the character reader. The record reader on top of
// it (ReadRecord: field characters, comma-delimited values, carriage control, replay of
// spooled records), in-memory inputs and XML inputs come with the data stream reader.
#pragma once

#include "printagent/merge/options.h"

inline constexpr int kMaxInputs = 101;

// Resolves the name (against the effective data path, or beside the main data file),
// pushes and opens it ("-STDIN-" is standard input) and passes over skipLines lines and
// then skipChars characters. 0, -99 (no name), -10 (not found or not opened), -13, -14,
// -192 (the data end inside the part to skip).
int OpenDataInput(const OptText& name, int skipLines, int skipChars);
// Pushes an entry named name (not yet opened); symbolSet other than -1 is selected for it
// and the previous one restored when it is closed. 0, -13 (101 inputs open), -14 (an
// input of that name is open already).
int PushInput(const char* name, int symbolSet);
// Closes the top input.
void PopInput();
// Closes every input and frees the record buffer. 1.
int CloseAllInputs();
// The next byte (0-255), or -1 at the end of all inputs.
int DataGetChar();
// The next byte of the top input, or -1 when it is exhausted.
int DataGetCharTop();
// Clears the record reader's state. The record reader is not part of this build, so it
// holds none.
void ResetRecordReader();
// How many inputs are open (tests).
int OpenInputCount();
