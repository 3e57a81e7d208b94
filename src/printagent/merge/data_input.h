// The data input reader: a stack of open inputs (the main data file or standard input, a
// preamble above it, files and texts the data pushes). Characters come from the top
// input; an exhausted input is closed and reading goes on below it. Byte 26 (Ctrl-Z)
// ends an input.
//
// On top of the character reader sits ReadRecord, which cuts the characters into the
// records of the data stream and applies the record rules of the data modes:
//
//   every mode    LF (and the record terminator) ends a record; CR before LF is dropped;
//                 a form feed ends a record and is delivered as a record of its own;
//                 trailing blanks go, trailing bytes 0x01 become blanks
//   not line mode the field character ends a record and stands for "^FIELD" (no name)
//   comma (1)     each value becomes "^FIELD" then the value; the quote character
//                 groups text with commas in it and is dropped; inside quotes a form
//                 feed and the field character are the value's own, and a quoted value
//                 that begins with the prefix character is data, no command
//                 (LastRecordIsValue)
//   line (3)      with carriage control, the first byte of a line is its ASA control:
//                 ' ' single, '0' double (one empty record first), '-' triple (two),
//                 '1' new page (a form feed first), '+' on the next line overprints
//                 (joined to this record with a CR between)
//   multi-part    while a later part of a multi-part form prints, records come from the
//                 job's copy spool instead
//
// An included file that is already open anywhere on the stack is refused (-14); files are
// compared by their resolved paths, so a file that includes itself under another spelling
// of its name is caught as well.
#pragma once

#include <string>
#include <string_view>

#include "printagent/merge/options.h"

inline constexpr int kMaxInputs = 101;

// Resolves the name (against the effective data path, or beside the main data file),
// pushes and opens it ("-STDIN-" is standard input) and passes over skipLines lines and
// then skipChars characters. 0, -99 (no name), -10 (not found or not opened), -13, -14,
// -192 (the data end inside the part to skip), -4.
int OpenDataInput(const OptText& name, int skipLines, int skipChars);
// Pushes an entry named name (not yet opened); symbolSet other than -1 is selected for it
// and the previous one restored when it is closed. 0, -13 (101 inputs open), -14 (an
// input of that name is open already).
int PushInput(const char* name, int symbolSet);
// Pushes a text held in memory as an input named name; results as PushInput.
int PushTextInput(const char* name, const std::string& text, int symbolSet);
// Closes the top input.
void PopInput();
// Closes every input and frees the record buffer. 1.
int CloseAllInputs();
// The next byte (0-255), or -1 at the end of all inputs.
int DataGetChar();
// The next byte of the top input, or -1 when it is exhausted.
int DataGetCharTop();
// Steps the top input back by one byte.
void DataUngetChar();
// The bytes the top input holds read ahead from its position on (DataGetCharTop would
// give them in turn, up to a Ctrl-Z, which ends the input), and taking n of them, so that
// a reader can take a run of ordinary bytes at once. When they are all taken, the next
// line of a stream input is read first, as DataGetCharTop would read it for its next
// byte. Empty when the top input has ended (DataGetChar then goes on below it).
std::string_view DataBufferedBytes();
void DataTakeBuffered(std::size_t n);
// The bytes that the top input's next line begins with, lent from its stream's own read-
// ahead (at most the buffer's size), when the ordinary way would read that line into the
// buffer from them next: the input's buffer is used up, and it is a stream at a line start
// and not in fixed-length records. For a translation they are its next line, which the
// plug-in gives into the stream's own buffer here, held there for the next read when it is
// not taken (XmlTranslationAhead). When they hold the whole line up to its line feed, and
// the data line reader keeps it as it is (DataLineKept, data_lines.h), the caller may take
// the line from them. Nothing is taken here, and the view lasts until the input is read
// again. Empty otherwise.
std::string_view DataLineAhead();
// Takes a line from the bytes DataLineAhead lent (size counts its line feed), as reading
// all its bytes would, except that DataUngetChar then has no byte to step back to (the
// line never was in the buffer).
void DataTakeLine(std::size_t size);
inline constexpr char kDataCtrlZ = 26;
// The longest record the reader delivers: 16 MiB, far more than any field of a form can
// print. A longer one (a line, with the lines carriage control joins to it, or a value of
// comma mode) is refused as soon as it passes the limit, so that a huge line (a sparse
// file of one line) takes no more memory than that: message -218 with the input's name and
// the limit, and the job ends with -218.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;
// Reads the next record into record (without its line end). The record's length, -1 at
// the end of the data, -20 (a read error of the copy spool) or -218 (kMaxRecordBytes).
int ReadRecord(std::string& record, char terminator, bool& endedByLineFeed);
// Whether the record ReadRecord gave last is a quoted value of comma mode that begins with
// the prefix character: data, which no reader takes for a command.
bool LastRecordIsValue();
// Clears the record reader's state.
void ResetRecordReader();
// How many inputs are open (tests).
int OpenInputCount();
// Whether the top input is the translation of an XML data file.
bool TopInputIsTranslation();
// The name of the top input, "" when none is open.
std::string TopInputName();
