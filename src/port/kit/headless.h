// The headless backend: records what the kit would show and lets a test play the user.
//
// Nothing is drawn. Every box, beep, drawing, modal dialog, file-open request and help
// topic is recorded; boxes and the file-open dialog take the answers a test queued
// (without one a box answers with its first button and the file-open dialog is
// cancelled). Timers run on a virtual clock that only Advance moves. A modal dialog runs
// the script queued for its resource id and is then closed if the script left it open.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "port/kit/backend.h"

namespace kit {

struct BoxRecord {
  BoxKind kind;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  int answer;  // index of the button taken
};

struct DrawRecord {
  Window window;
  bool clear;  // else a picture
  int x = 0, y = 0, width = 0, height = 0;
};

struct FileOpenRecord {
  std::string prompt, directory, name;
  std::vector<FileFilter> filters{};
  bool save = false;
};

class Headless : public Backend {
 public:
  // Whether Start succeeds, as a display that opens or not.
  void SetDisplay(bool present) { display_ = present; }

  // What the user does.
  void Command(Window w, int command) { UserCommand(w, command); }
  void Click(Window w, int id) { UserClick(w, id); }
  // Replaces the field's text by what the user typed, caret at its end.
  void Type(Window w, int id, std::string_view text);
  // Types text at a position of the field's text.
  void Insert(Window w, int id, int position, std::string_view text);
  void Select(Window w, int id, int index, bool doubleClick = false);
  void SelectMany(Window w, int id, const std::vector<int>& indexes) { UserListSelect(w, id, indexes, false); }
  void ScrollBar(Window w, int id, Scroll what, int position) { UserScroll(w, id, what, position); }
  void ScrollText(Window w, int id, int first) { UserTextScroll(w, id, first); }
  void Close(Window w) { UserClose(w); }
  void MouseDown(Window w, int x = 0, int y = 0) { UserMouseDown(w, x, y); }
  void Focus(Window w) { UserFocus(w, true); }
  void Update(Window w) { UserUpdate(w); }
  bool Quit(bool query) { return UserQuit(query); }
  void Help(Window w, int id = 0) { UserHelp(w, id); }
  // Alt with a letter in the window; false when no control has that mnemonic.
  bool Mnemonic(Window w, char letter) { return UserMnemonic(w, letter); }
  // Moves the virtual clock, firing every timer that falls due on the way.
  void Advance(int ms);
  std::int64_t Now() const { return now_; }

  // Answers for what is still to come.
  void QueueAnswer(int button) { answers_.push_back(button - 1); }
  // A key for the next box: Return takes its first button, Escape its last.
  enum class BoxKey { kReturn, kEscape };
  void QueueKey(BoxKey key) { answers_.push_back(key == BoxKey::kReturn ? kReturnAnswer : kEscapeAnswer); }
  void QueueFileOpen(std::optional<FileChoice> choice) { fileAnswers_.push_back(std::move(choice)); }
  // The save dialog takes its answers from the same queue.
  void QueueFileSave(std::optional<FileChoice> choice) { fileAnswers_.push_back(std::move(choice)); }
  void SelectTab(Window w, int id, int index) { UserTabSelect(w, id, index); }
  // Delivers the events other threads posted, waiting up to timeoutMs for the first when
  // none is there yet; how many were delivered.
  int DeliverPostedWaiting(int timeoutMs);
  void OnModal(int resourceId, std::function<void(Window)> script) { scripts_[resourceId].push_back(std::move(script)); }

  // What was shown.
  const std::vector<BoxRecord>& boxes() const { return boxes_; }
  const std::vector<DrawRecord>& drawings() const { return drawings_; }
  const std::vector<int>& modals() const { return modals_; }
  const std::vector<FileOpenRecord>& fileOpens() const { return fileOpens_; }
  const std::vector<std::pair<std::string, std::string>>& helpShown() const { return helpShown_; }
  int beeps() const { return beeps_; }
  int pumps() const { return pumps_; }  // how often the owner let pending events run
  bool busy() const { return busy_; }
  Window captured() const { return captured_; }
  int liveTimers() const { return static_cast<int>(timers_.size()); }
  void ClearRecords();

  // Backend.
  bool Start(std::string& failure) override {
    if (!display_) failure = "cannot open display (none)";
    return display_;
  }
  void Realize(WindowState&) override {}
  void Unrealize(WindowState& w) override;
  void WindowChanged(WindowState&) override {}
  void ControlChanged(WindowState&, ControlState&) override {}
  void MenuChanged(WindowState&) override {}
  void Invalidate(WindowState& w) override { UserUpdate(w.id); }
  void Focus(WindowState&, ControlState*) override {}
  void RunLoop() override {}
  void RunModal(WindowState& w) override;
  void Pump() override {
    ++pumps_;
    DeliverPosted();
  }
  void TimerStart(int timer, int intervalMs) override;
  void TimerStop(int timer) override { timers_.erase(timer); }
  void Beep() override { ++beeps_; }
  void Busy(bool busy) override { busy_ = busy; }
  void CaptureMouse(WindowState& w) override { captured_ = w.id; }
  void Clear(WindowState& w) override { drawings_.push_back({w.id, true}); }
  void DrawPicture(WindowState& w, const Picture& p, int x, int y) override {
    drawings_.push_back({w.id, false, x, y, p.width, p.height});
  }
  int Box(BoxKind kind, const std::string& caption, const std::string& text,
          const std::vector<std::string>& buttons) override;
  std::optional<FileChoice> FileOpen(const std::string& prompt, const std::string& directory,
                                     const std::string& name, const std::vector<FileFilter>& filters) override;
  std::optional<FileChoice> FileSave(const std::string& prompt, const std::string& directory,
                                     const std::string& name, const std::vector<FileFilter>& filters) override;
  void Wake() override;
  void HelpShow(const std::string& file, const std::string& topic) override { helpShown_.emplace_back(file, topic); }
  void HelpHide() override {}
  Rect Screen() override { return Rect{0, 0, 1280, 1024}; }

 private:
  struct TimerDue {
    int interval;
    std::int64_t due;
  };
  static constexpr int kReturnAnswer = -100, kEscapeAnswer = -101;
  bool display_ = true;
  std::int64_t now_ = 0;
  std::map<int, TimerDue> timers_;
  std::deque<int> answers_;
  std::deque<std::optional<FileChoice>> fileAnswers_;
  std::map<int, std::deque<std::function<void(Window)>>> scripts_;
  std::vector<BoxRecord> boxes_;
  std::vector<DrawRecord> drawings_;
  std::vector<int> modals_;
  std::vector<FileOpenRecord> fileOpens_;
  std::vector<std::pair<std::string, std::string>> helpShown_;
  int beeps_ = 0;
  int pumps_ = 0;
  bool busy_ = false;
  Window captured_ = kNoWindow;
  std::mutex wakeMutex_;
  std::condition_variable woken_;
  std::uint64_t wakes_ = 0;
};

// Makes a headless backend the kit's (after KitReset) and gives it for the test to drive.
Headless& InstallHeadless();

}  // namespace kit
