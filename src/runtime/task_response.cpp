// Reading the response file that a task leaves in the current directory, or the answer
// its runner's answer file holds (task_answer.cpp).
//
//   first byte  format  read as
//   '^'         field   "^field status" / "^field message" items (runtime/response.h);
//                       up to 16 other fields are kept as the run's returned fields
//   other       basic   a decimal status (white space before it and after it skipped),
//                       then one line of message: at most 511 characters, line end removed
//
// A status that is not a whole decimal number in the range of an int is no status: the
// task then gave no usable response.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <cstdio>
#include <optional>
#include <string>

#include "port/file.h"
#include "runtime/response.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {

// "  -12 " gives -12; anything else besides surrounding white space gives nothing.
bool ParseStatus(std::string_view text, int& status) {
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  status = value;
  return true;
}

std::vector<std::pair<std::string, std::string>> g_returnFields;

}  // namespace

const std::vector<std::pair<std::string, std::string>>& TaskReturnFields() { return g_returnFields; }
void TaskClearReturnFields() { g_returnFields.clear(); }

namespace {

// The field format from the response file f, open at its start (a null f: the file is
// opened by its name).
bool ReadFieldResponse(port::File f, int& status, std::string& message) {
  if (f)
    RspReaderOpenFile(kTaskResponseFile, std::move(f));
  else
    RspReaderOpen(kTaskResponseFile);
  bool gotStatus = false;
  std::string name, value;
  bool hasField = false;
  while (RspReadField(name, value, hasField) == 0 && hasField) {
    if (StrEqualNoCase(name, "status")) {
      int parsed = 0;
      if (ParseStatus(value, parsed)) {
        status = parsed;
        gotStatus = true;
      }
    } else if (StrEqualNoCase(name, "message")) {
      message = value.substr(0, kTaskMaxMessage);
    } else if (g_returnFields.size() < kTaskMaxReturnFields) {
      g_returnFields.emplace_back(name, value);
    }
  }
  RspReaderClose();
  return gotStatus;
}

// The basic format from the response file f, open at its start.
bool ReadBasicResponse(const port::File& f, int& status, std::string& message) {
  if (!f) return false;
  std::FILE* in = f.get();
  // The number: sign and digits after white space, as a "%d" conversion takes it, but
  // bounded and refused when it overflows.
  int c;
  while ((c = std::fgetc(in)) != EOF && std::isspace(c)) {
  }
  std::string digits;
  if (c == '-' || c == '+') {
    digits += static_cast<char>(c);
    c = std::fgetc(in);
  }
  while (c != EOF && std::isdigit(c) && digits.size() < 16) {
    digits += static_cast<char>(c);
    c = std::fgetc(in);
  }
  if (c != EOF && std::isdigit(c)) return false;  // more digits than any int has
  int parsed = 0;
  if (!ParseStatus(digits, parsed)) return false;
  // Then the "\n" of the conversion: any run of white space.
  while (c != EOF && std::isspace(c)) c = std::fgetc(in);
  if (c != EOF) std::ungetc(c, in);
  status = parsed;
  char line[kTaskMaxMessage + 1];
  if (std::fgets(line, sizeof line, in)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    message = text;
  }
  return true;
}

}  // namespace

bool TaskReadFieldResponse(int& status, std::string& message) { return ReadFieldResponse(port::File(), status, message); }

bool TaskReadBasicResponse(int& status, std::string& message) {
  return ReadBasicResponse(port::File::Open(kTaskResponseFile, "r"), status, message);
}

namespace {

// False for an answer given before the link of an output file that is not there (see
// kTaskLinkedOutputField); the field leaves the returned fields.
bool AnswerStands() {
  auto it = std::find_if(g_returnFields.begin(), g_returnFields.end(),
                         [](const auto& f) { return StrEqualNoCase(f.first, kTaskLinkedOutputField); });
  if (it == g_returnFields.end()) return true;
  std::istringstream in(it->second);
  g_returnFields.erase(it);
  unsigned long long device = 0, inode = 0;
  std::string path;
  if (!(in >> device >> inode) || !std::getline(in >> std::ws, path) || path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_dev != device || st.st_ino != inode) return false;
  // The task may have been cut short before its link reached the disk.
  port::SyncDirectory(std::filesystem::path(path).parent_path().string());
  return true;
}

}  // namespace

bool TaskReadResponse(int& status, std::string& message) {
  // The answer file's text is read as the file would be; it outlives the reading.
  const std::optional<std::string> answer = TaskTakeAnswer();
  port::File f = answer ? port::File(::fmemopen(const_cast<char*>(answer->data()), answer->size(), "r"))
                        : port::File::Open(kTaskResponseFile, "r");
  if (!f) return false;
  // The first byte tells the format; put back, the file is read on from its start by the
  // reader of that format, opened once.
  const int first = std::fgetc(f.get());
  if (first != EOF) std::ungetc(first, f.get());
  if (first != '^') return ReadBasicResponse(f, status, message);
  if (ReadFieldResponse(std::move(f), status, message) && AnswerStands()) return true;
  g_returnFields.clear();
  return false;
}
