// Reading a response file in the field format, with its "^file" include lines.
#include <filesystem>
#include <vector>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/fielddata.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

constexpr std::size_t kMaxResponseLine = 1023;
constexpr std::size_t kMaxDepth = 10;

struct Reader {
  std::string name;
  bool opened = false;
  std::vector<port::File> stack;
  std::vector<std::string> dirs;  // the directory of the file opened first: includes may come from there
  std::optional<std::string> held;
  bool atEnd = false;
};
Reader g_reader;

// One line of the top file, at most 1,023 characters; CR LF and LF both end it.
bool ReadRawLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while (line.size() < kMaxResponseLine && (c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += static_cast<char>(c);
  }
  if (line.size() >= kMaxResponseLine) return true;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !line.empty();
}

// The directory of the file the reader opened first, where its includes may come from.
std::string DirectoryOf(const std::string& name) {
  std::filesystem::path p(port::MapPath(name));
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

}  // namespace

int RspReadLine(std::string& line) {
  Reader& r = g_reader;
  if (!r.opened) {
    r.opened = true;
    std::string name = r.name;
    if (name.empty()) {
      const char* arg = StartupGetArg(-1);
      if (!arg) return -602;
      name = arg;
    }
    port::File f = port::File::Open(name, "r");
    if (!f) return -602;
    r.dirs = {DirectoryOf(name)};
    r.stack.push_back(std::move(f));
  }
  while (!r.stack.empty()) {
    if (!ReadRawLine(r.stack.back().get(), line)) {
      r.stack.pop_back();
      continue;
    }
    if (line.size() >= 6 && line[0] == '^' && StrEqualNoCase(std::string_view(line).substr(1, 5), "file ")) {
      std::string include = line.substr(6);
      // An include comes from the response file's own directory or a trusted one; else, or
      // when too deep or unreadable, the line is dropped (a refused one with its reason).
      if (r.stack.size() < kMaxDepth) {
        if (!IsTrustedFile(include, r.dirs)) {
          TrustedReportRefusal(include, "^file in a response file");
        } else if (port::File f = port::File::Open(include, "r"); f) {
          r.stack.push_back(std::move(f));
        }
      }
      continue;
    }
    return 0;
  }
  return 1;
}

void RspReaderOpen(std::string_view name) {
  RspReaderClose();
  g_reader.name = std::string(name.substr(0, 511));
}

void RspReaderOpenFile(std::string_view name, port::File file) {
  RspReaderOpen(name);
  Reader& r = g_reader;
  r.opened = true;
  r.dirs = {DirectoryOf(r.name)};
  if (file) r.stack.push_back(std::move(file));
}

void RspReaderClose() {
  std::string name = std::move(g_reader.name);
  g_reader = Reader{};
  g_reader.name = std::move(name);
  FieldDataReset();
}

const std::string& RspReaderFileName() { return g_reader.name; }

int RspReadField(std::string& name, std::string& value, bool& hasField) {
  Reader& r = g_reader;
  hasField = false;
  name.clear();
  value.clear();
  if (r.atEnd) {
    r.atEnd = false;
    return 0;
  }
  std::string line;
  if (r.held) {
    line = std::move(*r.held);
    r.held.reset();
  } else if (int rc = RspReadLine(line); rc != 0) {
    return rc < 0 ? rc : 0;
  }
  while (!(line.size() >= 6 && line[0] == '^' && StrEqualNoCase(std::string_view(line).substr(1, 5), "field"))) {
    if (int rc = RspReadLine(line); rc != 0) return rc < 0 ? rc : 0;
  }
  name = line.size() > 7 ? line.substr(7) : std::string();
  hasField = true;
  bool first = true;
  for (;;) {
    int rc = RspReadLine(line);
    if (rc != 0) {
      r.atEnd = true;
      break;
    }
    if (!line.empty() && line[0] == '^') {
      r.held = std::move(line);
      break;
    }
    if (value.size() < kRspMaxValue) {
      if (!first) value += '\n';
      value += line;
      if (value.size() > kRspMaxValue) value.resize(kRspMaxValue);
    }
    first = false;
  }
  return 0;
}
