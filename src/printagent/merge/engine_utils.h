// Small services of the merge engine: the job's temporary-file list, two routines that
// replace the text a field holds, the command trace file that ^trace and the in-line
// trace command write to, and the report of an image library's diagnostics.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "printagent/drivers/driver_services.h"
#include "printagent/merge/options.h"

// The list takes the name; the file is removed at the end of the job. 1.
int AddTempFile(std::string name);
// Removes every listed file, newest first, and empties the list. 1.
int RemoveTempFiles();
// The field's text becomes a copy of text; a null text leaves it none. 0.
int ReplaceString(OptText& field, const char* text);
// Copies text into the holder. recordedLength stands for the size of the holder's
// storage: when the holder has storage and the text with its terminating NUL fits
// (length + 1 <= recordedLength) the storage is reused and the length kept; otherwise
// the holder gets a new copy and recordedLength becomes the text's length. A null text
// changes nothing. 0.
int CopyIntoValue(TextHolder& holder, const char* text, std::size_t& recordedLength);

// The trace file name (a leading "+" appends instead of recreating it). 0.
int SetTraceFile(const char* name);
// Writes text unchanged to the trace file, opening it on first use, and flushes. With no
// name set the text is reported as message -400; a file that cannot be opened is
// reported once (-2) and later writes are dropped.
void TraceWrite(const char* text);
// Closes the trace file at job end; the name stays.
void CloseTraceFile();
// Forgets the name, the stream and the failed flag (a new process starts so; tests).
void ResetTraceFile();

// Formats the diagnostic (the module is not used) and reports it as message -400. Shaped
// as the error and warning handler of the TIFF library.
void ReportLibraryDiagnostic(const char* module, const char* format, va_list args);
