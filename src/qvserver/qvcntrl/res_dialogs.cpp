// The shell's windows and dialogs: About, Select Directory and the splash window.
#include "qvserver/qvcntrl/resources.h"

using kit::Ctl;
using kit::WindowRes;
using kit::WinKind;

// All three text lines, the version among them, are fixed in this table, so a new version number
// has to be entered here unless it is set through kAboutVersion at run time.
const WindowRes& AboutDialogRes() {
  static const WindowRes res{kResAbout, WinKind::kModal, "About Orbanel Control", {-1, -1, 300, 150}, {
      {kAboutMaker, Ctl::kStatic, "Vorlane Systems", {20, 15, 260, 20}},
      {kAboutProduct, Ctl::kStatic, "Orbanel Control", {20, 40, 260, 20}},
      {kAboutVersion, Ctl::kStatic, "Version 1.00 (A1)", {20, 65, 260, 20}},
      {kIdOk, Ctl::kDefaultButton, "OK", {110, 105, 80, 28}},
  }, 0};
  return res;
}

// The path line, the directory list and the drive list start empty and need filling at run time.
const WindowRes& SelectDirectoryRes() {
  static const WindowRes res{kResSelectDirectory, WinKind::kModal, "Select Directory", {-1, -1, 420, 300}, {
      {kDirLabel, Ctl::kStatic, "&Directories:", {10, 10, 250, 20}},
      {kDirPath, Ctl::kStatic, "", {10, 30, 400, 20}},
      {kDirList, Ctl::kListBox, "", {10, 55, 300, 170}},
      {kDirDrivesLabel, Ctl::kStatic, "Dri&ves:", {10, 232, 250, 20}},
      {kDirDrives, Ctl::kListButton, "", {10, 255, 300, 28}},
      {kIdOk, Ctl::kDefaultButton, "OK", {325, 55, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {325, 90, 85, 28}},
  }, 0};
  return res;
}

// Returned by value, not cached, because the height is worked out on each call: a border metric of
// 1 gives 320, a metric of 4 gives 323. The window has no controls.
WindowRes SplashRes() {
  return WindowRes{kResSplash, WinKind::kPlain, "Orbanel Control", {-1, -1, 500, 320 + kit::PlainBorderMetric() - 1}, {}, 0};
}
