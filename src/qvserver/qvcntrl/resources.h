// The console's resources: menu bars, windows and dialogs as tables for the kit, with the
// ids their handlers use.
#pragma once

#include "port/kit/kit.h"

// Menu bars and their commands.
inline constexpr int kMenuBarMain = 1000;
inline constexpr int kMenuBarEmail = 1010;  // the same with the e-mail agent's commands

enum MenuCommand : int {
  kMenuFile = 1001, kMenuEdit = 1038, kMenuDisplay = 1003, kMenuControl = 1004, kMenuConfiguration = 1034,
  kMenuHelp = 1005,
  kCmdSelectInstance = 1006, kCmdSave = 1047, kCmdJmdMenu = 1012, kCmdJmdJobs = 1013, kCmdJmdTasks = 1027,
  kCmdJmdPrinters = 1014, kCmdJmdMemory = 1033, kCmdExit = 1008,
  kCmdCut = 32027, kCmdCopy = 32028, kCmdPaste = 32029, kCmdDelete = 1043,
  kCmdStatusQueue = 1016, kCmdServerLog = 1017, kCmdEmailLog = 1048, kCmdServerRejects = 1019,
  kCmdEmailQueue = 1020, kCmdEmailRejects = 1021,
  kCmdReloadPrinter = 1024, kCmdReloadJmd = 1025, kCmdStartServer = 1009, kCmdPauseServer = 1037,
  kCmdResumeServer = 1026, kCmdShutDownServer = 1023, kCmdStartEmail = 1011, kCmdStopEmail = 1035,
  kCmdConfigure = 1007, kCmdViewDocumentation = 1039, kCmdAbout = 1031,
  kCmdHelpContents = 32450,
};
// Help commands: every id of this range opens help.
inline constexpr int kCmdHelpFirst = 32450, kCmdHelpLast = 32462;

const kit::MenuBarRes& MainMenuBar();
const kit::MenuBarRes& EmailMenuBar();

// Windows and dialogs.
inline constexpr int kResAbout = 132;
inline constexpr int kResSelectDirectory = 150;
inline constexpr int kResSplash = 90;

// The controls every dialog has.
inline constexpr int kIdOk = 1, kIdCancel = 2;

// About Orbanel Control.
inline constexpr int kAboutMaker = 3, kAboutProduct = 4, kAboutVersion = 5;
const kit::WindowRes& AboutDialogRes();

// Select Directory.
inline constexpr int kDirLabel = 3, kDirPath = 4, kDirList = 5, kDirDrives = 6, kDirDrivesLabel = 7;
const kit::WindowRes& SelectDirectoryRes();

// Select Instance of Orbanel.
inline constexpr int kResSelectInstance = 102;
inline constexpr int kSelInstLabel = 3, kSelInstList = 4;
const kit::WindowRes& SelectInstanceRes();

// Orbanel Control Configuration: the instance list.
inline constexpr int kResInstanceConfig = 121;
inline constexpr int kInstCfgLabel = 3, kInstCfgList = 4, kInstCfgEdit = 5, kInstCfgDefault = 6, kInstCfgDelete = 7;
const kit::WindowRes& InstanceConfigRes();

// Edit Orbanel Control Configuration: one instance.
inline constexpr int kResInstanceEdit = 124;
inline constexpr int kInstEditName = 3, kInstEditTitle = 4, kInstEditIni = 5, kInstEditNameLabel = 6,
                     kInstEditTitleLabel = 7, kInstEditIniLabel = 8;
const kit::WindowRes& InstanceEditRes();

// The splash window, 500 x 320 with the plain frame's metric.
kit::WindowRes SplashRes();
