// The instance list dialog and its Edit dialog: Make Default and OK rewrite the install
// INI in list order (read back with crudini), and the Edit dialog's checks.
#include <gtest/gtest.h>

#include <cstdio>

#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"

namespace {

using kit::Window;

// Runs "crudini --get" through the shell and returns its whole standard output. The arguments go
// into the command line as they are, so callers put single quotes around paths. With a section and
// no key, crudini prints the section's keys one per line in file order, which is how the tests
// read the saved instance order.
std::string Crudini(const std::string& args) {
  std::string out;
  if (std::FILE* p = ::popen(("crudini --get " + args).c_str(), "r")) {
    char buf[1024];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class InstanceConfigTest : public ConsoleTest {
 protected:
  // Call this before Start(): the console then comes up on this list, with alpha, the first key,
  // as the current instance.
  void ThreeInstances() {
    WriteInstanceIni("a.ini", "Alpha", "");
    WriteInstanceIni("b.ini", "Beta", "");
    WriteInstanceIni("c.ini", "Gamma", "");
    Write("install.ini", "[Configuration]\nalpha=" + Path("a.ini") + "\nbeta=" + Path("b.ini") + "\ngamma=" + Path("c.ini") + "\n");
    ProfileUnload(Path("install.ini").c_str());
  }
};

TEST_F(InstanceConfigTest, MakeDefaultAndOkRewriteTheListInOrder) {
  ThreeInstances();
  const Window task = Start();
  h->OnModal(kResInstanceConfig, [&](Window d) {
    EXPECT_TRUE(kit::CtlEnabled(d, kInstCfgDefault));
    EXPECT_FALSE(kit::CtlShown(d, kInstCfgDelete));
    // Gamma is row 2 of Alpha, Beta, Gamma. Make Default moves it to row 0 and the others keep
    // their order; the selection follows the moved row.
    h->Select(d, kInstCfgList, 2);
    h->Click(d, kInstCfgDefault);
    EXPECT_EQ(kit::ListLines(d, kInstCfgList), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(kit::ListFirstSelected(d, kInstCfgList), 0);
    // A new title for Beta through the Edit dialog.
    h->OnModal(kResInstanceEdit, [&](Window e) {
      // The name is the key in install.ini and cannot be edited; the title comes from the
      // instance's own INI.
      EXPECT_EQ(kit::CtlGetText(e, kInstEditName), "beta");
      EXPECT_FALSE(kit::CtlEnabled(e, kInstEditName));
      // The blanks at both ends are dropped on storing: b.ini ends up with "Beta Two".
      kit::CtlSetText(e, kInstEditTitle, "  Beta Two ");
      h->Click(e, kIdOk);
    });
    // The last argument makes this a double-click, which opens the Edit dialog. Beta is at row 2
    // since Gamma moved to the front.
    h->Select(d, kInstCfgList, 2, true);
    h->Click(d, kIdOk);
  });
  kit::DialogRun(InstanceConfigRes(), task, InstanceConfigEvent);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Crudini("'" + Path("install.ini") + "' Configuration"), "gamma\nalpha\nbeta\n");
  EXPECT_EQ(Crudini("'" + Path("b.ini") + "' Vorlane WindowTitle"), "Beta Two\n");
  // The current instance is still alpha; the next start takes gamma.
  EXPECT_EQ(CurrentInstance()->name, "alpha");
  EXPECT_EQ(InstanceList().front().name, "gamma");
}

TEST_F(InstanceConfigTest, EditChecks) {
  ThreeInstances();
  const Window task = Start();
  struct {
    const char* title;
    const char* ini;
    const char* box;  // "" for none
    bool closes;
  } const cases[] = {
      {"   ", "a.ini", "Please enter a description.", false},
      {"BETA", "a.ini", "Another instance already has this description.", false},
      {"Alpha", "", "", true},  // its own title again
      {"Alpha 2", "missing.ini", "The configuration file missing.ini cannot be opened for reading.", true},
  };
  for (const auto& c : cases) {
    h->ClearRecords();
    // Starts as true so that the closing cases fail if the Edit dialog never comes up.
    bool open = true;
    h->OnModal(kResInstanceConfig, [&](Window d) {
      h->OnModal(kResInstanceEdit, [&](Window e) {
        kit::CtlSetText(e, kInstEditTitle, c.title);
        kit::CtlSetText(e, kInstEditIni, *c.ini ? Path(c.ini) : Path("a.ini"));
        // The name is typed without a directory because the box repeats it as typed.
        if (std::string(c.ini) == "missing.ini") kit::CtlSetText(e, kInstEditIni, "missing.ini");
        h->Click(e, kIdOk);
        open = kit::WinExists(e);
        // A refused edit leaves its dialog open, so it is cancelled before the handler goes back
        // to the list.
        if (open) h->Click(e, kIdCancel);
      });
      h->Click(d, kInstCfgEdit);
      h->Click(d, kIdCancel);
    });
    kit::DialogRun(InstanceConfigRes(), task, InstanceConfigEvent);
    EXPECT_EQ(BoxTexts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.title;
    EXPECT_EQ(open, !c.closes) << c.title;
  }
}

TEST_F(InstanceConfigTest, AWriteRefusedKeepsTheDialogOpen) {
  ThreeInstances();
  const Window task = Start();
  bool open = false;
  h->OnModal(kResInstanceConfig, [&](Window d) {
    // A line end in a value cannot be written to an INI file.
    h->OnModal(kResInstanceEdit, [&](Window e) {
      kit::CtlSetText(e, kInstEditIni, "bad\npath");
      // The Edit dialog's OK does not write install.ini; the refusal comes from the list dialog's
      // OK below.
      h->Click(e, kIdOk);
    });
    h->Click(d, kInstCfgEdit);
    // Drops what the Edit stage recorded, so that the final check sees only the box of the failed
    // write.
    h->ClearRecords();
    h->Click(d, kIdOk);
    open = kit::WinExists(d);
    h->Click(d, kIdCancel);
  });
  kit::DialogRun(InstanceConfigRes(), task, InstanceConfigEvent);
  EXPECT_TRUE(open);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The file " + PathShortened(Path("install.ini")) + " cannot be opened or written."});
  // The refused write left the old list whole, with its keys in their old order.
  EXPECT_EQ(Crudini("'" + Path("install.ini") + "' Configuration"), "alpha\nbeta\ngamma\n");
}

// With the fixture's single instance there is nothing to choose between, so both Make Default and
// the Select Instance menu item are disabled.
TEST_F(InstanceConfigTest, OneInstanceOffersNoDefault) {
  const Window task = Start();
  h->OnModal(kResInstanceConfig, [&](Window d) {
    EXPECT_FALSE(kit::CtlEnabled(d, kInstCfgDefault));
    EXPECT_EQ(kit::ListLines(d, kInstCfgList), std::vector<std::string>{"Main Server"});
    h->Click(d, kIdCancel);
  });
  kit::DialogRun(InstanceConfigRes(), task, InstanceConfigEvent);
  EXPECT_FALSE(kit::MenuEnabled(task, kCmdSelectInstance));
}

}  // namespace
