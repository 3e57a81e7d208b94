// Whole jobs against compiled forms written by the form writer: in this process with the
// page starts followed, and the built qvmerge refusing a file that is no compiled form.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/process.h"
#include "printagent/merge/job_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/testing/page_start_stand_in.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class FormJob : public MergeTest {
 protected:
  int Main(std::vector<std::string> args) {
    EXPECT_EQ(Start(std::move(args)), 0);
    return QvMergeMain(argc_, startArgv_);
  }
};

TEST_F(FormJob, InvoiceRunsOntoItsRepeatPage) {
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm()));
  Write("inv.dat", SampleInvoiceData(17));
  // Where each value went: "page/field value".
  std::vector<std::string> placed;
  FollowPageStarts(driver_, [&placed](const DriverCall& c) {
    if (c.operation != "OutputCurrentField") return;
    const JobState& j = Job();
    placed.push_back(std::to_string(j.curpage) + "/" + std::to_string(j.curfield) + " " + c.args[0].substr(0, 7));
  });
  EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "invoice", "inv.dat"}), 0) << LogText();
  // A job that prints names the warning it kept: a value of the sample that does not fit
  // its field and goes on in the next page's.
  EXPECT_EQ(Read(Path("job.rsp")).substr(0, 36), "^field status\n0\n^field message\n[167]") << Read(Path("job.rsp"));
  ASSERT_EQ(placed.size(), 3u + 3u + 17u);
  EXPECT_EQ(placed[0], "0/0 Orvex I");
  EXPECT_EQ(placed[1], "0/1 12 Quay");
  EXPECT_EQ(placed[3], "0/1 HT1 4QX");
  EXPECT_EQ(placed[4], "0/2 INV-202");
  EXPECT_EQ(placed[6], "0/4 Item 1 ");
  EXPECT_EQ(placed[10], "0/4 Item 5 ");
  EXPECT_EQ(placed[11], "1/0 Item 6 ");   // the first page is full: on to the continuation
  EXPECT_EQ(placed[20], "1/0 Item 15");
  EXPECT_EQ(placed[21], "1/0 Item 16");  // the continuation is its own repeat page
  const std::string trace = driver_.Trace();
  EXPECT_NE(trace.find("StartDocument()\n"), std::string::npos);
  EXPECT_NE(trace.find("DownloadFont(1)\n"), std::string::npos);
  EXPECT_NE(trace.find("BeginPage(0,0)\n"), std::string::npos);
  EXPECT_EQ(driver_.Count("EndPage"), 2);
  EXPECT_NE(trace.find("EndDocument()\n"), std::string::npos);
}

// A ^field named like a GLOBAL variable that is no field of the form: with -aafgd its
// lines go into the variable; with unknown fields discarded (-afx) they are dropped. The
// form's fields do not get them either way.
TEST_F(FormJob, GlobalFieldDataIsCapturedOrDropped) {
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm()));
  Write("g.dat", "^field CUSTOMER\nOrvex\n^global NOTE\n\n^field NOTE\nfirst line\nsecond line\n"
                 "^field INVNO\nINV-1\n");
  FollowPageStarts(driver_);
  for (const char* option : {"-aafgdyes", "-afxyes"}) {
    driver_.Clear();
    EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", option, "invoice", "g.dat"}), 0) << option << LogText();
    std::vector<std::string> values;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "OutputCurrentField") values.push_back(c.args[0]);
    EXPECT_EQ(values, (std::vector<std::string>{"Orvex", "INV-1"})) << option;
  }
}

// The built qvmerge with its printer language drivers: the invoice goes to a PCL file.
TEST_F(FormJob, ProgramPrintsTheInvoice) {
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), SampleInvoiceForm()));
  Write("inv.dat", SampleInvoiceData(17));
  const std::string rsp = Path("inv.rsp");
  const std::string out = Path("invoice.pcl");
  int error = 0;
  std::optional<port::Process> p = port::Process::Spawn(
      {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + rsp, "-z" + out, Path("invoice.mdf"), Path("inv.dat")},
      error);
  ASSERT_TRUE(p) << "cannot start qvmerge, errno " << error;
  ASSERT_TRUE(p->Wait(60000));
  ASSERT_TRUE(p->Exit());
  EXPECT_EQ(p->Exit()->code, 0) << Read(rsp);
  EXPECT_NE(Read(rsp).find("^field NumberPages\n3\n"), std::string::npos) << Read(rsp);
  const std::string pcl = Read(out);
  // Each value at its field's place, in the order of the data; the items past the first
  // page's five on the continuation page, which comes round twice.
  std::size_t at = 0;
  for (const char* text : {"Orvex Instruments Ltd", "HT1 4QX", "INV-2026-0417", "Item 5 ", "Item 6 ", "Item 15 ",
                           "Item 16 ", "Item 17 "}) {
    const std::size_t found = pcl.find(text, at);
    EXPECT_NE(found, std::string::npos) << text;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(FormJob, ProgramRefusesAFileThatIsNoCompiledForm) {
  MdfSpec bad = SampleInvoiceForm();
  bad.magic = "iMg";
  ASSERT_TRUE(WriteMdfFile(Path("bad.mdf"), bad));
  Write("d.dat", "^field CUSTOMER\nx\n");
  const std::string rsp = Path("bad.rsp");
  int error = 0;
  std::optional<port::Process> p =
      port::Process::Spawn({std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + rsp, "bad", "d.dat"}, error);
  ASSERT_TRUE(p) << "cannot start qvmerge, errno " << error;
  ASSERT_TRUE(p->Wait(60000));
  ASSERT_TRUE(p->Exit());
  EXPECT_EQ(p->Exit()->code, 7);
  EXPECT_EQ(Read(rsp).substr(0, 35), "^field status\n-7\n^field message\n[7]");
}

// A form printed again by a later ^form of the job is read again when its file changed
// in between, however it changed; unchanged, the second record prints as the first.
TEST_F(FormJob, FormChangedBetweenTwoFormLinesIsReadAgain) {
  enum class Change { kNone, kLongerInPlace, kRenamedOverSameSize, kSameSizeInPlaceLaterTime };
  struct Case {
    const char* name;
    Change change;
    int secondX;  // where the second record's CUSTOMER is printed
  } cases[] = {
      {"unchanged", Change::kNone, 150},
      {"rewritten in place with another field", Change::kLongerInPlace, 950},
      {"replaced by a rename, same size", Change::kRenamedOverSameSize, 950},
      {"rewritten in place, same size, later time", Change::kSameSizeInPlaceLaterTime, 950},
  };
  namespace fs = std::filesystem;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string form = Path("invoice.mdf");
    ASSERT_TRUE(WriteMdfFile(form, SampleInvoiceForm())) << "case " << i;
    MdfSpec moved = SampleInvoiceForm();
    moved.pages[0].fields[0].numbers = "950 300 40 1 2 0 0 0 0";  // CUSTOMER
    if (c.change == Change::kLongerInPlace) moved.pages[0].fields.push_back({"NOTE", "150 2000 40 1 1 0 0 0 0"});
    Write("two.dat", "^job invoice\n^field CUSTOMER\nFirst Ltd\n^form invoice\n^field CUSTOMER\nSecond Ltd\n");
    driver_.Clear();
    std::vector<std::string> printed;  // "value at x" of each CUSTOMER printed
    bool changed = false;
    FollowPageStarts(driver_, [&](const DriverCall& call) {
      if (call.operation != "OutputCurrentField") return;
      const JobState& j = Job();
      const FormField& f = j.formpages[static_cast<std::size_t>(j.curpage)].fields[static_cast<std::size_t>(j.curfield)];
      printed.push_back(call.args[0] + " at " + std::to_string(f.x));
      if (changed) return;
      changed = true;
      // The first record is being printed: the form file changes under the job.
      std::error_code ec;
      const fs::file_time_type before = fs::last_write_time(form, ec);
      switch (c.change) {
        case Change::kNone:
          break;
        case Change::kLongerInPlace:
          ASSERT_TRUE(WriteMdfFile(form, moved));
          break;
        case Change::kRenamedOverSameSize:
          ASSERT_TRUE(WriteMdfFile(Path("new.mdf"), moved));
          fs::rename(Path("new.mdf"), form, ec);
          ASSERT_FALSE(ec) << ec.message();
          fs::last_write_time(form, before, ec);  // only the inode tells it apart
          break;
        case Change::kSameSizeInPlaceLaterTime:
          ASSERT_TRUE(WriteMdfFile(form, moved));
          fs::last_write_time(form, before + std::chrono::seconds(10), ec);
          break;
      }
      ASSERT_FALSE(ec) << ec.message();
    });
    EXPECT_EQ(Main({"qvmerge", "-j", "-arxjob.rsp", "invoice", "two.dat"}), 0) << c.name << LogText();
    EXPECT_EQ(printed, (std::vector<std::string>{"First Ltd at 150", "Second Ltd at " + std::to_string(c.secondX)}))
        << "case " << i << ": " << c.name;
  }
}

}  // namespace
