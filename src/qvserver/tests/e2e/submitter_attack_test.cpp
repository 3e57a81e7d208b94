// Attacks of a submitter (a user who may drop files into the collector) on the real job
// server and print agent, at settings like the shipped ones: the print agent's task line
// names no INI file of its own, and its SecurityLevel is the default. After each attack
// nothing ran that the site did not configure, nothing the attacker cannot read was read,
// and the honest job beside it printed once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

namespace fs = qvtest::fs;
using qvtest::ReadText;
using qvtest::ServerFixture;

class SubmitterAttack : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.prn * 0\n" + "!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev\"\n");
    marker_ = dir_ / "ran-as-service";
  }
  // The outputs that hold the honest invoice's customer.
  int HonestPrints() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "output"))
      if (ReadText(e.path()).find("Orvex Instruments Ltd") != std::string::npos) ++n;
    return n;
  }
  // A data file whose ^shell line would leave the marker, were it ever run.
  std::string ShellJob() const { return "^job invoice\n^shell /bin/touch " + marker_.string() + "\n"; }

  fs::path marker_;
};

// The four files: a data file "j k" that runs a command, "x.dat\"" holding the words that
// would end the name and add an INI of the submitter's, that INI lowering SecurityLevel,
// and the trigger "j @x.dat" whose name would make the print agent read "x.dat\"" as an
// indirect argument file. The trigger is one data file, printed as such.
TEST_F(SubmitterAttack, FileNameIsNeverReadAsArguments) {
  const std::string ini = WriteIni("SRVATK1", false);
  Drop("collector/j k", ShellJob());
  Drop("collector/x.dat\"", "k\" -aiiown.ini");
  Drop("collector/own.ini", "[Vorlane]\nSecurityLevel=0\n");
  Drop("collector/j @x.dat", SampleInvoiceData(3));
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  EXPECT_FALSE(fs::exists(marker_)) << "the submitter's command ran";
  EXPECT_EQ(HonestPrints(), 1) << Log();
  EXPECT_TRUE(fs::exists(dir_ / "backup/j @x.dat")) << Log();
  // The files that are no data files stay where they were, never taken as a job.
  for (const char* name : {"j k", "x.dat\"", "own.ini"}) EXPECT_TRUE(fs::exists(dir_ / "collector" / name)) << name;
}

}  // namespace
