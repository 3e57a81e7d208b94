#include "qvserver/qvcntrl/monitor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "port/kept_file.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/control_jobs.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/queue_files.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "runtime/profile.h"

namespace {

constexpr std::size_t kStatusLineLength = 339;
constexpr std::size_t kColumn = 30;

kit::Window g_statusWindow = kit::kNoWindow;

std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string ErrorLine(const std::string& title, const std::string& text) { return PadRight(title, kColumn) + text; }

// The first line of the status file, or the message that stands for it.
std::string StatusText(const std::string& statusFile) {
  if (statusFile.empty()) return ConsoleMsgText(kMsgNoPath);
  // The server rewrites the file in place: read so as to have its line whole.
  const std::optional<std::string> text = port::ReadSettled(statusFile, kStatusLineLength);
  if (!text) return ConsoleFormat(ConsoleMsgText(kMsgStatusNotOpened), {statusFile});
  std::string line = text->substr(0, text->find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return ConsoleMsgText(kMsgStatusEmpty);
  // A log line ("<date> <time> <program>: <message>") is shown with its stamp and its
  // message, without the program's path in between.
  if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
    const std::size_t blank = line.rfind(' ', colon);
    if (blank != std::string::npos && blank > 0) line = line.substr(0, blank + 1) + line.substr(colon + 2);
  }
  return line;
}

// The directory the server takes control files from: ControlPath when it names a
// directory, else the collector.
std::string ControlDirectory(const std::string& ini, const std::string& dataPath) {
  const std::string control = InstanceLocalPath(ProfileGetString("Paths", "ControlPath", "", 256, ini.c_str()));
  return control.size() >= 2 && DirectoryExists(control) ? control : dataPath;
}

}  // namespace

void ListInstanceStatus(std::vector<std::string>& lines, const std::string& instance) {
  InstanceMapLoad(instance);
  const std::string ini = InstanceIniFile(instance);
  const char* file = ini.c_str();
  const std::string title = ini.empty() ? " " : ProfileGetString("Vorlane", "WindowTitle", "", 256, file);
  std::string spec = ini.empty() ? "" : ProfileGetString("Options", "FileSpec", " ", 32, file);
  if (spec.size() < 2) {
    lines.push_back(ErrorLine(title, ConsoleFormat(ConsoleMsgText(kMsgKeyMissing),
                                                   {"Options", PathShortened(ini.empty() ? instance : ini), "FileSpec"})));
    return;
  }
  spec = spec.substr(0, spec.find(';'));
  const std::string dataSetting = ProfileGetString("Paths", "DataPath", " ", 256, file);
  if (dataSetting.size() < 2) {
    lines.push_back(ErrorLine(title, ConsoleMsgText(kMsgNoPath)));
    return;
  }
  const std::string dataPath = InstanceLocalPath(dataSetting);
  if (const int error = DirectoryError(dataPath)) {
    lines.push_back(ErrorLine(title, DirectoryProblemText(kMsgNoDirectory, dataPath, error)));
    return;
  }
  const std::string controlPath = ControlDirectory(ini, dataPath);
  const auto control = ListDirectoryFiles(controlPath, "qv*.msg");
  const auto data = ListDirectoryFiles(dataPath, spec);
  if (!control || !data) {
    lines.push_back(ErrorLine(title, ConsoleFormat(ConsoleMsgText(kMsgListNotCreated), {"sortedfiles"})));
    return;
  }
  const std::string statusFile = InstanceLocalPath(ProfileGetString("Vorlane", "StatusFile", "", 256, file));
  lines.push_back(title + " - ");
  // A server killed leaves its last status: the line shows it stopped, with what it said.
  std::string status = StatusText(statusFile);
  if (std::error_code ec; !statusFile.empty() && std::filesystem::exists(statusFile, ec) && InstanceServerGone(instance))
    status = ConsoleFormat(ConsoleMsgText(kMsgServerStopped), {status});
  lines.push_back("  - " + status);
  // The collector as the instance INI gives it.
  const std::string shownPath = PadRight(dataSetting, kColumn - 2);
  if (control->empty() && data->empty()) {
    lines.push_back("  " + shownPath + "  " + ConsoleMsgText(kMsgNothingQueued));
    return;
  }
  FileList waiting;
  MergeFilesByTime(controlPath, *control, waiting);
  MergeFilesByTime(dataPath, *data, waiting);
  lines.push_back("  " + shownPath + "  " + waiting.front());
  for (std::size_t i = 1; i < waiting.size(); ++i) lines.push_back(std::string(kColumn, ' ') + "  " + waiting[i]);
}

std::vector<std::string> StatusListLines() {
  std::vector<std::string> lines;
  const std::vector<InstanceEntry> instances = InstanceList();
  for (const InstanceEntry& e : instances) ListInstanceStatus(lines, e.name);
  InstanceMapLoad(CurrentInstance() ? CurrentInstance()->name : std::string());
  // An instance added to the install INI by hand meanwhile can be chosen at once.
  if (const kit::Window task = kit::TaskWindow(); task != kit::kNoWindow && CurrentInstance())
    kit::MenuEnable(task, kCmdSelectInstance, instances.size() >= 2);
  return lines;
}

int QueueRefreshMs() { return std::max(1, ProfileGetInt("Options", "QueueRefreshCycle", 10)) * 1000; }

kit::Window StatusWindow() { return g_statusWindow; }

void RefreshStatusList(kit::Window w, int list) {
  kit::BusyCursor(true);
  kit::ListSuspend(w, list);
  kit::ListClear(w, list);
  kit::ListAddMany(w, list, StatusListLines());
  if (kit::ListCount(w, list) > 0) kit::ListSelect(w, list, 0);
  kit::ListResume(w, list);
  kit::BusyCursor(false);
}

void OpenStatusWindow() {
  if (kit::WinExists(g_statusWindow)) {
    kit::WinSetFocus(g_statusWindow);
    kit::CtlSetFocus(g_statusWindow, kStatusList);
    RefreshStatusList(g_statusWindow, kStatusList);
    return;
  }
  OpenViewWindow(StatusWindowRes(), StatusWindowEvent);
}

bool CloseOrForget(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kClose) kit::WinDestroy(w);
  else if (e.type == kit::Ev::kDestroy) HelpForgetWindow(w);
  else return false;
  return true;
}

kit::Window OpenViewWindow(const kit::WindowRes& res, kit::Handler handler, long data) {
  // The kit keeps the handler for the window's life, so the flag it sets must live as long.
  auto created = std::make_shared<bool>(false);
  const kit::Window w = kit::WinCreate(res, kit::TaskWindow(), [created, handler](kit::Window win, const kit::Event& e) {
    if (e.type == kit::Ev::kCreate) *created = true;
    return handler(win, e);
  }, data);
  if (w == kit::kNoWindow && !*created) MsgWarn(kMsgWindowNotCreated);
  return w;
}

void LayoutMonitorWindow(kit::Window w, int list, const std::vector<int>& buttons, int bottom, int firstOffset,
                         int gap) {
  const kit::Rect client = kit::WinGetRect(w);
  const kit::Rect at = kit::CtlGetRect(w, list);
  // The column right of the list holds the widest button.
  int column = 0;
  for (int id : buttons) column = std::max(column, kit::CtlGetRect(w, id).width);
  const int right = std::max(50, column + 20);
  kit::Rect stretched{at.left, at.top, std::max(1, client.width - right - at.left), std::max(1, client.height - bottom - at.top)};
  kit::CtlSetRect(w, list, stretched);
  const int middle = stretched.top + stretched.height / 2;
  int top = middle - firstOffset;
  for (int id : buttons) {
    kit::Rect b = kit::CtlGetRect(w, id);
    kit::CtlSetRect(w, id, kit::Rect{stretched.left + stretched.width + 10, top, b.width, b.height});
    top += b.height + gap;
  }
}

bool StatusWindowEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kCreate:
      g_statusWindow = w;
      // The list's columns line up only in a fixed-pitch font; the window's font is the
      // list's in the kit.
      kit::WinSetFont(w, kit::FixedFont());
      // The heading's second part stands over the column of the status and the files.
      kit::HeadingOverColumn(w, kStatusLabel, kStatusList, kit::CtlGetText(w, kStatusLabel).find("Status"), kColumn + 2);
      kit::TimerCreate(w, QueueRefreshMs());
      RefreshStatusList(w, kStatusList);
      kit::CtlSetFocus(w, kStatusList);
      break;
    case kit::Ev::kTimer:
      RefreshStatusList(w, kStatusList);
      break;
    case kit::Ev::kSize:
      LayoutMonitorWindow(w, kStatusList, {kStatusClose}, 5, 55, 0);
      break;
    case kit::Ev::kControl:
      if (e.id == kStatusClose) kit::WinDestroy(w);
      break;
    case kit::Ev::kClose:
    case kit::Ev::kDestroy:
      if (e.type == kit::Ev::kDestroy && g_statusWindow == w) g_statusWindow = kit::kNoWindow;
      CloseOrForget(w, e);
      break;
    default:
      break;
  }
  return true;
}
