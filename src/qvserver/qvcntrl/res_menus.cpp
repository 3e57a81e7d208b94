// The two menu bars: 1000, and 1010 with the e-mail agent's commands added.
#include "qvserver/qvcntrl/resources.h"

namespace {

using kit::MenuBarRes;
using kit::MenuItemRes;

// An empty item, copied wherever a menu needs a dividing line.
const MenuItemRes kSeparator{};

// Builds both bars from one description, so a command added outside the email branches appears in
// both. In each item the third part is the submenu and the fourth the shortcut keys, of which
// there may be several.
MenuBarRes BuildMenuBar(bool email) {
  MenuItemRes file{kMenuFile, "&File", {
      {kCmdSelectInstance, "Select Instance of Orbanel...", {}, {}},
      kSeparator,
      {kCmdSave, "&Save", {}, {}},
      {kCmdJmdMenu, "&Job Management Database", {
          {kCmdJmdJobs, "&Jobs...", {}, {}},
          {kCmdJmdTasks, "&Tasks...", {}, {}},
          {kCmdJmdPrinters, "&Printers...", {}, {}},
          {kCmdJmdMemory, "&Managed Memory...", {}, {}},
      }, {}},
      kSeparator,
      {kCmdExit, "E&xit", {}, {}},
  }, {}};
  MenuItemRes edit{kMenuEdit, "&Edit", {
      {kCmdCut, "Cu&t", {}, {"Ctrl+X", "Shift+Del"}},
      {kCmdCopy, "&Copy", {}, {"Ctrl+C", "Ctrl+Ins"}},
      {kCmdPaste, "&Paste", {}, {"Ctrl+V", "Shift+Ins"}},
      {kCmdDelete, "&Delete", {}, {"Del"}},
  }, {}};
  MenuItemRes display{kMenuDisplay, "&Display", {
      {kCmdStatusQueue, "Orbanel &Status and Queue", {}, {}},
      {kCmdServerLog, "Orbanel &Log", {}, {}},
  }, {}};
  // Items appear in the order they are added, so this push must stay between the server log and
  // the server rejects. With email the menu reads status, log, agent log, rejects, agent queue,
  // agent rejects; without it, status, log, rejects.
  if (email) display.items.push_back({kCmdEmailLog, "E-Mail &Agent Log", {}, {}});
  display.items.push_back({kCmdServerRejects, "Orbanel &Rejects", {}, {}});
  if (email) {
    display.items.push_back({kCmdEmailQueue, "&E-Mail Agent Queue", {}, {}});
    display.items.push_back({kCmdEmailRejects, "E-&Mail Agent Rejects", {}, {}});
  }
  MenuItemRes control{kMenuControl, "&Control", {
      {kCmdReloadPrinter, "Reload &Printer...", {}, {}},
      {kCmdReloadJmd, "Reload &Job Management DB", {}, {}},
      kSeparator,
      {kCmdStartServer, "&Start Orbanel", {}, {}},
      {kCmdPauseServer, "P&ause Orbanel", {}, {}},
      {kCmdResumeServer, "&Resume Orbanel", {}, {}},
      {kCmdShutDownServer, "Shut &Down Orbanel", {}, {}},
  }, {}};
  // The separator is added inside the branch so that the plain bar does not end in a dividing
  // line.
  if (email) {
    control.items.push_back(kSeparator);
    control.items.push_back({kCmdStartEmail, "Start &E-Mail Agent", {}, {}});
    control.items.push_back({kCmdStopEmail, "Shut Down E-&Mail Agent", {}, {}});
  }
  MenuItemRes configuration{kMenuConfiguration, "Co&nfiguration", {
      {kCmdConfigure, "&Configure Orbanel and Agents...", {}, {}},
  }, {}};
  MenuItemRes help{kMenuHelp, "&Help", {
      {kCmdHelpContents, "&Contents", {}, {"F1"}},
      {kCmdViewDocumentation, "&View Documentation...", {}, {}},
      kSeparator,
      {kCmdAbout, "&About Orbanel Control...", {}, {}},
  }, {}};
  // The bar's id differs as well as its contents, so the two can be told apart by id.
  return MenuBarRes{email ? kMenuBarEmail : kMenuBarMain, {file, edit, display, control, configuration, help}};
}

}  // namespace

// Each bar is built on its first use and then kept; the email bar is a separate object, so
// choosing between them means switching bars, not editing one.
const MenuBarRes& MainMenuBar() {
  static const MenuBarRes bar = BuildMenuBar(false);
  return bar;
}

const MenuBarRes& EmailMenuBar() {
  static const MenuBarRes bar = BuildMenuBar(true);
  return bar;
}
