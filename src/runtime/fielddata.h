// Reading a field-nominated data file beside the common response reader: its lines, the
// job and form names of its "^job"/"^form" lines, its "^FIELD" sections and its records.
//
//   line                 meaning
//   ^job NAME opts...    the job card; NAME is the second word from the '^' (any case)
//   ^form NAME           the form (any case)
//   ^FIELD NAME          a field; its value is the following lines up to the next line
//                        that begins with '^', joined with "\n" (case as shown)
//   ^FORM NAME           a form record of FieldDataNextRecord (-608)
//   ^EJECT               a page end record of FieldDataNextRecord (-607)
//   ^file NAME           the named file's lines in its place (case as shown for the
//                        scan); at most 10 files deep, only from the trusted directories
//                        and the first file's own
//
// Lines end at LF (a CR before it is dropped) and are read whole, so that no stretch of a
// long value line can pass for a '^' line; a line is cut at kRspMaxValue characters.
// The kept names and records are forgotten whenever the common reader is opened or closed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Gives true to go on, false to end the scan.
using FieldDataLineFn = std::function<bool(const std::string& line)>;
using FieldDataFieldFn = std::function<bool(const std::string& name, const std::string& value)>;

// The name given to the common reader's open, else the third process argument ("" when
// neither).
std::string FieldDataFileName();
// Every line of the file and its includes to the callback: 0 (also when the callback
// ended the scan), -602 when the file or an include cannot be opened.
int FieldDataScan(std::string_view file, const FieldDataLineFn& callback);
// FieldDataScan of FieldDataFileName(); -1 for an empty callback.
int FieldDataForEachLine(const FieldDataLineFn& callback);
// The job and form names, found once per reader reset; nullptr when the file has none.
const std::string* FieldDataJobName();
const std::string* FieldDataFormName();
// Every field of the file in order: 0, -602, or -1 for an empty callback.
int FieldDataForEachField(const FieldDataFieldFn& callback);
// The value of the first field of that name (any case), kept by the reader until the next
// call; nullptr when there is none.
const std::string* FieldDataGetField(std::string_view name);
// The next record through the common reader: 0 with a field (hasRecord set), or without
// one at the end; -608 for a "^FORM" record (name "^form", value the form name); -607
// for "^EJECT"; -602 when the file cannot be opened.
int FieldDataNextRecord(std::string& name, std::string& value, bool& hasRecord);
// Forgets the kept names and records (called by the common reader's open and close).
void FieldDataReset();
