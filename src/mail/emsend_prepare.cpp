// The messaging agent's pieces that need no mail system: message kinds, symbol sets, the
// prepared data file, file resolution, the delete words and the attachment entries.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "mail/emsend.h"
#include "mail/emsend_ids.h"
#include "mail/emt_text.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

// Turns option text into what the send road works with: a message kind, a symbol set, a prepared
// copy of the data file, full paths, delete flags and attachment entries. The functions take plain
// values and do not call each other; the one state they touch is the default character converter,
// which the symbol-set function replaces, so its place in the run matters. An unknown symbol set
// or a relative file found nowhere raises an exception, while an unknown kind means a normal
// message and an unknown delete word has no effect.
qvEsKind QvEmSendKind(const std::string& type, bool haveData) {
  if (!haveData) return qvEsKind::kNormal;
  if (QvEmtSameNoCase(type, "data")) return qvEsKind::kData;
  if (QvEmtSameNoCase(type, "qvm")) return qvEsKind::kQvm;
  if (QvEmtSameNoCase(type, "PackedQvm")) return qvEsKind::kPackedQvm;
  return qvEsKind::kNormal;
}

const char* QvEmSendKindName(qvEsKind kind) {
  switch (kind) {
    case qvEsKind::kData: return "data";
    case qvEsKind::kQvm: return "qvm";
    case qvEsKind::kPackedQvm: return "PackedQvm";
    default: return "normal";
  }
}

int QvEmSendSetSymbolSet(const std::string& text, int keepPC850) {
  static const struct {
    const char* code;
    const char* name;
  } kCodes[] = {{"0", "ROMAN8"},      {"2", "IBM850"},      {"5", "ISO-8859-1"},  {"10", "SHIFTJIS"},
                {"20", "KSC5601"},    {"30", "BIGFIVE"},    {"35", "GB2312"},     {"36", "GBK"},
                {"60", "ISO-8859-2"}, {"61", "ISO-8859-5"}, {"63", "ISO-8859-7"}, {"64", "ISO-8859-9"},
                {"65", "ISO-8859-8"}, {"108", "UTF-8"}};
  std::string name = text;
  // A code from the table becomes its name, "5" for instance ISO-8859-1; other text stays as given
  // and is looked up as a code page name.
  for (const auto& c : kCodes)
    if (text == c.code) name = c.name;
  const qvCharConverter* current = qvCharConverter::Default();
  const qvString platform = current->CodePageName(QvEmtText(name));
  if (platform.IsEmpty()) QvExThrow(qvFormat(kEsMsgSymbolSet) << QvEmtText(text));
  std::unique_ptr<qvCharConverter> converter(current->Clone(platform));
  // The 0 tells the caller that the default converter is still the one from before the call.
  if (keepPC850 && converter->CodePageNum() == 850) return 0;
  qvCharConverter::Default(converter.get());
  return 1;
}

std::string QvEmSendPrepareData(const std::string& dataFile, const std::string& preamble, int skipLines,
                                int skipChars) {
  if (preamble.empty() && skipLines <= 0 && skipChars <= 0) return {};
  const std::string extension = fs::path(dataFile).extension().string();
  // The copy keeps the data file's extension, so that job.dat is still sent as a .dat file.
  std::optional<port::TempFile> temp = port::TempFile::Create("", "qvemsend", extension);
  if (!temp) QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(port::TempDirectory()));
  std::ofstream out(temp->path(), std::ios::binary | std::ios::trunc);
  if (!preamble.empty()) {
    std::ifstream pre(preamble, std::ios::binary);
    if (!pre) QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(preamble));
    out << pre.rdbuf();
  }
  std::ifstream in(dataFile, std::ios::binary);
  if (!in) QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(dataFile));
  std::string line;
  for (int number = 0;; ++number) {
    // Characters are dropped once, after the skipped lines: with 2 lines and 3 characters, "a",
    // "b", "xyzdata" leaves "data". A newline counts as a character here.
    if (number == skipLines && skipChars > 0) in.ignore(skipChars);
    if (!std::getline(in, line)) break;
    if (number < skipLines) continue;
    if (in.eof() && line.empty()) break;
    out << line << '\n';
  }
  out.close();
  if (!out) QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(temp->path()));
  // The caller has to remove the file from here on.
  return temp->Keep();
}

std::string QvEmSendResolve(const std::string& name, const std::string& currentDir, const std::string& searchPath) {
  const fs::path given(name);
  // An absolute name is returned without a look at the disk, so a missing file shows up only where
  // it is opened.
  if (given.is_absolute()) return name;
  std::vector<fs::path> bases{fs::path(currentDir)};
  for (const std::string& entry : QvEmtSplit(searchPath, ';')) {
    const fs::path dir(entry);
    // With current directory /work and search path "in;/srv", a.pdf is tried as /work/a.pdf,
    // /work/in/a.pdf and /srv/a.pdf; the first regular file wins.
    bases.push_back(dir.is_absolute() ? dir : fs::path(currentDir) / dir);
  }
  std::error_code ec;
  for (const fs::path& base : bases) {
    const fs::path candidate = (base / given).lexically_normal();
    if (!name.empty() && fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(name));
}

qvEsDeleteSet QvEmSendDeleteSet(const std::string& setting) {
  qvEsDeleteSet set;
  for (const std::string& word : QvEmtSplit(setting, ';')) {
    // Flags only accumulate, so the order of the words and repeats do not matter.
    const bool all = QvEmtSameNoCase(word, "all");
    set.templateFile |= all || QvEmtSameNoCase(word, "template");
    set.data |= all || QvEmtSameNoCase(word, "data");
    set.text |= all || QvEmtSameNoCase(word, "text");
    set.attachments |= all || QvEmtSameNoCase(word, "attachments");
  }
  return set;
}

std::vector<qvEsAttachEntry> QvEmSendAttachEntries(const std::string& setting, const std::string& split) {
  std::vector<qvEsAttachEntry> entries;
  if (setting == "*") return entries;
  // Only the first character that is not a blank separates; with "=", "Report=r.pdf" gives the
  // display name Report and the file r.pdf.
  const size_t first = split.find_first_not_of(' ');
  const char separator = first == std::string::npos ? '\0' : split[first];
  for (const std::string& entry : QvEmtSplit(setting, ';')) {
    if (entry == "*") continue;
    const size_t at = separator ? entry.find(separator) : std::string::npos;
    if (at == std::string::npos) entries.push_back({"", entry});
    else entries.push_back({entry.substr(0, at), entry.substr(at + 1)});
  }
  return entries;
}
