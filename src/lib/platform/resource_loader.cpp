/*
 * Resolves a message id to text by walking a chain of catalogues, with all shared state in one
 * function-local LoaderState. The first LoadResource that wants the resource DLL runs Search once,
 * which fixes the language catalogue or records failure; module tables are instead loaded when
 * first asked for. Module handles and the UseResourceDLL switch therefore have to be set before
 * that first load to affect the search. Texts are found as pointers into cached catalogues, which
 * stay in place until exit, and are copied out to the caller.
 */
#include "lib/platform/resource_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/platform/catalogue.h"
#include "lib/platform/startup.h"
#include "port/paths.h"

namespace fs = std::filesystem;

namespace {

struct LoaderState {
  qvModuleHandle utility = nullptr;
  qvModuleHandle program = nullptr;
  // Borrowed pointer to a qvCatalogue inside the loaded list; LoadResource casts it back, so
  // nothing of another type may be stored here.
  void* resources = nullptr;
  int use = 1;
  std::once_flag search;
  bool failed = false;
  qvResourceLoader* override = nullptr;
  // Also read and changed under the mutex. The mapped int is stored as 0 and not read; only the
  // handles matter.
  std::multimap<qvModuleHandle, int> secondary;
  std::mutex mutex;                                              // guards the two below
  // A list keeps its elements' addresses when it grows, which the pointers handed out by
  // qvLoadResourceDll depend on.
  std::list<qvCatalogue> loaded;                                 // catalogues, kept to exit
  std::map<std::string, std::optional<qvCatalogue>> moduleTables;  // by file
};

// Construction on first use lets the static initialiser g_utilityEntry store its handle here,
// whatever order other static objects are built in.
LoaderState& State() {
  static LoaderState state;
  return state;
}

// The file of the module that contains address h; "" when none does.
std::string ModuleFile(qvModuleHandle h) {
  if (!h) return {};
  Dl_info info{};
  if (!dladdr(h, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::string name = info.dli_fname;
  // The main program is named as it was started; /proc/self/exe names it fully.
  if (name.find('/') == std::string::npos) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
  }
  return name;
}

std::string ExecutableFile() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

bool Letters(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The language and country of a locale name such as "de_DE.UTF-8@euro"; empty when the
// name is not made of letters (C, POSIX and anything that is no language are not).
void SplitLocale(const char* value, std::string& language, std::string& country) {
  language.clear();
  country.clear();
  if (!value) return;
  std::string v = value;
  // For "de_DE.UTF-8@euro" this leaves "de_DE"; the underscore at 2 then gives "de" and "DE".
  // "C.UTF-8" becomes "C" and yields two empty strings.
  v = v.substr(0, v.find_first_of(".@"));
  size_t us = v.find('_');
  std::string lang = v.substr(0, us);
  std::string ctry = us == std::string::npos ? std::string() : v.substr(us + 1);
  if (!Letters(lang) || lang == "C" || lang == "POSIX") return;
  language = lang.substr(0, 2);
  if (Letters(ctry)) country = ctry;
}

// LC_ALL, LC_MESSAGES, LANG: each gives language+country, then language; then En, Intl.
std::vector<std::string> LanguageCodes() {
  std::vector<std::string> codes;
  // Skips repeats but keeps first-seen order, which is the search priority. LC_ALL=de_DE with
  // LANG=en_US gives deDE, de, enUS, en, En, Intl; the comparison is case-sensitive, so en and En
  // both stay.
  auto add = [&](const std::string& c) {
    if (c.empty()) return;
    for (const auto& have : codes)
      if (have == c) return;
    codes.push_back(c);
  };
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string language, country;
    SplitLocale(value, language, country);
    if (language.empty()) continue;
    if (!country.empty()) add(language + country);
    add(language);
  }
  add("En");
  add("Intl");
  return codes;
}

// The user's language, as the failure names the file: the first locale variable set.
std::string UserLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string language, country;
    SplitLocale(value, language, country);
    return language;
  }
  return {};
}

const qvString* ModuleText(const std::string& file, uint16_t id) {
  if (file.empty()) return nullptr;
  LoaderState& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.moduleTables.find(file);
  if (it == s.moduleTables.end()) it = s.moduleTables.emplace(file, qvCatalogue::Load(file + ".cat")).first;
  return it->second ? it->second->Find(id) : nullptr;
}

const qvString* TableText(qvModuleHandle h, uint16_t id) { return h ? ModuleText(ModuleFile(h), id) : nullptr; }

void Search() {
  LoaderState& s = State();
  void* found = qvLoadResourceDll(s.utility, "Resources");
  if (!found) found = qvLoadResourceDll(s.program, "Resources");
  s.resources = found;
  s.failed = found == nullptr;
}

// Records this library's own module when it is loaded.
struct UtilityEntry {
  // The address of Search serves only as a point inside this module, from which ModuleFile can
  // derive the library's path.
  UtilityEntry() { qvMsResourceLoader::SetUtilityHandle(reinterpret_cast<void*>(&Search)); }
} g_utilityEntry;

}  // namespace

void* qvLoadResourceDll(qvModuleHandle module, const char* name) {
  if (!name) return nullptr;
  std::vector<std::string> dirs;
  if (module) {
    std::string file = ModuleFile(module);
    if (file.empty()) return nullptr;
    dirs.push_back(fs::path(file).parent_path().string());
  } else {
    dirs.push_back(port::ProgramDirectory());
    for (auto& d : port::ShareDirectories()) dirs.push_back(d);
  }
  // Language is the outer loop, so a better language in a later directory beats a worse one in an
  // earlier directory: deDE is tried everywhere before de.
  for (const std::string& code : LanguageCodes()) {
    for (const std::string& dir : dirs) {
      if (dir.empty()) continue;
      auto catalogue = qvCatalogue::Load((fs::path(dir) / (std::string(name) + code + ".cat")).string());
      if (!catalogue) continue;
      LoaderState& s = State();
      std::lock_guard lock(s.mutex);
      s.loaded.push_back(std::move(*catalogue));
      return &s.loaded.back();
    }
  }
  return nullptr;
}

void* qvLoadResourceDllW(qvModuleHandle module, const char16_t* name) {
  if (!name) return nullptr;
  qvString wide(name);
  std::string narrow;
  for (uint32_t i = 0; i < wide.Length(); ++i) {
    char16_t c = wide.Char(i);
    if (c >= 0x80) return nullptr;  // catalogue names are ASCII
    narrow += static_cast<char>(c);
  }
  return qvLoadResourceDll(module, narrow.c_str());
}

int qvMsResourceLoader::LoadResource(uint16_t id, qvString& text) {
  LoaderState& s = State();
  if (s.use) {
    // Concurrent first callers wait here until the search is complete, so resources and failed are
    // set before they are read.
    std::call_once(s.search, Search);
    if (s.failed) {
      if (qvStartupFlag()) throw qvMsExResourceFailure(qvString(("Resources" + UserLanguage() + ".cat").c_str()));
      text.Empty();
      return 0;
    }
  }
  if (s.override && s.override->LoadResource(id, text)) return 1;
  const qvString* found = TableText(s.program, id);
  if (!found && s.resources) found = static_cast<const qvCatalogue*>(s.resources)->Find(id);
  if (!found) {
    // The handles are copied because TableText locks the same non-recursive mutex through
    // ModuleText; calling it inside this block would deadlock.
    std::vector<qvModuleHandle> secondary;
    {
      std::lock_guard lock(s.mutex);
      for (auto& e : s.secondary) secondary.push_back(e.first);
    }
    for (qvModuleHandle h : secondary)
      if ((found = TableText(h, id))) break;
  }
  if (!found) found = ModuleText(ExecutableFile(), id);
  if (!found) return 0;
  text = *found;
  return 1;
}

qvMsResourceLoader& qvMsResourceLoader::StaticInstance() {
  static qvMsResourceLoader instance;
  return instance;
}

qvResourceLoader* qvMsResourceLoader::Override() { return State().override; }
void qvMsResourceLoader::Override(qvResourceLoader* loader) { State().override = loader; }

void qvMsResourceLoader::AddSecondaryHandle(qvModuleHandle h) {
  std::lock_guard lock(State().mutex);
  State().secondary.emplace(h, 0);
}

void qvMsResourceLoader::RemoveSecondaryHandle(qvModuleHandle h) {
  std::lock_guard lock(State().mutex);
  // Erasing by key drops all entries of h, so a handle added twice is gone after one removal.
  State().secondary.erase(h);
}

void qvMsResourceLoader::SetUtilityHandle(qvModuleHandle h) { State().utility = h; }
void qvMsResourceLoader::UseResourceDLL(int use) { State().use = use; }

qvModuleHandle qvSetDLLHandle(qvModuleHandle h) {
  State().program = h;
  return h;
}

const qvExErrItem& qvExResourceFailure::operator[](uint32_t) const {
  static qvExErrItem item(0);
  qvString file;
  ResourceFileName(file);
  item.Text(qvString(u"Unable to locate resource file: ") + file);
  return item;
}
