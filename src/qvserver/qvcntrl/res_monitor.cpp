// The monitor windows: status and queue, rejected files, the e-mail agent's queue. Each
// label is the header drawn above its list.
#include "qvserver/qvcntrl/resources_views.h"

using kit::Ctl;
using kit::WindowRes;
using kit::WinKind;

// The table is a function-local static: the first call builds it and later calls return the same
// object, so the reference holds until the program ends.
const WindowRes& StatusWindowRes() {
  // Rectangles are x, y, width and height: the list ends at 5 + 655 = 660, ten short of the
  // button.
  static const WindowRes res{kResStatusWindow, WinKind::kDocument, "Orbanel Status and Queue", {-1, -1, 760, 420}, {
      {kStatusLabel, Ctl::kStatic, "Instance name / Collector directory              Status / File list", {5, 5, 600, 20}},
      {kStatusList, Ctl::kListBox, "", {5, 30, 655, 385}},
      {kStatusClose, Ctl::kDefaultButton, "Close", {670, 140, 80, 28}},
  }, 0};
  return res;
}

const WindowRes& RejectWindowRes() {
  // One table serves both the server's and the e-mail agent's rejects, so the label carries no
  // text of its own.
  static const WindowRes res{kResRejectWindow, WinKind::kDocument, "Rejected Files", {-1, -1, 560, 360}, {
      {kRejectLabel, Ctl::kStatic, "", {15, 10, 400, 20}},
      {kRejectList, Ctl::kListBox, "", {15, 35, 445, 310}},
      {kRejectClose, Ctl::kDefaultButton, "Close", {470, 110, 80, 28}},
      {kRejectRefresh, Ctl::kButton, "Refresh", {470, 162, 80, 28}},
      {kRejectView, Ctl::kButton, "View File", {470, 214, 80, 28}},
  }, 0};
  return res;
}

const WindowRes& EmailQueueRes() {
  // Ids differ from the reject window's: 2 is the list here but the refresh button there.
  static const WindowRes res{kResEmailQueue, WinKind::kDocument, "E-Mail Agent Queue", {-1, -1, 560, 360}, {
      {kQueueLabel, Ctl::kStatic, "", {15, 10, 400, 20}},
      {kQueueList, Ctl::kListBox, "", {15, 35, 445, 310}},
      {kQueueClose, Ctl::kDefaultButton, "Close", {470, 150, 80, 28}},
      {kQueueRefresh, Ctl::kButton, "Refresh", {470, 202, 80, 28}},
  }, 0};
  return res;
}
