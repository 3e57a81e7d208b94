// The JMD file format.
//
//   LINE        CONTENT
//   1           the header "# Vorlane Job Management Database (JMD) file"; a reader compares
//               its first 44 characters, anything may follow
//   row lines   a tag token !f, !p, !x or !m (only the second character counts, in either
//               case: !F and !fxyz also start a job-step row), then the fields as tokens
//   other lines title lines, comments, blank lines and other tags: ignored
//
// Tokens are separated by white space; double quotes group white space into a token and a
// doubled double quote stands for one (token.h). The writer quotes a value that holds white
// space or a quote; an empty string or a 0 character is written as "*", and a "*" read
// back stays "*" (the job server takes it as "not given"). Numbers are decimal. Lines end
// in LF (CR LF is read the same); a row line has no length limit.
//
// FIELDS, in token order (Deleted is in the row, never in the file)
//
//   !f  FormName PrinterName MDFName PreambleName MacroNum(int) LoadFlag(char) TaskId
//       InFile(char) OutFile(char) OnErrorFlag(char) Comment
//   !p  PrinterName PrinterId PhysicalDev PrintDirectorParms Priority(int) Comment
//   !x  TaskId WindowsClass TaskName TaskParms Comment
//   !m  PrinterId Amount(int) Comment
//
// Missing trailing tokens leave empty fields (0 numbers and characters) - but for the
// unique keys PrinterName, TaskId and PrinterId (of !p, !x, !m), which read as "*", the form
// a save gives them - surplus tokens are ignored, a token longer than its field is cut with message -361. A row line that the file
// ends in without its line end, that ends inside quotes or that holds a NUL byte is damaged
// (truncated or not written by a writer of this format): the load is refused with message
// -389 naming the line, so that no row is ever taken in part.
#pragma once

#include <cstdint>

#include "jobdb/jmd.h"

enum class JMDFieldType { kString, kChar, kInt };

struct JMDField {
  const char* name;
  std::int32_t offset;
  std::int32_t width;
  JMDFieldType type;
};

struct JMDKindInfo {
  char tag;  // f, p, x, m
  std::int32_t rowSize;
  const GDBColumnDef* columns;
  int columnCount;
  const JMDField* fields;  // token order
  int fieldCount;
  int keyColumn;       // the column whose index order the writer follows
  int shownInMessage;  // leading fields shown when a row cannot be stored
};

const JMDKindInfo& JMDKindOf(int kind);
// The kind a tag token starts ("!" and f, p, x or m in either case), or -1.
int JMDKindOfTag(const char* token);
// A row as one line without the line end: tag and every field, each after one blank.
bool JMDFormatRow(int kind, const unsigned char* row, std::string& out, std::string* lineBreakField);
// "!f FormName PrinterName MDFName PreambleName" and the like, for message -387.
std::string JMDDescribeRow(int kind, const unsigned char* row);
