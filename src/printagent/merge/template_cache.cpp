// Template conversion and the compiled-form cache.
//
// The converter writes to a temporary name beside the cache file, which is renamed into
// place only after the converter succeeded: two agents converting one template never
// leave a torn compiled form in the cache.
#include "printagent/merge/template_cache.h"

#include <filesystem>
#include <system_error>

#include "port/file.h"
#include "port/paths.h"
#include "port/process.h"
#include "printagent/merge/jobstate.h"
#include "runtime/cmdline.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace fs = std::filesystem;

namespace {

// templates[i] was converted to forms[i], so the two lists must grow together. cacheUsed tells
// whether the forms are cache files, which stay, or temporaries, which FreeTemplateMemo deletes.
struct Memo {
  std::vector<std::string> templates;
  std::vector<std::string> forms;
  bool cacheUsed = false;
};

Memo& TheMemo() {
  static Memo memo;
  return memo;
}

std::string LibraryMember() {
  const OptText& m = Job().active.zLibraryMember;
  return IsUnsetText(m) ? std::string{} : *m;
}

// rfind with start 0 can match only at index 0, so the rest of the string is not searched.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::string MakeCachePath(const std::string& cacheDir, const std::string& templatePath, const std::string& member) {
  // The path is made relative so that it can hang below the cache directory. With /var/cache,
  // C:\forms\a.kft turns into C\forms\a.kft, then C/forms/a.mdf, and the result is
  // /var/cache/C/forms/a.mdf. Keeping the drive letter and the directories keeps equally named
  // templates apart.
  std::string rel = templatePath;
  if (StartsWith(rel, "\\\\") || StartsWith(rel, "//") || StartsWith(rel, ".\\") || StartsWith(rel, "./")) {
    rel.erase(0, 2);
  } else if (rel.size() >= 2 && rel[1] == ':') {
    // Only the colon goes when a separator follows it; in C:a.kft the colon itself becomes the
    // separator, giving C\a.kft.
    if (rel.size() >= 3 && (rel[2] == '\\' || rel[2] == '/')) rel.erase(1, 1);
    else rel[1] = '\\';
  }
  while (StartsWith(rel, "..\\") || StartsWith(rel, "../")) rel.erase(0, 3);
  // A leading separator of an absolute Linux path joins like a drive-less path.
  while (!rel.empty() && (rel[0] == '/' || rel[0] == '\\')) rel.erase(0, 1);
  PathRemoveExtension(rel);
  PathAddExtension(rel, "mdf");
  StrReplaceChar(rel, '\\', '/');
  // The member becomes a directory in front of the file name, so each member has a compiled form
  // of its own: C/forms/a.mdf with member M is C/forms/M/a.mdf.
  if (!member.empty()) {
    const std::string dir = PathGetDirectory(rel);
    const std::string file(PathFindFileName(rel));
    rel = dir.empty() ? member + "/" + file : dir + (dir.back() == '/' ? "" : "/") + member + "/" + file;
  }
  std::string dir = cacheDir;
  StrReplaceChar(dir, '\\', '/');
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const fs::path full = fs::path(dir + rel).lexically_normal();
  // Dot-dot parts inside the name must not climb out of the cache.
  if (!port::IsInsideDir(full, fs::path(dir).lexically_normal())) return {};
  return full.string();
}

std::vector<std::string> ConverterArguments(const std::string& commandLine, const std::string& templatePath,
                                            const std::string& formPath, const std::string& member) {
  std::vector<std::string> words;
  // The line is split into words before the paths go in, so a path that holds blanks stays one
  // argument.
  CmdLineTokenize(commandLine, words);
  for (std::string& w : words) {
    // Each parameter is replaced in one pass, so an inserted path is never scanned again.
    std::string out;
    for (std::size_t i = 0; i < w.size();) {
      if (w.compare(i, 4, "@P1.") == 0) {
        out += templatePath;
        i += 4;
      } else if (w.compare(i, 4, "@P2.") == 0) {
        out += formPath;
        i += 4;
      } else {
        out += w[i++];
      }
    }
    w = std::move(out);
  }
  if (!member.empty()) words.push_back("-ASP" + member);
  return words;
}

int RunTemplateConverter(const std::string& templatePath, const std::string& formPath) {
  const std::string line = ProfileGetString("KftMdf", "QvKftMdfCommandLine", "QvKftMdf @P1. @P2.");
  const std::vector<std::string> argv = ConverterArguments(line, templatePath, formPath, LibraryMember());
  int error = 0;
  std::optional<port::Process> p = argv.empty() ? std::nullopt : port::Process::Spawn(argv, error);
  if (!p || !p->Wait(-1) || !p->Exit()) {
    MsgReportStr(-451, argv.empty() ? "" : argv[0].c_str());
    return -1;
  }
  const port::ProcessExit& end = *p->Exit();
  if (end.signal != 0 || end.code != 0) {
    MsgReportStr(-452, argv[0].c_str());
    // A converter's exit code of 3 is returned as 3. When a signal ended it and the code is 0,
    // -452 keeps the result from reading as success.
    return end.code != 0 ? end.code : -452;
  }
  return 0;
}

int ConvertTemplateToMdf(const std::string& path, std::string& formPath, bool& temporary) {
  Memo& memo = TheMemo();
  for (std::size_t i = 0; i < memo.templates.size(); ++i) {
    if (StrEqualNoCase(memo.templates[i], path)) {
      formPath = memo.forms[i];
      temporary = !memo.cacheUsed;
      return 0;
    }
  }
  const std::string cacheDir = ProfileGetString("KftMdf", "KftCacheDir", "").substr(0, 511);
  std::error_code ec;
  if (cacheDir.empty()) {
    std::optional<std::string> tmp = FileGetTempName("", "QVM");
    if (!tmp) {
      MsgReportStr(-450, "");
      return -450;
    }
    formPath = *tmp;
    temporary = true;
    if (int r = RunTemplateConverter(path, formPath); r != 0) return r;
  } else {
    const std::string cachePath = MakeCachePath(port::MapPath(cacheDir), path, LibraryMember());
    if (cachePath.empty()) {
      MsgReportStr(-450, path.c_str());
      return -450;
    }
    fs::create_directories(fs::path(cachePath).parent_path(), ec);
    if (ec) {
      MsgReportStr(-450, cachePath.c_str());
      return -450;
    }
    formPath = cachePath;
    temporary = false;
    const std::string tmpl = port::MapPath(path);
    const auto tTime = fs::last_write_time(tmpl, ec);
    // Saved now because ec is used again for the cache file's time.
    const bool haveTemplate = !ec;
    const auto cTime = fs::last_write_time(cachePath, ec);
    // The times must be equal, so a template replaced by an older copy is converted again too.
    // This return skips the memo, and the next call compares the times afresh.
    if (haveTemplate && !ec && cTime == tTime) return 0;
    // Convert beside the cache file, then rename into place.
    std::optional<std::string> tmp = FileGetTempName(fs::path(cachePath).parent_path().string(), "QVM");
    if (!tmp) {
      MsgReportStr(-450, cachePath.c_str());
      return -450;
    }
    const std::string partial = *tmp;
    if (int r = RunTemplateConverter(path, partial); r != 0) {
      port::RemoveFile(partial);
      return r;
    }
    // The stamp is the time read before the conversion, so a template changed in the meantime no
    // longer matches it and is converted at the next call. It is set before the rename so that the
    // form appears under its cache name already stamped.
    if (haveTemplate) fs::last_write_time(partial, tTime, ec);
    if (!port::MoveFile(partial, cachePath)) {
      port::RemoveFile(partial);
      MsgReportStr(-450, cachePath.c_str());
      return -450;
    }
    memo.cacheUsed = true;
  }
  // Reached only after a successful conversion, so a failed one is tried again at the next call.
  memo.templates.push_back(path);
  memo.forms.push_back(formPath);
  return 0;
}

// The path decides the answer, not the status: nullopt comes back for another extension and when
// ConvertTemplateToMdf stopped before it had chosen a path.
std::optional<std::string> ConvertTemplate(const std::string& path) {
  if (!StrEqualNoCase(PathGetExtension(path), "kft")) return std::nullopt;
  std::string formPath;
  bool temporary = false;
  ConvertTemplateToMdf(path, formPath, temporary);
  if (formPath.empty()) return std::nullopt;
  return formPath;
}

void FreeTemplateMemo() {
  Memo& memo = TheMemo();
  // The temporaries are removed before the reset below, which drops their names; cache files stay
  // for later jobs.
  if (!memo.cacheUsed)
    for (const std::string& f : memo.forms) port::RemoveFile(f);
  memo = Memo{};
}
