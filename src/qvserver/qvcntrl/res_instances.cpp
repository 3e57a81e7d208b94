// The instance dialogs: Select Instance, the instance list and the edit of one entry.
#include "qvserver/qvcntrl/resources.h"

using kit::Ctl;
using kit::WindowRes;
using kit::WinKind;

// The list starts empty and needs its instances filled in at run time. OK is the default button
// here, unlike in the instance list below.
const WindowRes& SelectInstanceRes() {
  static const WindowRes res{kResSelectInstance, WinKind::kModal, "Select Instance of Orbanel", {-1, -1, 400, 260}, {
      {kSelInstLabel, Ctl::kStatic, "&Available Instances of Orbanel:", {10, 10, 280, 20}},
      {kSelInstList, Ctl::kListBox, "", {10, 35, 280, 210}},
      {kIdOk, Ctl::kDefaultButton, "OK", {305, 35, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {305, 70, 85, 28}},
  }, 0};
  return res;
}

// Edit is the default button, so OK is an ordinary one and the default action opens an entry
// rather than closing the dialog. The letters marked with & (I, E, M, D) differ from each other; a
// new button needs one that is still free.
const WindowRes& InstanceConfigRes() {
  static const WindowRes res{kResInstanceConfig, WinKind::kModal, "Orbanel Control Configuration", {-1, -1, 420, 260}, {
      {kInstCfgLabel, Ctl::kStatic, "&Instances of Orbanel:", {10, 10, 280, 20}},
      {kInstCfgList, Ctl::kListBox, "", {10, 35, 290, 210}},
      {kInstCfgEdit, Ctl::kDefaultButton, "&Edit...", {315, 35, 95, 28}},
      {kInstCfgDefault, Ctl::kButton, "&Make Default", {315, 70, 95, 28}},
      {kInstCfgDelete, Ctl::kButton, "&Delete", {315, 105, 95, 28}},
      {kIdOk, Ctl::kButton, "OK", {315, 180, 95, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {315, 215, 95, 28}},
  }, 0};
  return res;
}

// Rows are 35 units apart with each label 3 below the top of its field. The last field ends at 106
// and the buttons start at 150, which leaves room for one more row at y 117 without changing the
// height.
const WindowRes& InstanceEditRes() {
  static const WindowRes res{kResInstanceEdit, WinKind::kModal, "Edit Orbanel Control Configuration", {-1, -1, 460, 200}, {
      {kInstEditNameLabel, Ctl::kStatic, "&Name:", {10, 15, 130, 20}},
      {kInstEditName, Ctl::kEdit, "", {145, 12, 300, 24}},
      {kInstEditTitleLabel, Ctl::kStatic, "&Description:", {10, 50, 130, 20}},
      {kInstEditTitle, Ctl::kEdit, "", {145, 47, 300, 24}},
      {kInstEditIniLabel, Ctl::kStatic, "&Configuration file:", {10, 85, 130, 20}},
      {kInstEditIni, Ctl::kEdit, "", {145, 82, 300, 24}},
      {kIdOk, Ctl::kDefaultButton, "OK", {140, 150, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {235, 150, 85, 28}},
  }, 0};
  return res;
}
