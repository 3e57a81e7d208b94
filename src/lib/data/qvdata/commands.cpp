// The qvdata subcommands over the data services library. A numbered error is printed on
// one line, "qvdata: N: text" and "M: text" for each further item of its chain, and the
// program ends with status 1.
#include "lib/data/qvdata/commands.h"
#include "lib/data/qvdata/cli.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "lib/core/collection.h"
#include "lib/core/qvexception.h"
#include "lib/data/qvdtl52.h"

namespace qvDataCli {

std::string Utf8(const qvString& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  const uint32_t n = utf8->ConvertToMB(nullptr, 0, s, s.Length());
  std::string out(n, '\0');
  utf8->ConvertToMB(out.data(), n, s, s.Length());
  return out;
}

// A value on one line: line feeds, zeros and backslashes escaped. The text between zeros
// is converted piece by piece (a converter ends its text at a zero).
std::string OneLine(const qvString& s) {
  std::string out;
  uint32_t start = 0;
  for (uint32_t i = 0; i <= s.Length(); ++i) {
    if (i < s.Length() && s[i] != 0) continue;
    for (char c : Utf8(s.Substring(start, i - start))) {
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\\') out += "\\\\";
      else out += c;
    }
    if (i < s.Length()) out += "\\0";
    start = i + 1;
  }
  return out;
}

int Run(const std::function<void()>& work) {
  try {
    work();
    return 0;
  } catch (qvExFull& e) {
    e.Resolve();
    // One error, one line: the items of a chain follow one another on it.
    std::string line = "qvdata:";
    for (uint32_t i = 0; i < e.Count(); ++i) line += " " + std::to_string(e[i].ResId()) + ": " + Utf8(e[i].Text());
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
}

// The value of "--name VALUE" among args; fallback when absent.
std::string Option(const std::vector<std::string>& args, const char* name, const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return fallback;
}

int HasFlag(const std::vector<std::string>& args, const char* name) {
  for (const std::string& a : args)
    if (a == name) return 1;
  return 0;
}

qvString FromUtf8(const std::string& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  return qvString(s.c_str(), static_cast<uint32_t>(s.size()), utf8.get());
}

}  // namespace qvDataCli

using namespace qvDataCli;

namespace {

std::string Describe(qvDataNode* n) {
  char id[16];
  std::snprintf(id, sizeof id, "0x%04x", unsigned{n->Type()});
  std::string line = id;
  if (!n->Name().IsEmpty()) line += " " + OneLine(n->Name());
  switch (n->Type()) {
    case qvDataType::kField:
    case qvDataType::kGlobal: {
      auto* f = static_cast<qvDataFieldNode*>(n);
      line += " = \"" + OneLine(f->FieldData()) + "\"";
      const qvString flags = f->FlagTokens();
      if (!flags.IsEmpty()) line += " [" + OneLine(flags).substr(1) + "]";
      if (!f->Comment().IsEmpty()) line += " # " + OneLine(f->Comment());
      break;
    }
    case qvDataType::kUnknownCmd: {
      auto* u = static_cast<qvDataUnknownCmd*>(n);
      line += " ^" + OneLine(u->Word()) + " \"" + OneLine(u->Rest()) + "\" \"" + OneLine(u->Lines()) + "\"";
      break;
    }
    case qvDataType::kComment: line += " \"" + OneLine(static_cast<qvDataComment*>(n)->CommentText()) + "\""; break;
    case qvDataType::kSymbolSet: line += " " + OneLine(static_cast<qvDataSymbolSet*>(n)->CodePage()); break;
    case qvDataType::kForm: line += " " + OneLine(static_cast<qvDataForm*>(n)->FormName()); break;
    case qvDataType::kJobCard: line += " \"" + OneLine(static_cast<qvDataJobCardNode*>(n)->Data()) + "\""; break;
    case qvDataType::kFax: line += " " + OneLine(static_cast<qvDataFax*>(n)->FaxDetails()); break;
    default: break;
  }
  return line;
}

void DumpNode(qvDataNode* n, int depth) {
  std::printf("%*s%s\n", depth * 2, "", Describe(n).c_str());
  if (auto* interior = dynamic_cast<qvIntDataNode*>(n)) {
    qvDataNodeIter it(interior);
    for (qvDataNode* c = it.First(); c; c = it.Next()) DumpNode(c, depth + 1);
  }
}

}  // namespace

int QvDataDump(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fprintf(stderr, "usage: qvdata dump FILE\n"), 2;
  return Run([&] {
    qvDataFile file(qvFileId(FromUtf8(args[0])), nullptr);
    std::printf("type %d\n", static_cast<int>(file.DataSet()->FileType()));
    DumpNode(file.DataSet(), 0);
  });
}

int QvDataConvert(const std::vector<std::string>& args) {
  const int type = std::atoi(Option(args, "--type", "0").c_str());
  if (args.size() < 4 || type < 1 || type > 7)
    return std::fprintf(stderr, "usage: qvdata convert IN OUT --type N [--structured]\n"), 2;
  return Run([&] {
    const qvFileId in(FromUtf8(args[0])), out(FromUtf8(args[1]));
    const int structured = HasFlag(args, "--structured");
    {
      // Record by record where the file allows it; the whole tree read first where not.
      qvDataFile streamed;
      streamed.SaveStructured(structured);
      streamed.RefuseUnheld(1);
      if (streamed.CopyStreamed(in, out, static_cast<qvDataFileType>(type))) return;
    }
    qvDataFile file(in, nullptr);
    file.SaveStructured(structured);
    // What the type cannot hold is refused, not dropped.
    file.DataSet()->RefuseUnheld(static_cast<qvDataFileType>(type));
    file.SaveCopy(out, static_cast<qvDataFileType>(type));
  });
}

int QvDataExportCD(const std::vector<std::string>& args) {
  const std::string delim = Option(args, "--delim", ","), quote = Option(args, "--quote", "\"");
  const long max = std::strtol(Option(args, "--max", "2147483647").c_str(), nullptr, 10);
  if (args.size() < 2 || delim.size() != 1 || quote.size() != 1 || max < 1)
    return std::fprintf(stderr, "usage: qvdata export-cd IN OUT --delim C --quote C --max N\n"), 2;
  return Run([&] {
    qvDataFile file(qvFileId(FromUtf8(args[0])), nullptr);
    qvArray<qvString> warnings;
    file.SaveAsCD(qvFileId(FromUtf8(args[1])), static_cast<char16_t>(delim[0]), static_cast<char16_t>(quote[0]),
                  static_cast<int32_t>(max), warnings);
    for (uint32_t i = 0; i < warnings.Count(); ++i) std::fprintf(stderr, "qvdata: %s\n", Utf8(warnings[i]).c_str());
  });
}
