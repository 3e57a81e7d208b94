// The console's start-up, its task window with the menu bars, the splash window and the
// About dialog.
//
// Start-up (ConsoleMain): the runtime's start-up on the arguments (whatever it gives, the
// console goes on), menu bar 1010 when [Options] QVEMIO is not 0 (else 1000), then the
// kit's application with ConsoleTaskEvent until it ends. Without a display the console
// says so on standard error and gives 1.
//
// Task window events:
//   create   message numbers off, the first instance current, Cut/Copy/Paste/Delete
//            disabled, a splash window for [Options] SplashTime >= 1 (message 100 when it
//            cannot be made)
//   command  ConsoleMenuCommand
//   close    ends the application when JmdCheckSaved agrees
//   quit     a query is allowed when JmdCheckSaved agrees; an order ends the application
//   help     the help file's topic
//   destroy  the help file closed, the console's state freed
#pragma once

#include <string>

#include "port/kit/kit.h"

int ConsoleMain(int argc, char** argv);
bool ConsoleTaskEvent(kit::Window w, const kit::Event& e);
void ConsoleMenuCommand(kit::Window w, int command);
// The directory the splash picture "ssplash.bmp" is read from: the program's unless a test
// names another ("" again: the program's).
void SetSplashDirectory(const std::string& dir);
bool SplashEvent(kit::Window w, const kit::Event& e);
bool AboutEvent(kit::Window w, const kit::Event& e);
// The font of the viewer and editor windows: "system", plain, 10.
void SetSystemFont(kit::Window w);

// The kit application the console runs (menu bar from [Options] QVEMIO).
kit::AppConfig ConsoleAppConfig();

// The current instance (instances.h chooses it); nothing before start-up has chosen one
// or when the console knows no instances.
struct ConsoleInstance {
  std::string name;
  std::string title;
  std::string iniPath;
};
const ConsoleInstance* CurrentInstance();
