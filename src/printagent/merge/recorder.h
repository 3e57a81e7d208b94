// Two services of the data stream: the recorder that keeps the data lines read while the
// first form of a multi-form job prints (replayed for the following forms), and the
// ^file command that splices another data source into the data stream.
#pragma once

// Appends text and then end to the recorder's temporary file ("QVM..." in the system
// temporary directory, opened "w+" on first use; the job end deletes it). 0, -18 (no
// temporary file), -19 (the write failed).
int RecordDataLine(const char* text, const char* end);

// ^file NAME [SKIPLINESn] [SKIPCHARSn] [DICTIONARY]: the first word (double quotes group
// blanks into it) names a data file, or in dictionary mode a variable ("SCOPE<prefix>NAME",
// GLOBAL without a scope), whose text is read next. Files are read only from the trusted
// directories, and not at all while the security level refuses data files (-259, the data
// go on). 0, -99 (no name), -181 (unknown scope), or the data input's error.
int FileCommand(const char* text);
