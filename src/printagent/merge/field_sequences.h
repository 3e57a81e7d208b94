// Named field sequences for positional data (^record, ^continue, ^key, ^data).
//
// A sequence is a record layout: an ordered list of entries, each a field name (filled by
// ^fd with the field's index on the page), a "*"-marked name (filled by ^gd as a global
// value), "FILLER" (skipped columns) or a data-stream command of its own. Entries with a
// length and a start column cut fixed columns; from the first entry without a length on,
// the record is read as comma-separated values. A keyed sequence is chosen for a record
// when the record holds one of its key values at the key entry's position.
//
// In positional mode every plain data line becomes the current record, and the merge loop
// asks for the record's generated data-stream lines one at a time.
#pragma once

#include <string>

// The data stream's sequence commands; code is the command's number (commands.h), 0 for a
// plain data line in positional mode (stores the record), -1 to push the current record's
// next generated line as a data input (0, or -117 when the record is used up).
int FieldSeqCommand(int code, const char* text);
// The next generated data-stream line of the current record: 0, -117 when the record is
// used up (not reported), or an error.
int NextFieldFromRecord(std::string& line);
// Forgets the current record (the data input was reset).
void FreeRecordBuffer();
// Frees every sequence and the record (job end).
void FreeAllFieldSeqs();
// Job end: the sequences and the record buffer.
void FreeFieldSequences();
