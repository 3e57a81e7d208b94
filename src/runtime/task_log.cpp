// The log of a task, for a task that ended without a response file: what it logged about
// its failure is the only account of it (a response file that could not be written is
// reported in the task's log, message 623).
//
// The task's log is found as the task's own start-up finds it: the last "-all" argument,
// else "LogFile" of the [Vorlane], then the [Options] section of its INI file (the last
// "-aii" argument, else the program's name with ".ini" for its extension). "stdout",
// "stderr" and no name at all are no file to read.
//
//   log line   "<date stamp> <program>: [<number>]<text>" for a numbered message
//
// What the log says is the last numbered message the task wrote during the command: the
// last thing it could say, which for a task without its response is why it is missing
// (the progress messages before it say nothing of the failure).
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "port/file.h"
#include "port/kept_file.h"
#include "port/paths.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {

// The value of the last argument that begins with the option (compared without case).
std::string LastOption(const std::vector<std::string>& args, std::string_view option) {
  std::string value;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].size() >= option.size() && StrEqualNoCase(std::string_view(args[i]).substr(0, option.size()), option))
      value = args[i].substr(option.size());
  return value;
}

// The log setting of the INI files asked for, read again only when a file changed (another
// inode, size or last-write time): the runner asks for it before every command it runs.
struct IniLogSetting {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  std::string log;
};

std::string IniLogSettingOf(const std::string& ini) {
  static std::map<std::string, IniLogSetting> known;
  struct stat st {};
  if (::stat(ini.c_str(), &st) != 0) {
    known.erase(ini);
    return {};
  }
  const std::int64_t mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (auto it = known.find(ini); it != known.end() && it->second.device == st.st_dev &&
                                  it->second.inode == st.st_ino && it->second.size == st.st_size &&
                                  it->second.mtimeNs == mtimeNs)
    return it->second.log;
  std::string log = ProfileGetString("Vorlane", "LogFile", "", 1025, ini.c_str());
  if (log.empty()) log = ProfileGetString("Options", "LogFile", "", 1025, ini.c_str());
  ProfileUnload(ini.c_str());
  known[ini] = IniLogSetting{st.st_dev, st.st_ino, st.st_size, mtimeNs, log};
  return log;
}

// "[<digits>]" at pos.
bool NumberAt(const std::string& line, std::size_t pos) {
  if (pos >= line.size() || line[pos] != '[') return false;
  std::size_t i = pos + 1;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  return i > pos + 1 && i < line.size() && line[i] == ']';
}

}  // namespace

std::string TaskLogFile(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  std::string log = LastOption(args, "-all");
  if (log.empty()) {
    std::string ini = LastOption(args, "-aii");
    if (ini.empty()) {
      std::filesystem::path program(port::MapPath(args[0]));
      if (!program.has_parent_path()) return {};
      ini = program.replace_extension(".ini").string();
    }
    log = IniLogSettingOf(ini);
  }
  StrTrim(log);
  if (log.empty() || StrEqualNoCase(log, "stdout") || StrEqualNoCase(log, "stderr")) return {};
  return port::MapPath(log);
}

long TaskLogSize(const std::string& log) {
  if (log.empty()) return -1;
  // Without the log's times (port::SizeOfFile): the runner may log to the same file.
  const std::optional<std::uint64_t> size = port::SizeOfFile(log);
  return size ? static_cast<long>(*size) : -1;
}

std::string TaskLogLastMessage(const std::string& log, long from) {
  if (log.empty() || from < 0) return {};
  std::optional<std::string> text = port::ReadWholeFile(log);
  if (!text || static_cast<std::size_t>(from) > text->size()) return {};
  std::istringstream lines(text->substr(static_cast<std::size_t>(from)));
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    // The text after the program's name: the first ": [n]" of the line.
    for (std::size_t at = line.find(": ["); at != std::string::npos; at = line.find(": [", at + 1))
      if (NumberAt(line, at + 2)) {
        last = line.substr(at + 2);
        break;
      }
  }
  while (!last.empty() && (last.back() == '\r' || last.back() == ' ')) last.pop_back();
  return last.substr(0, kTaskMaxMessage);
}
