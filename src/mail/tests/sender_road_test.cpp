// The messaging agent through the built qvemsend against a private OpenSMTPD: the data
// file's mail fields and a PDF travel; the refusals send nothing and delete nothing.
#include <sys/stat.h>

#include <set>

#include "mail/tests/agents_support.h"
#include "mail/tests/drip_peer.h"
#include "port/testing/private_mail.h"
#include "printagent/merge/testing/sample_invoice.h"

namespace {

using namespace mailtest;


// The sample invoice printed by the built qvmerge to a PDF file.
std::string MakePdf(const AgentDir& dir) {
  fs::create_directories(dir / "forms");
  if (!WriteMdfFile(dir / "forms/invoice.mdf", SampleInvoiceForm(InvoicePrinter::kPdf))) return "";
  dir.Write("invoice.dat", SampleInvoiceData(3));
  const std::string pdf = dir / "inv.pdf", bin = QV_BIN_DIR;
  if (RunTool({bin + "/qvmerge", "invoice", dir / "invoice.dat", "-afp" + dir / "forms/", "-z" + pdf,
               "-aii" + bin + "/qvmerge.ini", "-all" + dir / "qvmerge.log", "-arx" + dir / "qvmerge.rsp"}) != 0)
    return "";
  return pdf;
}

std::string Sha256(const std::string& file) {
  const std::string out = file + ".sha";
  RunTool({"sh", "-c", "sha256sum \"$0\" | cut -c1-64 > \"$1\"", file, out});
  std::string s = ReadAll(out);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

class SenderRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(smtpd_.ok()) << smtpd_.error();
    const std::string pw = dir_ / "password";
    dir_.Write("password", "unused-by-smtp\n");
    ::chmod(pw.c_str(), 0600);
    dir_.Ini("qvemsend", "[email]\nsystem=smtp\nuser=jo\npasswordfile=" + pw + "\n[SMTP/POP3]\nSMTPServer=127.0.0.1:" +
                             std::to_string(smtpd_.port()) + "\nSenderAddress=agent@example.org\nMIME=yes\n");
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "qvemsend log:\n" << ReadAll(dir_ / "qvemsend.log");
  }
  int Send(std::vector<std::string> args) {
    std::vector<std::string> argv{QV_QVEMSEND, "-jno"};
    for (const std::string& c : dir_.Common("qvemsend")) argv.push_back(c);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
  }

  port::PrivateSmtpd smtpd_;
  AgentDir dir_;
  std::set<std::string> seen_;
};

TEST_F(SenderRoad, DataFileFieldsAndThePdfArrive) {
  const std::string pdf = MakePdf(dir_);
  ASSERT_FALSE(pdf.empty());
  dir_.Write("inv.dat", "^field to\nt1@example.org\n^field subject\nInvoice 4711\n^field text_message\nYour invoice.\n"
                        "^field customer\nACME\n");
  ASSERT_EQ(Send({"-emsys=smtp", "*", dir_ / "inv.dat", pdf}), 0);
  const auto files = smtpd_.WaitForMail("t1", 1, 20000);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(RunTool({"python3", kData + "/check_sent.py", files[0], "t1@example.org", "Invoice 4711", "inv.pdf", Sha256(pdf),
                 "Your invoice."}),
            0);
  // The PDF that arrived still reads as the invoice.
  ASSERT_EQ(RunTool({"python3", "-c",
                 "import sys;from email import policy;from email.parser import BytesParser;"
                 "m=BytesParser(policy=policy.default).parsebytes(open(sys.argv[1],'rb').read());"
                 "open(sys.argv[2],'wb').write([p for p in m.iter_attachments()][0].get_content())",
                 files[0], dir_ / "got.pdf"}),
            0);
  ASSERT_EQ(RunTool({"pdftotext", dir_ / "got.pdf", dir_ / "got.txt"}), 0);
  EXPECT_NE(ReadAll(dir_ / "got.txt").find("INV-2026-0417"), std::string::npos) << ReadAll(dir_ / "got.txt");
  EXPECT_EQ(Response(dir_ / "qvemsend.rsp").first, 0);
}

TEST_F(SenderRoad, TextFromAFileDeletedAfterSendingAndANamedAttachment) {
  const std::string pdf = MakePdf(dir_);
  ASSERT_FALSE(pdf.empty());
  dir_.Write("note.txt", "line one\nline two\n");
  ASSERT_EQ(Send({"-emto=t2@example.org", "-emsub=Hi", "-emtext=@" + dir_ / "note.txt", "-delete=text",
                  "-emattsplit=|", "*", "*", "Invoice|" + pdf}),
            0);
  const auto files = smtpd_.WaitForMail("t2", 1, 20000);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(RunTool({"python3", kData + "/check_sent.py", files[0], "t2@example.org", "Hi", "Invoice", Sha256(pdf),
                 "line one\nline two\n"}),
            0);
  EXPECT_FALSE(fs::exists(dir_ / "note.txt"));
  EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(SenderRoad, SkippedRunsLoadNothing) {
  ::setenv("QV_MARKER_FILE", (dir_ / "marker").c_str(), 1);
  EXPECT_EQ(Send({"-emskip=yes", "-emto=t3@example.org", "-emsys=" + std::string(QV_MARKER_PLUGIN), "-n80", "*", "*"}), 0);
  EXPECT_EQ(Send({"-emsys=smtp", "*", "*"}), 0);  // no recipients
  ::unsetenv("QV_MARKER_FILE");
  EXPECT_FALSE(fs::exists(dir_ / "marker"));
  EXPECT_EQ(ReadAll(dir_ / "qvemsend.log").find("Messaging agent done"), std::string::npos);
}

TEST_F(SenderRoad, RefusalsSendNothingAndDeleteNothing) {
  ::setenv("QV_MARKER_FILE", (dir_ / "marker").c_str(), 1);
  const std::string outside = fs::temp_directory_path() / ("qv_outside_" + std::to_string(::getpid()));
  std::ofstream(outside) << "not the agent's\n";
  const struct {
    std::string field;
    std::vector<std::string> options;
    int status;
  } cases[] = {
      {"^field qv_email_system\n" + std::string(QV_MARKER_PLUGIN) + "\n", {}, 255},
      {"^field qv_email_system\nmarker.so\n", {}, 255},
      {"^field attachments\n/etc/hostname\n", {}, 255},
      {"^field attachments\n" + outside + "\n", {"-delete=all"}, 255},
      {"^field qv_email_attach_path\n" + fs::path(outside).parent_path().string() + "\n^field attachments\n" +
           fs::path(outside).filename().string() + "\n",
       {"-delete=all"}, 255},
      {"^field text_message\n@/etc/hostname\n", {}, 255},
  };
  const int expectedStatus[] = {606, 606, -616, -616, -616, -616};
  for (size_t i = 0; i < std::size(cases); ++i) {
    dir_.Write("job.dat", "^field to\nt4@example.org\n^field subject\nS\n" + cases[i].field);
    dir_.Write("job.tpl", "template");
    std::vector<std::string> args = cases[i].options;
    args.insert(args.end(), {dir_ / "job.tpl", dir_ / "job.dat"});
    EXPECT_EQ(Send(args), cases[i].status) << "case " << i;
    EXPECT_EQ(Response(dir_ / "qvemsend.rsp").first, expectedStatus[i]) << "case " << i;
    EXPECT_TRUE(fs::exists(dir_ / "job.dat")) << "case " << i;
    EXPECT_TRUE(fs::exists(dir_ / "job.tpl")) << "case " << i;
    EXPECT_TRUE(fs::exists(outside)) << "case " << i;
    fs::remove(dir_ / "qvemsend.rsp");
  }
  ::unsetenv("QV_MARKER_FILE");
  fs::remove(outside);
  EXPECT_FALSE(fs::exists(dir_ / "marker"));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(smtpd_.Mailboxes().empty());
}

TEST_F(SenderRoad, ALibraryFileNameFromTheCommandLineIsLookedForInThePluginDirectories) {
  ::setenv("QV_MARKER_FILE", (dir_ / "marker").c_str(), 1);
  const struct {
    std::string system;
    int status;
    bool loaded;
  } cases[] = {
      {fs::path(QV_MARKER_PLUGIN).filename().string(), 603, true},  // loaded, but no QvGetPnpObj
      {QV_MARKER_PLUGIN, 606, false},                               // a path: never
      {"../lib/" + fs::path(QV_MARKER_PLUGIN).filename().string(), 606, false},
      {"test", 23554, false},  // the test system loads; without its store it cannot log on
      {"libnoenv.so", 617, false},                                  // no mail environment made
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    fs::remove(dir_ / "marker");
    EXPECT_EQ(Send({"-emto=m@example.org", "-emsys=" + cases[i].system, "*", "*"}), 255) << "case " << i;
    EXPECT_EQ(Response(dir_ / "qvemsend.rsp").first, cases[i].status) << "case " << i;
    EXPECT_EQ(fs::exists(dir_ / "marker"), cases[i].loaded) << "case " << i;
  }
  ::unsetenv("QV_MARKER_FILE");
}

TEST_F(SenderRoad, ThePasswordNeverShows) {
  dir_.Write("pw.dat", "^field to\nt5@example.org\n^field qv_email_password\nfield-secret\n");
  EXPECT_EQ(Send({"-n80", "-empassword=cmd-secret", "-emsub=S", "*", dir_ / "pw.dat"}), 0);
  ASSERT_EQ(smtpd_.WaitForMail("t5", 1, 20000).size(), 1u);
  const std::string log = ReadAll(dir_ / "qvemsend.log");
  EXPECT_NE(log.find("-empassword=****"), std::string::npos) << log;
  EXPECT_EQ(log.find("cmd-secret"), std::string::npos);
  EXPECT_EQ(log.find("field-secret"), std::string::npos);
  EXPECT_EQ(log.find("unused-by-smtp"), std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "qvemsend.rsp").find("secret"), std::string::npos);
}

}  // namespace

namespace {

// The names of the attachments and the subject of a delivered message (Python's email).
std::string Attachments(const std::string& file, const std::string& out) {
  RunTool({"python3", "-c",
           "import sys;from email import policy;from email.parser import BytesParser;"
           "m=BytesParser(policy=policy.default).parsebytes(open(sys.argv[1],'rb').read());"
           "open(sys.argv[2],'w').write(';'.join(p.get_filename() or '?' for p in m.iter_attachments()))",
           file, out});
  return ReadAll(out);
}

TEST_F(SenderRoad, MessageKinds) {
  dir_.Write("form.tpl", "template bytes\n");
  dir_.Write("x.pdf", "%PDF-1.4 x\n");
  dir_.Write("data.dat", "^field to\nk@example.org\n^field subject\nKinds\n");
  const struct {
    const char* type;
    const char* attachments;
  } cases[] = {
      {"data", "data.dat;x.pdf"},
      {"normal", "x.pdf"},
      {"qvm", "*.qvm;x.pdf"},
      {"PackedQvm", "*.qvm"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(Send({"-emtype=" + std::string(cases[i].type), dir_ / "form.tpl", dir_ / "data.dat", dir_ / "x.pdf"}), 0)
        << "case " << i;
    const auto files = smtpd_.WaitForMail("k", i + 1, 20000);
    ASSERT_EQ(files.size(), i + 1) << "case " << i;
    std::string names = Attachments(files.back(), dir_ / "names");
    // The newest file is not always last by name: find the one not seen before.
    for (const std::string& f : files)
      if (!seen_.count(f)) names = Attachments(f, dir_ / "names"), seen_.insert(f);
    const std::string expected = cases[i].attachments;
    if (expected.rfind("*.qvm", 0) == 0) {
      EXPECT_NE(names.find(".qvm"), std::string::npos) << "case " << i << ": " << names;
      EXPECT_EQ(names.find("x.pdf") != std::string::npos, expected.find("x.pdf") != std::string::npos)
          << "case " << i << ": " << names;
    } else {
      EXPECT_EQ(names, expected) << "case " << i;
    }
  }
}

// A value whose line begins with the command prefix: the data file switches the prefix
// around it, as the data file format has it (and as the XML import writes such values). A
// line that begins with the prefix after the field line is a command (here a second job
// card), so without the switch the subject arrives empty.
TEST_F(SenderRoad, ASubjectThatBeginsWithThePrefixCharacter) {
  const struct {
    const char* to;
    std::string data;
    const char* subject;
  } cases[] = {
      {"p1", "^field to\np1@example.org\n^prefix `\n`field subject\n^job INVOICE\n`prefix ^\n^field note\nx\n",
       "^job INVOICE"},
      {"p2", "^field to\np2@example.org\n^field subject\n^job INVOICE\n", ""},
  };
  for (const auto& c : cases) {
    dir_.Write("prefix.dat", c.data);
    ASSERT_EQ(Send({"-emsys=smtp", "*", dir_ / "prefix.dat"}), 0) << c.to;
    const auto files = smtpd_.WaitForMail(c.to, 1, 20000);
    ASSERT_EQ(files.size(), 1u) << c.to;
    RunTool({"python3", "-c",
             "import sys;from email import policy;from email.parser import BytesParser;"
             "m=BytesParser(policy=policy.default).parsebytes(open(sys.argv[1],'rb').read());"
             "open(sys.argv[2],'w').write(str(m['Subject'] or ''))",
             files[0], dir_ / "subject"});
    EXPECT_EQ(ReadAll(dir_ / "subject"), c.subject) << c.to;
  }
}

TEST_F(SenderRoad, DataFileSettingsRankAndPreparedData) {
  dir_.Write("five.dat", "^field to\nr@example.org\n^field qv_email_system\nmapi\n^field note\nABC\n");
  // The data file's mail system goes first: MAPI, which has no profile here to log on with.
  EXPECT_EQ(Send({"-emsys=smtp", "*", dir_ / "five.dat"}), 255);
  EXPECT_EQ(Response(dir_ / "qvemsend.rsp").first, 26783);
  EXPECT_TRUE(smtpd_.Mailboxes().empty());
  // Second to the command line, it sends through SMTP; -asl2 -asc3 send a copy without the
  // first two lines and the first three characters of the third.
  EXPECT_EQ(Send({"-emsys=smtp", "-datapref=secondary", "-emtype=data", "-asl2", "-asc3", "-emsub=Prepared", "*",
                  dir_ / "five.dat"}),
            0);
  const auto files = smtpd_.WaitForMail("r", 1, 20000);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(RunTool({"python3", "-c",
                     "import sys;from email import policy;from email.parser import BytesParser;"
                     "m=BytesParser(policy=policy.default).parsebytes(open(sys.argv[1],'rb').read());"
                     "p=[p for p in m.iter_attachments()][0];"
                     "open(sys.argv[2],'wb').write(p.get_payload(decode=True))",
                     files[0], dir_ / "sent.dat"}),
            0);
  EXPECT_EQ(ReadAll(dir_ / "sent.dat"), "eld qv_email_system\nmapi\n^field note\nABC\n");
  EXPECT_EQ(ReadAll(dir_ / "five.dat").substr(0, 10), "^field to\n");  // the caller's file is untouched
}

// An SMTP server that drips its greeting a line at a time for ever: the agent fails within
// its time-out for the whole answer, with a response file that says so.
TEST_F(SenderRoad, ADrippingServerFailsWithinTheTimeOut) {
  DripPeer peer("smtp-lines", dir_ / "drip.port");
  ASSERT_NE(peer.port(), 0);
  dir_.Ini("qvemsend", "[email]\nsystem=smtp\n[SMTP/POP3]\nSMTPServer=127.0.0.1:" + std::to_string(peer.port()) +
                           "\nSenderAddress=agent@example.org\nTimeout=3\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send({"-emto=r@example.org", "-emsub=drip", "*", "*"}), 255);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
  const auto [status, message] = Response(dir_ / "qvemsend.rsp");
  EXPECT_EQ(status, 23560);
  EXPECT_NE(message.find("did not arrive whole in time"), std::string::npos) << message;
}

}  // namespace

namespace {

// Files whose names hold double quotes or an apostrophe, given on the command line as a
// person types them (the runner gives its arguments as they stand): each arrives under its
// own name, read back by Python's strict parser.
TEST_F(SenderRoad, NamesWithQuotesArrive) {
  const std::string names[] = {"say \"hi\".pdf", "O'Brien 2.pdf", "it's.pdf"};
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const std::string to = "q" + std::to_string(i) + "@example.org";
    dir_.Write(names[i], "%PDF-1.4 quoted " + std::to_string(i) + "\n");
    ASSERT_EQ(Send({"-emto=" + to, "-emsub=Quoted", "-emtext=hello", "*", "*", dir_ / names[i]}), 0)
        << ReadAll(dir_ / "qvemsend.log");
    const auto files = smtpd_.WaitForMail("q" + std::to_string(i), 1, 20000);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(RunTool({"python3", kData + "/check_sent.py", files[0], to, "Quoted", names[i],
                       Sha256(dir_ / names[i]), "hello"}),
              0)
        << ReadAll(files[0]);
  }
}

// An INI file without a [Messages] section (a site's own, written by hand): the texts the
// program has compiled in stand in, the framework's among them.
TEST_F(SenderRoad, AnIniWithoutMessagesStillGivesEveryText) {
  const std::string ini = dir_ / "qvemsend.ini";
  const std::string full = ReadAll(ini);
  std::ofstream(ini, std::ios::trunc) << full.substr(0, full.find("\n[Messages]\n") + 1);
  ASSERT_EQ(ReadAll(ini).find("Msg"), std::string::npos);
  ASSERT_EQ(Send({"-emto=t9@example.org", "-emsub=Bare", "-emtext=hello", "-n75"}), 0);
  ASSERT_EQ(smtpd_.WaitForMail("t9", 1, 20000).size(), 1u);
  // A refusal reports the framework's text for an unknown mail system.
  EXPECT_NE(Send({"-emsys=nosuch", "-emto=t9@example.org", "-emsub=Bare", "-emtext=hello"}), 0);
  const std::string log = ReadAll(dir_ / "qvemsend.log");
  EXPECT_EQ(log.find("Unable to locate message"), std::string::npos) << log;
  EXPECT_NE(log.find("Message:"), std::string::npos) << log;
  EXPECT_NE(log.find("Setting [email] system"), std::string::npos) << log;
  EXPECT_NE(log.find("The mail system nosuch is not known"), std::string::npos) << log;
}

// Run without arguments the agent fails, answering nothing, and its usage is printed.
TEST(SenderBare, ABareRunPrintsTheUsageAndFails) {
  mailtest::AgentDir dir;
  const std::string out = dir / "out.txt";
  const int code =
      mailtest::RunTool({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" > \"$2\" 2>&1", QV_QVEMSEND, dir / "", out});
  EXPECT_EQ(code, 2);
  const std::string printed = mailtest::ReadAll(out);
  EXPECT_EQ(printed.rfind("usage: qvemsend", 0), 0u) << printed;
  EXPECT_FALSE(mailtest::fs::exists(dir / "vorlane.rsp"));
}

}  // namespace
