// The view manager's window, its pages, the prompt and the error boxes.
#include "preview/viewer_window.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "port/net_socket.h"
#include "preview/viewer_strings.h"
#include "preview/viewer_submit.h"

namespace preview {

namespace {

namespace fs = std::filesystem;
using kit::Ctl;

// 16 by 16, one colour with a dark rim: green when idle, red when busy.
kit::Picture Icon(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  kit::Picture p{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
      p.rgb.push_back(rim ? 40 : r);
      p.rgb.push_back(rim ? 40 : g);
      p.rgb.push_back(rim ? 40 : b);
    }
  return p;
}

// The last number of a control is its tab page: 1 General, 2 Options, 3 Job Options, 4 Submit. It
// must match the order in which BuildPages adds the pages. Labels and frames that no code
// addresses have id 0.
kit::WindowRes MainRes() {
  kit::WindowRes res{.id = kMainWindow, .kind = kit::WinKind::kDialog, .title = std::string(text::kIdle),
                     .rect = {-1, -1, 460, 340}};
  res.controls = {
      {kTabs, Ctl::kTabs, "", {5, 5, 450, 290}},
      {kHideButton, Ctl::kButton, "&Hide", {280, 305, 80, 28}},
      {kExitButton, Ctl::kButton, "E&xit", {370, 305, 80, 28}},
      // General
      {0, Ctl::kGroupBox, std::string(text::kAbout), {15, 52, 430, 86}, 1},
      {kProductText, Ctl::kStatic, std::string(text::kProduct), {25, 68, 400, 22}, 1},
      {0, Ctl::kStatic, std::string(text::kVersionLabel), {25, 98, 120, 22}, 1},
      {kVersionText, Ctl::kStatic, "", {150, 98, 200, 22}, 1},
      {0, Ctl::kGroupBox, std::string(text::kStatistics), {15, 158, 430, 86}, 1},
      {0, Ctl::kStatic, std::string(text::kWaiting), {25, 174, 200, 22}, 1},
      {kWaitingCount, Ctl::kStatic, "0", {230, 174, 100, 22}, 1},
      {0, Ctl::kStatic, std::string(text::kShown), {25, 204, 200, 22}, 1},
      {kShownCount, Ctl::kStatic, "0", {230, 204, 100, 22}, 1},
      // Options
      {kPromptCheck, Ctl::kCheckBox, std::string(text::kPrompt), {25, 50, 400, 24}, 2},
      {kPreserveCheck, Ctl::kCheckBox, std::string(text::kPreserve), {25, 85, 400, 24}, 2},
      {kHideCheck, Ctl::kCheckBox, std::string(text::kHide), {25, 120, 400, 24}, 2},
      {kApplyButton, Ctl::kButton, "&Apply", {345, 245, 90, 28}, 2},
      // Job Options
      {0, Ctl::kStatic, std::string(text::kJobName), {25, 50, 130, 24}, 3},
      {kJobNameEdit, Ctl::kEdit, "", {160, 50, 270, 24}, 3},
      {0, Ctl::kStatic, std::string(text::kJobParameters), {25, 85, 130, 24}, 3},
      {kJobOptionsEdit, Ctl::kEdit, "", {160, 85, 270, 24}, 3},
      {kJobSaveButton, Ctl::kButton, "Sa&ve", {245, 245, 90, 28}, 3},
      {kJobReloadButton, Ctl::kButton, "&Reload", {345, 245, 90, 28}, 3},
      // Submit
      {0, Ctl::kStatic, std::string(text::kHostName), {25, 45, 110, 24}, 4},
      {kHostEdit, Ctl::kEdit, "", {140, 45, 290, 24}, 4},
      {0, Ctl::kStatic, std::string(text::kInstance), {25, 75, 110, 24}, 4},
      {kInstanceEdit, Ctl::kEdit, "", {140, 75, 290, 24}, 4},
      {0, Ctl::kStatic, std::string(text::kFileType), {25, 105, 110, 24}, 4},
      {kMaskEdit, Ctl::kEdit, "", {140, 105, 290, 24}, 4},
      {0, Ctl::kStatic, std::string(text::kFileName), {25, 135, 110, 24}, 4},
      {kFileEdit, Ctl::kEdit, "", {140, 135, 290, 24}, 4},
      {kJobCardCheck, Ctl::kCheckBox, std::string(text::kSupplyJobCard), {140, 170, 250, 24}, 4},
      {kSubmitButton, Ctl::kButton, "S&ubmit", {25, 245, 90, 28}, 4},
      {kSubmitReloadButton, Ctl::kButton, "Re&load", {125, 245, 90, 28}, 4},
      {kSubmitSaveButton, Ctl::kButton, "Sa&ve", {225, 245, 90, 28}, 4},
      {kBrowseButton, Ctl::kButton, std::string(text::kBrowse), {325, 245, 110, 28}, 4},
  };
  return res;
}

kit::WindowRes PromptRes(const std::string& fileLine) {
  kit::WindowRes res{.id = kPromptWindow, .kind = kit::WinKind::kModal, .title = std::string(text::kCaption),
                     .rect = {-1, -1, 520, 250}};
  res.controls = {
      {0, Ctl::kStatic, std::string(text::kReceived), {15, 10, 490, 22}},
      {kPromptFileText, Ctl::kStatic, fileLine, {15, 35, 490, 22}},
      {0, Ctl::kStatic, std::string(text::kWhatToDo), {15, 65, 490, 22}},
      {kPromptViewButton, Ctl::kDefaultButton, std::string(text::kView), {15, 95, 300, 28}},
      {kPromptSaveButton, Ctl::kButton, std::string(text::kSave), {15, 128, 300, 28}},
      {kPromptDeleteButton, Ctl::kButton, std::string(text::kDelete), {15, 161, 300, 28}},
      {kPromptCancelButton, Ctl::kButton, "Cancel", {405, 95, 100, 28}},
      {kPromptAlwaysCheck, Ctl::kCheckBox, std::string(text::kAlwaysAsk), {15, 210, 400, 24}},
  };
  return res;
}

// The host's official name when it resolves, else the text received.
std::string HostShown(const std::string& host) {
  if (host.empty()) return host;
  auto h = port::NetResolveV4(host);
  return h && !h->name.empty() ? h->name : host;
}

}  // namespace

// For /w/a.dat with source JOB1 and host h1 this gives "a.dat from JOB1 via h1"; with the host
// alone "a.dat via h1", and with neither "a.dat was residing in the preview directory".
std::string PromptFileLine(const PromptRequest& r, const std::string& hostShown) {
  std::string line = fs::path(r.path).filename().string();
  if (!r.source.empty()) line += " " + std::string(text::kFrom) + " " + r.source;
  if (!hostShown.empty()) line += " " + std::string(text::kVia) + " " + hostShown;
  if (r.source.empty() && hostShown.empty()) line += " " + std::string(text::kResiding);
  return line;
}

ViewerWindow::ViewerWindow(ViewerSettings& settings, ViewerLog& log, std::string version)
    : settings_(settings), log_(log), version_(std::move(version)), idle_(Icon(40, 170, 60)), busy_(Icon(210, 40, 40)) {}

ViewerWindow::~ViewerWindow() {
  Closing();
  if (kit::WinExists(window_)) kit::WinDestroy(window_);
}

// The handler keeps a pointer to this object, which must therefore stay where it is while the
// window lives. window_ is set only when WinCreate returns, so the steps that fill the controls
// come after it.
bool ViewerWindow::Create(bool hidden) {
  window_ = kit::WinCreate(MainRes(), kit::kNoWindow, [this](kit::Window w, const kit::Event& e) { return Handle(w, e); });
  if (window_ == kit::kNoWindow) return false;
  kit::CtlSetText(window_, kVersionText, version_);
  kit::WinSetIcon(window_, idle_);
  BuildPages();
  LoadOptions();
  LoadJob();
  LoadSubmit();
  Refresh();
  if (hidden) kit::WinIconify(window_);
  return true;
}

// Runs once, from Create, so a host name that is added or cleared later changes the pages at the
// next start only. A missing and an empty name both leave out the last two pages.
void ViewerWindow::BuildPages() {
  std::vector<std::string> pages = {std::string(text::kGeneral), std::string(text::kOptions)};
  if (auto host = settings_.SubText("Submit", "Host Name"); host && !host->empty()) {
    pages.emplace_back(text::kJobOptions);
    pages.emplace_back(text::kSubmit);
  }
  kit::TabSetPages(window_, kTabs, pages);
}

// Stores work for the window thread and returns the token that an event carries as its position.
// The work is in the map before the event is posted, so OnPosted finds it even when it runs at
// once.
int ViewerWindow::Queue(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  const int token = nextQueued_++;
  queued_[token] = std::move(work);
  return token;
}

// Each hook posts an event whose position is a token, not a value: the busy flag, too, travels
// inside the queued work. Errors and texts are captured by copy, since the caller's object may be
// gone when the window thread gets to them. The prompt hook alone waits for an answer.
ViewerHooks ViewerWindow::Hooks() {
  ViewerHooks h;
  h.error = [this](const ViewerError& e) {
    kit::PostEvent(window_, kit::Event{.id = kEvError, .position = Queue([this, e] { ShowError(e); })});
  };
  h.note = [this](const std::string& t) {
    kit::PostEvent(window_, kit::Event{.id = kEvNote, .position = Queue([this, t] { ShowNote(t); })});
  };
  h.refresh = [this] { kit::PostEvent(window_, kit::Event{.id = kEvRefresh, .position = Queue([this] { Refresh(); })}); };
  h.busy = [this](bool b) {
    kit::PostEvent(window_, kit::Event{.id = kEvBusy, .position = Queue([this, b] { SetBusy(b); })});
  };
  h.prompt = [this](const PromptRequest& r) { return PromptHook(r); };
  return h;
}

void ViewerWindow::PostShow() {
  kit::PostEvent(window_, kit::Event{.id = kEvShow, .position = Queue([this] { BringForward(); })});
}

void ViewerWindow::PostQuit() {
  // The id kEvShow serves here too, because OnPosted looks only at the position.
  kit::PostEvent(window_, kit::Event{.id = kEvShow, .position = Queue([this] {
                                       Closing();
                                       kit::AppQuit();
                                     })});
}

// Answers each waiting prompt with false and bars new ones. PromptHook tests closing_ and
// registers its promise under the same lock, so a prompt is either answered here or refused there.
// Emptying the map also keeps a dialog that ends later from setting a promise twice, which would
// throw. A second call finds no prompts left to answer.
void ViewerWindow::Closing() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  for (auto& [token, promise] : prompts_) promise->set_value(false);
  prompts_.clear();
}

// On the display thread: the window thread runs the dialog; this one waits for its answer.
bool ViewerWindow::PromptHook(const PromptRequest& r) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> future = answer->get_future();
  int token = 0;
  {
    // The lock ends with this block, before the post and the wait: OnPosted takes the same mutex
    // on the window thread, and holding it through the wait would block both threads for good.
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    // Taken here and not through Queue, which locks the mutex itself; the work also has to know
    // its own token to find its promise.
    token = nextQueued_++;
    prompts_[token] = answer;
    queued_[token] = [this, r, token] {
      const bool view = RunPrompt(r);
      // Locked only after the dialog has ended, so that Closing can answer while it is open. If it
      // did, the entry is gone and the user's choice is dropped.
      std::lock_guard lock(mutex_);
      if (auto it = prompts_.find(token); it != prompts_.end()) {
        it->second->set_value(view);
        prompts_.erase(it);
      }
    };
  }
  kit::PostEvent(window_, kit::Event{.id = kEvPrompt, .position = token});
  return future.get();
}

bool ViewerWindow::Handle(kit::Window, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kPosted: OnPosted(e); break;
    case kit::Ev::kControl: OnControl(e.id); break;
    case kit::Ev::kClose: AskToQuit(); break;
    default: break;
  }
  return true;
}

// Takes the work out of the map under the lock and runs it after the lock is released, because a
// prompt's work locks the mutex again and may stay open for long. Each piece runs once; an unknown
// token is ignored.
void ViewerWindow::OnPosted(const kit::Event& e) {
  std::function<void()> work;
  {
    std::lock_guard lock(mutex_);
    auto it = queued_.find(e.position);
    if (it == queued_.end()) return;
    work = std::move(it->second);
    queued_.erase(it);
  }
  work();
}

void ViewerWindow::ShowError(const ViewerError& e) {
  const std::string textShown = ViewerErrorText(e);
  // The log gets only the detail, or the system's text for the code when there is none, while the
  // box shows the full text. Error 22 from SubmitFile has no detail and so logs the system text.
  log_.Write((e.detail.empty() ? SystemErrorText(e.code) : e.detail) + "\n");
  BringForward();
  kit::ErrorBox(text::kCaption, textShown);
}

void ViewerWindow::ShowNote(const std::string& t) {
  BringForward();
  kit::NoteBox(text::kCaption, t);
}

void ViewerWindow::BringForward() {
  kit::WinShow(window_, true);
  kit::WinSetFocus(window_);
}

void ViewerWindow::SetBusy(bool busy) {
  kit::WinSetTitle(window_, busy ? text::kBusy : text::kIdle);
  kit::WinSetIcon(window_, busy ? busy_ : idle_);
}

void ViewerWindow::Refresh() {
  if (!manager_) return;
  kit::CtlSetText(window_, kWaitingCount, std::to_string(manager_->waiting()));
  kit::CtlSetText(window_, kShownCount, std::to_string(manager_->shown()));
}

// Reading a missing value also writes its default, so this can create the three settings. Apply is
// disabled afterwards, as the boxes now agree with what is stored.
void ViewerWindow::LoadOptions() {
  kit::CtlSetChecked(window_, kPromptCheck, settings_.YesNo("Prompt"));
  kit::CtlSetChecked(window_, kPreserveCheck, settings_.YesNo("Preserve"));
  kit::CtlSetChecked(window_, kHideCheck, settings_.YesNo("Hide"));
  kit::CtlEnable(window_, kApplyButton, false);
}

void ViewerWindow::LoadJob() {
  kit::CtlSetText(window_, kJobNameEdit, settings_.SubText("Job", "Job Name").value_or(""));
  kit::CtlSetText(window_, kJobOptionsEdit, settings_.SubText("Job", "Job Options").value_or(""));
}

// The file name and the job card box have no setting and are left as they are; the stored
// directory serves only the Browse dialog.
void ViewerWindow::LoadSubmit() {
  kit::CtlSetText(window_, kHostEdit, settings_.SubText("Submit", "Host Name").value_or(""));
  kit::CtlSetText(window_, kInstanceEdit, settings_.SubText("Submit", "Orbanel Instance").value_or(""));
  kit::CtlSetText(window_, kMaskEdit, settings_.SubText("Submit", "File Mask").value_or(""));
}

// Saves the directory part of the file name, not the name: "/d/a.txt" stores "/d", and a bare or
// empty name stores an empty directory. Stops at the first value that fails, with those before it
// already written.
bool ViewerWindow::SaveSubmit() {
  const std::string file = kit::CtlGetText(window_, kFileEdit);
  const std::pair<const char*, std::string> values[] = {
      {"Host Name", kit::CtlGetText(window_, kHostEdit)},
      {"Orbanel Instance", kit::CtlGetText(window_, kInstanceEdit)},
      {"File Directory", fs::path(file).parent_path().string()},
      {"File Mask", kit::CtlGetText(window_, kMaskEdit)},
  };
  for (const auto& [name, value] : values)
    if (!settings_.SetSubText("Submit", name, value)) {
      ShowError(ViewerError{18, name, errno});
      return false;
    }
  return true;
}

void ViewerWindow::OnControl(int id) {
  switch (id) {
    case kPromptCheck:
    case kPreserveCheck:
    case kHideCheck:
      // The tick is changed here, not by the control itself. Apply is enabled by any click, even
      // one that brings back the stored state.
      kit::CtlSetChecked(window_, id, !kit::CtlChecked(window_, id));
      kit::CtlEnable(window_, kApplyButton, true);
      break;
    case kApplyButton: {
      const std::pair<int, const char*> boxes[] = {{kPromptCheck, "Prompt"}, {kPreserveCheck, "Preserve"}, {kHideCheck, "Hide"}};
      for (const auto& [box, name] : boxes)
        if (!settings_.SetYesNo(name, kit::CtlChecked(window_, box))) return ShowError(ViewerError{18, name, errno});
      kit::CtlEnable(window_, kApplyButton, false);
      break;
    }
    case kJobSaveButton: {
      const std::pair<const char*, std::string> values[] = {{"Job Name", kit::CtlGetText(window_, kJobNameEdit)},
                                                            {"Job Options", kit::CtlGetText(window_, kJobOptionsEdit)}};
      // Both values are checked before either is written, so a bad one leaves the stored pair
      // untouched. Line ends are refused because the two values form one job card line, and
      // SubmitFile would reject them.
      for (const auto& [name, value] : values)
        if (value.empty() || value.size() > 259 || value.find_first_of("\r\n") != std::string::npos) return;
      for (const auto& [name, value] : values)
        if (!settings_.SetSubText("Job", name, value)) return ShowError(ViewerError{18, name, errno});
      break;
    }
    case kJobReloadButton: LoadJob(); break;
    case kSubmitReloadButton: LoadSubmit(); break;
    case kSubmitSaveButton: SaveSubmit(); break;
    case kJobCardCheck: kit::CtlSetChecked(window_, id, !kit::CtlChecked(window_, id)); break;
    case kSubmitButton: {
      // Saving comes first and a failure stops the submit. The job card is read from the settings,
      // not from the edit fields, so changes on the Job Options page count only once saved there.
      if (!SaveSubmit()) return;
      SubmitRequest r{kit::CtlGetText(window_, kHostEdit), kit::CtlGetText(window_, kInstanceEdit),
                      kit::CtlGetText(window_, kFileEdit), kit::CtlChecked(window_, kJobCardCheck)};
      if (auto e = SubmitFile(r, settings_)) ShowError(*e);
      break;
    }
    case kBrowseButton: {
      std::string mask = kit::CtlGetText(window_, kMaskEdit);
      std::vector<kit::FileFilter> filters;
      if (!mask.empty()) filters.push_back({std::string(text::kDataFiles), mask});
      filters.push_back({std::string(text::kAllFilesBrowse), "*.*"});
      auto choice = kit::FileOpenDialog(text::kFileToSubmit, settings_.SubText("Submit", "File Directory").value_or(""),
                                        "", filters);
      if (!choice) break;
      settings_.SetSubText("Submit", "File Directory", choice->directory);
      // Joined without a separator, so the directory has to end in one.
      kit::CtlSetText(window_, kFileEdit, choice->directory + choice->name);
      break;
    }
    case kHideButton: kit::WinIconify(window_); break;
    case kExitButton: AskToQuit(); break;
    default: break;
  }
}

void ViewerWindow::AskToQuit() {
  // 1 is the first button, OK; any other answer keeps the program running. Closing goes before
  // AppQuit so that a waiting display thread is let go with "do not view".
  if (kit::QuestionBox(text::kCaption, text::kQuit, "OK", "Cancel") != 1) return;
  Closing();
  kit::AppQuit();
}

// The prompt for one file: true when the user chose to view it.
bool ViewerWindow::RunPrompt(const PromptRequest& r) {
  // Only the View button sets this, so saving, deleting, cancelling and closing all answer false.
  bool view = false;
  const std::string line = PromptFileLine(r, HostShown(r.host));
  // The handler holds references to locals of this function, which relies on DialogRun returning
  // only after the dialog has ended.
  kit::DialogRun(PromptRes(line), window_, [&](kit::Window w, const kit::Event& e) {
    if (e.type == kit::Ev::kCreate) kit::CtlSetChecked(w, kPromptAlwaysCheck, settings_.YesNo("Prompt"));
    if (e.type == kit::Ev::kClose) {
      log_.Write("Ignoring file " + r.path + ".\n");
      kit::WinDestroy(w);
    }
    if (e.type != kit::Ev::kControl) return true;
    switch (e.id) {
      case kPromptAlwaysCheck: {
        // Stored at once, without Apply, and copied to the box on the Options page so that the two
        // agree. It does not answer the prompt, which stays open.
        const bool on = !kit::CtlChecked(w, kPromptAlwaysCheck);
        kit::CtlSetChecked(w, kPromptAlwaysCheck, on);
        if (!settings_.SetYesNo("Prompt", on)) ShowError(ViewerError{18, "Prompt", errno});
        kit::CtlSetChecked(window_, kPromptCheck, on);
        break;
      }
      case kPromptViewButton:
        log_.Write("Displaying file " + r.path + ".\n");
        if (manager_) manager_->PurgeIfDue();
        view = true;
        kit::WinDestroy(w);
        break;
      case kPromptSaveButton: {
        auto choice = kit::FileSaveDialog(text::kSaveTitle, manager_ ? manager_->config().workDir : "",
                                          fs::path(r.path).filename().string(),
                                          {{std::string(text::kAllFilesSave), "*.*"}}, "DAT");
        if (!choice) break;  // the prompt stays
        const std::string to = choice->directory + choice->name;
        log_.Write("Saving file " + r.path + " as " + to + ".\n");
        std::error_code ec;
        // Copies, and so keeps the received file in place; an existing target is replaced. With ec
        // passed, a failed copy is reported in a box and not thrown, and the prompt closes either
        // way.
        fs::copy_file(r.path, to, fs::copy_options::overwrite_existing, ec);
        if (ec) ShowError(ViewerError{20, to, ec.value()});
        kit::WinDestroy(w);
        break;
      }
      case kPromptDeleteButton:
        log_.Write("Deleting file " + r.path + ".\n");
        ::unlink(r.path.c_str());
        kit::WinDestroy(w);
        break;
      case kPromptCancelButton:
        log_.Write("Ignoring file " + r.path + ".\n");
        kit::WinDestroy(w);
        break;
      default: break;
    }
    return true;
  });
  return view;
}

}  // namespace preview
