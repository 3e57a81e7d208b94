// The instance dialogs: Select Instance, the instance list and the edit of one entry.
#include "qvserver/qvcntrl/resources.h"

using kit::Ctl;
using kit::WindowRes;
using kit::WinKind;

const WindowRes& SelectInstanceRes() {
  static const WindowRes res{kResSelectInstance, WinKind::kModal, "Select Instance of Orbanel", {-1, -1, 400, 260}, {
      {kSelInstLabel, Ctl::kStatic, "&Available Instances of Orbanel:", {10, 10, 280, 20}},
      {kSelInstList, Ctl::kListBox, "", {10, 35, 280, 210}},
      {kIdOk, Ctl::kDefaultButton, "OK", {305, 35, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {305, 70, 85, 28}},
  }, 0};
  return res;
}
