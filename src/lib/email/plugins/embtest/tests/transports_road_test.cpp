// The three store transports whole, through the built mail agents: qvemsend (-emsys=mapi,
// vim or test) sends a text and an attachment from alice to bob, which lands in bob's inbox
// of the message store with its subject, text, recipients and bytes (a copy to an internet
// address in outgoing/); qvemsrvr logged on as bob turns it into a job in the collector of a
// real qvserver (qvtest::ServerFixture), whose job for the card's form runs qvmerge to a raw
// queue of a private CUPS scheduler.
#include "mail/tests/agents_support.h"
#include "port/registry.h"
#include "port/testing/private_cupsd.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ReadText;
using qvtest::WaitUntil;
namespace fs = std::filesystem;

std::string Hash(const std::string& password) {
  const std::string out = (fs::temp_directory_path() / ("hash_" + std::to_string(::getpid()))).string();
  mailtest::RunTool({"sh", "-c", "openssl passwd -6 \"$0\" > \"$1\"", password, out});
  std::string h = ReadText(out);
  fs::remove(out);
  while (!h.empty() && h.back() == '\n') h.pop_back();
  return h;
}

std::vector<fs::path> Messages(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".msg") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

struct Transport {
  const char* system;
  // The [email] user of alice and of bob (a profile for MAPI, a mailbox otherwise).
  const char* alice;
  const char* bob;
};

class StoreRoad : public qvtest::ServerFixture, public ::testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    qvtest::ServerFixture::SetUp();
    // The VIM path is the store under the state directory; the test system's is its setting;
    // MAPI's profiles in the user's registry name the same store.
    ::setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ / "user").c_str(), 1);
    store_ = dir_ / "state" / "mailstore";
    fs::create_directories(store_);
    std::ofstream(store_ / "passwd") << "alice:" << Hash("a-pw") << "\nbob:" << Hash("b-pw") << "\n";
    for (const char* box : {"alice", "bob"}) {
      const std::string key = std::string("Software\\Microsoft\\Windows Messaging Subsystem\\Profiles\\") + box + "-profile";
      port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "StoreRoot", store_.string());
      port::RegistrySetText(port::RegistryRoot::kCurrentUser, key, "Mailbox", box);
    }
  }
  // The INI of a mail program: the test's sections, then the build's [Messages].
  std::string Ini(const std::string& program, const std::string& sections) const {
    const std::string built = ReadText(std::string(QV_BIN_DIR) + "/" + program + ".ini");
    const std::string ini = (dir_ / (program + ".ini")).string();
    std::ofstream(ini) << sections << "\n" << built.substr(built.find("\n[Messages]\n") + 1);
    return ini;
  }
  std::string EmailSections(const char* user) const {
    return std::string("[email]\nsystem=") + GetParam().system + "\nuser=" + user + "\n[EmTest]\nFileName=" +
           store_.string() + "\n";
  }
  fs::path store_;
};

TEST_P(StoreRoad, SentThroughTheStoreAndPrinted) {
  const Transport& t = GetParam();
  // The invoice's data without its card: the subject is the card.
  std::string invoice = SampleInvoiceData(3);
  invoice = invoice.substr(invoice.find('\n') + 1);
  std::ofstream(dir_ / "inv.dat") << invoice;
  const std::string sendIni = Ini("qvemsend", EmailSections(t.alice));
  const std::string bin = QV_BIN_DIR;
  ASSERT_EQ(mailtest::RunTool({QV_QVEMSEND, "-jno", "-aii" + sendIni, "-all" + (dir_ / "send.log").string(),
                               "-arx" + (dir_ / "send.rsp").string(), "-empassword=a-pw",
                               std::string("-emsys=") + t.system, "-emto=bob;outside@example.net",
                               "-emsub=^job invoice", "-emtext=The invoice, attached.", "*", "*", (dir_ / "inv.dat").string()}),
            0)
      << ReadText(dir_ / "send.log");
  const auto inbox = Messages(store_ / "bob" / "inbox");
  ASSERT_EQ(inbox.size(), 1u) << ReadText(dir_ / "send.log");
  const std::string msg = ReadText(inbox[0]);
  EXPECT_NE(msg.find("P\t0037001E\t^job invoice\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("The invoice, attached."), std::string::npos) << msg;
  EXPECT_NE(msg.find("R\t1\tbob\t"), std::string::npos) << msg;
  EXPECT_NE(msg.find("R\t1\toutside@example.net\t"), std::string::npos) << msg;
  EXPECT_NE(msg.find("\tinv.dat\n"), std::string::npos) << msg;
  const fs::path bytes = inbox[0].parent_path() / (inbox[0].stem().string() + ".att") / "0";
  EXPECT_EQ(mailtest::RunTool({"cmp", (dir_ / "inv.dat").string(), bytes.string()}), 0);
  EXPECT_EQ(Messages(store_ / "outgoing").size(), 1u);

  port::TcpSink printer;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", printer.port())) << cupsd.error() << cupsd.ErrorLog();
  fs::create_directories(dir_ / "forms");
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
  WriteJmd("!p DEFAULT DEF rawq * 0\n!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
           (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin + "/qvmerge.ini\"\n");
  Start({}, WriteIni("SRVMAIL", false));
  const std::string readerIni =
      Ini("qvemsrvr", EmailSections(t.bob) + "[server]\nCycleTime=1\n[settings]\nPath=" + (dir_ / "collector").string() +
                          "\nFileSpec=*.dat\nAllowedSenders=*\n");
  int error = 0;
  auto reader = port::Process::Spawn({bin + "/qvemsrvr", "-aii" + readerIni, "-all" + (dir_ / "reader.log").string(),
                                      "-empassword=b-pw", "-n25"},
                                     error);
  ASSERT_TRUE(reader) << error;
  const std::optional<std::string> printed = printer.WaitForJobs(1, 90000);
  // The message taken, the reader waits for its next pass; a stop request (a site's
  // "systemctl stop") ends it with status 0 on every transport.
  const auto passes = [&] {
    const std::string log = ReadText(dir_ / "reader.log");
    int n = 0;
    for (size_t at = log.find("Checking the mailbox"); at != std::string::npos; at = log.find("Checking the mailbox", at + 1))
      ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return passes() >= 4; }, 60000));
  ::kill(reader->pid(), SIGTERM);
  ASSERT_TRUE(reader->Wait(20000));
  ASSERT_TRUE(reader->Exit());
  EXPECT_EQ(reader->Exit()->signal, 0) << ReadText(dir_ / "reader.log");
  EXPECT_EQ(reader->Exit()->code, 0) << ReadText(dir_ / "reader.log");
  EXPECT_NE(ReadText(dir_ / "reader.log").find("Mail reader stopped."), std::string::npos);
  ASSERT_TRUE(printed) << cupsd.ErrorLog() << ReadText(dir_ / "reader.log") << Log();
  EXPECT_NE(printed->find("INV-2026-0417"), std::string::npos);
  EXPECT_NE(printed->find("Item 3  Calibration service   120.00"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transports, StoreRoad,
                         ::testing::Values(Transport{"mapi", "alice-profile", "bob-profile"},
                                           Transport{"vim", "alice", "bob"}, Transport{"test", "alice", "bob"}),
                         [](const auto& info) { return std::string(info.param.system); });

}  // namespace
