// qvdata html-fields and html-merge: the controls of an HTML form, and a page filled from
// name=value pairs (one a line, UTF-8; the value is used as given).
#include <cstdio>
#include <fstream>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/data/qvdata/cli.h"
#include "lib/data/qvdata/commands.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/atomic_output.h"

using namespace qvDataCli;

namespace {

// The "name=value" lines of a file, in order; a line without "=" is a name with no value.
// 0 when the file cannot be read.
int ReadPairs(const std::string& path, qvStorage<qvNameValue>& pairs) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    pairs.Append(qvNameValue{FromUtf8(line.substr(0, eq)), FromUtf8(eq == std::string::npos ? "" : line.substr(eq + 1))});
  }
  return 1;
}

}  // namespace

int QvDataHtmlFields(const std::vector<std::string>& args) {
  if (args.empty()) return std::fprintf(stderr, "usage: qvdata html-fields FILE [--form NAME]\n"), 2;
  return Run([&] {
    qvHTMLParse page;
    qvStorage<qvString> names, types;
    const qvString form = FromUtf8(Option(args, "--form", ""));
    if (!page.GetFields(qvFileId(FromUtf8(args[0])), names, types, HasFlag(args, "--form") ? &form : nullptr, 1))
      return;
    for (uint32_t i = 0; i < names.Count(); ++i) std::printf("%s %s\n", Utf8(names[i]).c_str(), Utf8(types[i]).c_str());
  });
}

int QvDataHtmlMerge(const std::vector<std::string>& args) {
  qvStorage<qvNameValue> pairs, choiceLines;
  const std::string choices = Option(args, "--choices", "");
  if (args.size() < 3 || !ReadPairs(args[1], pairs) || (!choices.empty() && !ReadPairs(choices, choiceLines)))
    return std::fprintf(stderr, "usage: qvdata html-merge TEMPLATE PAIRS OUT [--form NAME] [--choices FILE]\n"), 2;
  return Run([&] {
    // The choices: "name=option" lines, each adding an option to the list of its name.
    qvHTMLChoices lists;
    for (uint32_t i = 0; i < choiceLines.Count(); ++i) {
      qvHTMLChoices::Item* list = lists.Lookup(choiceLines[i].name);
      if (list == &lists.DefaultItem()) list = lists.Insert(choiceLines[i].name, qvStorage<qvString>());
      list->value.Append(choiceLines[i].value);
    }
    qvHTMLParse page;
    page.ReadFile(qvFileId(FromUtf8(args[0])));
    page.Tokenize();
    page.HasEmbeddedData(FromUtf8(Option(args, "--form", "")), nullptr);
    page.MergeData(pairs, lists.Count() ? &lists : nullptr);
    // The page in the code page it declared.
    const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(page.CodePage()));
    qvAtomicOutput output(FromUtf8(args[2]), qvAtomicOutput::kStream, qvFileMode::WriteBinary());
    output.Stream().CharConverter(conv.get());
    output.Stream().Write(page, 0);
    output.Commit();
  });
}
