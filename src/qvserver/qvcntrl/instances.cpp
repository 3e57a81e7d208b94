/*
 * Reads the instance list from the install INI, keeps one instance as the current one and sets the
 * task window's title and menu from it. An instance's INI path goes through InstanceIniResolve
 * before the file is read, and paths found inside that INI are then rewritten by the current
 * instance's prefix mapping. The current instance, the flag that says there is one, and the
 * mapping are state shared by the functions here: selecting or refreshing replaces them,
 * ForgetCurrentInstance empties them. The list is not kept but read from the files at each use, so
 * an index into it holds only while the install INI is unchanged.
 */
#include "qvserver/qvcntrl/instances.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "port/paths.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/control_jobs.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/remote_control.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

constexpr std::size_t kNameLength = 73;
// Room for all key names of a section together, each with its terminating zero; directory mappings
// get the larger buffer below.
constexpr std::size_t kListBuffer = 1024;
constexpr std::size_t kMapListBuffer = 4096;

// Holds something meaningful only while g_haveCurrentInst is true: InstanceSelectDefault drops the
// flag alone when the list is empty and leaves the old contents here.
ConsoleInstance g_currentInst;
bool g_haveCurrentInst = false;
DirectoryMapping g_instanceMap;

// The keys of a section, as the reader lists them into a buffer of that size.
std::vector<std::string> SectionKeys(const std::string& section, const std::string& file, std::size_t size) {
  std::vector<char> buffer(size, '\0');
  std::vector<std::string> keys;
  // The null key asks for the names of the keys instead of a value. They arrive one behind the
  // other, each ended by a zero, and an empty name ends the list: "ab", "c", "" gives ab and c.
  if (file.empty() || ProfileGetString(section, nullptr, "", buffer.data(), size, file.c_str()) <= 0) return keys;
  for (const char* p = buffer.data(); *p && p < buffer.data() + size; p += std::strlen(p) + 1) keys.emplace_back(p);
  return keys;
}

std::string ConsoleIniShort() { return PathShortened(ProfileGetFileName()); }

// A file named relative to another INI file: that file's neighbour when it is there, else
// the name as it stands (the current directory's).
std::string BesideOrAsNamed(const std::string& name, const std::string& namedBy) {
  const std::filesystem::path path(name);
  // An absolute name needs no directory, and without a naming file there is no directory to look
  // in.
  if (name.empty() || path.is_absolute() || namedBy.empty()) return name;
  const std::filesystem::path beside = std::filesystem::path(namedBy).parent_path() / path;
  std::error_code ec;
  // When the naming file has no directory part, as in "qvcntrl.ini", the neighbour would be the
  // plain name again, so the name is returned as it is. The error code keeps exists() from
  // throwing; a directory that cannot be searched counts as not having the file.
  return !beside.parent_path().empty() && std::filesystem::exists(beside, ec) ? beside.string() : name;
}

// Two instances of one title are told apart by their names.
void LabelInstances(std::vector<InstanceEntry>& list) {
  // The count includes the entry itself, hence "more than one". Two instances a1 and b2 both
  // titled Test become "Test (a1)" and "Test (b2)"; several without a title show just their names.
  // All titles must be in the list before this runs.
  for (InstanceEntry& e : list) {
    const bool shared = std::count_if(list.begin(), list.end(), [&](const InstanceEntry& o) {
                          return StrEqualNoCase(o.title, e.title);
                        }) > 1;
    e.label = shared ? (ValueMissing(e.title) ? e.name : e.title + " (" + e.name + ")") : e.title;
  }
}

char FoldCase(char c, int mode) {
  // toupper and tolower are undefined for negative values, which a plain char above 127 may have,
  // so the character is made unsigned first.
  const auto u = static_cast<unsigned char>(c);
  if (mode == 1) return static_cast<char>(std::toupper(u));
  if (mode == 2) return static_cast<char>(std::tolower(u));
  return c;
}

bool PrefixNoCase(const std::string& prefix, const std::string& path) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(prefix[i])) != std::tolower(static_cast<unsigned char>(path[i])))
      return false;
  return true;
}

// Takes the label rather than the bare title, so instances that share a title stay distinguishable
// in the title bar. The directory mapping is not touched here: the callers load it with
// InstanceMapLoad.
void TakeInstance(const InstanceEntry& e) {
  g_currentInst = ConsoleInstance{e.name, e.label.substr(0, 255), e.iniPath.substr(0, 255)};
  g_haveCurrentInst = true;
}

// No instance to list: why, when the install INI named cannot be read (a relative name
// neither beside the console INI nor in the current directory), else message 164.
void WarnNoInstances() {
  const std::string install = InstallIniPath();
  std::FILE* f = install.empty() ? nullptr : std::fopen(install.c_str(), "r");
  if (!install.empty() && !f) {
    // Saved at once, because the calls that build the message arguments may change errno.
    const int error = errno;
    MsgWarnArgs(kMsgInstallIniUnreadable, PathShortened(install), ConsoleIniShort(), std::strerror(error));
    return;
  }
  if (f) std::fclose(f);
  MsgWarnArgs(kMsgNoInstances, ConsoleIniShort());
}

void WarnMissingIni() {
  if (ValueMissing(g_currentInst.iniPath)) MsgWarnArgs(kMsgInstanceNoIni, g_currentInst.name, ConsoleIniShort());
}

}  // namespace

std::string InstallIniPath() {
  const std::string install = ProfileGetString("Vorlane", "Install", "");
  // Both names are turned into paths of this system before they are joined, so the test for an
  // absolute path sees the local form.
  return install.empty() ? std::string() : BesideOrAsNamed(port::MapPath(install), port::MapPath(ProfileGetFileName()));
}

std::string InstanceIniResolve(const std::string& iniPath) {
  if (ValueMissing(iniPath)) return {};
  return BesideOrAsNamed(port::MapPath(iniPath), InstallIniPath());
}

std::string InstanceIniValue(const std::string& iniPath, const char* section, const char* key, std::size_t size) {
  if (ValueMissing(iniPath)) return {};
  return ProfileGetString(section, key, "", size, InstanceIniResolve(iniPath).c_str());
}

// Reads each instance's own INI as well, since that is where its title is kept. An entry without a
// usable path stays in the list with a blank title, so rows and install INI keys correspond.
std::vector<InstanceEntry> InstanceList() {
  std::vector<InstanceEntry> list;
  const std::string install = InstallIniPath();
  for (const std::string& key : SectionKeys("Configuration", install, kListBuffer)) {
    InstanceEntry e;
    e.name = key.substr(0, kNameLength);
    e.iniPath = ProfileGetString("Configuration", e.name, " ", 256, install.c_str());
    e.title = ValueMissing(e.iniPath) ? " " : ProfileGetString("Vorlane", "WindowTitle", " ", 256,
                                                          InstanceIniResolve(e.iniPath).c_str());
    list.push_back(std::move(e));
  }
  LabelInstances(list);
  return list;
}

std::string InstanceIniFile(const std::string& name) {
  const std::string install = InstallIniPath();
  if (install.empty() || name.empty()) return {};
  // An unknown name yields the default " ", which counts as missing, so the result is empty.
  return InstanceIniResolve(ProfileGetString("Configuration", name, " ", 256, install.c_str()));
}

// Points at the shared variable, not at a copy: its contents change with the next selection, and a
// caller that needs the old values must copy them.
const ConsoleInstance* CurrentInstance() { return g_haveCurrentInst ? &g_currentInst : nullptr; }

void ForgetCurrentInstance() {
  g_currentInst = {};
  g_haveCurrentInst = false;
  g_instanceMap = {};
}

void TaskTitleSet(kit::Window w, const std::string& title) {
  kit::WinSetTitle(w, ConsoleFormat("Orvex Orbanel Voradi Rozazi - %s-%s", {ConsoleMsgText(kMsgCaption), title}));
}

void DialogTitleFill(kit::Window w) {
  // The finished text replaces the format in the window's title, so this is meant to run once for
  // a window.
  const std::string format = kit::WinGetTitle(w).substr(0, 1024);
  kit::WinSetTitle(w, ConsoleFormat(format, {g_haveCurrentInst ? g_currentInst.title : std::string()}));
}

void InstanceSelectDefault(kit::Window task, int selectInstanceCommand) {
  const std::vector<InstanceEntry> list = InstanceList();
  if (list.empty()) {
    g_haveCurrentInst = false;
    WarnNoInstances();
    return;
  }
  TakeInstance(list.front());
  TaskTitleSet(task, g_currentInst.title);
  InstanceMapLoad(g_currentInst.name);
  WarnMissingIni();
  InstanceMenuState(task);
  // With a single instance there is nothing to choose between.
  kit::MenuEnable(task, selectInstanceCommand, list.size() >= 2);
  // The mail commands are touched only when this option is set. They are then enabled if the
  // instance's INI has at least one key in its QVEMIO section.
  if (ProfileGetInt("Options", "QVEMIO", 0) != 0) {
    const std::string ini = InstanceIniResolve(g_currentInst.iniPath);
    const bool agent = !ini.empty() && !SectionKeys("QVEMIO", ini, kListBuffer).empty();
    for (int id : {kCmdStartEmail, kCmdStopEmail, kCmdEmailQueue, kCmdEmailRejects, kCmdEmailLog})
      kit::MenuEnable(task, id, agent);
  }
}

void InstanceSelectIndex(kit::Window task, std::size_t index) {
  const std::vector<InstanceEntry> list = InstanceList();
  // An index past the end, possible if the list has shrunk since it was shown, leaves the current
  // instance as it was.
  if (index >= list.size()) return;
  TakeInstance(list[index]);
  TaskTitleSet(task, g_currentInst.title);
  WarnMissingIni();
  InstanceMenuState(task);
  InstanceMapLoad(g_currentInst.name);
}

void InstanceRefresh(kit::Window task) {
  const std::vector<InstanceEntry> list = InstanceList();
  if (list.empty()) {
    MsgWarnArgs(kMsgNoInstanceList, ConsoleIniShort());
    return;
  }
  // The current instance is found again by name, because editing the list may have moved it to
  // another row. If it is gone, or there was none, the first entry takes over.
  const auto found = std::find_if(list.begin(), list.end(), [](const InstanceEntry& e) { return e.name == g_currentInst.name; });
  if (!g_haveCurrentInst || found == list.end()) return InstanceSelectDefault(task, kCmdSelectInstance);
  TakeInstance(*found);
  TaskTitleSet(task, g_currentInst.title);
  WarnMissingIni();
  InstanceMenuState(task);
  InstanceMapLoad(g_currentInst.name);
  if (list.size() <= 1) kit::MenuEnable(task, kCmdSelectInstance, false);
}

namespace {

// Whether a path setting of the current instance is there once mapped.
bool SettingExists(const char* section, const char* key) {
  // Only the setting is tested: it has to be non-empty after mapping, and the file system is not
  // asked.
  std::string value = InstanceIniValue(g_currentInst.iniPath, section, key);
  InstanceMapPath(value);
  return !value.empty();
}

}  // namespace

void ServerMenuState(kit::Window task) {
  if (!g_haveCurrentInst) return;
  // Without a DataPath the server counts as stopped, without a look at its status, and all three
  // commands go off.
  const bool data = SettingExists("Paths", "DataPath");
  // A state the console cannot read leaves the three open: the command then says why.
  const ServerStatus s = data ? ServerStatusQuiet() : ServerStatus::kStopped;
  const bool unknown = s == ServerStatus::kUnknown;
  kit::MenuEnable(task, kCmdPauseServer, unknown || s == ServerStatus::kRunning);
  kit::MenuEnable(task, kCmdResumeServer, unknown || s == ServerStatus::kPaused);
  kit::MenuEnable(task, kCmdShutDownServer, s != ServerStatus::kStopped);
}

void InstanceMenuState(kit::Window task) {
  const bool data = SettingExists("Paths", "DataPath");
  const bool backup = SettingExists("Paths", "BackupPath");
  const bool error = SettingExists("Paths", "ErrorPath");
  const bool exe = SettingExists("Paths", "ExePath");
  const bool jmd = SettingExists("Options", "JMDFileName");
  std::string log = InstanceIniValue(g_currentInst.iniPath, "Vorlane", "LogFile");
  InstanceMapPath(log);
  // A log that goes to stdout leaves no file to show.
  const bool logExists = !log.empty() && !StrEqualNoCase(log, "stdout");
  const int flags = GetRemoteFlags(g_currentInst.name);

  kit::MenuEnable(task, kCmdSave, jmd);
  kit::MenuEnable(task, kCmdJmdMenu, jmd);
  kit::MenuEnable(task, kCmdServerLog, logExists);
  kit::MenuEnable(task, kCmdServerRejects, error);
  kit::MenuEnable(task, kCmdReloadPrinter, data);
  kit::MenuEnable(task, kCmdReloadJmd, data);
  ServerMenuState(task);
  // Start stays open without an ExePath: the command then says why it cannot start the
  // server from here (an installed server runs as its service).
  (void)exe;
  // Permission to start is needed in any case. Beyond that, remote access is enough by itself;
  // without it the data, backup and error paths and the JMD file name must all be set, so one
  // missing BackupPath disables Start.
  const bool startable = (flags & kRemoteMayStart) && ((flags & kRemoteAccessOn) || (data && backup && error && jmd));
  kit::MenuEnable(task, kCmdStartServer, startable);
}

bool InstanceMapLoad(const std::string& name) {
  // Emptied first, so that an instance without mapping entries does not inherit those of the
  // previous one.
  g_instanceMap = {};
  const std::string install = InstallIniPath();
  if (install.empty()) return true;
  const std::string section = "Directories-" + name;
  for (const std::string& key : SectionKeys(section, install, kMapListBuffer)) {
    // The key is also the default value, so a prefix without a replacement maps onto itself.
    MapEntry e{key, ProfileGetString(section, key, key, 256, install.c_str()), false};
    // An empty value would map the prefix onto the root directory.
    if (e.replacement.empty()) e.replacement = key;
    // A closing quote marks a verbatim replacement: /mnt/x" is stored as /mnt/x with the flag set,
    // and MapPathOf puts the quote back at the end of the whole path. Any other replacement is
    // made to end in a separator, so /mnt/x becomes /mnt/x/.
    if (!e.replacement.empty() && e.replacement.back() == '"') {
      e.replacement.pop_back();
      e.verbatim = true;
    } else if (e.replacement.empty() || (e.replacement.back() != '/' && e.replacement.back() != '\\')) {
      e.replacement += '/';
    }
    g_instanceMap.entries.push_back(std::move(e));
  }
  const std::string caseMap = ProfileGetString("Special-" + name, "CaseMap", "no", 10, install.c_str());
  // Only the first letter counts, in either case: "lower" and "L" both give 2, "no" gives 0.
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(caseMap.empty() ? 'n' : caseMap[0])));
  g_instanceMap.caseFold = first == 'U' ? 1 : first == 'L' ? 2 : 0;
  return true;
}

std::string MapPathOf(const DirectoryMapping& map, std::string path) {
  // Folding applies to the whole path, even when no prefix matches afterwards.
  for (char& c : path) c = FoldCase(c, map.caseFold);
  const MapEntry* best = nullptr;
  // The longest matching prefix wins, whatever the order of the entries: with /a and /a/b, the
  // path /a/b/c uses /a/b. Of two equally long ones the first is kept.
  for (const MapEntry& e : map.entries)
    if (PrefixNoCase(e.prefix, path) && (!best || e.prefix.size() > best->prefix.size())) best = &e;
  if (!best) return path;
  std::string rest = path.substr(best->prefix.size());
  if (best->verbatim) return best->replacement + rest + '"';
  // The replacement already ends in a separator, so the one that starts the rest is dropped. With
  // D:\data mapped to /mnt/data/, D:\data\jobs\x gives /mnt/data/jobs\x; separators further on are
  // left alone.
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  return best->replacement + rest;
}

void InstanceMapPath(std::string& path) { path = MapPathOf(g_instanceMap, std::move(path)); }

std::string InstanceLocalPath(const std::string& pathFromIni) {
  std::string path = pathFromIni;
  InstanceMapPath(path);
  // An empty setting stays empty, so callers can still tell that it is missing.
  return path.empty() ? path : port::MapPath(path);
}

bool SelectInstanceEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    const std::vector<InstanceEntry> list = InstanceList();
    if (list.empty()) {
      MsgWarnArgs(kMsgNoInstanceList, ConsoleIniShort());
      kit::WinDestroy(w);
      return true;
    }
    // Rows are added in list order, so the selected row number can go straight to
    // InstanceSelectIndex.
    for (std::size_t i = 0; i < list.size(); ++i) {
      kit::ListAdd(w, kSelInstList, list[i].label);
      if (g_haveCurrentInst && list[i].name == g_currentInst.name) kit::ListSelect(w, kSelInstList, static_cast<int>(i));
    }
    return true;
  }
  const bool chosen = e.type == kit::Ev::kControl &&
                      (e.id == kIdOk || (e.id == kSelInstList && e.doubleClick));
  if (chosen) {
    const int index = kit::ListFirstSelected(w, kSelInstList);
    // OK without a selection closes the dialog and keeps the current instance.
    if (index >= 0) InstanceSelectIndex(kit::TaskWindow(), static_cast<std::size_t>(index));
    kit::WinDestroy(w);
  } else if ((e.type == kit::Ev::kControl && e.id == kIdCancel) || e.type == kit::Ev::kClose) {
    kit::WinDestroy(w);
  }
  return true;
}
