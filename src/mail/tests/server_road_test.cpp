// The incoming road whole: mail sent with Python's smtplib to a private OpenSMTPD, put into
// the Maildir a private Dovecot serves, fetched by the built qvemsrvr into the collector of
// a real qvserver (qvtest::ServerFixture), whose job for the card's form runs qvmerge to a
// raw queue of a private CUPS scheduler, whose printer is a TCP sink.
#include "mail/tests/agents_support.h"
#include "port/testing/private_cupsd.h"
#include "port/testing/private_mail.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace {

using qvtest::ReadText;
using qvtest::WaitUntil;
namespace fs = std::filesystem;

class MailToPrinter : public qvtest::ServerFixture {};

TEST_F(MailToPrinter, AnInvoiceMailedInIsPrintedOnce) {
  port::TcpSink printer;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok()) << cupsd.error();
  ASSERT_TRUE(cupsd.AddRawQueue("rawq", printer.port())) << cupsd.error() << cupsd.ErrorLog();
  fs::create_directories(dir_ / "forms");
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPcl)));
  const std::string bin = QV_BIN_DIR;
  WriteJmd("!p DEFAULT DEF rawq * 0\n!x DEFAULT * " + bin + "/qvmerge \"@MDFName @InFile -afp" +
           (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin + "/qvmerge.ini\"\n");
  Start({}, WriteIni("SRVMAIL", false));

  // The invoice's data without its card: the subject is the card.
  std::string invoice = SampleInvoiceData(3);
  invoice = invoice.substr(invoice.find('\n') + 1);
  std::ofstream(dir_ / "inv.dat") << invoice;
  std::ofstream(dir_ / "notes.pdf") << "%PDF-1.4 notes\n";
  ASSERT_EQ(mailtest::RunTool({"python3", mailtest::kData + "/make_mail.py", (dir_ / "in.eml").string(),
                               "Accounts <accounts@example.org>", "^job invoice", (dir_ / "inv.dat").string(),
                               (dir_ / "notes.pdf").string()}),
            0);
  port::PrivateSmtpd smtpd;
  ASSERT_TRUE(smtpd.ok()) << smtpd.error();
  ASSERT_EQ(mailtest::RunTool({"python3", mailtest::kData + "/send_mail.py", std::to_string(smtpd.port()),
                               "accounts@example.org", "reader@example.org", (dir_ / "in.eml").string()}),
            0);
  const auto delivered = smtpd.WaitForMail("reader", 1, 20000);
  ASSERT_EQ(delivered.size(), 1u);
  port::PrivateDovecot dovecot;
  ASSERT_TRUE(dovecot.ok()) << dovecot.error();
  ASSERT_TRUE(dovecot.AddUser("jo", "pw"));
  ASSERT_TRUE(dovecot.Deliver("jo", ReadText(delivered[0])));

  // Only the data file goes to the collector, where FileSpec takes *.dat; the notes go beside.
  fs::create_directories(dir_ / "notes");
  const std::string readerIni = (dir_ / "qvemsrvr.ini").string();
  {
    const std::string built = ReadText(bin + "/qvemsrvr.ini");
    std::ofstream(readerIni) << "[email]\nsystem=smtp\nuser=jo\n[SMTP/POP3]\nPOP3Server=127.0.0.1:"
                             << dovecot.port() << "\n[server]\nCycleTime=1\n[settings]\nPath=" << (dir_ / "collector").string()
                             << "\nSaveFilters=*.pdf=" << (dir_ / "notes").string()
                             << "\nAllowedSenders=*@example.org\n"
                             << built.substr(built.find("\n[Messages]\n") + 1);
  }
  int error = 0;
  auto reader = port::Process::Spawn({bin + "/qvemsrvr", "-aii" + readerIni, "-all" + (dir_ / "reader.log").string(),
                                      "-empassword=pw", "-n25"},
                                     error);
  ASSERT_TRUE(reader) << error;
  const std::optional<std::string> printed = printer.WaitForJobs(1, 90000);
  ASSERT_TRUE(printed) << cupsd.ErrorLog() << ReadText(dir_ / "reader.log") << Log();
  EXPECT_NE(printed->find("INV-2026-0417"), std::string::npos);
  EXPECT_NE(printed->find("Item 3  Calibration service   120.00"), std::string::npos);
  // The data file reached the collector starting with the card, and was backed up.
  ASSERT_TRUE(WaitUntil([&] { return Files("backup").size() == 1; }, 30000)) << Log();
  EXPECT_EQ(ReadText(dir_ / "backup" / Files("backup")[0]), "^job invoice\n" + invoice);
  EXPECT_EQ(mailtest::Files(dir_ / "notes").size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return dovecot.MailFiles("jo").empty(); }, 20000));
  // Later passes write nothing.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(Files("backup").size(), 1u);
  EXPECT_TRUE(Files("error").empty());
  ::kill(reader->pid(), SIGTERM);
  EXPECT_TRUE(reader->Wait(20000));
}

}  // namespace
