// qvdata html-fields and html-merge: the controls of an HTML form, and a page filled from
// name=value pairs (one a line, UTF-8). Names, values and choices are text: the merge
// puts them into the page as markup, so they are escaped for it first.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "lib/core/charconv.h"
#include "lib/data/qvdata/cli.h"
#include "lib/data/qvdata/commands.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/atomic_output.h"

using namespace qvDataCli;

namespace {

// Text as markup for a page in the code page of conv: "&", "<", ">" and the double quote
// as entities, and a character the code page cannot hold as a character reference.
qvString Markup(const qvString& text, const qvCharConverter& conv) {
  qvString out(u"");
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      const char16_t one[2] = {c, 0};
      out += qvHTMLString(qvString(one)).ToHTML(1, 1);
      continue;
    }
    // A surrogate pair is one character.
    const uint32_t units = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.Length() && text[i + 1] >= 0xDC00 &&
                                   text[i + 1] <= 0xDFFF
                               ? 2
                               : 1;
    const char16_t character[3] = {c, units == 2 ? text[i + 1] : char16_t{0}, 0};
    char bytes[16] = {};
    char16_t back[4] = {};
    const uint32_t n = conv.ConvertToMB(bytes, sizeof bytes - 1, character, units);
    const uint32_t got = conv.ConvertFromMB(back, 3, bytes, n);
    if (got == units && back[0] == character[0] && (units == 1 || back[1] == character[1])) {
      out += qvString(character);
    } else {
      const uint32_t code = units == 2 ? 0x10000 + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u) : c;
      out += qvString(("&#" + std::to_string(code) + ";").c_str());
    }
    i += units - 1;
  }
  return out;
}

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
    qvHTMLParse page;
    page.ReadFile(qvFileId(FromUtf8(args[0])));
    // The page is written in the code page it declared; names, values and choices go into
    // it as markup of that page.
    const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(page.CodePage()));
    qvStorage<qvNameValue> markup;
    for (uint32_t i = 0; i < pairs.Count(); ++i)
      markup.Append(qvNameValue{Markup(pairs[i].name, *conv), Markup(pairs[i].value, *conv)});
    // The choices: "name=option" lines, each adding an option to the list of its name.
    qvHTMLChoices lists;
    for (uint32_t i = 0; i < choiceLines.Count(); ++i) {
      const qvString name = Markup(choiceLines[i].name, *conv);
      qvHTMLChoices::Item* list = lists.Lookup(name);
      if (list == &lists.DefaultItem()) list = lists.Insert(name, qvStorage<qvString>());
      list->value.Append(Markup(choiceLines[i].value, *conv));
    }
    page.Tokenize();
    page.HasEmbeddedData(FromUtf8(Option(args, "--form", "")), nullptr);
    page.MergeData(markup, lists.Count() ? &lists : nullptr);
    qvAtomicOutput output(FromUtf8(args[2]), qvAtomicOutput::kStream, qvFileMode::WriteBinary());
    output.Stream().CharConverter(conv.get());
    output.Stream().Write(page, 0);
    output.Commit();
  });
}
