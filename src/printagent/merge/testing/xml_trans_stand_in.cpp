// A stand-in for the XML data import plug-in with scripted answers, for the print agent's
// tests of its side of the interface (xml_trans_api.h): loading, the argument vector,
// line delivery, failures and their messages, and unloading. It exports the same five
// functions.
//
// The "translation" of a data file is the file's text after its first line (the XML
// declaration), so each test file says what its translation holds. The environment
// steers the rest:
//
//   QV_XMLTRANS_SCRIPT    words separated by commas:
//                           fail          the translation gives 0 (with a handle)
//                           nohandle      no handle is stored (with or without fail)
//                           readerror=N   the Nth line read gives 0 instead of a line
//   QV_XMLTRANS_MESSAGES  the texts of the messages the handle keeps, separated by "|"
//                         (severity 4; one that begins with "warning:" severity 2, the
//                         word and its colon not part of the text)
//   QV_XMLTRANS_EVENTS    a file that gets a line for each thing done: "load", "unload",
//                         "translate" and "arg <text>" for each argument, "line <size>",
//                         "error <index>", "free"
//
// Built without the qvGetXMLTransError export when QV_STAND_IN_WITHOUT_ERROR is defined.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printagent/merge/xml_trans_api.h"

namespace {

void Event(const std::string& text) {
  const char* file = std::getenv("QV_XMLTRANS_EVENTS");
  if (file == nullptr || *file == '\0') return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool ScriptHas(const std::string& word) { return ("," + Env("QV_XMLTRANS_SCRIPT") + ",").find("," + word + ",") != std::string::npos; }

// The number behind "word=" in the script; 0 when absent.
long ScriptNumber(const std::string& word) {
  const std::string script = "," + Env("QV_XMLTRANS_SCRIPT");
  const std::size_t at = script.find("," + word + "=");
  return at == std::string::npos ? 0 : std::strtol(script.c_str() + at + word.size() + 2, nullptr, 10);
}

struct Translation {
  std::string text;       // what is left to deliver
  std::size_t position = 0;
  long linesRead = 0;
  bool succeeded = false;
  std::vector<std::string> messages;
};

__attribute__((constructor)) void StandInLoaded() { Event("load"); }
__attribute__((destructor)) void StandInUnloaded() { Event("unload"); }

Translation* Run(int argc, char** argv) {
  Event("translate");
  std::string data;
  for (int i = 0; i < argc; ++i) {
    Event(std::string("arg ") + argv[i]);
    if (std::strncmp(argv[i], "data.uri=", 9) == 0) data = argv[i] + 9;
  }
  auto* t = new Translation;
  std::ifstream in(data, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::size_t firstLine = text.find('\n');
  if (!in || firstLine == std::string::npos) {
    t->messages.push_back("The data file " + data + " cannot be read.");
    return t;
  }
  t->text = text.substr(firstLine + 1);
  std::string messages = Env("QV_XMLTRANS_MESSAGES");
  for (std::size_t from = 0; !messages.empty() && from <= messages.size();) {
    std::size_t bar = messages.find('|', from);
    if (bar == std::string::npos) bar = messages.size();
    t->messages.push_back(messages.substr(from, bar - from));
    from = bar + 1;
  }
  t->succeeded = !ScriptHas("fail");
  return t;
}

}  // namespace

int qvTranslateXMLToDat(int argc, char** argv) {
  Translation* t = Run(argc, argv);
  const int ok = t->succeeded && std::fwrite(t->text.data(), 1, t->text.size(), stdout) == t->text.size() ? 1 : 0;
  delete t;
  return ok;
}

int qvTranslateXMLToStream(int argc, char** argv, void** handle) {
  Translation* t = Run(argc, argv);
  const int ok = t->succeeded ? 1 : 0;
  if (ScriptHas("nohandle")) {
    delete t;
    t = nullptr;
  }
  if (handle != nullptr) *handle = t;
  else delete t;
  return ok;
}

int qvGetXMLTransStr(char* buffer, unsigned int size, void* handle) {
  Event("line " + std::to_string(size));
  auto* t = static_cast<Translation*>(handle);
  if (t == nullptr || !t->succeeded || buffer == nullptr || size < 2) return QV_XMLTRANS_FAILED;
  if (++t->linesRead == ScriptNumber("readerror")) return QV_XMLTRANS_FAILED;
  if (t->position >= t->text.size()) return QV_XMLTRANS_END;
  const std::size_t end = t->text.find('\n', t->position);
  const std::size_t lineLength = (end == std::string::npos ? t->text.size() : end + 1) - t->position;
  const std::size_t n = lineLength < size - 1 ? lineLength : size - 1;
  std::memcpy(buffer, t->text.data() + t->position, n);
  buffer[n] = '\0';
  t->position += n;
  return QV_XMLTRANS_LINE;
}

#if !defined(QV_STAND_IN_WITHOUT_ERROR)
unsigned int qvGetXMLTransError(void* handle, int index, unsigned int* id, unsigned int* severity, unsigned int* length,
                                char* dateTime, char* text) {
  Event("error " + std::to_string(index));
  for (unsigned int* p : {id, severity, length})
    if (p != nullptr) *p = 0;
  auto* t = static_cast<Translation*>(handle);
  if (t == nullptr) {
    if (text != nullptr) *text = '\0';
    return 0;
  }
  if (index == -1) {
    std::size_t longest = 0;
    for (const std::string& m : t->messages) longest = m.size() > longest ? m.size() : longest;
    if (length != nullptr) *length = static_cast<unsigned int>(longest);
    return static_cast<unsigned int>(t->messages.size());
  }
  if (index < 1 || static_cast<std::size_t>(index) > t->messages.size()) return 0;
  std::string m = t->messages[static_cast<std::size_t>(index) - 1];
  static const std::string kWarning = "warning:";
  const bool warning = m.compare(0, kWarning.size(), kWarning) == 0;
  if (warning) m.erase(0, kWarning.size());
  if (text == nullptr) {
    if (length != nullptr) *length = static_cast<unsigned int>(m.size());
    return 1;
  }
  if (id != nullptr) *id = 29237;
  if (severity != nullptr) *severity = warning ? 2 : 4;
  // The whole buffer the interface allows: 63 characters and the NUL.
  if (dateTime != nullptr) {
    std::string stamp = "2026-12-17T16:00:00";
    stamp.resize(QV_XMLTRANS_DATETIME_SIZE - 1, '0');
    std::memcpy(dateTime, stamp.c_str(), stamp.size() + 1);
  }
  std::memcpy(text, m.c_str(), m.size() + 1);
  return 1;
}
#endif

void qvFreeXMLTrans(void* handle) {
  Event("free");
  delete static_cast<Translation*>(handle);
}
