// Submit on the view manager's window into a running job server: the pipe manager's spool
// socket takes the file with the job card line first, and the server runs the job it names.
#include "port/kit/headless.h"
#include "preview/viewer_window.h"
#include "qvserver/tests/server_fixture.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

// The tests work the view manager's window through the headless kit, typing and clicking on the
// Submit page, while a job server runs in the same test directory. One follows a file from the
// page to the server's backup and the task's record; the other makes four submits fail and checks
// the error box and that no spool file appears. Settings are stored before Open builds the window,
// and the server's startup record is awaited before anything is submitted.
class ViewerSubmit : public qvtest::ServerFixture {
 protected:
  // XDG_STATE_HOME is pointed into the test directory before the settings are created, which keeps
  // them apart from the user's own.
  void SetUp() override {
    ServerFixture::SetUp();
    ::setenv("XDG_STATE_HOME", (dir_ / "user").c_str(), 1);
    h = &kit::InstallHeadless();
    settings = std::make_unique<ViewerSettings>("5.5", nullptr);
  }
  // The window goes before the kit it was created on is reset.
  void TearDown() override {
    window.reset();
    kit::KitReset();
    ::unsetenv("XDG_STATE_HOME");
    ServerFixture::TearDown();
  }
  // The window with the Submit page filled in for the instance.
  kit::Window Open(const std::string& instance) {
    settings->SetSubText("Submit", "Host Name", "localhost");
    settings->SetSubText("Submit", "Orbanel Instance", instance);
    window = std::make_unique<ViewerWindow>(*settings, log, "5.5.0.308");
    EXPECT_TRUE(window->Create(false));
    return window->window();
  }
  kit::Headless* h = nullptr;
  std::unique_ptr<ViewerSettings> settings;
  ViewerLog log;
  std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerSubmit, JobCardAndFileReachTheServer) {
  // For this file the task's "@JobName -m@MDFName. @InFileBase" becomes "INVOICE -minv.mdf
  // sp000001"; the dot after MDFName ends the variable's name and is not part of the result.
  WriteJmd("!f INVOICE * inv.mdf * 0 * OKTASK * * * *\n!p DEFAULT DEF nul * 0\n" + Task("OKTASK", "@JobName -m@MDFName. @InFileBase"));
  Start({}, WriteIni("PVSUB", true));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return Record() == "startup\n"; }, 20000)) << Log();
  const std::string data = "^field amount\n" + std::string(25000, '7') + "\n";  // more than two blocks
  std::ofstream(dir_ / "invoice.txt") << data;
  settings->SetSubText("Job", "Job Name", "INVOICE");
  settings->SetSubText("Job", "Job Options", "-x1");
  const kit::Window w = Open("PVSUB");
  EXPECT_EQ(kit::TabPages(w, kTabs).size(), 4u);
  h->SelectTab(w, kTabs, 3);
  h->Type(w, kFileEdit, (dir_ / "invoice.txt").string());
  h->Type(w, kMaskEdit, "*.txt");
  h->Click(w, kJobCardCheck);
  h->Click(w, kSubmitButton);
  // The first box's text is read only when the check fails, so an empty list is never indexed.
  EXPECT_TRUE(h->boxes().empty()) << h->boxes()[0].text;
  ASSERT_TRUE(qvtest::WaitUntil([&] { return fs::exists(dir_ / "backup/sp000001.dat"); }, 20000)) << Log();
  // The card line comes from the stored Job Name and Job Options; the file's own bytes must follow
  // it unchanged.
  EXPECT_EQ(qvtest::ReadText(dir_ / "backup/sp000001.dat"), "^JOB INVOICE -x1\n" + data);
  // The backup file alone does not show that the task has run, so its record is awaited
  // separately.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return Record().find("INVOICE -minv.mdf sp000001") != std::string::npos; }, 20000))
      << Record();
  // Submit saved the page's values.
  EXPECT_EQ(settings->SubText("Submit", "File Directory"), dir_.string());
  EXPECT_EQ(settings->SubText("Submit", "File Mask"), "*.txt");
}

TEST_F(ViewerSubmit, RefusedSubmits) {
  WriteJmd("!p DEFAULT DEF nul * 0\n");
  Start({}, WriteIni("PVSUB2", true));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return Record() == "startup\n"; }, 20000)) << Log();
  std::ofstream(dir_ / "a.txt") << "data\n";
  struct {
    std::string host, instance, file;
    bool card;
    std::string box;
  } cases[] = {
      // Supply job card without a Job Name stored: 19, nothing sent.
      {"localhost", "PVSUB2", (dir_ / "a.txt").string(), true, "Unable to get registry value Job Name\nError Error: 2 - "},
      {"localhost", "PVSUB2", (dir_ / "missing.txt").string(), false, "Unable to open file " + (dir_ / "missing.txt").string()},
      {"otherhost", "PVSUB2", (dir_ / "a.txt").string(), false, "Unable to open file \\\\otherhost\\pipe\\Vorlane\\PVSUB2."},
      {"localhost", "../x", (dir_ / "a.txt").string(), false, "Unable to open file \\\\localhost\\pipe\\Vorlane\\../x."},
  };
  const kit::Window w = Open("PVSUB2");
  h->SelectTab(w, kTabs, 3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Drops the boxes of earlier cases so that the count of one below is this case's.
    h->ClearRecords();
    h->Type(w, kHostEdit, cases[i].host);
    h->Type(w, kInstanceEdit, cases[i].instance);
    h->Type(w, kFileEdit, cases[i].file);
    // A click toggles the box, so click only when its state differs: the second case has to clear
    // what the first one set.
    if (kit::CtlChecked(w, kJobCardCheck) != cases[i].card) h->Click(w, kJobCardCheck);
    h->Click(w, kSubmitButton);
    ASSERT_EQ(h->boxes().size(), 1u) << "case " << i;
    EXPECT_EQ(h->boxes()[0].kind, kit::BoxKind::kError) << "case " << i;
    // Only the start is compared, as the message may go on with the system's reason.
    EXPECT_EQ(h->boxes()[0].text.substr(0, cases[i].box.size()), cases[i].box) << "case " << i;
  }
  // A file that should not arrive cannot be waited for, so a wrongly sent one gets half a second
  // to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const char* sub : {"collector", "backup", "error"})
    for (const std::string& name : Files(sub)) EXPECT_NE(name.rfind("sp", 0), 0u) << sub << "/" << name;
}

}  // namespace
}  // namespace preview
