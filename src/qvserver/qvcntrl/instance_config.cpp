// The instance list dialog (121) and the edit of one entry (124): titles and INI paths of
// the instances, and which one is the default, written back to the install INI on OK.
#include <algorithm>
#include <fstream>

#include "port/paths.h"
#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/profile_write.h"
#include "qvserver/qvcntrl/remote_control.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

// The list the dialog edits, in list-box order; one dialog at a time is modal.
std::vector<InstanceEntry> g_configList;

// The list box is filled in vector order, so a row number there is also an index into
// g_configList; EditSelected and MakeDefault depend on that. Clearing the box loses the selection,
// which is why the caller passes the row to select again.
void ConfigListShow(kit::Window w, int selected) {
  kit::ListClear(w, kInstCfgList);
  for (const InstanceEntry& e : g_configList) kit::ListAdd(w, kInstCfgList, e.title);
  if (!g_configList.empty()) kit::ListSelect(w, kInstCfgList, selected);
}

// False, after message 177 for the file, when a file cannot be written.
bool ConfigWrite() {
  const std::string install = InstallIniPath();
  // Every line is checked before the section is cleared: a refused entry must not leave
  // the install INI without its instances.
  for (const InstanceEntry& e : g_configList)
    if (!ProfileWriteAccepts("Configuration", e.name.c_str(), e.iniPath.c_str()) ||
        !ProfileWriteAccepts("Vorlane", "WindowTitle", e.title.c_str())) {
      MsgWarnArgs(kMsgFileNotOpened, PathShortened(install));
      return false;
    }
  // The null key clears the whole section first. Writing the keys over the existing ones could
  // leave them in their old order, and the order decides which instance is the default.
  bool written = ProfileWriteString("Configuration", nullptr, nullptr, install.c_str());
  for (const InstanceEntry& e : g_configList)
    written = written && ProfileWriteString("Configuration", e.name.c_str(), e.iniPath.c_str(), install.c_str());
  // Unloaded whether or not the writes succeeded, before the result is looked at.
  ProfileUnload(install.c_str());
  if (!written) {
    MsgWarnArgs(kMsgFileNotOpened, PathShortened(install));
    return false;
  }
  // Titles follow once the install INI is stored. A failure here ends the loop with the install
  // INI and the earlier titles already written; the dialog stays open, and the next OK writes the
  // whole list again.
  for (const InstanceEntry& e : g_configList) {
    // An entry whose path is missing (" ") has no INI that could hold its title.
    if (e.iniPath.size() < 2) continue;
    const std::string ini = InstanceIniResolve(e.iniPath);
    const bool ok = ProfileWriteString("Vorlane", "WindowTitle", e.title.c_str(), ini.c_str());
    ProfileUnload(ini.c_str());
    if (!ok) {
      MsgWarnArgs(kMsgFileNotOpened, PathShortened(e.iniPath));
      return false;
    }
  }
  return true;
}

// The row number travels to the edit dialog as its window data, and InstanceEditEvent changes that
// entry in place. The list is drawn again afterwards even if the edit was cancelled, which keeps
// the same row selected.
void EditSelected(kit::Window w) {
  const int index = kit::ListFirstSelected(w, kInstCfgList);
  if (index < 0 || kit::ListGet(w, kInstCfgList, index).empty()) return;
  if (kit::DialogRun(InstanceEditRes(), w, InstanceEditEvent, index) != 0) MsgWarn(kMsgDialogNotCreated);
  ConfigListShow(w, index);
}

// Moves the selected entry to the front and keeps the order of the others: with A, B, C, D and
// index 2 the rotation covers the first three and gives C, A, B, D.
void MakeDefault(kit::Window w) {
  const int index = kit::ListFirstSelected(w, kInstCfgList);
  if (g_configList.size() < 2) return;
  // Row 0 is already the default and needs no message; only a missing selection gets one.
  if (index < 1) {
    if (index < 0) MsgWarn(kMsgNoSelection);
    return;
  }
  std::rotate(g_configList.begin(), g_configList.begin() + index, g_configList.begin() + index + 1);
  ConfigListShow(w, 0);
}

}  // namespace

// The dialog edits a copy of the instance list taken at its creation. Nothing reaches a file
// before OK, so Cancel and closing only have to drop the window.
bool InstanceConfigEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    g_configList = InstanceList();
    ConfigListShow(w, 0);
    kit::CtlEnable(w, kInstCfgDefault, g_configList.size() >= 2);
    if (g_configList.size() >= 2) kit::CtlSetFocus(w, kInstCfgList);
    kit::CtlShow(w, kInstCfgDelete, false);
    return true;
  }
  if (e.type == kit::Ev::kClose) {
    kit::WinDestroy(w);
    return true;
  }
  if (e.type != kit::Ev::kControl) return true;
  switch (e.id) {
    case kInstCfgEdit:
      EditSelected(w);
      break;
    case kInstCfgList:
      if (e.doubleClick) EditSelected(w);
      break;
    case kInstCfgDefault:
      MakeDefault(w);
      break;
    case kIdOk:
      if (!ConfigWrite()) break;  // the dialog stays, so nothing typed is lost
      kit::WinDestroy(w);
      g_configList.clear();
      // InstanceRefresh reads the list from the files again, so it has to come after ConfigWrite
      // to see the new order, titles and paths.
      InstanceRefresh(kit::TaskWindow());
      break;
    case kIdCancel:
      g_configList.clear();
      kit::WinDestroy(w);
      break;
    default:
      break;
  }
  return true;
}

bool InstanceEditEvent(kit::Window w, const kit::Event& e) {
  const auto index = static_cast<std::size_t>(kit::WinGetData(w));
  // A negative number becomes a very large one in the cast, so this single comparison rejects both
  // ends of the range.
  if (index >= g_configList.size()) {
    kit::WinDestroy(w);
    return true;
  }
  InstanceEntry& entry = g_configList[index];
  if (e.type == kit::Ev::kCreate) {
    kit::CtlSetText(w, kInstEditName, entry.name);
    // The name is the entry's key in the install INI and is shown for information only.
    kit::CtlEnable(w, kInstEditName, false);
    kit::CtlSetText(w, kInstEditTitle, entry.title);
    kit::CtlSetText(w, kInstEditIni, entry.iniPath);
    if (GetRemoteFlags(entry.name) & kRemoteOtherNode) kit::CtlEnable(w, kInstEditIni, false);
    return true;
  }
  if (e.type == kit::Ev::kClose || (e.type == kit::Ev::kControl && e.id == kIdCancel)) {
    kit::WinDestroy(w);
    return true;
  }
  if (e.type != kit::Ev::kControl) return true;
  if (e.id == kInstEditName) FieldCapLength(w, e.id, 74);
  if (e.id == kInstEditTitle || e.id == kInstEditIni) FieldCapLength(w, e.id, 256);
  if (e.id != kIdOk) return true;

  std::string title = kit::CtlGetText(w, kInstEditTitle);
  StrTrim(title);
  if (title.empty()) {
    MsgWarn(kMsgTitleEmpty);
    return true;
  }
  // The entry's own row is skipped, so an unchanged title is accepted; the others are compared
  // without regard to case.
  for (std::size_t i = 0; i < g_configList.size(); ++i)
    if (i != index && StrEqualNoCase(g_configList[i].title, title)) {
      MsgWarn(kMsgTitleUsed);
      return true;
    }
  const std::string ini = kit::CtlGetText(w, kInstEditIni);
  // An INI that cannot be opened only brings a warning, and the entry still takes the path.
  if (!std::ifstream(port::MapPath(ini)).is_open()) MsgWarnArgs(kMsgConfigNotReadable, PathShortened(ini));
  // This changes the list in memory; the files are written when the list dialog gets its OK.
  entry.title = title;
  entry.iniPath = ini;
  kit::WinDestroy(w);
  return true;
}
