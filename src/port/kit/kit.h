// The windows-menus-dialogs kit: the console's toolkit, shaped as the console uses one.
//
// Windows and dialogs are made from resource tables (controls with ids, kinds, texts and
// rectangles). Each window has one event handler and a data word. The kit keeps the state
// of every window and control (texts, lines, selection, enabled, shown, focus, font) and
// a backend shows it: the headless backend (kit/headless.h) only records it and lets a
// test play the user; the FLTK backend (kit/fltk_backend.h) shows it under X.
//
// Life of a window:
//
//   WinCreate / DialogRun --> kCreate event --> live (events, changes) --> WinDestroy
//        --> kDestroy event --> gone (its id is never given again)
//
// A modal dialog's DialogRun returns when the dialog is gone. The task window is made by
// AppRun; destroying it, or AppQuit, ends the application.
//
// Every call on a window or control that does not exist does nothing and reads as empty:
// handlers often act on windows the user has just closed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

using Window = int;  // 0: none
inline constexpr Window kNoWindow = 0;

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

enum class Ctl {
  kButton,
  kDefaultButton,  // the button Enter presses
  kCheckBox,
  kRadio,
  kStatic,
  kGroupBox,
  kEdit,
  kSecret,         // an edit field that shows '*' for each character and holds the text typed
  kListBox,        // single selection
  kListBoxMulti,   // multiple selection
  kListButton,     // a drop-down list to choose from
  kListEdit,       // an edit field with a drop-down list
  kScrollBar,
  kSpin,
  kTextView,       // paragraphs of read-only text, scrolled; no vertical bar of its own (the
                   // window gives it a kScrollBar, which may cover more than the view holds)
  kTabs,           // a row of tabs over the pages of a window: the tab chosen shows its page's
                   // controls (ControlRes::page) and hides the other pages' (TabSetPages)
};

struct ControlRes {
  int id = 0;
  Ctl kind = Ctl::kStatic;
  std::string text{};
  Rect rect{};
  int page = 0;  // in a window with a kTabs control: the page it stands on (1, 2 ...); 0 on all
};

enum class WinKind {
  kTask,      // the application's main window, with the menu bar
  kDocument,  // a top-level window of its own, with or without a menu bar
  kDialog,    // modeless dialog
  kModal,     // made by DialogRun
  kPlain,     // no border, no title bar (a splash window)
};

struct WindowRes {
  int id = 0;
  WinKind kind = WinKind::kDocument;
  std::string title{};
  Rect rect{};  // left/top of -1: centred on the screen
  std::vector<ControlRes> controls{};
  int menuBar = 0;  // resource id of a menu bar from MenuBarRes, 0 for none
};

struct MenuItemRes {
  int id = 0;  // 0 with no text: a separator
  std::string text{};  // '&' marks the mnemonic
  std::vector<MenuItemRes> items{};  // a submenu when not empty
  std::vector<std::string> accelerators{};  // "Ctrl+X", "Shift+Del", "Del", ...
};

struct MenuBarRes {
  int id = 0;
  std::vector<MenuItemRes> menus{};
};

enum class Ev {
  kCreate, kDestroy, kClose, kSize, kUpdate, kMouseDown, kTimer, kCommand, kControl, kScroll, kFocus, kQuit, kHelp,
  kPosted,  // sent by PostEvent from another thread; id and position are the poster's
};

enum class Scroll { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

struct Event {
  Ev type = Ev::kCreate;
  int id = 0;               // control id, menu command, or timer id
  bool doubleClick = false; // kControl on a list
  Scroll scroll = Scroll::kNone;  // kControl on a scroll bar or text view, kScroll
  int position = 0;         // scroll position; the new width for kSize
  int height = 0;           // kSize
  int x = 0, y = 0;         // kMouseDown
  bool gained = false;      // kFocus
  bool query = false;       // kQuit: only asking whether quitting is allowed
  Window source = kNoWindow;  // kHelp: the window help was asked for in
};

// The result matters only for kQuit with query set: true allows the quit. A help request
// (F1) in any window goes to the task window's handler as kHelp, naming that window as its
// source and its focused control as its id: the application's help hook.
using Handler = std::function<bool(Window, const Event&)>;

struct Font {
  std::string family;  // "system", "fixed", "helvetica", ...
  int style = 0;       // kBold | kItalic
  int size = 10;
  bool operator==(const Font&) const = default;
};
inline constexpr int kBold = 1, kItalic = 2;
Font FixedFont();

// Application.
struct AppConfig {
  std::string baseName{};  // file names (help, INI) are made from it
  std::string appName{};   // the task window's title
  std::vector<MenuBarRes> menuBars{};
  int menuBar = 0;         // the task window's menu bar
  Rect taskRect{-1, -1, 640, 400};
  Handler taskHandler{};
};
// Opens the display, makes the task window (kCreate) and runs the event loop until the
// application ends. False at once, with the reason, when the backend cannot start (no
// display).
bool AppRun(const AppConfig& config, std::string& failure);
// Handles the events that are pending (a long wait lets the windows redraw).
void Pump();
void AppQuit();
bool AppEnded();
Window TaskWindow();
const std::string& AppBaseName();

// Windows.
Window WinCreate(const WindowRes& res, Window parent, Handler handler, long data = 0);
// Runs a modal dialog until it is destroyed. -1 when it cannot be made, else 0.
int DialogRun(const WindowRes& res, Window parent, Handler handler, long data = 0);
void WinDestroy(Window w);
bool WinExists(Window w);
long WinGetData(Window w);
void WinSetData(Window w, long data);
int WinResourceId(Window w);
void WinSetTitle(Window w, std::string_view title);
std::string WinGetTitle(Window w);
void WinShow(Window w, bool shown);
void WinEnable(Window w, bool enabled);
Rect WinGetRect(Window w);
void WinSetFont(Window w, const Font& font);
Font WinGetFont(Window w);
// The focused top-level window (the task window when no other has the focus).
Window WinFocused();
// The window other than the task window that had the focus last and is still open
// (kNoWindow when there is none): the one the task window's menu commands act on, since
// choosing a menu gives the task window the focus.
Window WinLastActive();
void WinSetFocus(Window w);
// Asks for a kUpdate event (at once in the headless backend).
void WinInvalidate(Window w);
// Grabs the mouse for the window: clicks anywhere go to it.
void WinCaptureMouse(Window w);
// Drawing, during a kUpdate event.
void WinClear(Window w);
struct Picture;
void WinDrawPicture(Window w, const Picture& picture, int x, int y);
std::vector<Window> WinChildren(Window parent);
// The picture the window manager shows for the window (its icon); an empty one for none.
void WinSetIcon(Window w, const Picture& icon);
// Shrinks the window to its icon (the window manager's minimise); WinShow(w, true) brings
// it back.
void WinIconify(Window w);
bool WinIconified(Window w);

// Posting from any thread: the event reaches the window's handler on the window thread,
// in the order posted, once the event loop (or a modal dialog's, or Pump) runs. An event
// for a window that is gone by then is dropped. The only kit call other threads may make.
void PostEvent(Window w, const Event& e);

// Controls.
void CtlSetText(Window w, int id, std::string_view text);
std::string CtlGetText(Window w, int id);
void CtlEnable(Window w, int id, bool enabled);
bool CtlEnabled(Window w, int id);
void CtlShow(Window w, int id, bool shown);
bool CtlShown(Window w, int id);
// Shown, and on the page its window's tab control shows.
bool CtlVisible(Window w, int id);
void CtlSetFocus(Window w, int id);
int CtlFocused(Window w);
void CtlSetChecked(Window w, int id, bool checked);
bool CtlChecked(Window w, int id);
// The selection of an edit field, as character positions [start, end).
void CtlSetSelection(Window w, int id, int start, int end);
std::pair<int, int> CtlGetSelection(Window w, int id);
bool CtlExists(Window w, int id);
// A control's place in its window's client area; moving it is how a window lays itself out
// when it is sized.
Rect CtlGetRect(Window w, int id);
void CtlSetRect(Window w, int id, const Rect& rect);
// A label's own font, over the window's (WinSetFont); CtlGetFont gives the font the label is
// shown in.
void CtlSetFont(Window w, int id, const Font& font);
Font CtlGetFont(Window w, int id);

// Lists: list boxes, list buttons and editable lists.
void ListClear(Window w, int id);
void ListAdd(Window w, int id, std::string_view line, int position = -1);
void ListAddMany(Window w, int id, const std::vector<std::string>& lines);
void ListRemove(Window w, int id, int index);
int ListCount(Window w, int id);
std::string ListGet(Window w, int id, int index);
std::vector<std::string> ListLines(Window w, int id);
// A single-selection list keeps at most one selected line.
void ListSelect(Window w, int id, int index, bool selected = true);
void ListSelectAll(Window w, int id, bool selected);
int ListFirstSelected(Window w, int id);  // -1 when none
std::vector<int> ListSelection(Window w, int id);
// While suspended, changes are kept but not shown (many lines added at once).
void ListSuspend(Window w, int id);
void ListResume(Window w, int id);

// Scroll bars and spin buttons.
void ScrollSetRange(Window w, int id, int min, int max, int page = 1);
void ScrollSetPos(Window w, int id, int pos);
int ScrollGetPos(Window w, int id);

// Tab controls: the tabs' labels; choosing one (TabSelect, or the user) shows the controls
// of that page (ControlRes::page = index + 1) and hides those of the others. The user's
// choice sends kControl with the tab control's id.
void TabSetPages(Window w, int id, const std::vector<std::string>& labels);
std::vector<std::string> TabPages(Window w, int id);
void TabSelect(Window w, int id, int index);
int TabSelected(Window w, int id);  // -1 when there are no pages

// Text views.
void TextSetParagraphs(Window w, int id, const std::vector<std::string>& paragraphs);
void TextAppend(Window w, int id, std::string_view paragraph);
std::vector<std::string> TextParagraphs(Window w, int id);
// Called with the index of the first paragraph shown whenever the view scrolls.
void TextSetScrollCallback(Window w, int id, std::function<void(Window, int id, int first)> callback);
int TextFirstShown(Window w, int id);
// Scrolls the view so that the paragraph (clamped to those there) is the first shown.
void TextShow(Window w, int id, int paragraph);

// Menus (of the window's menu bar; for a window without one, of the task window's).
void MenuEnable(Window w, int command, bool enabled);
bool MenuEnabled(Window w, int command);
void MenuSetText(Window w, int command, std::string_view text);
// Every command id of the window's menu bar, in id order.
std::vector<int> MenuCommands(Window w);
std::string MenuText(Window w, int command);

// Repeating timers: a kTimer event with the timer's id every interval.
int TimerCreate(Window w, int intervalMs);
void TimerKill(int timer);

void Beep();
void BusyCursor(bool busy);

// Boxes. Each is modal and returns when the user has answered.
void NoteBox(std::string_view caption, std::string_view text);
void WarningBox(std::string_view caption, std::string_view text);
void ErrorBox(std::string_view caption, std::string_view text);
// A question with one to three buttons (empty texts leave a button out): 1, 2 or 3. The
// first button is the default (Return), the last one the way out (Escape and closing the
// box); '&' in a button's text marks its mnemonic.
int QuestionBox(std::string_view caption, std::string_view text, std::string_view b1, std::string_view b2 = {},
                std::string_view b3 = {});

struct FileChoice {
  std::string directory{};  // ends in '/'
  std::string name{};
};
// A choice of the file dialogs' type list: a label and its patterns ("*.dat;*.txt").
struct FileFilter {
  std::string label{};
  std::string pattern{};
  bool operator==(const FileFilter&) const = default;
};
// The file-open dialog, starting in directory with the name proposed. Nothing when the
// user cancelled.
std::optional<FileChoice> FileOpenDialog(std::string_view prompt, std::string_view directory, std::string_view name);
std::optional<FileChoice> FileOpenDialog(std::string_view prompt, std::string_view directory, std::string_view name,
                                         const std::vector<FileFilter>& filters);
// The save-file dialog: a name without an extension gets defaultExtension (without its
// dot; "" for none); a file that exists is replaced only when the user says so in a
// question box, else the dialog comes again. Nothing when the user cancelled.
std::optional<FileChoice> FileSaveDialog(std::string_view prompt, std::string_view directory, std::string_view name,
                                         const std::vector<FileFilter>& filters, std::string_view defaultExtension);

// Help: an HTML file whose topics are anchors.
enum class HelpOpenResult { kOpen, kUnreadable, kNotAFile, kNotHelp };
HelpOpenResult HelpOpen(std::string_view path);
bool HelpIsOpen();
void HelpClose();
void HelpAssociateWindow(Window w, std::string_view topic);
void HelpAssociateControl(Window w, int id, std::string_view topic);
void HelpAssociateMenu(int command, std::string_view topic);
// The topic for a window or one of its controls (its own, else the window's, else "").
std::string HelpTopicFor(Window w, int id = 0);
std::string HelpTopicForMenu(int command);
void HelpShowTopic(std::string_view topic);

// Labels. '&' marks the letter after it as the mnemonic ("&&" is a plain '&'): it is shown
// underlined, and Alt with that letter presses the button or check box, or moves the
// focus from a label to the control that follows it.
std::string LabelShown(std::string_view text);
char LabelMnemonic(std::string_view text);  // lower case; 0 for none
// The width in pixels of a label's text in the dialogs' font (or the font given), as the
// backend measures it.
int TextWidth(std::string_view text);
int TextWidth(std::string_view text, const Font& font);
// Places a list's heading: a label whose text, from character `at` on, heads the list's
// column that begins at character `column` of its lines (in the list's font). The label
// is shown in the dialogs' face, at the largest size up to the list's at which the text
// before `at` fits between the window's left edge and the column, and moved so that the
// rest begins over the column (at the window's edge when no size fits).
void HeadingOverColumn(Window w, int label, int list, std::size_t at, int column);
// The width a control of that kind and place leaves its label; -1 for a kind without one.
int LabelRoom(Ctl kind, const Rect& rect);
// What is wrong with the window as laid out now: two shown controls that overlap (a group
// box may frame others), a label wider than its room, a control outside the window. One
// line each, naming the controls by id; empty when nothing is.
std::vector<std::string> LayoutProblems(Window w);

// The screen size, for centring.
Rect ScreenRect();
// The extra height of a plain window's frame.
int PlainBorderMetric();

}  // namespace kit
