// The four row kinds: their columns, their fields in the file, and the field writers.
#include <cstdio>
#include <cstring>

#include "jobdb/jmd_internal.h"
#include "jobdb/token.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

using T = JMDFieldType;

// Column types: 14 string without case, 7 signed character, 3 int, 1 long.
const GDBColumnDef kJobStepColumns[] = {
    {"Deleted", 0, 1, kGDBChar, 0},         {"FormName", 1, 52, kGDBStrNC, 0},     {"PrinterName", 53, 10, kGDBStrNC, 0},
    {"MDFName", 63, 82, kGDBStrNC, 0},      {"PreambleName", 145, 82, kGDBStrNC, 0}, {"MacroNum", 228, 4, kGDBInt, 0},
    {"LoadFlag", 232, 1, kGDBChar, 0},      {"TaskId", 233, 10, kGDBStrNC, 0},     {"InFile", 243, 1, kGDBChar, 0},
    {"OutFile", 244, 1, kGDBChar, 0},       {"OnErrorFlag", 245, 1, kGDBChar, 0},  {"Comment", 246, 82, kGDBStrNC, 0},
};
// The order here is the file format: ReadFields and JMDFormatRow both walk this table, so moving
// an entry changes how saved files are read. Offsets and widths must agree with the columns above.
// PreambleName ends at byte 227, and MacroNum starts at 228 to sit on a multiple of four.
const JMDField kJobStepFields[] = {
    {"FormName", 1, 52, T::kString},  {"PrinterName", 53, 10, T::kString}, {"MDFName", 63, 82, T::kString},
    {"PreambleName", 145, 82, T::kString}, {"MacroNum", 228, 4, T::kInt}, {"LoadFlag", 232, 1, T::kChar},
    {"TaskId", 233, 10, T::kString},  {"InFile", 243, 1, T::kChar},        {"OutFile", 244, 1, T::kChar},
    {"OnErrorFlag", 245, 1, T::kChar}, {"Comment", 246, 82, T::kString},
};

// Comment is the seventh field but no column: it cannot be queried and is not traced.
const GDBColumnDef kPrinterColumns[] = {
    {"Deleted", 0, 1, kGDBChar, 0},       {"PrinterName", 1, 10, kGDBStrNC, kGDBUnique},
    {"PrinterId", 11, 9, kGDBStrNC, 0},   {"PhysicalDev", 20, 52, kGDBStrNC, 0},
    {"PrintDirectorParms", 72, 128, kGDBStrNC, 0}, {"Priority", 200, 4, kGDBInt, 0},
};
// Loading and saving go through this table and not through the columns, which is why Comment
// survives a load and save although it is no column.
const JMDField kPrinterFields[] = {
    {"PrinterName", 1, 10, T::kString}, {"PrinterId", 11, 9, T::kString},          {"PhysicalDev", 20, 52, T::kString},
    {"PrintDirectorParms", 72, 128, T::kString}, {"Priority", 200, 4, T::kInt}, {"Comment", 204, 82, T::kString},
};

// kGDBUnique on TaskId also matters to the loader: it turns an empty unique key into "*", so two
// rows without a TaskId count as the same key.
const GDBColumnDef kTaskColumns[] = {
    {"Deleted", 0, 1, kGDBChar, 0},        {"TaskId", 1, 10, kGDBStrNC, kGDBUnique},
    {"WindowsClass", 11, 32, kGDBStrNC, 0}, {"TaskName", 43, 256, kGDBStrNC, 0},
    {"TaskParms", 299, 1024, kGDBStrNC, 0}, {"Comment", 1323, 82, kGDBStrNC, 0},
};
const JMDField kTaskFields[] = {
    {"TaskId", 1, 10, T::kString},       {"WindowsClass", 11, 32, T::kString}, {"TaskName", 43, 256, T::kString},
    {"TaskParms", 299, 1024, T::kString}, {"Comment", 1323, 82, T::kString},
};

// PrinterId ends at byte 10 and Amount starts at 12, so bytes 10 and 11 belong to no column.
// Amount is a kGDBLong column but a kInt field; both cover the same four bytes.
const GDBColumnDef kMemoryColumns[] = {
    {"Deleted", 0, 1, kGDBChar, 0},
    {"PrinterId", 1, 9, kGDBStrNC, kGDBUnique},
    {"Amount", 12, 4, kGDBLong, 0},
    {"Comment", 16, 82, kGDBStrNC, 0},
};
const JMDField kMemoryFields[] = {
    {"PrinterId", 1, 9, T::kString},
    {"Amount", 12, 4, T::kInt},
    {"Comment", 16, 82, T::kString},
};

template <typename A>
constexpr int Count(const A& a) {
  return static_cast<int>(std::size(a));
}

// The position in this array is the kind number, which also picks the table in JMDTables, so the
// order must match on both sides. The key column counts in the columns, where Deleted is 0; the
// last number counts in the fields, which leave Deleted out.
const JMDKindInfo kKinds[kJMDKinds] = {
    {'f', sizeof(JMDJobStep), kJobStepColumns, Count(kJobStepColumns), kJobStepFields, Count(kJobStepFields), kJSFormName, 4},
    {'p', sizeof(JMDPrinter), kPrinterColumns, Count(kPrinterColumns), kPrinterFields, Count(kPrinterFields), kPRPrinterName, 4},
    {'x', sizeof(JMDTask), kTaskColumns, Count(kTaskColumns), kTaskFields, Count(kTaskFields), kTKTaskId, 4},
    {'m', sizeof(JMDManagedMemory), kMemoryColumns, Count(kMemoryColumns), kMemoryFields, Count(kMemoryFields), kMMPrinterId, 2},
};

// The string of a field: up to its NUL, at most width bytes.
std::string FieldText(const unsigned char* row, const JMDField& f) {
  // The width bound matters for a field filled to its last byte: without a NUL the scan would run
  // on into the next field.
  const char* s = reinterpret_cast<const char*>(row + f.offset);
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(f.width) && s[n] != '\0') ++n;
  return std::string(s, n);
}

std::int32_t FieldInt(const unsigned char* row, const JMDField& f) {
  std::int32_t v;
  // Copied bytewise because the row is a plain byte buffer, which need not be aligned for an int.
  std::memcpy(&v, row + f.offset, sizeof v);
  return v;
}

// A line feed is not tested here because JMDFormatRow refuses the row before such a value gets
// this far.
bool NeedsQuotes(const std::string& v) {
  for (char c : v)
    if (c == ' ' || c == '"' || c == '\t' || c == '\v' || c == '\f' || c == '\r') return true;
  return false;
}

}  // namespace

// The kind is not range checked: a -1 from JMDKindOfTag has to be sorted out first, as LoadRows
// does.
const JMDKindInfo& JMDKindOf(int kind) { return kKinds[kind]; }

const GDBColumnDef* JMDColumns(int kind) { return kKinds[kind].columns; }
int JMDColumnCount(int kind) { return kKinds[kind].columnCount; }

int JMDKindOfTag(const char* token) {
  if (token[0] != '!') return -1;
  // For a token of "!" alone this is the NUL, which matches no tag and gives -1.
  char c = token[1];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int k = 0; k < kJMDKinds; ++k)
    if (kKinds[k].tag == c) return k;
  return -1;
}

// A null line goes on from the position the last call left, so the tag must have been taken from
// the line first. The message shows the field as cut, not the whole token.
bool JMDNextToken(char* line, char* field, std::size_t width) {
  bool cut = TokenNext(line, field, width);
  if (cut) MsgReportStr(-361, field);
  return cut;
}

void JMDWriteTitles(std::string& out, const char* tag) {
  // Keys are numbered from 1, such as "!f1" and "!f2". The first missing or empty one ends the
  // titles, so a gap hides those after it.
  for (int n = 1;; ++n) {
    std::string key = std::string(tag) + std::to_string(n);
    std::string title = ProfileGetString("Titles", key, "", 256);
    if (title.empty()) break;
    out += title;
    out += '\n';
  }
}

void JMDWriteToken(std::string& out, const char* value, std::size_t width) {
  std::size_t n = 0;
  while (n < width && value[n] != '\0') ++n;
  std::string v(value, n);
  out += ' ';
  if (v.empty()) {
    out += '*';
  } else if (v.find_first_not_of('"') == std::string::npos) {
    // Only quotes: doubled and not enclosed. Enclosed, the opening quote and the first
    // doubled one would read back as a pair, one quote too many.
    out.append(2 * v.size(), '"');
  } else if (NeedsQuotes(v)) {
    // Any white space, not only blanks: the reader splits tokens at all of it.
    out += '"';
    // For example, a "b is written as "a ""b" with its inner quote doubled.
    for (char c : v) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  } else {
    out += v;
  }
}

void JMDWriteChar(std::string& out, char c) {
  if (c == ' ' || c == '"' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
    // Written bare, it would vanish between tokens or open quoting: quoted, it reads back.
    const char one[2] = {c, '\0'};
    // A blank comes out as " " in quotes, and a quote character as two quotes through the
    // quotes-only case.
    JMDWriteToken(out, one, 1);
    return;
  }
  out += ' ';
  out += c == '\0' ? '*' : c;
}

// Appends to out and does not undo it: after false, out ends in a partial row and must not be
// written. WriteKind gives up the save then.
bool JMDFormatRow(int kind, const unsigned char* row, std::string& out, std::string* lineBreakField) {
  const JMDKindInfo& k = kKinds[kind];
  out += '!';
  out += k.tag;
  for (int i = 0; i < k.fieldCount; ++i) {
    const JMDField& f = k.fields[i];
    switch (f.type) {
      case T::kString: {
        const char* s = reinterpret_cast<const char*>(row + f.offset);
        // A line break cannot be written inside a line.
        std::string text = FieldText(row, f);
        // Only the text before the NUL is searched, so a line feed in leftover bytes behind it
        // does not refuse the row.
        if (text.find('\n') != std::string::npos) {
          if (lineBreakField) *lineBreakField = f.name;
          return false;
        }
        JMDWriteToken(out, s, static_cast<std::size_t>(f.width));
        break;
      }
      case T::kChar: {
        char c = static_cast<char>(row[f.offset]);
        if (c == '\n') {
          if (lineBreakField) *lineBreakField = f.name;
          return false;
        }
        JMDWriteChar(out, c);
        break;
      }
      case T::kInt:
        out += ' ';
        out += std::to_string(FieldInt(row, f));
        break;
    }
  }
  return true;
}

// Values are shown raw, without quotes or "*", so the text is for messages only and may not read
// back as a row. For !m the two fields shown are PrinterId and Amount, the latter needing the
// integer case.
std::string JMDDescribeRow(int kind, const unsigned char* row) {
  const JMDKindInfo& k = kKinds[kind];
  std::string text = std::string("!") + k.tag;
  for (int i = 0; i < k.shownInMessage; ++i) {
    const JMDField& f = k.fields[i];
    text += ' ';
    text += f.type == T::kInt ? std::to_string(FieldInt(row, f)) : FieldText(row, f);
  }
  return text;
}
