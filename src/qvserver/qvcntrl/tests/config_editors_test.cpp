// The configuration editors on instance and agent INIs written by each test, with
// crudini --get reading back what they wrote.
#include "qvserver/qvcntrl/config_editors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"
#include "qvserver/qvcntrl/view_messages.h"

namespace {

using kit::Window;

// What crudini reads for the key (its output without the line end), or "<missing>".
std::string Crudini(const std::string& file, const std::string& section, const std::string& key) {
  // Names are put in single quotes for the shell, so a path with spaces is one argument; a name
  // holding a quote mark must not be passed.
  std::FILE* p = ::popen(("crudini --get '" + file + "' '" + section + "' '" + key + "' 2>/dev/null").c_str(), "r");
  if (!p) return "<no crudini>";
  std::string out;
  for (int c; (c = std::fgetc(p)) != EOF;) out.push_back(static_cast<char>(c));
  const int status = ::pclose(p);
  // A non-zero status stands for an absent section or key, but also for a file crudini cannot
  // parse, so this answer alone does not prove that the key is absent.
  if (status != 0) return "<missing>";
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Base of the editor tests. StartWith writes main.ini and opens the console on it; Choose then
// reaches an editor by way of the process list. Since Choose runs the dialogs through to their
// end, a test hands its editor script to h->OnModal first and checks the written file after Choose
// returns.
class ConfigEditorsTest : public ConsoleTest {
 protected:
  // main.ini with these sections after its title, and a console on it.
  Window StartWith(const std::string& sections, const std::string& vorlane = "") {
    // The vorlane lines go before the sections so that they still belong to [Vorlane].
    Write("main.ini", "[Vorlane]\nWindowTitle=Main Server\n" + vorlane + sections);
    // The file was rewritten directly, so a copy the profile code may hold from before has to go.
    ProfileUnload(Path("main.ini").c_str());
    return Start();
  }
  // Chooses the process list's entry of that text; the editor's script runs when it opens.
  void Choose(Window task, const std::string& entry) {
    // Set before the command, because the command itself opens the modal list. The script finds
    // the entry by its shown text and selects its position: with the console's own entry first,
    // Server is number 1.
    h->OnModal(kResProcessList, [this, entry](Window d) {
      const auto lines = kit::ListLines(d, kProcList);
      const auto at = std::find(lines.begin(), lines.end(), entry);
      // A failed ASSERT leaves just this script, not the test, so the test body goes on after
      // Choose.
      ASSERT_NE(at, lines.end()) << entry;
      h->Select(d, kProcList, static_cast<int>(at - lines.begin()));
      h->Click(d, kIdOk);
    });
    h->Command(task, kCmdConfigure);
  }
};

// Leading words are stripped whatever their case, but not in any order: in "Vantrel Quorral
// Vorlane X" the later Vorlane stays. A name that is nothing but such a word is kept rather than
// shown empty.
TEST_F(ConfigEditorsTest, DisplayNames) {
  struct {
    const char* value;
    const char* shown;
  } const cases[] = {
      {"Vorlane Vantrel Quorral Server", "Server"}, {"Orvex Orbanel Server", "Server"},
      {"vorlane orvex orbanel Print Agent", "Print Agent"}, {"Vantrel Quorral Vorlane X", "Vorlane X"},
      {"Vorlane", "Vorlane"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcessDisplayName(c.value), c.shown) << c.value;
}

TEST_F(ConfigEditorsTest, ProcessList) {
  struct {
    const char* ini;  // main.ini after its title; nullptr: no file at all
    std::vector<std::string> entries;
    int message;      // the one box shown, 0 for none
  } const cases[] = {
      {"[Processes]\nQVSERVER=Vorlane Vantrel Quorral Server\nQVMERGE=Orvex Orbanel Print Agent\n",
       {"Orbanel Control instances", "Server", "Print Agent"}, 0},
      // On another node only the console's own entry is offered.
      {"Node=otherhost\n[Processes]\nQVSERVER=Server\n", {"Orbanel Control instances"}, 0},
      {"[Options]\nx=1\n", {}, kMsgSectionEmpty},
      {nullptr, {"Orbanel Control instances"}, kMsgConfigNotReadable},
  };
  for (const auto& c : cases) {
    if (c.ini) Write("main.ini", std::string("[Vorlane]\nWindowTitle=Main Server\n") + c.ini);
    else std::filesystem::remove(Path("main.ini"));
    // main.ini has just been rewritten or removed, so the row starts from an empty profile cache
    // with the console's own INI set again.
    ProfileFreeCache();
    ProfileSetFile(ini);
    const Window task = Start();
    // Boxes raised during the start are dropped, so the count below is that of the Configure
    // command alone.
    h->ClearRecords();
    std::vector<std::string> entries;
    // The script just records what the list offers. When the dialog does not open, entries stays
    // empty, which is what the row without [Processes] expects.
    h->OnModal(kResProcessList, [&](Window d) {
      entries = kit::ListLines(d, kProcList);
      EXPECT_EQ(kit::WinGetTitle(d), ConsoleMsgText(kMsgConfigureTitle));
      EXPECT_EQ(kit::CtlGetText(d, kIdOk), ConsoleMsgText(kMsgConfigureButton));
    });
    h->Command(task, kCmdConfigure);
    EXPECT_EQ(entries, c.entries) << (c.ini ? c.ini : "none");
    ASSERT_EQ(h->boxes().size(), c.message == 0 ? 0u : 1u);
    if (c.message != 0) {
      const std::string text = ConsoleMsgText(c.message);
      // The message may hold a placeholder that the box shows filled in, so both are compared up
      // to the first %; without one, find gives npos and the whole texts are compared.
      EXPECT_EQ(h->boxes()[0].text.substr(0, text.find('%')), text.substr(0, text.find('%')));
    }
    kit::WinDestroy(task);
    kit::KitReset();
    // The kit was reset for the next row, so h has to point to the newly installed headless
    // driver.
    h = &kit::InstallHeadless();
  }
}

// PauseTime is stored in seconds and shown in minutes when it divides evenly: 120 shows as 2
// minutes and is written back as 120, while 90 stays in seconds. Values out of range are corrected
// even in an untouched field: 0 becomes 1 minute, written as 60, and 5000, no whole number of
// minutes, is cut to 999 seconds.
TEST_F(ConfigEditorsTest, ServerScanTime) {
  struct {
    const char* stored;
    std::string shown;
    bool minutes;
    const char* typed;  // nullptr: leave the field
    std::string shownAfter;
    const char* written;
  } const cases[] = {
      {"120", "2", true, nullptr, "2", "120"},
      {"90", "90", false, nullptr, "90", "90"},
      {"0", "1", true, nullptr, "1", "60"},
      {"5000", "999", false, nullptr, "999", "999"},
      {"30", "30", false, "0", "1", "1"},
      {"30", "30", false, "1000", "100", "100"},  // three characters at most
      {"30", "30", false, "7x", "7", "7"},
  };
  const std::string main = Path("main.ini");
  for (const auto& c : cases) {
    const Window task = StartWith(std::string("[Processes]\nQVSERVER=Server\n[Options]\nPauseTime=") + c.stored + "\n");
    // Beeps are counted from here: each typed row holds input the field corrects or refuses and so
    // must beep, and the rows that type nothing must not.
    const int beeps = h->beeps();
    h->OnModal(kResServerConfig, [&](Window d) {
      EXPECT_EQ(kit::WinGetTitle(d), "Main Configuration for Main Server");
      EXPECT_EQ(kit::CtlGetText(d, kSrvScan), c.shown) << c.stored;
      EXPECT_EQ(kit::CtlChecked(d, kSrvMinutes), c.minutes) << c.stored;
      EXPECT_EQ(kit::CtlChecked(d, kSrvSeconds), !c.minutes) << c.stored;
      EXPECT_FALSE(kit::CtlShown(d, kSrvNetwork));
      if (c.typed) h->Type(d, kSrvScan, c.typed);
      EXPECT_EQ(kit::CtlGetText(d, kSrvScan), c.shownAfter) << c.stored;
      h->Click(d, kIdOk);
    });
    Choose(task, "Server");
    EXPECT_EQ(h->beeps() > beeps, c.typed != nullptr) << c.stored;
    EXPECT_EQ(Crudini(main, "Options", "PauseTime"), c.written) << c.stored;
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(ConfigEditorsTest, ServerKeysAndLocations) {
  const std::string main = Path("main.ini");
  const Window task = StartWith("[Processes]\nQVSERVER=Server\n[Options]\nBackupFiles=yes\n; kept\n[Paths]\nDataPath=/srv/in\n");
  // Registered ahead of the server dialog's script, since the click on kSrvLocations there opens
  // this dialog while the other is still open.
  h->OnModal(kResFileLocations, [&](Window d) {
    EXPECT_EQ(kit::CtlGetText(d, kLocData), "/srv/in");
    h->Type(d, kLocMst, "/srv/mst dir");
    h->Click(d, kIdOk);
  });
  h->OnModal(kResServerConfig, [&](Window d) {
    EXPECT_TRUE(kit::CtlChecked(d, kSrvBackup));
    // FileSpec, DeleteExt and LogFileSize are absent from the file, so these are the editor's
    // defaults.
    EXPECT_EQ(kit::CtlGetText(d, kSrvFileSpec), "*.DAT");
    EXPECT_EQ(kit::CtlGetText(d, kSrvDeleteExt), "DA*");
    EXPECT_EQ(kit::CtlGetText(d, kSrvLogSize), "100000");
    // Without a Verbosity the server runs at 0, and the field says so.
    EXPECT_EQ(kit::CtlGetText(d, kSrvVerbosity), "0");
    // The box starts checked from yes, so one click clears it and No is written.
    h->Click(d, kSrvBackup);
    h->Type(d, kSrvFileSpec, "*.job");
    h->Type(d, kSrvVerbosity, "12345");  // three characters at most
    // The letter is refused and the digits stay, giving 2000.
    h->Type(d, kSrvLogSize, "2000a");
    h->Click(d, kSrvLocations);
    h->Click(d, kIdOk);
  });
  Choose(task, "Server");
  const std::string data = "/srv/in";
  // DataPath was shown but not typed in, and must come back as it was.
  struct {
    const char* section;
    const char* key;
    std::string value;
  } const written[] = {
      {"Options", "BackupFiles", "No"}, {"Options", "FileSpec", "*.job"}, {"Vorlane", "Verbosity", "123"},
      {"Vorlane", "LogFileSize", "2000"}, {"Paths", "MSTPath", "/srv/mst dir"}, {"Paths", "DataPath", data},
      // Untouched fields leave the file as it was: no key for a default shown.
      {"Options", "DeleteExt", "<missing>"}, {"Options", "PauseTime", "<missing>"},
  };
  for (const auto& w : written) EXPECT_EQ(Crudini(main, w.section, w.key), w.value) << w.key;
  EXPECT_NE(Read(main).find("; kept\n"), std::string::npos);

  // OK with nothing changed writes nothing either: no Verbosity where the file has none,
  // "yes" not made "Yes".
  std::ofstream(main, std::ios::trunc) << "[Options]\nBackupFiles=yes\nPauseTime=120\n; kept\n";
  ProfileUnload(main.c_str());
  const std::string untouched = Read(main);
  h->OnModal(kResServerConfig, [&](Window d) {
    EXPECT_TRUE(kit::CtlChecked(d, kSrvBackup));
    EXPECT_EQ(kit::CtlGetText(d, kSrvVerbosity), "0");
    h->Click(d, kIdOk);
  });
  Choose(task, "Server");
  EXPECT_EQ(Read(main), untouched);

  // Cancel writes nothing.
  const std::string before = Read(main);
  h->OnModal(kResServerConfig, [&](Window d) {
    h->Type(d, kSrvFileSpec, "*.zzz");
    h->Click(d, kIdCancel);
  });
  Choose(task, "Server");
  EXPECT_EQ(Read(main), before);
}

// The log's name and size are the server's [Options] keys when set there (it reads them
// first), else [Vorlane]'s; the editor shows and writes the ones in effect.
TEST_F(ConfigEditorsTest, ServerLogKeysAreTheOnesInEffect) {
  // In the first row LogFileSize=0 counts as set although it is zero, so 0 is shown and 5000
  // replaces it in [Options], leaving 100000 in [Vorlane]. In the second row [Options] has no such
  // key: [Vorlane]'s value is shown and replaced, and none is added to [Options].
  struct {
    const char* options;  // lines of [Options]
    const char* shownSize;
    const char* shownLog;
    const char* section;  // where the typed size goes
    const char* other;    // what the other section's key holds afterwards
  } const cases[] = {
      {"LogFileSize=0\nLogFile=/var/log/opt.log\n", "0", "/var/log/opt.log", "Options", "100000"},
      {"", "100000", "/var/log/v.log", "Vorlane", "<missing>"},
  };
  const std::string main = Path("main.ini");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const Window task =
        StartWith(std::string("[Processes]\nQVSERVER=Server\n[Options]\n") + c.options, "LogFileSize=100000\nLogFile=/var/log/v.log\n");
    h->OnModal(kResServerConfig, [&](Window d) {
      EXPECT_EQ(kit::CtlGetText(d, kSrvLogSize), c.shownSize) << i;
      EXPECT_EQ(kit::CtlGetText(d, kSrvLogFile), c.shownLog) << i;
      h->Type(d, kSrvLogSize, "5000");
      h->Click(d, kIdOk);
    });
    Choose(task, "Server");
    EXPECT_EQ(Crudini(main, c.section, "LogFileSize"), "5000") << i;
    // The section not written to is checked as well, so a size written to both would be caught.
    EXPECT_EQ(Crudini(main, std::string(c.section) == "Options" ? "Vorlane" : "Options", "LogFileSize"), c.other) << i;
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

// EMailSystem names the section with the mail settings, so VIM leads to [QvEmio-VIM]. Of the
// systems tried here, VIM alone shows the three post office controls.
TEST_F(ConfigEditorsTest, EmailAgent) {
  struct {
    const char* system;
    bool postOffice;
  } const cases[] = {{"VIM", true}, {"mapi", false}, {"EMAPI", false}};
  for (const auto& c : cases) {
    // The agent's settings live in an INI of its own, which main.ini points to through IniFileName
    // in the process's section.
    const std::string agent = Write("qvemio.ini", std::string("[Options]\nEMailSystem=") + c.system +
                                                      "\nCycleTime=5000\nSeconds=yes\n[QvEmio-" + c.system +
                                                      "]\nPostOffice=/old/po\nPassword=old\n");
    ::chmod(agent.c_str(), 0666);
    ProfileUnload(agent.c_str());
    const Window task = StartWith("[Processes]\nQVEMIO=Vorlane E-Mail Agent\n[QVEMIO]\nIniFileName=" + agent + "\n");
    h->OnModal(kResEmailConfig, [&](Window d) {
      EXPECT_EQ(kit::CtlGetText(d, kMailScan), "999");
      EXPECT_TRUE(kit::CtlChecked(d, kMailSeconds));
      for (int id : {kMailPostOffice, kMailPostLabel, kMailPostBrowse}) EXPECT_EQ(kit::CtlShown(d, id), c.postOffice);
      EXPECT_FALSE(kit::CtlShown(d, kMailLocations));
      h->Type(d, kMailScan, "0");
      EXPECT_EQ(kit::CtlGetText(d, kMailScan), "1");
      h->Type(d, kMailPassword, "s3cret pass");
      // Typed even when the field is hidden: for mapi and EMAPI the text must not reach the file,
      // and /old/po stays.
      h->Type(d, kMailPostOffice, "/new/po");
      h->Click(d, kMailMinutes);
      h->Click(d, kMailLogToFile);
      h->Click(d, kIdOk);
    });
    Choose(task, "E-Mail Agent");
    const std::string section = std::string("QvEmio-") + c.system;
    // The count is stored as shown, with its unit in Seconds, so switching to minutes leaves 1,
    // where the server's PauseTime of 1 minute is written as 60.
    EXPECT_EQ(Crudini(agent, "Options", "CycleTime"), "1") << c.system;
    EXPECT_EQ(Crudini(agent, "Options", "Seconds"), "No");
    EXPECT_EQ(Crudini(agent, "Options", "LogToFile"), "Yes");
    EXPECT_EQ(Crudini(agent, section, "Password"), "s3cret pass");
    EXPECT_EQ(Crudini(agent, section, "PostOffice"), c.postOffice ? "/new/po" : "/old/po") << c.system;
    struct stat st {};
    ASSERT_EQ(::stat(agent.c_str(), &st), 0);
    // The file was set to 0666 above, so 0660 shows that saving took away the access of others.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    // The typed password must be gone from the buffer once the dialog has ended.
    EXPECT_TRUE(PasswordBuffer().empty());
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
}

TEST_F(ConfigEditorsTest, PrintAgent) {
  // YieldPercent starts outside 0..100 so that the first OK is refused. The lower-case right must
  // still select entry 1; choosing entry 0 then writes Left.
  const std::string agent = Write("qvmerge.ini", "[Vorlane]\nVerbosity=7\nYieldPercent=150\n[Special]\nCurrencyLocation=right\n");
  const Window task = StartWith("[Processes]\nQVMERGE=Print Agent\n[QVMERGE]\nIniFileName=" + agent + "\n");
  h->OnModal(kResCurrency, [&](Window d) {
    EXPECT_EQ(kit::ListFirstSelected(d, kCurLocation), 1);
    h->Select(d, kCurLocation, 0);
    h->Type(d, kCurSymbol, "EUR");
    h->Click(d, kIdOk);
  });
  h->OnModal(kResMergeConfig, [&](Window d) {
    EXPECT_EQ(kit::CtlGetText(d, kMergeVerbosity), "7");
    EXPECT_FALSE(kit::CtlShown(d, kMergeYield));
    h->Click(d, kMergeCurrency);
    // The yield is outside 0..100: OK is refused with message 303 and the dialog stays.
    h->Click(d, kIdOk);
    EXPECT_TRUE(kit::WinExists(d));
    // The yield field is hidden, yet its value is checked and, once changed, written, so typing 55
    // here lets the next OK pass.
    h->Type(d, kMergeYield, "55");
    h->Type(d, kMergeForms, "/forms");
    h->Click(d, kIdOk);
    EXPECT_FALSE(kit::WinExists(d));
  });
  Choose(task, "Print Agent");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ConsoleMsgText(kMsgPercent)});
  EXPECT_EQ(Crudini(agent, "Special", "CurrencyLocation"), "Left");
  EXPECT_EQ(Crudini(agent, "Special", "CurrencySymbol"), "EUR");
  EXPECT_EQ(Crudini(agent, "Vorlane", "YieldPercent"), "55");
  EXPECT_EQ(Crudini(agent, "Paths", "FormPath"), "/forms");
  EXPECT_EQ(Crudini(agent, "Paths", "LogoPath"), "<missing>");  // untouched: not written
}

// Outside data in an agent's INI: binary bytes and a line of 100,000 characters are shown
// cut to what a field holds, and every line of the file that no field typed in changes
// survives the write.
TEST_F(ConfigEditorsTest, OddAgentIni) {
  const std::string odd = std::string("[Vorlane]\nVerbosity=\x01\xff\n[Paths]\nFormPath=") + std::string(100000, 'f') +
                          "\nLogoPath=\n[Special]\nCurrencyDot=\x7f\n; note\n";
  const std::string agent = Write("qvmerge.ini", odd);
  const Window task = StartWith("[Processes]\nQVMERGE=Print Agent\n[QVMERGE]\nIniFileName=" + agent + "\n");
  h->OnModal(kResMergeConfig, [&](Window d) {
    // Bytes that form no number show as 0.
    EXPECT_EQ(kit::CtlGetText(d, kMergeVerbosity), "0");
    // The field holds 255 of the 100,000 characters. Writing it back would cut the path short,
    // which is why an untouched field must leave its line alone.
    EXPECT_EQ(kit::CtlGetText(d, kMergeForms), std::string(255, 'f'));
    EXPECT_EQ(kit::CtlGetText(d, kMergeLogos), "");
    h->Type(d, kMergeLogos, "/logos");
    h->Click(d, kIdOk);
  });
  Choose(task, "Print Agent");
  // This INI has no YieldPercent, and that must not set off the percent message.
  EXPECT_TRUE(BoxTexts().empty());
  // The field typed in is written; the untouched ones leave their lines as they were
  // (crudini cannot read the file's binary bytes, so its text is looked at).
  const std::string after = Read(agent);
  EXPECT_NE(after.find("\nLogoPath=/logos\n"), std::string::npos);
  EXPECT_NE(after.find("\nFormPath=" + std::string(100000, 'f') + "\n"), std::string::npos);
  EXPECT_NE(after.find("Verbosity=\x01\xff\n"), std::string::npos);
  EXPECT_NE(after.find("CurrencyDot=\x7f\n; note\n"), std::string::npos);
}

TEST_F(ConfigEditorsTest, ExternalEditorGetsTheFileAsOneArgument) {
  // The script writes its arguments, each followed by a bar, to args.txt beside the file given
  // second, then exits with the third. Each format must therefore keep the INI path in second
  // place and an exit code in third.
  const std::string script = Write("editor.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$2\")/args.txt\"\nexit $3\n");
  ::chmod(script.c_str(), 0755);
  // The space in the name shows whether the path stays one argument although %s stands unquoted in
  // the format.
  const std::string agent = Write("my agent.ini", "[Options]\n");
  struct {
    // In the second format the quotes must go and the semicolon must reach the program as plain
    // text; its exit code 3 must bring up one box.
    std::string format;
    const char* args;
    bool failed;
  } const cases[] = {
      {script + " -f %s 0", "-f|%DIR%/my agent.ini|0|", false},
      {script + " \"-x;y\" %s 3", "-x;y|%DIR%/my agent.ini|3|", true},
  };
  for (const auto& c : cases) {
    const Window task = StartWith("[Processes]\nQVOTHER=Other\n[QVOTHER]\nIniFileName=" + agent + "\nEditCfgRtn=" + c.format + "\n");
    // Removed so that a run in which the script does not start cannot pass on the last row's
    // output.
    std::filesystem::remove(Path("args.txt"));
    Choose(task, "Other");
    std::string want = c.args;
    want.replace(want.find("%DIR%"), 5, dir_.string());
    EXPECT_EQ(Read(Path("args.txt")), want) << c.format;
    EXPECT_EQ(h->boxes().size(), c.failed ? 1u : 0u);
    kit::WinDestroy(task);
    kit::KitReset();
    h = &kit::InstallHeadless();
  }
  // A process without an editor command nor a dialog of its own.
  const Window task = StartWith("[Processes]\nQVOTHER=Other\n[QVOTHER]\nIniFileName=" + agent + "\n");
  Choose(task, "Other");
  ASSERT_EQ(BoxTexts().size(), 1u);
  // The box names the process, the shortened path of main.ini and the missing key, in that order.
  EXPECT_EQ(BoxTexts()[0], ConsoleFormat(ConsoleMsgText(kMsgKeyMissing), {"QVOTHER", PathShortened(Path("main.ini")), "EditCfgRtn"}));
}

}  // namespace
