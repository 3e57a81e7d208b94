// What every console dialog shares: message boxes and their formats, shortened paths,
// the field filters, radio groups and the two ways of browsing for a path.
#include <stdlib.h>

#include "qvserver/qvcntrl/browse.h"
#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

using kit::Ctl;
using kit::Window;

// The radio ids run without a gap, 11 to 13, because the group is passed to RadioCheck as its
// first and last id; 12 is written as a bare number below.
constexpr int kField = 10, kRadio1 = 11, kRadio3 = 13, kSecret = 14;

// Each test gets a new task window and a dialog made under it, with one control of each kind the
// shared helpers work on. The tests call those helpers directly instead of going through a real
// dialog's event handler.
class DialogSupportTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    task = Start();
    const kit::WindowRes res{.id = 500, .kind = kit::WinKind::kDialog, .title = "Dialog", .controls = {
        {kField, Ctl::kEdit, "", {}}, {kRadio1, Ctl::kRadio, "a", {}}, {12, Ctl::kRadio, "b", {}},
        {kRadio3, Ctl::kRadio, "c", {}}, {kSecret, Ctl::kSecret, "", {}}}};
    // The handler answers true to every event and does nothing else, so a change in a field comes
    // from the test or from the helper it calls.
    dialog = kit::WinCreate(res, task, [](Window, const kit::Event&) { return true; });
  }
  Window task = kit::kNoWindow, dialog = kit::kNoWindow;
};

// Placeholders take the arguments in order. One with no argument left stays as written, and %x, %n
// and %p are plain text that uses up no argument: in "%x %n %p %s" the single "t" goes to %s.
TEST(ConsoleFormat, FillsOnlyWhatItWasGiven) {
  struct {
    const char* format;
    std::vector<MsgArg> args;
    const char* want;
  } const cases[] = {
      {"%s has %d rows, %i new, %u old, %ld all", {"Jobs", 3, -1, 2, 5}, "Jobs has 3 rows, -1 new, 2 old, 5 all"},
      {"100%% of %s", {"x"}, "100% of x"},
      {"%s and %s", {"one"}, "one and %s"},
      {"%x %n %p %s", {"t"}, "%x %n %p t"},
      {"%d as text", {"seven"}, "seven as text"},
      {"trailing %", {}, "trailing %"},
  };
  for (const auto& c : cases) {
    std::string got;
    // The arguments are passed as a braced list, whose length is fixed in the source, so each
    // count needs its own call. A row must have none, one or five arguments: the default branch
    // reads five elements, and a shorter vector would be read past its end.
    switch (c.args.size()) {
      case 0: got = ConsoleFormat(c.format, {}); break;
      case 1: got = ConsoleFormat(c.format, {c.args[0]}); break;
      default: got = ConsoleFormat(c.format, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]}); break;
    }
    EXPECT_EQ(got, c.want) << c.format;
  }
  // The view points into a temporary string, which lives until the whole expression is done. Of
  // the 2000 characters 1023 are left, so long text is cut, not refused.
  EXPECT_EQ(ConsoleFormat("%s", {std::string_view(std::string(2000, 'x'))}).size(), 1023u);
}

// With a limit of 30, whole leading directories give way to "..": the first row comes to exactly
// 30, while the third stops at 26 because keeping "/instances" would make 36. The second row has
// no separator to cut at, so ".." and its last 28 characters remain.
TEST(PathShorten, Table) {
  struct {
    const char* text;
    const char* want;
  } const cases[] = {
      {"C:\\Program Files\\Server\\config\\instance1.ini", "..\\Server\\config\\instance1.ini"},
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "..mnopqrstuvwxyz0123456789ABCD"},
      {"/opt/vorlane/instances/first/config/server.ini", "../first/config/server.ini"},
      {"short.ini", "short.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathShortened(c.text, 30), c.want) << c.text;
    EXPECT_LE(PathShortened(c.text, 30).size(), 30u) << c.text;
  }
}

TEST_F(DialogSupportTest, MessageBoxes) {
  MsgWarn(kMsgPercent);
  MsgInfo(kMsgDialogNotCreated);
  MsgWarnArgs(kMsgFileNotOpened, "/x/%d.ini");  // a % in an argument is text
  ASSERT_EQ(h->boxes().size(), 3u);
  EXPECT_EQ(h->boxes()[0].kind, kit::BoxKind::kWarning);
  EXPECT_EQ(h->boxes()[1].kind, kit::BoxKind::kNote);
  EXPECT_EQ(h->boxes()[2].text, "The file /x/%d.ini cannot be opened or written.");
  for (const auto& b : h->boxes()) EXPECT_EQ(b.caption, "Orbanel Control");
}

TEST_F(DialogSupportTest, FieldFilters) {
  struct {
    const char* name;
    const char* typed;
    std::function<void()> filter;
    const char* want;
    int beeps;
  } const cases[] = {
      {"digits: a letter goes", "12a", [&] { FieldDigitsOnly(dialog, kField); }, "12", 1},
      {"digits: a leading minus stays", "-5", [&] { FieldDigitsOnly(dialog, kField); }, "-5", 0},
      {"digits: a later minus goes", "5-", [&] { FieldDigitsOnly(dialog, kField); }, "5", 1},
      {"digits: one a change", "1x2y", [&] { FieldDigitsOnly(dialog, kField); }, "12y", 1},
      {"cap: 12 characters to size 10", "abcdefghijkl", [&] { FieldCapLength(dialog, kField, 10); }, "abcdefghi", 1},
      {"cap: short enough", "abc", [&] { FieldCapLength(dialog, kField, 10); }, "abc", 0},
  };
  // Typing does not run a filter by itself here; each row types, then calls its filter once. One
  // call drops one character, the first wrong one, so "1x2y" becomes "12y" and still holds a
  // letter. The cap's size counts one more than the characters kept: size 10 leaves 9, with a
  // single beep for the three cut.
  for (const auto& c : cases) {
    h->ClearRecords();
    h->Type(dialog, kField, c.typed);
    c.filter();
    EXPECT_EQ(kit::CtlGetText(dialog, kField), c.want) << c.name;
    EXPECT_EQ(h->beeps(), c.beeps) << c.name;
  }
  h->Type(dialog, kField, "12a");
  FieldDigitsOnly(dialog, kField);
  // The caret stood at 3 after "12a" was typed; equal ends mean that nothing is selected.
  EXPECT_EQ(kit::CtlGetSelection(dialog, kField), (std::pair{2, 2}));  // the caret moved back with it
}

TEST_F(DialogSupportTest, PercentCheck) {
  struct {
    const char* text;
    bool ok;
  } const cases[] = {{"0", true}, {"100", true}, {"101", false}, {"-1", false}, {"", false}, {"5%", false}};
  for (const auto& c : cases) {
    h->ClearRecords();
    // Focus starts on another control, so that a refused value can be seen to pull it to the field
    // and an accepted one to leave it alone.
    kit::CtlSetFocus(dialog, kSecret);
    kit::CtlSetText(dialog, kField, c.text);
    EXPECT_EQ(FieldPercentCheck(dialog, kField), c.ok) << c.text;
    EXPECT_EQ(h->boxes().size(), c.ok ? 0u : 1u) << c.text;
    EXPECT_EQ(kit::CtlFocused(dialog), c.ok ? kSecret : kField) << c.text;
  }
  // The records are cleared for each row, so this box belongs to the last one, "5%"; the last row
  // must stay a refused one.
  EXPECT_EQ(h->boxes()[0].text, "Please enter a percentage from 0 to 100.");
}

TEST_F(DialogSupportTest, PasswordHoldsExactlyWhatWasTyped) {
  h->Type(dialog, kSecret, "pa*s");
  FieldPasswordMask(dialog, kSecret);
  // Position 2 lies between "a" and "*", so the buffer must become "pa" + "XY" + "*s". The star
  // typed by the user is part of the password and has to survive both maskings.
  h->Insert(dialog, kSecret, 2, "XY");  // typed in the middle
  FieldPasswordMask(dialog, kSecret);
  EXPECT_EQ(PasswordBuffer(), "paXY*s");
  PasswordBufferClear();
  EXPECT_EQ(PasswordBuffer(), "");
}

TEST_F(DialogSupportTest, RadioGroup) {
  RadioCheck(dialog, 12, kRadio1, kRadio3);
  EXPECT_EQ((std::vector<bool>{kit::CtlChecked(dialog, 11), kit::CtlChecked(dialog, 12), kit::CtlChecked(dialog, 13)}),
            (std::vector<bool>{false, true, false}));
}

TEST_F(DialogSupportTest, BrowseFileKeepsCaseAndSlashes) {
  Write("Conf/Server.INI", "");
  kit::CtlSetText(dialog, kField, Path("Conf/Server.INI"));
  // One answer is queued for two calls: the first BrowseFile uses it up and the second, finding
  // none, counts as cancelled.
  h->QueueFileOpen(kit::FileChoice{Path("Other"), "New.Ini"});
  BrowseFile(dialog, kField, "Pick");
  ASSERT_EQ(h->fileOpens().size(), 1u);
  EXPECT_EQ(h->fileOpens()[0].directory, Path("Conf/"));
  EXPECT_EQ(h->fileOpens()[0].name, "Server.INI");
  EXPECT_EQ(kit::CtlGetText(dialog, kField), Path("Other/New.Ini"));
  // Cancelled: the field stays; a directory that is not one starts in the current one.
  kit::CtlSetText(dialog, kField, "/no/such/dir/x.ini");
  BrowseFile(dialog, kField, "Pick");
  EXPECT_EQ(h->fileOpens()[1].directory, std::filesystem::current_path().string());
  EXPECT_EQ(kit::CtlGetText(dialog, kField), "/no/such/dir/x.ini");
}

TEST_F(DialogSupportTest, SelectDirectory) {
  std::filesystem::create_directories(Path("Install/Data/Sub"));
  std::filesystem::create_directories(Path("Install/Forms"));
  Write("Install/file.txt", "");
  ::setenv("QV_HOME", Path("Install").c_str(), 1);

  // Started from a drive-letter path, which maps into the install root.
  kit::CtlSetText(dialog, kField, "C:\\Data");
  std::vector<std::string> lines, drives;
  std::string shown, drive;
  // The script runs inside BrowseDirectory, while the dialog is open, so it copies what it sees
  // into locals that are checked after the call returns.
  h->OnModal(kResSelectDirectory, [&](Window d) {
    shown = kit::CtlGetText(d, kDirPath);
    drives = kit::ListLines(d, kDirDrives);
    drive = kit::CtlGetText(d, kDirDrives);
    lines = kit::ListLines(d, kDirList);
    h->Select(d, kDirList, 0, true);  // ".." up to the install root
    // The path reached through ".." is added to the listed rows, so one comparison covers both.
    lines.push_back(kit::CtlGetText(d, kDirPath));
    h->Select(d, kDirList, 2, true);  // Forms (after .. and Data)
    h->Click(d, kIdOk);
  });
  BrowseDirectory(dialog, kField);
  // These checks are EXPECT, not ASSERT: a failed ASSERT would leave the test before QV_HOME is
  // unset, and later tests in the process would inherit it.
  EXPECT_EQ(shown, Path("Install/Data"));
  EXPECT_EQ(drives, (std::vector<std::string>{"/", Path("Install")}));
  // Both drives contain the starting path; the install root is chosen over "/".
  EXPECT_EQ(drive, Path("Install"));
  EXPECT_EQ(lines, (std::vector<std::string>{"..", "Sub", Path("Install")}));
  EXPECT_EQ(kit::CtlGetText(dialog, kField), Path("Install/Forms"));

  // Cancelled, or closed: the field stays.
  h->OnModal(kResSelectDirectory, [&](Window d) { h->Click(d, kIdCancel); });
  BrowseDirectory(dialog, kField);
  BrowseDirectory(dialog, kField);  // no script: closed
  EXPECT_EQ(kit::CtlGetText(dialog, kField), Path("Install/Forms"));
  // A path that is no directory starts in the current one, under the root drive.
  kit::CtlSetText(dialog, kField, "/no/such/place");
  h->OnModal(kResSelectDirectory, [&](Window d) {
    shown = kit::CtlGetText(d, kDirPath);
    drive = kit::CtlGetText(d, kDirDrives);
    // Row 1 is the install root, after "/"; choosing it moves the dialog there, and OK then
    // returns that directory itself.
    h->Select(d, kDirDrives, 1);
    lines = kit::ListLines(d, kDirList);
    h->Click(d, kIdOk);
  });
  BrowseDirectory(dialog, kField);
  EXPECT_EQ(shown, std::filesystem::current_path().string());
  EXPECT_EQ(drive, "/");
  // Install also holds file.txt, which is absent here because the list shows directories only.
  EXPECT_EQ(lines, (std::vector<std::string>{"..", "Data", "Forms"}));
  EXPECT_EQ(kit::CtlGetText(dialog, kField), Path("Install"));
  // An install root that is not there is no drive; the root is still the selected one.
  ::setenv("QV_HOME", Path("Gone").c_str(), 1);
  h->OnModal(kResSelectDirectory, [&](Window d) {
    drives = kit::ListLines(d, kDirDrives);
    drive = kit::CtlGetText(d, kDirDrives);
  });
  BrowseDirectory(dialog, kField);
  EXPECT_EQ(drives, std::vector<std::string>{"/"});
  EXPECT_EQ(drive, "/");
  ::unsetenv("QV_HOME");
}

}  // namespace
