#include "qvserver/qvcntrl/help.h"

#include <filesystem>
#include <vector>

#include "port/paths.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"

namespace {

constexpr int kGrowBy = 50;
const char kAskPrompt[] = "Please Find and Open help file...";
const char kUnreadable[] = "Help file is unreadable, please choose another.";
const char kInvalid[] = "Invalid help file, please choose another.";
const char kHelpCaption[] = "Help";

struct HelpEntry {
  kit::Window object = kit::kNoWindow;
  int item = 0;
  std::string topic;
  HelpKind kind = HelpKind::kWindow;
  bool used = false;
};

struct HelpTable {
  std::vector<HelpEntry> entries;
  int firstFree = 0;
};
HelpTable g_help;

void ApplyAssociation(kit::Window object, int item, std::string_view topic, HelpKind kind) {
  switch (kind) {
    case HelpKind::kWindow: kit::HelpAssociateWindow(object, topic); break;
    case HelpKind::kControl: kit::HelpAssociateControl(object, item, topic); break;
    case HelpKind::kMenuItem: kit::HelpAssociateMenu(item, topic); break;
  }
}

// Each window's and dialog's own section of the help file, by its resource (two share a
// number and are told apart by their titles).
struct WindowTopic {
  int resource;
  const char* titleStart;  // nullptr: any
  const char* topic;
};
constexpr WindowTopic kWindowTopics[] = {
    {kResSelectInstance, nullptr, "SelectInstance"}, {kResInstanceConfig, nullptr, "InstanceConfig"},
    {kResInstanceEdit, nullptr, "InstanceEdit"},     {kResProcessList, nullptr, "Configure"},
    {kResServerConfig, nullptr, "ServerSettings"},   {kResFileLocations, "Orbanel File", "FileLocations"},
    {kResReloadPrinter, "Reload Printer", "ReloadPrinter"}, {kResEmailConfig, nullptr, "EmailSettings"},
    {kResJobCard, nullptr, "JobCard"},               {kResMergeConfig, nullptr, "PrintAgentSettings"},
    {kResCurrency, nullptr, "Currency"},             {kResSpecialChars, nullptr, "SpecialCharacters"},
    {kResAbout, nullptr, "About"},                   {kResSelectDirectory, nullptr, "SelectDirectory"},
    {kResListWindow, nullptr, "Lists"},              {kResJobWindow, nullptr, "JobWindow"},
    {kResStepDialog, nullptr, "JobStep"},            {kResPrinterDialog, nullptr, "PrinterDialog"},
    {kResTaskDialog, nullptr, "TaskDialog"},         {kResMemoryDialog, nullptr, "MemoryDialog"},
    {kResJobNameDialog, nullptr, "JobName"},         {kResStatusWindow, nullptr, "Status"},
    {kResRejectWindow, nullptr, "Rejects"},          {kResEmailQueue, nullptr, "EmailQueue"},
    {kResLogWindow, nullptr, "Log"},                 {kResSelectProcess, nullptr, "SelectProcess"},
    {kResFileViewer, nullptr, "RejectedFile"},
};

std::string WindowTopicFor(kit::Window w) {
  const int resource = kit::WinResourceId(w);
  const std::string title = kit::WinGetTitle(w);
  for (const WindowTopic& t : kWindowTopics)
    if (t.resource == resource && (!t.titleStart || title.rfind(t.titleStart, 0) == 0)) return t.topic;
  return {};
}

// The help file beside the program, else in a share directory.
std::vector<std::string> HelpCandidates() {
  const std::string name = kit::AppBaseName() + ".html";
  std::vector<std::string> out;
  if (!port::ProgramDirectory().empty()) out.push_back(port::ProgramDirectory() + "/" + name);
  for (const std::string& dir : port::ShareDirectories()) out.push_back(dir + "/" + name);
  return out;
}

// Opens the help file, asking for it while it cannot be opened; false when the user gave up.
bool HelpEnsureOpen() {
  if (kit::HelpIsOpen()) return true;
  for (const std::string& path : HelpCandidates())
    if (kit::HelpOpen(path) == kit::HelpOpenResult::kOpen) break;
  while (!kit::HelpIsOpen()) {
    const std::string proposed = kit::AppBaseName() + ".html";
    auto choice = kit::FileOpenDialog(kAskPrompt, port::ProgramDirectory(), proposed);
    if (!choice) return false;
    switch (kit::HelpOpen(choice->directory + choice->name)) {
      case kit::HelpOpenResult::kOpen: break;
      case kit::HelpOpenResult::kUnreadable: kit::ErrorBox(kHelpCaption, kUnreadable); break;
      case kit::HelpOpenResult::kNotAFile: kit::ErrorBox(kHelpCaption, kInvalid); break;
      case kit::HelpOpenResult::kNotHelp: kit::NoteBox(kHelpCaption, kInvalid); break;
    }
  }
  for (const HelpEntry& e : g_help.entries)
    if (e.used) ApplyAssociation(e.object, e.item, e.topic, e.kind);
  g_help = HelpTable{};
  return true;
}

}  // namespace

void HelpAssociate(kit::Window object, int item, std::string_view topic, HelpKind kind) {
  if (kit::HelpIsOpen()) return ApplyAssociation(object, item, topic, kind);
  auto& t = g_help;
  if (t.firstFree >= static_cast<int>(t.entries.size())) t.entries.resize(t.entries.size() + kGrowBy);
  HelpEntry& e = t.entries[static_cast<std::size_t>(t.firstFree)];
  e = HelpEntry{object, item, std::string(topic), kind, true};
  while (t.firstFree < static_cast<int>(t.entries.size()) && t.entries[static_cast<std::size_t>(t.firstFree)].used)
    ++t.firstFree;
}

void HelpForgetWindow(kit::Window w) {
  for (std::size_t i = 0; i < g_help.entries.size(); ++i) {
    HelpEntry& e = g_help.entries[i];
    if (e.used && e.kind != HelpKind::kMenuItem && e.object == w) {
      e = HelpEntry{};
      g_help.firstFree = static_cast<int>(i);
    }
  }
}

void ConsoleHelpRequest(kit::Window w, int id) {
  if (!HelpEnsureOpen()) return;
  const bool menu = id >= kCmdHelpFirst && id <= kCmdHelpLast;
  std::string topic = menu ? kit::HelpTopicForMenu(id) : kit::HelpTopicFor(w, id);
  if (topic.empty() && !menu && w != kit::TaskWindow()) topic = WindowTopicFor(w);
  kit::HelpShowTopic(topic.empty() ? "Contents" : topic);
}

void HelpShutDown() {
  kit::HelpClose();
  g_help = HelpTable{};
}

int HelpPendingCount() {
  int n = 0;
  for (const HelpEntry& e : g_help.entries) n += e.used ? 1 : 0;
  return n;
}

int HelpTableSize() { return static_cast<int>(g_help.entries.size()); }

int HelpFirstFree() { return g_help.firstFree; }
