// The viewer windows: the log window, the process chooser and the rejected-file viewer.
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"

using kit::Ctl;
using kit::WindowRes;
using kit::WinKind;

const WindowRes& LogWindowRes() {
  // The title still holds %s, which has to be filled in before it is shown. The text ends at 5 +
  // 697 = 702, where the separate scroll bar begins, so the two must be moved or resized together.
  static const WindowRes res{kResLogWindow, WinKind::kDocument, "Log File for %s", {-1, -1, 760, 520}, {
      {kLogLabel, Ctl::kStatic, "Log file:", {5, 5, 600, 20}},
      {kLogText, Ctl::kTextView, "", {5, 30, 697, 435}},
      {kLogVScroll, Ctl::kScrollBar, "", {702, 30, 21, 435}},
      {kLogClose, Ctl::kDefaultButton, "Close", {255, 480, 85, 28}},
      {kLogRefresh, Ctl::kButton, "Refresh", {365, 480, 85, 28}},
  }, 0};
  return res;
}

const WindowRes& SelectProcessRes() {
  // The one modal window of the three. It uses the shared kIdOk and kIdCancel, so its own ids
  // start at 3.
  static const WindowRes res{kResSelectProcess, WinKind::kModal, "Select Process", {-1, -1, 400, 260}, {
      {kSelProcLabel, Ctl::kStatic, "&Available Processes:", {10, 10, 280, 20}},
      {kSelProcList, Ctl::kListBox, "", {10, 35, 280, 210}},
      {kIdOk, Ctl::kDefaultButton, "OK", {305, 35, 85, 28}},
      {kIdCancel, Ctl::kButton, "Cancel", {305, 70, 85, 28}},
  }, 0};
  return res;
}

const WindowRes& FileViewerRes() {
  // Text and scroll bar sit as in the log window, but the ids differ: close is 3 here and 1 there,
  // the text 1 here and 3 there.
  static const WindowRes res{kResFileViewer, WinKind::kDocument, "View Rejected File", {-1, -1, 760, 520}, {
      {kViewLabel, Ctl::kStatic, "Rejected file:", {5, 5, 600, 20}},
      {kViewText, Ctl::kTextView, "", {5, 30, 697, 435}},
      {kViewVScroll, Ctl::kScrollBar, "", {702, 30, 21, 435}},
      {kViewClose, Ctl::kDefaultButton, "Close", {310, 480, 85, 28}},
  }, 0};
  return res;
}
