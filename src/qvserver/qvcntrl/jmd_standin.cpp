/*
 * Keeps the editor's shared state: the window in each slot and the flag for unsaved changes.
 * JmdCheckSaved is the gate before the caller goes on: it settles the flag, then has the open
 * windows destroyed.
 */
#include "qvserver/qvcntrl/jmd_standin.h"

#include <array>

#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/resources.h"

namespace {

std::array<kit::Window, kEditorSlotCount> g_slots{};
bool g_dirty = false;

// Closes the database and every editor window.
void JmdCloseAll() {
  for (kit::Window& w : g_slots) {
    // The slot is cleared after the destruction, so code that runs while the window goes still
    // finds it there.
    if (w != kit::kNoWindow) kit::WinDestroy(w);
    w = kit::kNoWindow;
  }
}

}  // namespace

bool EditorWindowFind(kit::Window w, int& slot) {
  for (int i = 0; i < kEditorSlotCount; ++i) {
    // Unused slots hold kNoWindow, so without this test that value would match the first unused
    // slot.
    if (w != kit::kNoWindow && g_slots[static_cast<std::size_t>(i)] == w) {
      slot = i;
      return true;
    }
  }
  return false;
}

void EditorWindowSet(EditorKind kind, kit::Window w) { g_slots[static_cast<std::size_t>(kind)] = w; }

kit::Window EditorWindowGet(EditorKind kind) { return g_slots[static_cast<std::size_t>(kind)]; }

void JmdSetDirty() { g_dirty = true; }

bool JmdIsDirty() { return g_dirty; }

bool JmdCheckSaved() {
  if (g_dirty) {
    const int answer = kit::QuestionBox(ConsoleMsgText(kMsgCaption), ConsoleMsgText(kMsgSaveChanges),
                                        ConsoleMsgText(kMsgButtonSave), ConsoleMsgText(kMsgButtonDiscard),
                                        ConsoleMsgText(kMsgButtonCancel));
    // Cancel is the third button; the flag and the windows stay as they were.
    if (answer == 3) return false;
    if (answer == 1) JmdSaveCommand();
  }
  g_dirty = false;
  JmdCloseAll();
  return true;
}

void JmdSaveCommand() { g_dirty = false; }

void JmdEditMenuState(kit::Window w) {
  int slot = 0;
  const bool on = EditorWindowFind(w, slot);
  for (int command : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete}) kit::MenuEnable(kit::TaskWindow(), command, on);
}
