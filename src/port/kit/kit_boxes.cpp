// Boxes, the file-open dialog, help, and the small services: beep, busy cursor, screen.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "port/file.h"
#include "port/kit/backend.h"

namespace kit {

namespace {

// HelpOpen and the HelpAssociate calls fill this, the topic lookups and HelpShowTopic read it, and
// HelpClose replaces it whole, so the associations go together with the file.
struct HelpState {
  // Set only after HelpOpen has passed every check, so having a value is what HelpIsOpen means by
  // open.
  std::optional<std::string> file;
  std::map<std::pair<Window, int>, std::string> controls;  // id 0: the window itself
  std::map<int, std::string> menus;
};

HelpState& H() {
  static HelpState h;
  return h;
}

// An HTML file names itself so in its first kilobytes.
bool LooksLikeHtml(std::string_view text) {
  std::string head(text.substr(0, 4096));
  // Folds A to Z only ('H' is 72, and 72 + 32 = 104 is 'h'), so "<HTML" matches too and the locale
  // plays no part.
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos;
}

}  // namespace

// As with the other services here, having no backend makes this a silent no-op.
void Beep() {
  if (CurrentBackend()) CurrentBackend()->Beep();
}

void BusyCursor(bool busy) {
  if (CurrentBackend()) CurrentBackend()->Busy(busy);
}

void NoteBox(std::string_view caption, std::string_view text) {
  if (CurrentBackend()) CurrentBackend()->Box(BoxKind::kNote, std::string(caption), std::string(text), {"OK"});
}

void WarningBox(std::string_view caption, std::string_view text) {
  if (CurrentBackend()) CurrentBackend()->Box(BoxKind::kWarning, std::string(caption), std::string(text), {"OK"});
}

void ErrorBox(std::string_view caption, std::string_view text) {
  if (CurrentBackend()) CurrentBackend()->Box(BoxKind::kError, std::string(caption), std::string(text), {"OK"});
}

// The answer counts from 1 among the buttons really shown. Empty labels are dropped and the rest
// close up: with b1 "Yes", b2 empty and b3 "Cancel", Cancel answers 2. Without a backend the
// answer is 1.
int QuestionBox(std::string_view caption, std::string_view text, std::string_view b1, std::string_view b2,
                std::string_view b3) {
  if (!CurrentBackend()) return 1;
  std::vector<std::string> buttons;
  for (std::string_view b : {b1, b2, b3})
    if (!b.empty()) buttons.emplace_back(b);
  if (buttons.empty()) buttons.emplace_back("OK");
  const int i = CurrentBackend()->Box(BoxKind::kQuestion, std::string(caption), std::string(text), buttons);
  // The backend's index counts from 0 and is forced into range first. With two buttons, 1 gives 2,
  // and an index of 5 also gives 2.
  return std::clamp(i, 0, static_cast<int>(buttons.size()) - 1) + 1;
}

std::optional<FileChoice> FileOpenDialog(std::string_view prompt, std::string_view directory, std::string_view name) {
  return FileOpenDialog(prompt, directory, name, {});
}

std::optional<FileChoice> FileOpenDialog(std::string_view prompt, std::string_view directory, std::string_view name,
                                         const std::vector<FileFilter>& filters) {
  if (!CurrentBackend()) return std::nullopt;
  auto choice = CurrentBackend()->FileOpen(std::string(prompt), std::string(directory), std::string(name), filters);
  // Callers can join directory and name directly: "/home/a" comes back as "/home/a/".
  if (choice && (choice->directory.empty() || choice->directory.back() != '/')) choice->directory += '/';
  return choice;
}

// Asks again until the user cancels, picks a name that stat does not find, or agrees to replace
// the file. An empty name counts as cancelling.
std::optional<FileChoice> FileSaveDialog(std::string_view prompt, std::string_view directory, std::string_view name,
                                         const std::vector<FileFilter>& filters, std::string_view defaultExtension) {
  if (!CurrentBackend()) return std::nullopt;
  std::string dir(directory), proposed(name);
  for (;;) {
    auto choice = CurrentBackend()->FileSave(std::string(prompt), dir, proposed, filters);
    if (!choice || choice->name.empty()) return std::nullopt;
    if (choice->directory.empty() || choice->directory.back() != '/') choice->directory += '/';
    // Must come before the stat, so that the existence check sees the final name. With "txt",
    // "report" becomes "report.txt", while "a.b" has a dot and stays.
    if (!defaultExtension.empty() && choice->name.find('.') == std::string::npos)
      choice->name += "." + std::string(defaultExtension);
    const std::string path = choice->directory + choice->name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return choice;
    if (QuestionBox(prompt, path + " already exists.\nDo you want to replace it?", "&Yes", "&No") == 1) return choice;
    // The next round starts from the refused choice, not from the caller's first proposal.
    dir = choice->directory;
    proposed = choice->name;
  }
}

// A failed open returns before the state is touched, so a help file opened earlier stays open.
HelpOpenResult HelpOpen(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || ::access(p.c_str(), R_OK) != 0) return HelpOpenResult::kUnreadable;
  // A directory can pass both stat and the read check, so it is sorted out before anything tries
  // to read it.
  if (!S_ISREG(st.st_mode)) return HelpOpenResult::kNotAFile;
  auto text = port::ReadWholeFile(p);
  if (!text) return HelpOpenResult::kUnreadable;
  if (!LooksLikeHtml(*text)) return HelpOpenResult::kNotHelp;
  H().file = p;
  return HelpOpenResult::kOpen;
}

bool HelpIsOpen() { return H().file.has_value(); }

// The help is hidden before the state is cleared, since the test needs the old file. KitReset
// relies on this running while the backend is still there.
void HelpClose() {
  if (H().file && CurrentBackend()) CurrentBackend()->HelpHide();
  H() = HelpState{};
}

void HelpAssociateWindow(Window w, std::string_view topic) { H().controls[{w, 0}] = std::string(topic); }

void HelpAssociateControl(Window w, int id, std::string_view topic) { H().controls[{w, id}] = std::string(topic); }

void HelpAssociateMenu(int command, std::string_view topic) { H().menus[command] = std::string(topic); }

// A control's own topic wins, then its window's under id 0, then an empty string. Asking for id 7
// with only id 0 registered gives the window's topic.
std::string HelpTopicFor(Window w, int id) {
  auto& c = H().controls;
  if (auto it = c.find({w, id}); id != 0 && it != c.end()) return it->second;
  if (auto it = c.find({w, 0}); it != c.end()) return it->second;
  return {};
}

std::string HelpTopicForMenu(int command) {
  // Uses find rather than [], so that asking about an unknown command adds no entry.
  auto it = H().menus.find(command);
  return it == H().menus.end() ? std::string() : it->second;
}

void HelpShowTopic(std::string_view topic) {
  if (H().file && CurrentBackend()) CurrentBackend()->HelpShow(*H().file, std::string(topic));
}

Rect ScreenRect() { return CurrentBackend() ? CurrentBackend()->Screen() : Rect{}; }

int PlainBorderMetric() { return 1; }

}  // namespace kit
