// The view manager's window on the kit: a dialog with the tab pages General, Options and,
// when the "Submit" settings name a host, Job Options and Submit; the prompt for each file;
// the error boxes. The other threads reach it only through events posted to it.
//
//   posted event  what it carries                       what the window does
//   kEvError      a queued ViewerError                  logs it, shows the window, a stop box
//   kEvNote       a queued text                         shows the window, a box with the text
//   kEvRefresh    -                                     the statistics
//   kEvBusy       position 1 busy, 0 idle               title and icon
//   kEvPrompt     a queued prompt                       the prompt dialog; its answer goes back
//   kEvShow       -                                     shows the window and brings it forward
#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "port/kit/kit.h"
#include "port/kit/picture.h"
#include "preview/viewer_core.h"

namespace preview {

inline constexpr int kEvError = 1, kEvNote = 2, kEvBusy = 3, kEvPrompt = 4, kEvShow = 5, kEvRefresh = 1129;

// Control and window resource ids.
enum ViewerId : int {
  kMainWindow = 1,
  kPromptWindow = 2,
  kTabs = 100,
  kHideButton = 101,
  kExitButton = 102,
  kProductText = 110,
  kVersionText = 111,
  kWaitingCount = 112,
  kShownCount = 113,
  kPromptCheck = 120,
  kPreserveCheck = 121,
  kHideCheck = 122,
  kApplyButton = 123,
  kJobNameEdit = 130,
  kJobOptionsEdit = 131,
  kJobSaveButton = 132,
  kJobReloadButton = 133,
  kHostEdit = 140,
  kInstanceEdit = 141,
  kMaskEdit = 142,
  kFileEdit = 143,
  kJobCardCheck = 144,
  kSubmitButton = 145,
  kSubmitReloadButton = 146,
  kSubmitSaveButton = 147,
  kBrowseButton = 148,
  kPromptFileText = 200,
  kPromptViewButton = 201,
  kPromptSaveButton = 202,
  kPromptDeleteButton = 203,
  kPromptCancelButton = 204,
  kPromptAlwaysCheck = 205,
};

class ViewerWindow {
 public:
  ViewerWindow(ViewerSettings& settings, ViewerLog& log, std::string version);
  ~ViewerWindow();
  // Makes the window (shown unless hidden is asked for); false when it cannot.
  bool Create(bool hidden);
  kit::Window window() const { return window_; }
  // The hooks through which the view manager's threads reach this window.
  ViewerHooks Hooks();
  void Attach(ViewManager* manager) { manager_ = manager; }
  // From any thread: brings the window forward (a second start asked for it).
  void PostShow();
  // From any thread: ends the program once what was posted before has been shown.
  void PostQuit();
  // The prompt answers "not view" from now on (the program is ending).
  void Closing();

 private:
  bool Handle(kit::Window w, const kit::Event& e);
  void OnControl(int id);
  void OnPosted(const kit::Event& e);
  void ShowError(const ViewerError& e);
  void ShowNote(const std::string& text);
  void BringForward();
  void SetBusy(bool busy);
  void Refresh();
  void LoadOptions();
  void LoadJob();
  void LoadSubmit();
  void BuildPages();
  bool SaveSubmit();
  void AskToQuit();
  bool RunPrompt(const PromptRequest& request);
  bool PromptHook(const PromptRequest& request);
  int Queue(std::function<void()> work);

  ViewerSettings& settings_;
  ViewerLog& log_;
  std::string version_;
  ViewManager* manager_ = nullptr;
  kit::Window window_ = kit::kNoWindow;
  kit::Picture idle_, busy_;
  std::mutex mutex_;
  std::map<int, std::function<void()>> queued_;  // posted work, by the event's position
  int nextQueued_ = 1;
  bool closing_ = false;
  std::map<int, std::shared_ptr<std::promise<bool>>> prompts_;
};

// The prompt dialog's second line: the file's name, "from" and the source, "via" and the
// host, or "was residing in the preview directory".
std::string PromptFileLine(const PromptRequest& r, const std::string& hostShown);

}  // namespace preview
