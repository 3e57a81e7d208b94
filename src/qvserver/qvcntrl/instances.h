// The server instances the console knows, the current one, the menu state each allows, and
// the directory mapping that turns an instance's paths into paths this machine reaches.
//
// Files, all read with the runtime's INI reader:
//   console INI   [Vorlane] Install            the install INI
//   install INI   [Configuration] name=ini     one key per instance; the first is the default
//                 [Directories-<name>] p=r     a path prefix as the instance writes it, and
//                                              its replacement here
//                 [Special-<name>] CaseMap     U: upper-case paths first, L: lower, else no
//   instance INI  [Vorlane] WindowTitle        the title shown for the instance
//
// A value shorter than two characters counts as missing.
#pragma once

#include <string>
#include <vector>

#include "port/kit/kit.h"

struct InstanceEntry {
  std::string name;     // at most 73 characters
  std::string iniPath;  // as the install INI writes it; " " when missing
  std::string title;    // " " when missing
  std::string label;    // the title shown: with the name after it when another has that title
};

// True for a value of an INI that counts as missing (shorter than two characters).
inline bool ValueMissing(const std::string& value) { return value.size() < 2; }

// The install INI as the console INI names it ("" when none). A relative name is the
// console INI's neighbour when that file is there (the shipped "install.ini" beside
// qvcntrl.ini in /etc/vorlane, wherever the console is started), else the current
// directory's.
std::string InstallIniPath();
// An instance INI path as the install INI writes it, as a file of this machine: mapped,
// and a relative name the install INI's neighbour when that file is there ("" when missing).
std::string InstanceIniResolve(const std::string& iniPath);
// The instances in install-INI order; empty when there is no list.
std::vector<InstanceEntry> InstanceList();
// The INI path of a named instance, as a file name of this machine ("" when missing).
std::string InstanceIniFile(const std::string& name);
// A value read from an INI path as the install INI writes it (the path is mapped first).
std::string InstanceIniValue(const std::string& iniPath, const char* section, const char* key,
                             std::size_t size = 256);

// Current instance: chosen at start-up, by the Select Instance dialog, and again after the
// instance list was edited.
void InstanceSelectDefault(kit::Window task, int selectInstanceCommand);
void InstanceSelectIndex(kit::Window task, std::size_t index);
void InstanceRefresh(kit::Window task);
// No current instance and no mapping any more (the task window is gone).
void ForgetCurrentInstance();
void InstanceMenuState(kit::Window task);
// Pause, Resume and Shut Down as the current instance's server allows them (each needs a
// DataPath): running: Pause and Shut Down; paused: Resume and Shut Down; stopped or killed:
// none; a state the console cannot read (no StatusFile, a status file that does not open):
// all three, so that the command says why. Shows no message: the console asks on a timer.
void ServerMenuState(kit::Window task);
void TaskTitleSet(kit::Window w, const std::string& title);
// The window's title used as a format for the current instance's title.
void DialogTitleFill(kit::Window w);

// Directory mapping of the current instance.
struct MapEntry {
  std::string prefix;
  std::string replacement;
  bool verbatim = false;
};
struct DirectoryMapping {
  int caseFold = 0;  // 0 none, 1 upper, 2 lower
  std::vector<MapEntry> entries;
};
bool InstanceMapLoad(const std::string& name);
// The path rewritten by the current mapping.
void InstanceMapPath(std::string& path);
std::string MapPathOf(const DirectoryMapping& map, std::string path);
// What the console uses for a path read from an instance: mapped, then turned into a
// path of this system.
std::string InstanceLocalPath(const std::string& pathFromIni);

// The Select Instance dialog (resource 102).
bool SelectInstanceEvent(kit::Window w, const kit::Event& e);
// The instance list dialog (121) and the edit of its entry number data (124). OK of the
// list clears the install INI's [Configuration] and writes it again in list order (the
// first entry being the default), each title to its instance INI, then InstanceRefresh.
bool InstanceConfigEvent(kit::Window w, const kit::Event& e);
bool InstanceEditEvent(kit::Window w, const kit::Event& e);
