/*
 * Finds an agent's configuration files by testing candidate paths on disk. The default search
 * returns at its first hit and notes each place in lastLookedIn before testing it, so a failed
 * search can still leave a directory behind. KivoFindConfigFile takes that result as its fallback
 * directory, so the default search has to run first for the fallback to apply.
 */
#include "lib/formsvc/agent/agent_search.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const qvString& kciExtension() {
  static const qvThreadSafeString kci(u"kci");
  return kci;
}

qvString searchText(const std::string& s) { return qvString(s.c_str(), nullptr); }

// The file nameAndExt in the directory of `in`.
qvFileId searchBeside(const qvFileId& in, const qvString& nameAndExt) {
  qvFileId f(in);
  f.FileExt(nameAndExt);
  return f;
}

}  // namespace

qvFileId KivoSearchPath(const qvString& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.IsEmpty()) return qvFileId(qvString(u""));
  const std::string entries(path);
  const std::string file(static_cast<const char*>(name));
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find_first_of(":;", start);
    // The last entry has no separator: end becomes the size, start then passes it and the loop
    // ends.
    if (end == std::string::npos) end = entries.size();
    const std::string dir = entries.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::error_code ec;
    const std::filesystem::path candidate = std::filesystem::path(dir) / file;
    // With the error code, an unreadable entry counts as no match instead of throwing, and the
    // next one is tried.
    if (std::filesystem::is_regular_file(candidate, ec)) return qvFileId(searchText(candidate.string()));
  }
  return qvFileId(qvString(u""));
}

KivoConfigSearch KivoFindDefaultConfiguration(const qvString& argument0, int searchCurrentDirectory) {
  KivoConfigSearch search;
  const qvFileId program(argument0);
  const qvString name = program.FileName();
  if (name.IsEmpty()) return search;
  qvString nameAndExt = name;
  nameAndExt += u'.';
  nameAndExt += kciExtension();
  if (searchCurrentDirectory) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) {
      const qvFileId here(searchText((cwd / static_cast<const char*>(nameAndExt)).string()));
      search.lastLookedIn = here;
      if (here.Exists()) {
        search.found = here;
        return search;
      }
    }
  }
  // A bare name was found along PATH: "beside the program" is that directory, never the
  // working directory the bare name would stand for.
  if (argument0.CharInString(u'/') || argument0.CharInString(u'\\')) {
    qvFileId beside(program);
    beside.Extension(kciExtension());
    search.lastLookedIn = beside;
    if (beside.Exists()) {
      search.found = beside;
      return search;
    }
  }
  const qvFileId onPath = KivoSearchPath(name);
  // Without a hit, lastLookedIn keeps the place tested earlier, if there was one.
  if (onPath.IsEmpty()) return search;
  const qvFileId besideOnPath = searchBeside(onPath, nameAndExt);
  search.lastLookedIn = besideOnPath;
  if (besideOnPath.Exists()) search.found = besideOnPath;
  return search;
}

qvFileId KivoFindConfigFile(const qvString& name, const KivoConfigSearch& search) {
  const qvFileId given(name);
  if (given.Exists() || search.lastLookedIn.IsEmpty()) return given;
  // With lastLookedIn "/opt/a/run.kci", a missing "x/extra.kci" is tried as "/opt/a/extra.kci",
  // its own directory dropped. If that is missing too, the name as given goes back to the caller.
  const qvFileId there = searchBeside(search.lastLookedIn, given.FileExt());
  return there.Exists() ? there : given;
}
