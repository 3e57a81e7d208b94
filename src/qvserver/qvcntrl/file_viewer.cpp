// The viewer of a rejected file: a name from a reject window, read only from inside the
// error directory of the server or of the e-mail agent.
#include <filesystem>
#include <fstream>

#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/text_pane.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "qvserver/qvcntrl/viewers.h"
#include "runtime/profile.h"

namespace {

constexpr std::size_t kLabelNameLength = 35;

// The owner's error directory, mapped; empty after a message.
std::string ErrorDirectory(const std::string& owner) {
  const std::string ini = CurrentInstance() ? InstanceIniFile(CurrentInstance()->name) : std::string();
  const std::string shown = PathShortened(CurrentInstance() ? CurrentInstance()->iniPath : std::string());
  if (ini.empty() || !std::ifstream(ini).is_open()) {
    MsgWarnArgs(kMsgIniNotOpened, shown);
    return {};
  }
  std::string file = ini;
  if (owner == "QVEMIO") {
    const std::string agent = ProfileGetString("QVEMIO", "IniFileName", " ", 256, ini.c_str());
    if (agent.size() < 2) {
      MsgWarnArgs(kMsgKeyMissing, "QVEMIO", shown, "IniFileName");
      return {};
    }
    file = InstanceLocalPath(agent);
    if (!std::ifstream(file).is_open()) {
      MsgWarnArgs(kMsgIniNotOpened, PathShortened(file));
      return {};
    }
  }
  const std::string dir = ProfileGetString("Paths", "ErrorPath", " ", 256, file.c_str());
  if (dir.size() < 2) {
    MsgWarnArgs(kMsgKeyMissing, "Paths", PathShortened(file), "ErrorPath");
    return {};
  }
  return InstanceLocalPath(dir);
}

// The file of that name inside the directory; empty when the name leads elsewhere.
std::string FileInside(const std::string& directory, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::canonical(directory, ec);
  if (ec || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  const fs::path file = fs::weakly_canonical(dir / name, ec);
  if (ec || file.parent_path() != dir) return {};
  return file.string();
}

struct ViewerRequest {
  std::string owner;
  std::string name;
};
ViewerRequest g_request;

}  // namespace

bool ViewRejectedFile(kit::Window w, int text, const std::string& owner, const std::string& name) {
  const std::string directory = ErrorDirectory(owner);
  if (directory.empty()) return false;
  if (!kit::CtlExists(w, text)) {
    MsgWarn(kMsgNoTextView);
    return false;
  }
  kit::WinSetFont(w, kit::Font{"courier", 0, 10});
  kit::CtlSetText(w, kViewLabel, ConsoleMsgText(kMsgRejectedFileLabel) + " " + PathShortened(name, kLabelNameLength));
  kit::WinSetTitle(w, ConsoleMsgText(kMsgViewerTitle) + " " + (CurrentInstance() ? CurrentInstance()->title : ""));
  const std::string file = FileInside(directory, name);
  if (file.empty()) {
    MsgWarnArgs(kMsgFileNotOpened, PathShortened(name));
    return false;
  }
  return PaneLoad(w, PaneOf(w, text, kViewVScroll), file, 0, 0);
}

void OpenFileViewer(const std::string& owner, const std::string& name) {
  g_request = {owner, name};
  OpenViewWindow(FileViewerRes(), FileViewerEvent, 1);
}

bool FileViewerEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    SetSystemFont(w);
    if (!ViewRejectedFile(w, kViewText, g_request.owner, g_request.name)) kit::WinDestroy(w);
    return true;
  }
  if (PaneWindowEvent(w, e, kViewClose, 0)) return true;
  if (TextPane* pane = FindPane(w)) PanePage(w, *pane);
  return true;
}
