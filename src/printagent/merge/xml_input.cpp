#include "printagent/merge/xml_input.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "port/paths.h"
#include "port/shared_library.h"
#include "printagent/merge/data_lines.h"
#include "printagent/merge/job_failure.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/xml_trans_api.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/symset.h"
#include "runtime/text_form.h"

namespace {

constexpr std::size_t kDataReadBuffer = 65536;
constexpr const char* kLibraryFile = "libqvxmltrans.so";
constexpr const char* kConfigFile = "qvmerge.kci";
// The plug-in's note of the element it took as the record when none was set.
constexpr unsigned int kRecordTakenMessage = 29256;

// The loaded plug-in and the four functions the agent calls.
struct XmlTransLibrary {
  port::SharedLibrary module;
  decltype(&qvTranslateXMLToStream) translate = nullptr;
  decltype(&qvGetXMLTransStr) getLine = nullptr;
  decltype(&qvFreeXMLTrans) free = nullptr;
  decltype(&qvGetXMLTransError) getError = nullptr;
};

std::optional<XmlTransLibrary> g_library;
// The handles of the open translated streams.
std::vector<void*> g_translations;

void UnloadXmlTrans() { g_library.reset(); }

// Loads the plug-in from the first of its paths that the loader takes and binds its
// functions; false after -281 or -282, with nothing left loaded.
bool LoadXmlTrans() {
  XmlTransLibrary lib;
  std::string tried;
  std::string error = "no path to look at";
  for (const std::string& path : XmlTransLibraryPaths()) {
    tried = path;
    if (lib.module.Open({path}, error)) break;
  }
  if (!lib.module.IsOpen()) {
    MsgReportStr2(-281, tried.empty() ? kLibraryFile : tried.c_str(), error.c_str());
    return false;
  }
  struct Entry {
    const char* name;
    bool (*bind)(XmlTransLibrary& lib, std::string& error);
  } entries[] = {
      {"qvTranslateXMLToStream",
       [](XmlTransLibrary& l, std::string& e) { return l.module.Bind(l.translate, "qvTranslateXMLToStream", e); }},
      {"qvGetXMLTransStr", [](XmlTransLibrary& l, std::string& e) { return l.module.Bind(l.getLine, "qvGetXMLTransStr", e); }},
      {"qvFreeXMLTrans", [](XmlTransLibrary& l, std::string& e) { return l.module.Bind(l.free, "qvFreeXMLTrans", e); }},
      {"qvGetXMLTransError",
       [](XmlTransLibrary& l, std::string& e) { return l.module.Bind(l.getError, "qvGetXMLTransError", e); }},
  };
  for (const Entry& entry : entries)
    if (!entry.bind(lib, error)) {
      MsgReportStr2(-282, entry.name, error.c_str());
      return false;  // lib goes, and the module with it
    }
  g_library = std::move(lib);
  return true;
}

// The translation's arguments: the configuration file, then name=value settings from
// [XMLOptions]; the texts only where they are set; last the reader's characters and the
// job's form, when it has one.
std::vector<std::string> TranslationArguments(const std::string& name) {
  const XmlOptions& x = Job().xml;
  const std::string dir = port::ProgramDirectory();
  std::vector<std::string> args = {
      dir.empty() ? std::string(kConfigFile) : dir + "/" + kConfigFile,
      "suppressBanner=1",
      "log.to=memory",
      "data.uri=" + name,
      "data.flatten=" + std::to_string(x.Flatten),
      "useFormCommand=" + std::to_string(x.UseFormCommand),
      "data.incrementalLoad=" + std::to_string(x.IncrementalLoad),
      "useDataGroup=" + std::to_string(x.UseDataGroup),
      "useEndGroup=" + std::to_string(x.UseEndGroup),
  };
  const std::pair<const char*, const OptText*> texts[] = {
      {"endGroupPrefix=", &x.EndGroupPrefix}, {"startGroupPrefix=", &x.StartGroupPrefix},
      {"data.attributes=", &x.Attributes},    {"order=", &x.Order},
      {"data.startNode=", &x.StartNode},      {"data.record=", &x.Record},
      {"data.excludeNS=", &x.Exclude},        {"data.xsl.uri=", &x.XSL},
      {"codepage=", &x.CodePage},
  };
  for (const auto& [key, value] : texts)
    if (!IsUnsetText(*value)) args.push_back(key + **value);
  // What the plug-in must know of the agent: the characters its reader has in force, so
  // that no value line is read as a command or as another field, and the form the job
  // prints, of which each record after the first starts a new copy.
  const MergeOptions& a = Job().active;
  const std::pair<const char*, char> reader[] = {{"host.prefix=", a.prefixchar},
                                                 {"host.terminator=", a.newlinechar},
                                                 {"host.newfield=", a.fieldchar},
                                                 {"host.varprefix=", a.VarPrefixChar}};
  for (const auto& [key, c] : reader)
    if (c != 0) args.push_back(key + std::string(1, c));
  // Whether job cards are obeyed: an ignored card's switches and form do not apply.
  args.push_back(std::string("host.jobcards=") + (Job().bEnableHatJob != 0 ? "1" : "0"));
  if (!IsUnsetText(Job().mdfname)) args.push_back("host.form=" + *Job().mdfname);
  return args;
}

// Reports one -283 of a failed translation. A data file that cannot be translated fails the
// job as one that cannot be opened (-10, reported by the reader after this), but the first
// plug-in message is the failure's text: the response file, and the job server's ".err",
// then begin with the plug-in's reason (the parser's message for malformed XML), not with
// "cannot be opened".
void ReportTranslationMessage(const char* text, bool first) {
  MsgReportStr(-283, text);
  if (first) NoteJobFailure(-10);
}

void ReportXmlTransWarnings(void* handle);

// Translates the XML file name; the stream of the translation, or null after the
// plug-in's failure was reported. A failed translation's handle is freed here, and the
// plug-in unloaded when no other translation holds it.
DataStreamPtr Translate(const std::string& name) {
  if (!g_library && !LoadXmlTrans()) return nullptr;
  std::vector<std::string> args = TranslationArguments(name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  void* handle = nullptr;
  const int translated = g_library->translate(static_cast<int>(args.size()), argv.data(), &handle);
  if (translated != 0 && handle != nullptr) {
    ReportXmlTransWarnings(handle);
    g_translations.push_back(handle);
    DataStreamPtr stream(new DataStream);
    stream->translation = handle;
    return stream;
  }
  // A success without a handle has nothing to read: a failure whose cause is unknown.
  if (translated == 0 && handle != nullptr) ReportXmlTransError(handle);
  else ReportTranslationMessage("Unable to determine error", true);
  if (handle != nullptr) g_library->free(handle);
  if (g_translations.empty()) UnloadXmlTrans();
  return nullptr;
}

// Whether the stream can go back to its start: a FIFO or a terminal cannot, and its first
// bytes must not be spent on a look.
bool CanSeek(std::FILE* file) { return std::fseek(file, 0, SEEK_CUR) == 0; }

}  // namespace

std::vector<std::string> XmlTransLibraryPaths() {
  std::vector<std::string> paths;
  for (const std::string& dir : port::PluginDirectories()) paths.push_back(dir + "/" + kLibraryFile);
  return paths;
}

bool XmlTransLibraryLoaded() { return g_library.has_value(); }

namespace {

// Calls each(index from 1, message id, severity, text) for every message the translation kept, its
// control characters made blanks (each is one line of the log and of the response
// file); the number of messages.
template <typename Each>
unsigned int ForEachXmlTransMessage(void* handle, Each each) {
  unsigned int id = 0;
  unsigned int severity = 0;
  unsigned int longest = 0;
  const unsigned int count = g_library->getError(handle, -1, &id, &severity, &longest, nullptr, nullptr);
  if (count == 0) return 0;
  std::string text(static_cast<std::size_t>(longest) + 1, '\0');
  char dateTime[QV_XMLTRANS_DATETIME_SIZE];
  for (unsigned int i = 1; i <= count && i <= static_cast<unsigned int>(INT_MAX); ++i) {
    std::fill(text.begin(), text.end(), '\0');
    dateTime[0] = '\0';
    unsigned int length = 0;
    g_library->getError(handle, static_cast<int>(i), &id, &severity, &length, dateTime, text.data());
    std::string shown(text.data(), strnlen(text.data(), text.size()));
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    each(i, id, severity, shown);
  }
  return count;
}

// The messages of a translation that succeeded that the log keeps: its warnings (what it
// printed differently from what the data said), each as -296, and which element it took
// as the record when none was set (-292, at verbosity -10).
void ReportXmlTransWarnings(void* handle) {
  constexpr unsigned int kWarning = 2;
  ForEachXmlTransMessage(handle, [](unsigned int, unsigned int id, unsigned int severity, const std::string& text) {
    if (id == kRecordTakenMessage) MsgReportStr(-292, text.c_str());
    else if (severity == kWarning) MsgReportStr(-296, text.c_str());
  });
}

}  // namespace

void ReportXmlTransError(void* handle) {
  if (!g_library) return;
  const unsigned int count = ForEachXmlTransMessage(handle, [](unsigned int i, unsigned int, unsigned int, const std::string& text) {
    ReportTranslationMessage(text.c_str(), i == 1);
  });
  if (count == 0) ReportTranslationMessage("Unknown", true);
}

DataStreamPtr XmlDataOpen(const std::string& name, const char* mode) {
  // A data file is read in pieces of 64 KiB instead of stdio's 4 KiB: a bulk job's file
  // of tens of MB is then thousands of reads fewer. Made before the file, so that it
  // outlives it here too.
  auto readBuffer = std::make_unique_for_overwrite<char[]>(kDataReadBuffer);
  port::File file = port::File::Open(name, mode != nullptr ? mode : "rb");
  if (!file) return nullptr;
  std::setvbuf(file.get(), readBuffer.get(), _IOFBF, kDataReadBuffer);
  int impliedSymbolSet = -1;
  if (CanSeek(file.get())) {
    const bool xml = IsXMLFile(file.get());
    if (xml) {
      file = port::File{};  // the plug-in reads the file itself
      return Translate(port::MapPath(name));
    }
    // The mark is no part of the data. UTF-16, and lines that end with a lone CR, are
    // read from a copy in UTF-8 with LF line ends; a marked file is UTF-8 to the reader.
    char head[8192];
    std::rewind(file.get());
    const TextHead form = SniffTextHead(std::string_view(head, std::fread(head, 1, sizeof head, file.get())));
    std::rewind(file.get());
    if (IsUtf16(form.encoding) || form.crLines) {
      std::FILE* copy = NormalizedTextCopy(file.get(), form);
      if (copy == nullptr) return nullptr;
      file = port::File(copy);
    } else {
      std::fseek(file.get(), static_cast<long>(form.markLength), SEEK_SET);
    }
    if (form.encoding != TextEncoding::kBytes) impliedSymbolSet = kSymSetUTF8;
  }
  DataStreamPtr stream(new DataStream);
  stream->impliedSymbolSet = impliedSymbolSet;
  stream->file = file.get();
  stream->readBuffer = std::move(readBuffer);
  stream->owned = std::move(file);
  return stream;
}

DataStreamPtr XmlDataStdin() {
  DataStreamPtr stream(new DataStream);
  stream->file = stdin;
  return stream;
}

namespace {

// Reads the translation's next line or piece into the stream's buffer: the plug-in's
// result, and the bytes it wrote before its NUL in length.
int ReadTranslationLine(std::size_t n, DataStream* stream, std::size_t& length) {
  const unsigned int size = static_cast<unsigned int>(std::min<std::size_t>(n, UINT_MAX));
  // The buffer is sized once and not cleared for each line: the plug-in ends what it writes
  // with a NUL, and the first and last bytes are set so that nothing stale is ever read.
  std::vector<char>& buffer = stream->buffer;
  if (buffer.size() < size) buffer.resize(size);
  buffer[0] = '\0';
  buffer[size - 1] = '\0';
  const int r = g_library->getLine(buffer.data(), size, stream->translation);
  length = r == QV_XMLTRANS_LINE ? strnlen(buffer.data(), size - 1) : 0;
  return r;
}

}  // namespace

bool XmlTranslationGets(std::string& line, std::size_t n, DataStream* stream) {
  line.clear();
  if (stream == nullptr || !g_library || n < 2) return false;
  int r = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  if (stream->aheadHeld) {
    stream->aheadHeld = false;
    r = stream->aheadResult;
    begin = stream->aheadBegin;
    end = stream->aheadEnd;
  } else {
    r = ReadTranslationLine(n, stream, end);
  }
  if (r == QV_XMLTRANS_LINE && end > begin) {
    line.append(stream->buffer.data() + begin, end - begin);  // line is empty here
    stream->atLineStart = line.back() == '\n';
    return true;
  }
  if (r == QV_XMLTRANS_END) return false;
  // A read that failed, or a line that brought nothing, would end the data unnoticed.
  ReportXmlTransError(stream->translation);
  return false;
}

std::string_view XmlTranslationAhead(std::size_t n, DataStream* stream) {
  if (stream == nullptr || !g_library || n < 2) return {};
  if (!stream->aheadHeld) {
    stream->aheadResult = ReadTranslationLine(n, stream, stream->aheadEnd);
    stream->aheadBegin = 0;
    stream->aheadHeld = true;
  }
  if (stream->aheadResult != QV_XMLTRANS_LINE) return {};
  return std::string_view(stream->buffer.data() + stream->aheadBegin, stream->aheadEnd - stream->aheadBegin);
}

void XmlTranslationTake(std::size_t size, DataStream* stream) {
  if (size == 0) return;
  stream->aheadBegin += size;
  stream->atLineStart = stream->buffer[stream->aheadBegin - 1] == '\n';
  if (stream->aheadBegin >= stream->aheadEnd) stream->aheadHeld = false;
}

std::size_t XmlDataRead(void* buffer, std::size_t size, std::size_t count, DataStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->translation != nullptr) {
    MsgReport(-285);
    return 0;
  }
  return stream->file != nullptr ? std::fread(buffer, size, count, stream->file) : 0;
}

bool XmlDataEof(const DataStream* stream) {
  if (stream == nullptr || stream->translation != nullptr || stream->file == nullptr) return false;
  return std::feof(stream->file) != 0;
}

void XmlDataClose(DataStream* stream) {
  if (stream == nullptr) return;
  if (stream->translation != nullptr) {
    auto it = std::find(g_translations.begin(), g_translations.end(), stream->translation);
    if (it != g_translations.end()) g_translations.erase(it);
    if (g_library) g_library->free(stream->translation);
    if (g_translations.empty()) UnloadXmlTrans();
  }
  delete stream;  // a plain file closes with it; standard input is not owned
}
