/*
 * Reads field data in two separate ways. The callback scans open the file anew, run it from its
 * first line and follow ^file lines by recursion; the field walk, the lookup of one field and the
 * card names are callbacks stacked on that scan. FieldDataNextRecord instead takes lines from
 * RspReadLine and keeps its place between calls in g_fd, which the scans leave alone. g_fd also
 * owns the strings that the lookups return pointers to, so FieldDataReset ends those pointers as
 * well as the place.
 */
#include "runtime/fielddata.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

constexpr int kMaxIncludeDepth = 10;

struct FieldDataState {
  std::optional<std::string> jobName;
  std::optional<std::string> formName;
  std::string found;  // FieldDataGetField's value
  // The '^' line that ended the last field: already read, so the next FieldDataNextRecord call
  // must start with it.
  std::optional<std::string> keptLine;
  bool atEnd = false;
};
FieldDataState g_fd;

// One whole line without its line end; false at the end of the file.
bool FieldDataReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kRspMaxValue) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A blank line counts as read, and so does a last line without LF.
  return any;
}

enum class ScanEnd { kEnd, kStopped, kCannotOpen };

ScanEnd FieldDataScanFile(const std::string& file, const FieldDataLineFn& callback, int depth,
                          const std::vector<std::string>& dirs) {
  port::File f = port::File::Open(file, "r");
  if (!f) return ScanEnd::kCannotOpen;
  std::string line;
  while (FieldDataReadLine(f.get(), line)) {
    if (line.compare(0, 6, "^file ") == 0) {
      std::string include = line.substr(6);
      // The first file has depth 0, so includes open at depths 1 to 9; a ^file line at depth 9 is
      // passed over.
      if (depth + 1 >= kMaxIncludeDepth) continue;  // a file that includes itself ends here
      if (!IsTrustedFile(include, dirs)) {
        TrustedReportRefusal(include, "^file in a data file");
        continue;
      }
      ScanEnd end = FieldDataScanFile(include, callback, depth + 1, dirs);
      // A stop or a failed open inside an include ends the outer files' scans too.
      if (end != ScanEnd::kEnd) return end;
      continue;
    }
    if (!callback(line)) return ScanEnd::kStopped;
  }
  return ScanEnd::kEnd;
}

// The second blank-separated word from the first '^' of a line, when "^<word> " follows.
std::optional<std::string> CardName(const std::string& line, std::string_view word) {
  std::size_t caret = line.find('^');
  if (caret == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(line).substr(caret + 1);
  // With the word "job", "^job ORDERS x" gives "ORDERS", while "^jobs X" fails because an 's'
  // stands where the blank must be.
  if (rest.size() <= word.size() || !StrStartsNoCase(rest, word) || rest[word.size()] != ' ') return std::nullopt;
  std::size_t pos = word.size();
  while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\t')) ++pos;
  std::size_t end = rest.find_first_of(" \t\n", pos);
  std::string_view name = rest.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

// Only a found name is kept; after a miss the next call scans the file again.
const std::string* CachedCardName(std::optional<std::string>& cache, std::string_view word) {
  if (!cache) {
    FieldDataForEachLine([&](const std::string& line) {
      cache = CardName(line, word);
      return !cache;
    });
  }
  return cache ? &*cache : nullptr;
}

bool IsFieldLine(const std::string& line) { return line.compare(0, 6, "^FIELD") == 0; }

}  // namespace

std::string FieldDataFileName() {
  if (!RspReaderFileName().empty()) return RspReaderFileName();
  const char* arg = StartupGetArg(-1);
  return arg ? std::string(arg) : std::string();
}

int FieldDataScan(std::string_view file, const FieldDataLineFn& callback) {
  const std::string name(file);
  std::filesystem::path p(port::MapPath(name));
  // Includes at every depth get this same list, so a nested file's own directory is not added to
  // it.
  const std::vector<std::string> dirs = {p.has_parent_path() ? p.parent_path().string() : std::string(".")};
  return FieldDataScanFile(name, callback, 0, dirs) == ScanEnd::kCannotOpen ? -602 : 0;
}

int FieldDataForEachLine(const FieldDataLineFn& callback) {
  if (!callback) return -1;
  return FieldDataScan(FieldDataFileName(), callback);
}

const std::string* FieldDataJobName() { return CachedCardName(g_fd.jobName, "job"); }

const std::string* FieldDataFormName() { return CachedCardName(g_fd.formName, "form"); }

int FieldDataForEachField(const FieldDataFieldFn& callback) {
  if (!callback) return -1;
  std::optional<std::string> name;
  std::string value;
  bool first = true;
  bool stopped = false;
  int rc = FieldDataForEachLine([&](const std::string& line) {
    if (!line.empty() && line[0] == '^') {
      // A field is handed over only here, when the next '^' line shows that its value is complete.
      if (name && !callback(*name, value)) {
        stopped = true;
        return false;
      }
      name.reset();
      if (IsFieldLine(line)) {
        name = line.size() > 7 ? line.substr(7) : std::string();
        value.clear();
        first = true;
      }
      return true;
    }
    if (name) {
      // A flag rather than value.empty(), so that a blank first line counts: the lines "" and "a"
      // give "\na".
      if (!first) value += '\n';
      value += line;
      first = false;
    }
    return true;
  });
  // The last field has no '^' line after it. A stopped scan also returns 0 with name still set, so
  // without the flag that field would be delivered twice.
  if (rc == 0 && !stopped && name) callback(*name, value);
  return rc;
}

const std::string* FieldDataGetField(std::string_view wanted) {
  bool hit = false;
  FieldDataForEachField([&](const std::string& name, const std::string& value) {
    if (!StrEqualNoCase(name, wanted)) return true;
    g_fd.found = value;
    hit = true;
    return false;
  });
  return hit ? &g_fd.found : nullptr;
}

int FieldDataNextRecord(std::string& name, std::string& value, bool& hasRecord) {
  hasRecord = false;
  name.clear();
  value.clear();
  if (g_fd.atEnd) return 0;
  std::string line;
  if (g_fd.keptLine) {
    line = std::move(*g_fd.keptLine);
    g_fd.keptLine.reset();
  } else if (int rc = RspReadLine(line); rc != 0) {
    // A positive code is the plain end of the lines: 0 with hasRecord false.
    return rc < 0 ? rc : 0;
  }
  for (;;) {
    if (line.compare(0, 7, "^FIELD ") == 0 || line.compare(0, 6, "^FORM ") == 0 || line.compare(0, 6, "^EJECT") == 0)
      break;
    if (int rc = RspReadLine(line); rc != 0) return rc < 0 ? rc : 0;
  }
  if (line.compare(0, 6, "^EJECT") == 0) return -607;
  if (line.compare(0, 6, "^FORM ") == 0) {
    name = "^form";
    value = line.substr(6);
    return -608;
  }
  name = line.substr(7);
  hasRecord = true;
  bool first = true;
  for (;;) {
    if (RspReadLine(line) != 0) {
      // The field in hand is still returned; the next call reports the end without reading.
      g_fd.atEnd = true;
      break;
    }
    if (!line.empty() && line[0] == '^') {
      g_fd.keptLine = std::move(line);
      break;
    }
    if (!first) value += '\n';
    if (value.size() < kRspMaxValue) value += line;
    first = false;
  }
  return 0;
}

void FieldDataReset() { g_fd = FieldDataState{}; }
