/*
 * Opens the editor's list windows and the job window and handles their events. A list kind has at
 * most one window, found through its editor slot, and its kind travels as window data from
 * creation to the later events. The job window gets its mode and job name through g_pending, which
 * must be filled before the window is created. Both handlers deal with their own events first and
 * leave the rest to CommonEvent.
 */
#include "qvserver/qvcntrl/jmd_windows.h"

#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/jmd_dialogs.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"

namespace {


// Title, Edit, New, Delete and the heading of each list kind.
struct ListTexts {
  int title, edit, add, remove, heading;
};
// Indexed by list kind, 0 to 3; the job window sets its own texts. Kinds 2 and 3 share the button
// texts 271 to 273 and differ in title and heading.
constexpr ListTexts kListTexts[] = {
    {262, 263, 264, 265, 278}, {266, 267, 268, 269, 279}, {270, 271, 272, 273, 280}, {274, 271, 272, 273, 281}};

struct PendingJobWindow {
  JobWindowMode mode = JobWindowMode::kEdit;
  std::string jobName;
};
// Hands the mode and job name to the job window's create event, as the window data holds only the
// kind.
PendingJobWindow g_pending;

void JMDListSetTitles(kit::Window w, int kind) {
  const ListTexts& t = kListTexts[kind];
  kit::WinSetTitle(w, ConsoleMsgText(t.title));
  kit::CtlSetText(w, kListEdit, ConsoleMsgText(t.edit));
  kit::CtlSetText(w, kListNew, ConsoleMsgText(t.add));
  kit::CtlSetText(w, kListDelete, ConsoleMsgText(t.remove));
  kit::CtlSetText(w, kListHeading, ConsoleMsgText(t.heading));
}

// The destroy events call JMDListFree too, so it has to accept a window whose list is already
// freed.
void CloseList(kit::Window w) {
  JMDListFree(w);
  kit::WinDestroy(w);
}

// The events both kinds of window share; true when handled.
bool CommonEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kFocus:
      // The Edit menu follows the focus: losing it passes kNoWindow, which disables the commands.
      JmdEditMenuState(e.gained ? w : kit::kNoWindow);
      return true;
    case kit::Ev::kClose:
      CloseList(w);
      return true;
    case kit::Ev::kControl:
      switch (e.id) {
        case kListClose: CloseList(w); return true;
        case kListDelete: JmdDeleteRows(w, true); return true;
        case kListPrevious: JMDListPage(w, false); JmdEditMenuState(w); return true;
        case kListNext: JMDListPage(w, true); JmdEditMenuState(w); return true;
        default: return false;
      }
    default:
      return false;
  }
}

}  // namespace

void JMDEditorShowList(int kind) {
  const kit::Window open = EditorWindowGet(static_cast<EditorKind>(kind));
  // A second window of the kind would replace the first in its slot, so the open one gets the
  // focus instead.
  if (open != kit::kNoWindow) {
    kit::WinSetFocus(open);
    return;
  }
  const kit::Window w = kit::WinCreate(ListWindowRes(), kit::TaskWindow(), JmdListWindowEvent, kind);
  if (w == kit::kNoWindow) MsgWarn(kMsgWindowNotCreated);
}

kit::Window JMDJobWindowOpen(kit::Window jobsList, JobWindowMode mode, const std::string& jobName) {
  g_pending = {mode, jobName};
  const kit::Window w = kit::WinCreate(JobWindowRes(), kit::TaskWindow(), JmdJobWindowEvent, kStepsKind);
  if (w == kit::kNoWindow) {
    MsgWarn(kMsgWindowNotCreated);
    return w;
  }
  // Done only once the job window exists, since that window's destroy event enables the jobs list
  // again; after a failed creation nothing would.
  if (jobsList != kit::kNoWindow) kit::WinEnable(jobsList, false);
  return w;
}

bool JmdListWindowEvent(kit::Window w, const kit::Event& e) {
  const int kind = static_cast<int>(kit::WinGetData(w));
  switch (e.type) {
    case kit::Ev::kCreate:
      // The slot is filled first, because JmdEditMenuState below recognizes an editor window by
      // it.
      EditorWindowSet(static_cast<EditorKind>(kind), w);
      SetSystemFont(w);
      JMDListSetTitles(w, kind);
      // The columns of the lines line up only in a fixed-pitch font.
      kit::WinSetFont(w, kit::FixedFont());
      JMDListCreate(w, kind);
      JmdEditMenuState(w);
      return true;
    case kit::Ev::kDestroy:
      HelpForgetWindow(w);
      JMDListFree(w);
      JMDEditorForget(w);
      JmdEditMenuState(kit::kNoWindow);
      return true;
    case kit::Ev::kControl:
      if (e.id == kListBox) {
        // The edit comes before the menu update, so the commands reflect the list as the edit left
        // it.
        if (e.doubleClick) JmdEditSelected(w);
        JmdEditMenuState(w);
        return true;
      }
      if (e.id == kListEdit) return JmdEditSelected(w), true;
      if (e.id == kListNew) return JmdNewRow(w), true;
      break;
    default:
      break;
  }
  CommonEvent(w, e);
  return true;
}

bool JmdJobWindowEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kCreate: {
      EditorWindowSet(EditorKind::kJobSteps, w);
      SetSystemFont(w);
      const PendingJobWindow open = g_pending;
      kit::WinSetTitle(w, ConsoleMsgText(open.mode == JobWindowMode::kEdit ? kMsgJobTitleEdit : kMsgJobTitleNew));
      kit::CtlSetText(w, kListJobLabel, ConsoleMsgText(kMsgJobLabel));
      kit::CtlSetText(w, kListHeading, ConsoleMsgText(kMsgJobHeading1));
      kit::CtlSetText(w, kListHeading2, ConsoleMsgText(kMsgJobHeading2));
      kit::WinSetFont(w, kit::FixedFont());
      if (open.mode == JobWindowMode::kPaste) {
        JMDJobWindowPaste(w, open.jobName);
      } else {
        JMDJobWindowLoad(w, open.jobName);
      }
      // The first step is selected; a job without steps shows its blank line unselected.
      if (const JMDListState* s = JMDListGet(w); s && s->total > 0) kit::ListSelect(w, kListBox, 0);
      kit::CtlSetFocus(w, kListBox);
      JmdEditMenuState(w);
      return true;
    }
    case kit::Ev::kDestroy: {
      HelpForgetWindow(w);
      JMDListFree(w);
      JMDEditorForget(w);
      // The jobs list may be gone already, for instance when all editor windows are closed in slot
      // order; jobs is then kNoWindow and the Edit commands are disabled.
      const kit::Window jobs = EditorWindowGet(EditorKind::kJobs);
      if (jobs != kit::kNoWindow) {
        kit::WinEnable(jobs, true);
        kit::WinSetFocus(jobs);
      }
      JmdEditMenuState(jobs);
      return true;
    }
    case kit::Ev::kControl:
      switch (e.id) {
        case kListBox:
          // A broken selection is cleared first, so the edit and the menu state below see one
          // block or nothing.
          JmdSelectionContiguous(w);
          if (e.doubleClick) JmdEditStep(w);
          JmdEditMenuState(w);
          return true;
        case kListEdit: JmdEditStep(w); return true;
        case kListNew: JmdNewStep(w); return true;
        case kListUp: JmdMoveSteps(w, false); return true;
        case kListDown: JmdMoveSteps(w, true); return true;
        default: break;
      }
      break;
    default:
      break;
  }
  CommonEvent(w, e);
  return true;
}
