/*
 * Loads a definition in one pass: it creates the default and global sections, then reads line by
 * line and hands each record to the function for its letter, or a script block to the block
 * reader. The results gather in the context, whose counters serve both the order check during the
 * walk and the completeness checks after it. The first nonzero result ends the load.
 */
#include "transform/definition.h"

#include <cctype>

#include "runtime/log.h"

int TransDefinitionReader::Next() {
  // A line may be record size - 2 bytes long, its line end included.
  const std::size_t max = context.recordSize > 2 ? static_cast<std::size_t>(context.recordSize - 2) : 0;
  const int rc = text.ReadLine(line, max);
  // A line read without its line feed, as the last of a file may be, gets one here. The
  // tokenizer's end tests and the size() - 1 cuts in the log calls rely on it.
  if (rc == 0 && line.back() != '\n') line += '\n';
  return rc;
}

namespace {

void AddPredefinedItem(TransSection& global, const char* name, std::string value) {
  auto item = std::make_unique<TransItem>();
  item->name = name;
  item->section = global.name;
  item->values.push_back(std::move(value));
  TransInsertItem(global, std::move(item));
}

void CreatePredefined(TransContext& c) {
  c.AddSection(c.defaultSection, "");
  TransSection& global = c.AddSection("global", "");
  AddPredefinedItem(global, "at", std::string(1, c.special.substitutionPrefix));
  AddPredefinedItem(global, "lb", std::string(1, c.special.scriptPrefix));
  AddPredefinedItem(global, "$file", c.inputBaseName);
  AddPredefinedItem(global, "$ffile", c.inputName);
}

// Whether the line goes to the log with the error: messages logged with their parameters
// say it themselves.
bool LogsLine(int rc, char letter) { return rc > 0 && !(rc == 119 && letter == 'Y'); }

int DispatchRecord(TransContext& c, const std::string& line, char letter) {
  // An O record has to stand before the first E, F, P or S record; C and Y records are not tested
  // for this.
  if ((letter == 'E' || letter == 'F' || letter == 'P' || letter == 'S') && c.countO == 0) return 118;
  switch (letter) {
    case 'O':
      if (c.countO != 0) return 115;
      return TransDefineO(c, line);
    case 'S':
      return TransDefineS(c, line);
    case 'E':
      return TransDefineE(c, line);
    case 'F':
      return TransDefineFP(c, line, false);
    case 'P':
      return TransDefineFP(c, line, true);
    case 'C':
      return TransDefineC(c, line);
    case 'Y':
      return TransDefineY(c, line);
    default:
      return 116;
  }
}

int LoadLines(TransDefinitionReader& r) {
  TransContext& c = r.context;
  for (;;) {
    const int rc = r.Next();
    if (rc == 3) return 0;
    if (rc == 169) LogPrint(0, r.line);
    if (rc != 0) return rc;
    const std::string& line = r.line;
    const char first = line[0];
    if (first == c.special.scriptPrefix) {
      if (int e = TransReadScriptBlock(r); e != 0) {
        // Negative results go back without the line being logged here.
        if (e > 0) LogPrint(0, std::string_view(r.line).substr(0, r.line.size() - 1));
        return e;
      }
      continue;
    }
    // A line that begins with a blank, tab or line end is passed over whole, so a record letter
    // has to stand in the first column.
    if (first == '\t' || first == '\n' || first == '\r' || first == ' ') continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
    const int e = first == '\0' ? 109 : DispatchRecord(c, line, letter);
    if (e != 0) {
      if (LogsLine(e, letter)) LogPrint(0, std::string_view(line).substr(0, line.size() - 1));
      return e;
    }
  }
}

}  // namespace

int TransLoadDefinition(TransContext& c, std::FILE* file) {
  CreatePredefined(c);
  TransDefinitionReader r{c, TransTextReader(file), {}};
  if (int rc = LoadLines(r); rc != 0) return rc;
  if (c.countO == 0) return 156;
  // The counts can be judged only after the last line. Field-nominated input is the one kind that
  // may do without E records.
  if (c.countE == 0 && c.options.inputKind != TransInputKind::kFieldNominated) return 124;
  if (c.scriptCount == 0) return 148;
  if (c.options.pageRecordsNeeded && c.countP == 0) return 214;
  return 0;
}
