// The mail reader through the built qvemsrvr: mail sent with Python's smtplib to a private
// OpenSMTPD, its delivered message put into the Maildir a private Dovecot serves, and the
// reader (console, CycleTime 1) turning it into job files in a collector directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "mail/tests/agents_support.h"
#include "mail/tests/drip_peer.h"
#include "port/testing/private_mail.h"
#include "printagent/merge/testing/sample_invoice.h"

namespace {

using namespace mailtest;

constexpr const char* kInvoiceData = "^field customer\nACME\n^field number\n4711\n";

class ReaderRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dovecot_.ok()) << dovecot_.error();
    ASSERT_TRUE(dovecot_.AddUser("jo", "s3cret-pass")) << dovecot_.error();
    fs::create_directories(dir_ / "collector");
    dir_.Write("password", "s3cret-pass\n");
    ::chmod((dir_ / "password").c_str(), 0600);
    dir_.Write("inv.dat", kInvoiceData);
    dir_.Write("notes.pdf", "%PDF-1.4 notes\n");
  }
  void TearDown() override {
    Stop();
    if (HasFailure() && std::getenv("QV_KEEP_DIR")) fs::copy(dir_.path(), std::getenv("QV_KEEP_DIR"), fs::copy_options::recursive);
    if (HasFailure()) std::cerr << "qvemsrvr log:\n" << ReadAll(dir_ / "qvemsrvr.log").substr(0, 4000);
  }
  void Ini(const std::string& extra = "") {
    dir_.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npasswordfile=" + dir_ / "password" +
                             "\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" + std::to_string(dovecot_.port()) +
                             "\n[server]\nCycleTime=1\n[settings]\nPath=" + dir_ / "collector" +
                             "\nAllowedSenders=*@example.org\n" + extra);
  }
  // A message made with Python's email package, through OpenSMTPD, into the mailbox.
  void Mail(const std::string& from, const std::string& subject, const std::vector<std::string>& attachments) {
    std::vector<std::string> make{"python3", kData + "/make_mail.py", dir_ / "out.eml", from, subject};
    make.insert(make.end(), attachments.begin(), attachments.end());
    ASSERT_EQ(RunTool(make), 0);
    if (!smtpd_) smtpd_.emplace();
    ASSERT_TRUE(smtpd_->ok()) << smtpd_->error();
    ASSERT_EQ(RunTool({"python3", kData + "/send_mail.py", std::to_string(smtpd_->port()), "x@example.org",
                       "reader@example.org", dir_ / "out.eml"}),
              0);
    const auto files = smtpd_->WaitForMail("reader", ++sent_, 20000);
    ASSERT_EQ(files.size(), sent_);
    for (const std::string& f : files)
      if (delivered_.insert(f).second) {
        ASSERT_TRUE(dovecot_.Deliver("jo", ReadAll(f)));
      }
  }
  // Everything OpenSMTPD delivered that Dovecot has not got yet goes into the mailbox.
  void ForwardDelivered() {
    for (const std::string& f : smtpd_->WaitForMail("reader", sent_, 20000))
      if (delivered_.insert(f).second) {
        ASSERT_TRUE(dovecot_.Deliver("jo", ReadAll(f)));
      }
  }
  // The reader at trace level 50, or at the default level with level "".
  // prefix: a command the reader runs under (its arguments before the reader's).
  void Start(const std::vector<std::string>& extra = {}, const std::string& level = "-n50",
             const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(QV_QVEMSRVR);
    if (!level.empty()) argv.push_back(level);
    for (const std::string& c : dir_.Common("qvemsrvr")) argv.push_back(c);
    argv.insert(argv.end(), extra.begin(), extra.end());
    int error = 0;
    // Its temporary files in the test's directory: a reader killed in the middle of a
    // message leaves the one it was writing.
    fs::create_directories(dir_ / "tmp");
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    reader_ = port::Process::Spawn(argv, error);
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(reader_) << error;
  }
  void Stop() {
    if (!reader_ || !reader_->IsAlive()) return;
    ::kill(reader_->pid(), SIGTERM);
    EXPECT_TRUE(reader_->Wait(20000));
  }
  std::vector<std::string> Collector() const { return Files(dir_.path() / "collector"); }
  // Everything below the readers' TMPDIR, directories with a "/" at the end.
  std::set<std::string> TempTree() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "tmp", ec))
      out.insert(fs::relative(e.path(), dir_.path() / "tmp").string() + (e.is_directory() ? "/" : ""));
    return out;
  }
  // Passes the reader completed (its "Checking the mailbox" lines).
  int Passes() const {
    const std::string log = ReadAll(dir_ / "qvemsrvr.log");
    int n = 0;
    for (size_t at = log.find("Checking the mailbox"); at != std::string::npos;
         at = log.find("Checking the mailbox", at + 1))
      ++n;
    return n;
  }

  port::PrivateDovecot dovecot_;
  std::optional<port::PrivateSmtpd> smtpd_;
  size_t sent_ = 0;
  std::set<std::string> delivered_;
  AgentDir dir_;
  std::optional<port::Process> reader_;
};

TEST_F(ReaderRoad, AJobArrivesOnceWithItsCardAndTheMessageGoes) {
  Ini("[INVOICE]\nSaveFilters=*.pdf\n");
  Mail("Alice <alice@example.org>", "^job INVOICE -z1", {dir_ / "inv.dat", dir_ / "notes.pdf"});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 2; }, 30000));
  const auto files = Collector();
  const fs::path dat = dir_.path() / "collector" / (files[0].ends_with(".dat") ? files[0] : files[1]);
  const fs::path pdf = dir_.path() / "collector" / (files[0].ends_with(".pdf") ? files[0] : files[1]);
  EXPECT_EQ(ReadAll(dat), std::string("^job INVOICE -z1\n") + kInvoiceData);
  EXPECT_EQ(ReadAll(pdf), "%PDF-1.4 notes\n");
  EXPECT_EQ(dat.stem(), pdf.stem());
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty(); }, 20000));
  const int passes = Passes();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 2; }, 20000));
  EXPECT_EQ(Collector().size(), 2u);
  // The server offers no TLS: said once, in the log, however many sessions the passes had.
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  size_t clear = 0;
  for (size_t at = log.find("offers no secure connection"); at != std::string::npos;
       at = log.find("offers no secure connection", at + 1))
    ++clear;
  EXPECT_EQ(clear, 1u) << log;
}

TEST_F(ReaderRoad, KeptMessagesStillMakeOneJob) {
  Ini("DeleteAfterRead=no\n");
  Mail("alice@example.org", "^job INVOICE", {dir_ / "inv.dat"});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1; }, 30000));
  const int passes = Passes();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 3; }, 30000));
  EXPECT_EQ(Collector().size(), 1u);
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), 1u);
}

TEST_F(ReaderRoad, UnlistedSendersAndBrokenSubjectsMakeNoJob) {
  Ini();
  Mail("Mallory <m@evil.test>", "^job INVOICE", {dir_ / "inv.dat"});
  Mail("alice@example.org", "=?utf-8?b?XmpvYiBJTlZPSUNFDQpeam9iIE9USEVS?=", {dir_ / "inv.dat"});
  Mail("alice@example.org", "^job INVOICE", {"../../evil/..\\x.dat=" + dir_ / "inv.dat"});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1; }, 30000));
  const int passes = Passes();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 2; }, 30000));
  // Only the third, its attachment name cut to the last part.
  EXPECT_EQ(Collector().size(), 1u);
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), 2u);
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_NE(log.find("not in AllowedSenders"), std::string::npos) << log;
  EXPECT_NE(log.find("control characters"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(dir_.path() / "evil"));
}

TEST_F(ReaderRoad, KilledAtSeededPointsNoPartialFileNoMessageTwice) {
  Ini("DeleteAfterRead=yes\n");
  constexpr int kMessages = 6;
  for (int i = 0; i < kMessages; ++i) {
    dir_.Write("m" + std::to_string(i) + ".dat", std::string(20000, static_cast<char>('a' + i)) + "\n");
    Mail("alice@example.org", "^job M" + std::to_string(i), {dir_ / ("m" + std::to_string(i) + ".dat")});
  }
  std::mt19937 seeded(5617);
  for (int round = 0; round < 12 && Collector().size() < kMessages; ++round) {
    Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + seeded() % 900));
    ::kill(reader_->pid(), SIGKILL);
    ASSERT_TRUE(reader_->Wait(10000));
    reader_.reset();
  }
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == kMessages && dovecot_.MailFiles("jo").empty(); }, 60000));
  const int passes = Passes();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 2; }, 30000));
  const auto files = Collector();
  ASSERT_EQ(files.size(), static_cast<size_t>(kMessages));
  std::set<std::string> cards;
  for (const std::string& f : files) {
    const std::string text = ReadAll(dir_.path() / "collector" / f);
    const size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos) << f;
    const std::string card = text.substr(0, nl);
    cards.insert(card);
    const int i = card.back() - '0';
    EXPECT_EQ(text.substr(nl + 1), std::string(20000, static_cast<char>('a' + i)) + "\n") << f;
  }
  EXPECT_EQ(cards.size(), static_cast<size_t>(kMessages));
  for (const auto& e : fs::directory_iterator(dir_.path() / "collector" / ".qvemsrvr"))
    ADD_FAILURE() << "left in staging: " << e.path();
}

TEST_F(ReaderRoad, TwoDataFilesOfOneMessageGetNamesOfTheirOwn) {
  Ini();
  dir_.Write("b.dat", "second\n");
  Mail("alice@example.org", "^job TWO", {dir_ / "inv.dat", dir_ / "b.dat"});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 2; }, 30000));
  std::set<std::string> contents;
  for (const std::string& f : Collector()) contents.insert(ReadAll(dir_.path() / "collector" / f));
  EXPECT_EQ(contents, (std::set<std::string>{std::string("^job TWO\n") + kInvoiceData, "^job TWO\nsecond\n"}));
}

TEST_F(ReaderRoad, TheMessageTextAsAnAttachment) {
  Ini("TextFileName=body.dat\nMessageFilters=body.dat\n");
  Mail("alice@example.org", "^job TEXT", {});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1; }, 30000));
  const auto files = Collector();
  EXPECT_TRUE(files[0].ends_with(".dat")) << files[0];
  EXPECT_EQ(ReadAll(dir_.path() / "collector" / files[0]), "^job TEXT\nThe job's files are attached.\r\n\n");
}

TEST_F(ReaderRoad, APackedMessageFileFromTheMessagingAgentIsExpanded) {
  smtpd_.emplace();
  ASSERT_TRUE(smtpd_->ok()) << smtpd_->error();
  dir_.Ini("qvemsend", "[email]\nsystem=smtp\n[SMTP/POP3]\nSMTPServer=127.0.0.1:" + std::to_string(smtpd_->port()) +
                           "\nSenderAddress=alice@example.org\nMIME=yes\n");
  dir_.Write("form.dat", "^field to\nreader@example.org\n^field subject\nOrder 17\n^field item\nbolts\n");
  dir_.Write("form.tpl", "the form's template\n");
  std::vector<std::string> send{QV_QVEMSEND, "-jno", "-emtype=qvm"};
  for (const std::string& c : dir_.Common("qvemsend")) send.push_back(c);
  send.insert(send.end(), {dir_ / "form.tpl", dir_ / "form.dat"});
  ASSERT_EQ(RunTool(send), 0) << ReadAll(dir_ / "qvemsend.log");
  ++sent_;
  ForwardDelivered();
  Ini("ProcessQvmFiles=yes\nSaveFilters=*.tpl\n");
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 2; }, 30000));
  const auto files = Collector();
  std::string data, tpl;
  for (const std::string& f : files)
    (f.ends_with(".dat") ? data : tpl) = ReadAll(dir_.path() / "collector" / f);
  EXPECT_NE(data.find("bolts"), std::string::npos) << data;
  EXPECT_EQ(tpl, "the form's template\n");
  EXPECT_NE(ReadAll(dir_ / "qvemsrvr.log").find("Packed message file expanded"), std::string::npos);
}

// A message as a mail program wrote it, straight into the mailbox.
std::string Message(const std::string& headers, const std::string& body) {
  return "From: alice@example.org\r\nTo: reader@example.org\r\n" + headers + "\r\n" + body;
}

std::string Base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? abc[v & 63] : '=';
  }
  return out;
}

// Names the RFC 2231 way (Python's email, as mutt writes them too) and mutt's inline
// disposition on the whole multipart: every attachment reaches the collector with its name
// and its bytes.
TEST_F(ReaderRoad, AttachmentsOfEveryWriterArriveWhole) {
  Ini("UseAttachFileNames=yes\nDataFilters=*.dat\nSaveFilters=*.*\n");
  const std::string shortName = "Lieferschein Nr. 5 \xE2\x80\x93 M\xC3\xBCller.pdf";
  const std::string longName =
      "Auftragsbest\xC3\xA4tigung f\xC3\xBCr die Lieferung der Schrauben und Muttern an die "
      "Gro\xC3\x9F" "handlung M\xC3\xBCller & S\xC3\xB6hne.dat";
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  dir_.Write("binary.pdf", binary);
  ASSERT_EQ(RunTool({"python3", kData + "/make_mail.py", dir_ / "py.eml", "alice@example.org", "^job PY",
                     shortName + "=" + dir_ / "binary.pdf", longName + "=" + dir_ / "inv.dat"}),
            0);
  const std::string python = ReadAll(dir_ / "py.eml");
  ASSERT_NE(python.find("filename*"), std::string::npos) << python;
  ASSERT_TRUE(dovecot_.Deliver("jo", python));
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job MUTT\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"mutt42\"\r\n"
                    "Content-Disposition: inline\r\n",
                    "\r\n--mutt42\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Disposition: inline\r\n\r\n"
                    "order attached\r\n\r\n--mutt42\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Disposition: attachment; filename=\"mutt.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        Base64(kInvoiceData) +
                        "\r\n\r\n--mutt42\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
                        "filename=\"mutt.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        Base64(binary) + "\r\n\r\n--mutt42--\r\n")));
  Start();
  const std::map<std::string, std::string> expected{
      {shortName, binary},
      {longName, std::string("^job PY\n") + kInvoiceData},
      {"mutt.dat", std::string("^job MUTT\n") + kInvoiceData},
      {"mutt.pdf", binary},
  };
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == expected.size(); }, 30000));
  for (const auto& [name, bytes] : expected) EXPECT_EQ(ReadAll(dir_.path() / "collector" / name), bytes) << name;
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty(); }, 20000));
}

// With the attachments' own names: a name of 300 characters and one of 94 Japanese
// characters (282 bytes), each beside a second attachment, and names that would be hidden
// files. Each message's files arrive once, under names the file system takes (cut to 250
// bytes, the extension kept) or that can be seen, and over three more passes nothing
// arrives again.
TEST_F(ReaderRoad, LongAndHiddenAttachmentNamesArriveOnceShortened) {
  Ini("UseAttachFileNames=yes\nDataFilters=*.dat\nSaveFilters=*.*\n");
  std::string japanese;
  for (int i = 0; i < 94; ++i) japanese += "\xE8\xAB\x8B";
  const std::string ascii(300, 'x');
  dir_.Write("two.dat", "^field other\nB\n");
  const struct {
    std::vector<std::string> attachments;
  } messages[] = {
      {{ascii + ".dat=" + dir_ / "inv.dat", "notes.pdf=" + dir_ / "notes.pdf"}},
      {{japanese + ".pdf=" + dir_ / "notes.pdf", "two.dat=" + dir_ / "two.dat"}},
      {{".dat=" + dir_ / "inv.dat", "..dat=" + dir_ / "two.dat"}},
  };
  for (size_t i = 0; i < std::size(messages); ++i) {
    std::vector<std::string> make{"python3", kData + "/make_mail.py", dir_ / "m.eml", "alice@example.org",
                                  "^job N" + std::to_string(i)};
    make.insert(make.end(), messages[i].attachments.begin(), messages[i].attachments.end());
    ASSERT_EQ(RunTool(make), 0);
    ASSERT_TRUE(dovecot_.Deliver("jo", ReadAll(dir_ / "m.eml")));
  }
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 4; }, 60000)) << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  const std::vector<std::string> got = Collector();
  const std::set<std::string> expected{std::string(246, 'x') + ".dat", "notes.pdf", japanese.substr(0, 82 * 3) + ".pdf",
                                       "two.dat", "attachment.dat", "attachment-2.dat"};
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(ReadAll(dir_.path() / "collector" / (std::string(246, 'x') + ".dat")), std::string("^job N0\n") + kInvoiceData);
  EXPECT_EQ(ReadAll(dir_.path() / "collector" / "attachment.dat") + ReadAll(dir_.path() / "collector" / "attachment-2.dat"),
            std::string("^job N2\n") + kInvoiceData + "^job N2\n^field other\nB\n");
  EXPECT_TRUE(dovecot_.MailFiles("jo").empty());
  EXPECT_EQ(ReadAll(dir_ / "qvemsrvr.log").find("too long"), std::string::npos);
}

// Staging directories planted before the first mail by a submitter: one of another user
// that nobody may write into, one that everybody may. Each is moved aside with a line in
// the log, and all three messages arrive whole.
TEST_F(ReaderRoad, APlantedStagingDirectoryBlocksNoMailAndLosesNone) {
  fs::create_directories(dir_ / "notes");
  Ini("SaveFilters=*.pdf=" + dir_ / "notes" + "\n");
  const std::string planted[] = {dir_ / "collector/.qvemsrvr", dir_ / "notes/.qvemsrvr"};
  for (const std::string& p : planted) fs::create_directories(p);
  ASSERT_EQ(::chown(planted[0].c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(planted[0].c_str(), 0555), 0);
  ASSERT_EQ(::chmod(planted[1].c_str(), 0777), 0);
  for (int i = 0; i < 3; ++i) Mail("alice@example.org", "^job P" + std::to_string(i), {dir_ / "inv.dat", dir_ / "notes.pdf"});
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 3 && Files(dir_.path() / "notes").size() == 3; }, 30000))
      << ReadAll(dir_ / "qvemsrvr.log");
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty(); }, 20000));
  Stop();
  std::set<std::string> jobs;
  for (const std::string& f : Collector()) jobs.insert(ReadAll(dir_.path() / "collector" / f));
  EXPECT_EQ(jobs, (std::set<std::string>{"^job P0\n" + std::string(kInvoiceData), "^job P1\n" + std::string(kInvoiceData),
                                         "^job P2\n" + std::string(kInvoiceData)}));
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  for (const std::string& p : planted) {
    EXPECT_NE(log.find("The staging directory " + p + " was not the mail reader's own"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
}

// An INI file without a [Messages] section: the reader's texts and the framework's come
// from what the program has compiled in.
TEST_F(ReaderRoad, AnIniWithoutMessagesStillGivesEveryText) {
  Ini();
  const std::string ini = dir_ / "qvemsrvr.ini";
  const std::string full = ReadAll(ini);
  std::ofstream(ini, std::ios::trunc) << full.substr(0, full.find("\n[Messages]\n") + 1);
  ASSERT_EQ(ReadAll(ini).find("Msg"), std::string::npos);
  Mail("alice@example.org", "^job BARE", {dir_ / "inv.dat"});
  Start({}, "-n75");
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1 && Passes() >= 2; }, 30000)) << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_EQ(log.find("Unable to locate message"), std::string::npos) << log;
  for (const char* text : {"Mail reader started.", "Setting [settings] Path", "Selected by the attachment inv.dat.",
                           "The message from alice@example.org, \"^job BARE\", became the job file", "Mail reader stopped"})
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

// A part the reader cannot take: nothing of the message reaches the collector, the message
// stays in the mailbox, and the log names the part and why.
TEST_F(ReaderRoad, AMessageWithAPartThatCannotBeTakenStaysInTheMailbox) {
  Ini();
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job PART\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                    "--b\r\nContent-Type: application/octet-stream; name=\"inv.dat\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\n" +
                        Base64(kInvoiceData) +
                        "\r\n--b\r\nContent-Type: application/pdf; name=\"scan.pdf\"\r\n"
                        "Content-Transfer-Encoding: x-gzip64\r\n\r\nH4sIAAAAAAAA\r\n--b--\r\n")));
  Start({}, "");
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 0 && ReadAll(dir_ / "qvemsrvr.log").find("stays in the mailbox") !=
                                                          std::string::npos; },
                        30000));
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_NE(log.find("alice@example.org"), std::string::npos) << log;
  EXPECT_NE(log.find("body 2 (scan.pdf): the transfer encoding x-gzip64 is not known"), std::string::npos) << log;
  EXPECT_TRUE(Collector().empty());
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), 1u);
}

// Messages that cannot become a job as they are: messages without their closing boundary
// (cut inside a last part's base64 text, at a line end after whole groups of four, eight
// characters into a line, and in a second attachment after a whole first), and a subject
// with a NUL in its job card. None makes a job file, all stay in the mailbox, one line at
// the default level names the part and why, and nothing of them stays in TMPDIR.
TEST_F(ReaderRoad, CutMessagesAndNulSubjectsStayInTheMailbox) {
  Ini();
  struct Case {
    const char* file;
    const char* logged;
  } cases[] = {
      {"cut-mid-base64.eml",
       "body 1 (x.dat): it is cut off: the closing boundary is missing and its base64 text ends inside a group of four "
       "characters"},
      {"cut-at-line-end.eml", "body 2 (order.dat): it is cut off: the closing boundary is missing"},
      {"cut-in-a-line.eml", "body 2 (order.dat): it is cut off: the closing boundary is missing"},
      {"cut-second-attachment.eml", "body 3 (proof.pdf): it is cut off: the closing boundary is missing"},
      {"nul-in-subject.eml", "control characters"},
  };
  for (const Case& c : cases) ASSERT_TRUE(dovecot_.Deliver("jo", ReadAll(kData + "/" + c.file))) << c.file;
  Start();
  const auto logged = [&](const Case& c) { return ReadAll(dir_ / "qvemsrvr.log").find(c.logged) != std::string::npos; };
  ASSERT_TRUE(WaitUntil([&] { return std::all_of(std::begin(cases), std::end(cases), logged); }, 30000))
      << ReadAll(dir_ / "qvemsrvr.log");
  const int passes = Passes();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 1; }, 20000));
  Stop();
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_TRUE(Collector().empty());
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), std::size(cases));
  EXPECT_EQ(log.find("Message deleted"), std::string::npos) << log;
  EXPECT_TRUE(TempTree().empty());
}

// A message whose header block is over the 1 MiB limit (a 2 MiB "X-Long:" line) between
// two good ones: the first pass makes both good jobs and deletes their messages, the big
// one stays, and the log names the limit that was hit.
TEST_F(ReaderRoad, AHugeHeaderRefusesOnlyItsMessage) {
  Ini();
  const std::string part = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                           "Content-Type: application/octet-stream; name=\"x.dat\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(kInvoiceData) + "\r\n--b--\r\n";
  ASSERT_TRUE(dovecot_.Deliver("jo", Message("Subject: ^job FIRST\r\n" + part, "")));
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", "From: x@example.org\r\nSubject: ^job invoice\r\nX-Long: " + std::string(2u << 20, 'A') + "\r\n" + part));
  ASSERT_TRUE(dovecot_.Deliver("jo", Message("Subject: ^job THIRD\r\n" + part, "")));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 2; }, 60000)) << ReadAll(dir_ / "qvemsrvr.log");
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  // Both good messages in the first pass.
  const size_t second = log.find("Checking the mailbox", log.find("Checking the mailbox") + 1);
  const std::string first = log.substr(0, second);
  EXPECT_NE(first.find("^job FIRST"), std::string::npos) << log;
  EXPECT_NE(first.find("^job THIRD"), std::string::npos) << log;
  EXPECT_NE(first.find("Refused the message from x@example.org; it stays in the mailbox: The message stays in the "
                       "mailbox: its header block is larger than 1048576 bytes, the most a header block may hold."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("MaxMessageSize"), std::string::npos) << log;
  EXPECT_EQ(log.find("transport failed"), std::string::npos) << log;
  const auto files = Collector();
  ASSERT_EQ(files.size(), 2u);
  std::set<std::string> cards;
  for (const std::string& f : files) cards.insert(ReadAll(dir_.path() / "collector" / f));
  EXPECT_EQ(cards, (std::set<std::string>{std::string("^job FIRST\n") + kInvoiceData, std::string("^job THIRD\n") + kInvoiceData}));
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").size() == 1u; }, 20000));
  Stop();
  EXPECT_TRUE(TempTree().empty());
}

// A TMPDIR of 8 MiB (a private tmpfs) and six messages with a 3 MiB PDF each: each
// message's files go once it is written, so all six become jobs in the first pass; a
// message whose 9 MiB attachment cannot be written stays, and the log names the file and
// the system's reason.
TEST_F(ReaderRoad, EachMessageReleasesItsTemporaryFiles) {
  if (RunTool({"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\"", dir_ / "collector"}) != 0)
    GTEST_SKIP() << "no private mount of a small tmpfs (unshare -m, mount -t tmpfs)";
  Ini();
  std::string pdf = "%PDF-1.4\n";
  for (size_t i = 0; pdf.size() < (3u << 20); ++i) pdf += static_cast<char>((i * 7919) >> 3);
  const auto attached = [&](const std::string& subject, const std::string& name, const std::string& bytes) {
    return Message("Subject: " + subject + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                   "--b\r\nContent-Type: application/octet-stream; name=\"m.dat\"\r\n\r\n^field n\r\n" + subject +
                       "\r\n--b\r\nContent-Type: application/pdf; name=\"" + name +
                       "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(bytes) + "\r\n--b--\r\n");
  };
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(dovecot_.Deliver("jo", attached("^job M" + std::to_string(i), "scan.pdf", pdf)));
  ASSERT_TRUE(dovecot_.Deliver("jo", attached("^job BIG", "big.pdf", pdf + pdf + pdf)));
  fs::create_directories(dir_.path() / "tmp");
  Start({}, "-n50",
        {"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=8m tmpfs \"$0\" && exec \"$@\"", dir_ / "tmp"});
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 2; }, 90000)) << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  const std::string first = log.substr(0, log.find("Checking the mailbox", log.find("Checking the mailbox") + 1));
  size_t jobs = 0;
  for (size_t at = first.find("became the job file"); at != std::string::npos; at = first.find("became the job file", at + 1))
    ++jobs;
  EXPECT_EQ(jobs, 6u) << log;
  EXPECT_EQ(Collector().size(), 12u);
  for (const std::string& f : Collector())
    if (f.ends_with(".pdf")) {
      EXPECT_EQ(ReadAll(dir_.path() / "collector" / f), pdf) << f;
    }
  const size_t refused = first.find("Refused the message from alice@example.org; it stays in the mailbox: The file could not be written.");
  ASSERT_NE(refused, std::string::npos) << log;
  const std::string line = first.substr(refused, first.find('\n', refused) - refused);
  EXPECT_NE(line.find("The file is " + dir_ / "tmp/qvemsrvr-"), std::string::npos) << line;
  EXPECT_NE(line.find(".pdf."), std::string::npos) << line;
  EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), 1u);
}

// A killed reader's temporary directory (with what it held) is removed by the next start;
// another running reader's directory and files that are no reader's stay; a stopped reader
// leaves nothing.
TEST_F(ReaderRoad, AKilledReadersTemporaryFilesGoAtTheNextStart) {
  Ini();
  ASSERT_TRUE(dovecot_.Deliver("jo", Message("Subject: ^job K\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                                             "--b\r\nContent-Type: application/octet-stream; name=\"a.dat\"\r\n\r\nx\r\n--b--\r\n")));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1 && Passes() >= 2; }, 30000));
  ::kill(reader_->pid(), SIGKILL);
  ASSERT_TRUE(reader_->Wait(10000));
  reader_.reset();
  std::set<std::string> left = TempTree();
  ASSERT_EQ(left.size(), 2u);  // its directory and the lock in it
  const std::string killed = *left.begin();
  ASSERT_TRUE(killed.starts_with("qvemsrvr-")) << killed;
  dir_.Write("tmp/" + killed + "_half-written.pdf", std::string(100000, 'p'));
  // A reader that still runs holds its lock.
  fs::create_directories(dir_.path() / "tmp" / "qvemsrvr-running");
  dir_.Write("tmp/qvemsrvr-running/_its.pdf", "in use");
  const int held = ::open((dir_.path() / "tmp" / "qvemsrvr-running" / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  dir_.Write("tmp/someone-else.tmp", "not the reader's");
  const int passes = Passes();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= passes + 1; }, 30000));
  EXPECT_FALSE(fs::exists(dir_.path() / "tmp" / killed));
  EXPECT_NE(ReadAll(dir_ / "qvemsrvr.log").find("Removed the temporary files that killed mail readers left in " + dir_ / "tmp"),
            std::string::npos);
  Stop();
  ::close(held);
  EXPECT_EQ(TempTree(), (std::set<std::string>{"qvemsrvr-running/", "qvemsrvr-running/.lock", "qvemsrvr-running/_its.pdf",
                                               "someone-else.tmp"}));
}

// A message as Outlook and forwarding mail programs write it: two data files with one
// extension, a TNEF winmail.dat, attachments without a name or an extension, a forwarded
// message/rfc822 without a disposition. The log names each file as it was written, and
// has one line for each part left out; the TNEF file makes no second job.
TEST_F(ReaderRoad, TheLogNamesEveryFileWrittenAndEveryPartLeftOut) {
  Ini();
  const std::string tnef = std::string("\x78\x9F\x3E\x22\x01\x00\x01\x06\x90\x08\x00", 11) + std::string(40, '\x01');
  const auto part = [](const std::string& headers, const std::string& body) {
    return "--b\r\n" + headers + "\r\n\r\n" + body + "\r\n";
  };
  const std::string body =
      part("Content-Type: text/plain", "see attached") +
      part("Content-Type: application/octet-stream; name=\"inv.dat\"", "^field n\r\nfirst") +
      part("Content-Type: application/octet-stream; name=\"more.dat\"", "^field n\r\nsecond") +
      part("Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\nContent-Transfer-Encoding: base64", Base64(tnef)) +
      part("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64", Base64("nameless")) +
      part("Content-Type: application/octet-stream; name=\"README\"", "no extension") +
      part("Content-Type: message/rfc822", "From: bob@example.org\r\nSubject: old\r\n\r\nforwarded") + "--b--\r\n";
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job OUTLOOK\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n", body)));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty() && Passes() >= 2; }, 30000))
      << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  const auto files = Collector();
  ASSERT_EQ(files.size(), 2u) << log;
  // The names the log gives are the files' own.
  std::set<std::string> contents;
  for (const std::string& f : files) {
    const std::string path = (dir_.path() / "collector" / f).string();
    contents.insert(ReadAll(path));
    const std::string named = ReadAll(path).find("first") != std::string::npos ? "inv.dat" : "more.dat";
    EXPECT_NE(log.find("  " + named + " as " + path + "\n"), std::string::npos) << named << "\n" << log;
  }
  EXPECT_EQ(contents, (std::set<std::string>{"^job OUTLOOK\n^field n\nfirst", "^job OUTLOOK\n^field n\nsecond"}));
  const char* leftOut[] = {
      "Left out of the message from alice@example.org: the attachment winmail.dat, an Outlook TNEF file",
      "Left out of the message from alice@example.org: the attachment attachment, which neither DataFilters nor "
      "SaveFilters takes.",
      "Left out of the message from alice@example.org: the attachment README, which neither DataFilters nor "
      "SaveFilters takes.",
      "qvbpop: Left out of the message from alice@example.org (^job OUTLOOK): body 7 (message/rfc822): it is not "
      "disposed as an attachment",
  };
  for (const char* line : leftOut) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("winmail.dat as"), std::string::npos) << log;
}

// Two messages from one sender in one batch, and a third whose only file is a saved one:
// every line of the files written names its message, and each file listed is that
// message's; the saved file is not called a job.
TEST_F(ReaderRoad, TheLogTellsTheFilesOfTwoMessagesFromOneSenderApart) {
  Ini();
  const auto message = [](const std::string& word, bool data) {
    return Message("Subject: ^job " + word + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                   (data ? "--b\r\nContent-Type: application/octet-stream; name=\"inv.dat\"\r\n\r\n^field n\r\n" + word + "\r\n"
                         : std::string()) +
                       "--b\r\nContent-Type: application/pdf; name=\"notes.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                       Base64("%PDF-1.4 " + word) + "\r\n--b--\r\n");
  };
  const std::string words[] = {"ALPHA", "BRAVO", "SAVED"};
  for (const std::string& w : words) ASSERT_TRUE(dovecot_.Deliver("jo", message(w, w != "SAVED")));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty() && Passes() >= 2; }, 30000))
      << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  ASSERT_EQ(Collector().size(), 5u);
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  std::istringstream lines(log);
  std::string line, current;
  std::map<std::string, int> listed;
  while (std::getline(lines, line)) {
    const std::string text = line.substr(line.find(": ") + 2);
    if (text.starts_with("Files written for the message from alice@example.org, \"^job ")) {
      current = text.substr(text.find("^job ") + 5);
      current = current.substr(0, current.find('"'));
    } else if (text.starts_with("  ") && text.find(" as ") != std::string::npos && !current.empty()) {
      const std::string path = text.substr(text.find(" as ") + 4);
      EXPECT_NE(ReadAll(path).find(current), std::string::npos) << path << " listed for " << current << "\n" << log;
      ++listed[current];
    } else {
      current.clear();
    }
  }
  EXPECT_EQ(listed, (std::map<std::string, int>{{"ALPHA", 2}, {"BRAVO", 2}, {"SAVED", 1}})) << log;
  for (const char* w : {"ALPHA", "BRAVO"})
    EXPECT_NE(log.find(std::string("The message from alice@example.org, \"^job ") + w + "\", became the job file "),
              std::string::npos)
        << log;
  EXPECT_NE(log.find("The message from alice@example.org, \"^job SAVED\", was saved as "), std::string::npos) << log;
  EXPECT_EQ(log.find("\"^job SAVED\", became the job file"), std::string::npos) << log;
}

// Subjects as mail programs write them: a fold with a tab is one blank of the job card; a
// decoded subject (B or Q words) with control characters, a form feed, or a job card with
// the field character is refused, and one line at the default level says so.
TEST_F(ReaderRoad, SubjectsAreUnfoldedDecodedAndRefusedWhenUnsafe) {
  Ini();
  const std::string attached =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n";
  const std::string body = "--b\r\nContent-Type: application/octet-stream; name=\"inv.dat\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(kInvoiceData) + "\r\n--b--\r\n";
  struct Case {
    const char* subject;
    const char* refusal;  // none: a job
  } cases[] = {
      {"^job INVOICE\r\n\t-z1", nullptr},
      {"=?utf-8?Q?=5Ejob_INVOICE=0D=0A=5Ejob_evil?=", "control characters"},
      {"=?utf-8?B?XmpvYiBBDF5qb2IgQg==?=", "control characters"},
      {"^job xf`^shell touch never-made", "field character"},
  };
  for (const Case& c : cases)
    ASSERT_TRUE(dovecot_.Deliver("jo", Message(std::string("Subject: ") + c.subject + "\r\n" + attached, body)));
  Start({}, "");
  auto refusals = [&] {
    const std::string log = ReadAll(dir_ / "qvemsrvr.log");
    size_t n = 0;
    for (size_t at = log.find("Refused the message from alice@example.org"); at != std::string::npos;
         at = log.find("Refused the message from alice@example.org", at + 1))
      ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1 && refusals() == 3; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").size() == 3; }, 30000));
  const auto files = Collector();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadAll(dir_.path() / "collector" / files[0]), std::string("^job INVOICE -z1\n") + kInvoiceData);
  Stop();
  // Once a run: the messages left in the mailbox were looked at in later passes too.
  EXPECT_EQ(refusals(), 3u);
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_NE(log.find("The message from alice@example.org, \"^job INVOICE -z1\", became the job file " +
                     (dir_.path() / "collector" / files[0]).string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("field character"), std::string::npos) << log;
}

// Text bodies reach the text file decoded: base64 and quoted-printable undone, Latin-1
// turned into the process's UTF-8.
TEST_F(ReaderRoad, TextBodiesAreDecoded) {
  Ini("TextFileName=body.dat\nMessageFilters=body.dat\n");
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job B64\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Content-Transfer-Encoding: base64\r\n",
                    Base64("^field name\nM\xC3\xBCller\n") + "\r\n")));
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job LATIN\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n",
                    "^field name\r\nM=FCller Stra=DFe\r\n")));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 2; }, 30000));
  std::set<std::string> texts;
  for (const std::string& f : Collector()) texts.insert(ReadAll(dir_.path() / "collector" / f));
  // The text in UTF-8, as the reader holds it: the job file says so.
  EXPECT_EQ(texts, (std::set<std::string>{"^job B64\n^symbolset UTF8\n^field name\nM\xC3\xBCller\n\n",
                                           "^job LATIN\n^symbolset UTF8\n^field name\r\nM\xC3\xBC" "ller Stra\xC3\x9F" "e\r\n\n"}));
}

// One invoice mailed as a data file in four encodings: saved "UTF-8 with BOM", saved as
// UTF-16LE with its mark, attached by a mailer as text/plain in windows-1252 (its
// charset= the only word on it), and UTF-8 with a "^symbolset UTF8" line of its own. Each
// job file printed to PDF by the real print agent reads back with pdftotext as the control
// does, the original's text.
TEST_F(ReaderRoad, DataFilesPrintInTheEncodingTheyWereWrittenIn) {
  Ini();
  const std::string data = "^field CUSTOMER\nM\xC3\xBCller & S\xC3\xB6hne \xE2\x80\x93 100 \xE2\x82\xAC\n^field INVNO\nINV-7\n";
  auto iconv = [&](const char* to) {
    dir_.Write("iconv.in", data);
    EXPECT_EQ(RunTool({"sh", "-c", std::string("iconv -f UTF-8 -t ") + to + " \"$0\" > \"$1\"", dir_ / "iconv.in",
                       dir_ / "iconv.out"}),
              0);
    return ReadAll(dir_ / "iconv.out");
  };
  const std::string octet = "Content-Type: application/octet-stream; name=\"order.dat\"\r\n";
  const struct {
    std::string type;
    std::string bytes;
  } variants[] = {
      {octet, "\xEF\xBB\xBF" + data},
      {octet, "\xFF\xFE" + iconv("UTF-16LE")},
      {"Content-Type: text/plain; charset=windows-1252; name=\"order.dat\"\r\n", iconv("WINDOWS-1252")},
      {octet, "^symbolset UTF8\n" + data},
  };
  for (const auto& v : variants)
    ASSERT_TRUE(dovecot_.Deliver(
        "jo", Message("Subject: ^job invoice\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                      "--b\r\nContent-Type: text/plain\r\n\r\nthe order\r\n--b\r\n" + v.type +
                          "Content-Disposition: attachment; filename=\"order.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                          Base64(v.bytes) + "\r\n--b--\r\n")));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == std::size(variants); }, 30000));
  Stop();
  fs::create_directories(dir_ / "forms");
  ASSERT_TRUE(WriteMdfFile((dir_.path() / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
  const std::string bin = QV_BIN_DIR;
  std::set<std::string> jobs;
  for (const std::string& f : Collector()) {
    const std::string job = ReadAll(dir_.path() / "collector" / f);
    jobs.insert(job);
    fs::remove(dir_ / "out.pdf");
    fs::remove(dir_ / "out.txt");
    EXPECT_EQ(RunTool({bin + "/qvmerge", "invoice", (dir_.path() / "collector" / f).string(), "-afp" + dir_ / "forms" + "/",
                       "-z" + dir_ / "out.pdf", "-aii" + bin + "/qvmerge.ini", "-all" + dir_ / "agent.log",
                       "-arx" + dir_ / "agent.rsp"}),
              0)
        << job << ReadAll(dir_ / "agent.log");
    ASSERT_EQ(RunTool({"pdftotext", "-layout", dir_ / "out.pdf", dir_ / "out.txt"}), 0) << job;
    const std::string text = ReadAll(dir_ / "out.txt");
    EXPECT_NE(text.find("M\xC3\xBCller & S\xC3\xB6hne \xE2\x80\x93 100 \xE2\x82\xAC"), std::string::npos) << job << text;
    EXPECT_NE(text.find("INV-7"), std::string::npos) << job << text;
  }
  // The card behind the mark, in the mark's encoding; the windows-1252 file in UTF-8 as the
  // control is.
  const std::string card16("^\0j\0o\0b\0 \0i\0n\0v\0o\0i\0c\0e\0\n\0", 26);
  EXPECT_EQ(jobs, (std::set<std::string>{"\xEF\xBB\xBF^job invoice\n" + data, "\xFF\xFE" + card16 + iconv("UTF-16LE"),
                                         "^job invoice\n^symbolset UTF8\n" + data}));
}

// Every process's command line as ps shows it.
std::string AllCommandLines() {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = ReadAll(e.path() / "cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    all += line + "\n";
  }
  return all;
}

// A password given with -empassword= is readable by nobody once the reader has read it,
// and the log says the command line was the wrong place for it.
TEST_F(ReaderRoad, APasswordOnTheCommandLineIsHiddenAtOnce) {
  Ini();
  ASSERT_TRUE(dovecot_.Deliver("jo", Message("Subject: ^job PW\r\n", "text\r\n")));
  Start({"-empassword=s3cret-pass"});
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 1; }, 30000));
  const std::string all = AllCommandLines();
  EXPECT_EQ(all.find("s3cret-pass"), std::string::npos);
  EXPECT_NE(all.find("-empassword=***********"), std::string::npos);
  EXPECT_NE(ReadAll(dir_ / "qvemsrvr.log").find("given on the command line"), std::string::npos);
  // The reader logged in with it: the message was looked at.
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(dir_ / "qvemsrvr.log").find("^job PW") != std::string::npos; }, 20000));
}

// A second reader of the same mailbox (a console run beside the service, with a state
// directory of its own) is refused; the first one makes each job once.
TEST_F(ReaderRoad, ASecondReaderOfOneMailboxIsRefused) {
  Ini();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 1; }, 30000));
  std::vector<std::string> argv{QV_QVEMSRVR, "-n50", "-aii" + dir_ / "qvemsrvr.ini", "-all" + dir_ / "second.log"};
  const char* state = std::getenv("QV_STATE_DIR");
  const std::string saved = state ? state : "";
  ::setenv("QV_STATE_DIR", (dir_ / "second-state").c_str(), 1);
  const int status = RunTool(argv, 60000);
  ::setenv("QV_STATE_DIR", saved.c_str(), 1);
  EXPECT_NE(status, 0);
  const std::string log = ReadAll(dir_ / "second.log");
  EXPECT_NE(log.find("Another mail reader is reading the mailbox smtp 127.0.0.1:" + std::to_string(dovecot_.port()) + " jo"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Checking the mailbox"), std::string::npos) << log;
  ASSERT_TRUE(dovecot_.Deliver("jo", Message("Subject: ^job ONE\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                                             "--b\r\nContent-Type: application/octet-stream; name=\"a.dat\"\r\n\r\nx\r\n--b--\r\n")));
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 1; }, 30000));
}

// A POP3 server that never ends an answer holds the reader in a pass; SIGTERM still ends
// it within a second or two, long before the reply time-out of a minute.
TEST_F(ReaderRoad, AStopEndsAReaderHeldByADrippingServer) {
  DripPeer peer("pop-lines", dir_ / "drip.port");
  ASSERT_NE(peer.port(), 0);
  dir_.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npasswordfile=" + dir_ / "password" +
                           "\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" + std::to_string(peer.port()) +
                           "\nTimeout=60\n[server]\nCycleTime=1\n[settings]\nPath=" + dir_ / "collector" +
                           "\nAllowedSenders=*\n");
  Start();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(reader_->IsAlive());
  const auto start = std::chrono::steady_clock::now();
  ::kill(reader_->pid(), SIGTERM);
  ASSERT_TRUE(reader_->Wait(30000));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  ASSERT_TRUE(reader_->Exit());
  EXPECT_EQ(reader_->Exit()->code, 0);
  // The stop ended a wait: no failure of the server is logged.
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_NE(log.find("Mail reader stopped."), std::string::npos) << log;
  EXPECT_EQ(log.find("could not be reached"), std::string::npos) << log;
  EXPECT_EQ(log.find("transport failed"), std::string::npos) << log;
}

// One POP3 session lists, retrieves and deletes a pass's messages: draining eight messages
// takes the log-on's session and one or two a pass, not two a message.
TEST_F(ReaderRoad, OneSessionDrainsAPass) {
  Ini();
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(dovecot_.Deliver(
        "jo", Message("Subject: ^job S" + std::to_string(i) +
                          "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                      "--b\r\nContent-Type: application/octet-stream; name=\"s.dat\"\r\n\r\nline " + std::to_string(i) +
                          "\r\n--b--\r\n")));
  const auto logins = [&] {
    const std::string log = dovecot_.Log();
    size_t n = 0;
    for (size_t at = log.find("Login: user=<jo>"); at != std::string::npos; at = log.find("Login: user=<jo>", at + 1)) ++n;
    return n;
  };
  const size_t before = logins();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 8 && dovecot_.MailFiles("jo").empty(); }, 30000));
  Stop();
  const size_t sessions = logins() - before;
  EXPECT_GE(sessions, 2u);
  // The log-on, then each pass's listing (and the listing that ends it).
  EXPECT_LE(sessions, 2u + 2u * static_cast<size_t>(Passes())) << dovecot_.Log();
  EXPECT_LT(sessions, 8u) << dovecot_.Log();
}

// A relay in front of the private Dovecot that holds the first DELE a client sends
// (hold_dele_proxy.py): the reader is stopped exactly between its batch's sync and the
// batch's deletions.
class HoldingRelay : public ScriptPeer {
 public:
  HoldingRelay(const std::string& portFile, const std::string& marker, int serverPort)
      : ScriptPeer({"python3", kData + "/hold_dele_proxy.py", portFile, marker, std::to_string(serverPort)}, portFile) {}
};

// One attachment "b.dat" holding text.
std::string OneDataFile(const std::string& subject, const std::string& text) {
  return Message("Subject: " + subject + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                 "--b\r\nContent-Type: application/octet-stream; name=\"b.dat\"\r\n\r\n" + text + "\r\n--b--\r\n");
}

// A pass's messages are finished as one batch: every job of it is whole in the collector,
// and committed in the journal, before the first of its messages is deleted. A reader
// killed there (its first DELE held by a relay) leaves the mailbox as it was; the next run
// deletes the messages and makes no job a second time.
TEST_F(ReaderRoad, ABatchIsOnTheDiskBeforeItsFirstMessageIsDeleted) {
  constexpr int kMessages = 5;
  std::set<std::string> expected;
  for (int i = 0; i < kMessages; ++i) {
    const std::string text = "^field n\r\nbatch " + std::to_string(i);
    ASSERT_TRUE(dovecot_.Deliver("jo", OneDataFile("^job B" + std::to_string(i), text)));
    // Line ends as the job server's files have them.
    expected.insert("^job B" + std::to_string(i) + "\n^field n\nbatch " + std::to_string(i));
  }
  const std::string marker = dir_ / "held-dele";
  HoldingRelay relay(dir_ / "relay.port", marker, dovecot_.port());
  ASSERT_NE(relay.port(), 0);
  dir_.Ini("qvemsrvr", "[email]\nsystem=smtp\nuser=jo\npasswordfile=" + dir_ / "password" +
                           "\n[SMTP/POP3]\nPOP3Server=127.0.0.1:" + std::to_string(relay.port()) +
                           "\n[server]\nCycleTime=1\n[settings]\nPath=" + dir_ / "collector" + "\nAllowedSenders=*\n");
  Start();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker); }, 30000)) << ReadAll(dir_ / "qvemsrvr.log");
  const auto contents = [&] {
    std::set<std::string> out;
    for (const std::string& f : Collector()) out.insert(ReadAll(dir_.path() / "collector" / f));
    return out;
  };
  // The first DELE is out: the whole batch is there already, each file the reader's own.
  EXPECT_EQ(contents(), expected);
  for (const std::string& f : Collector()) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_.path() / "collector" / f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << f;
  }
  size_t done = 0;
  for (const auto& e : fs::directory_iterator(dir_.path() / "state" / "mail-reader" / "journal"))
    done += e.path().extension() == ".done";
  EXPECT_EQ(done, static_cast<size_t>(kMessages));
  ::kill(reader_->pid(), SIGKILL);
  ASSERT_TRUE(reader_->Wait(10000));
  reader_.reset();
  EXPECT_EQ(dovecot_.MailFiles("jo").size(), static_cast<size_t>(kMessages));
  // Straight to the server now.
  Ini();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return dovecot_.MailFiles("jo").empty(); }, 30000)) << ReadAll(dir_ / "qvemsrvr.log");
  Stop();
  EXPECT_EQ(Collector().size(), static_cast<size_t>(kMessages));
  EXPECT_EQ(contents(), expected);
  for (const auto& e : fs::directory_iterator(dir_.path() / "collector" / ".qvemsrvr"))
    ADD_FAILURE() << "left in staging: " << e.path();
}

// The processes whose parent is pid.
std::vector<int> ChildrenOf(int pid) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll(e.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int parent = 0;
    if (rest >> state >> parent && parent == pid) out.push_back(std::stoi(name));
  }
  return out;
}

// A retrieval that fails in the middle of a pass (a part that cannot be taken) ends its
// POP3 session there: the messages handled before it are deleted only after their job
// files and journal entries are synced. Seen in the reader's system calls (strace): every
// job file is synced before it is renamed into the collector, and each DELE and QUIT goes
// out only once as many journal entries are synced as messages were deleted.
TEST_F(ReaderRoad, NoDeletionGoesOutBeforeItsJobIsSynced) {
  if (RunTool({"sh", "-c", "command -v strace >/dev/null"}) != 0) GTEST_SKIP() << "strace is missing (Debian package strace)";
  Ini();
  ASSERT_TRUE(dovecot_.Deliver("jo", OneDataFile("^job FIRST", "first")));
  ASSERT_TRUE(dovecot_.Deliver(
      "jo", Message("Subject: ^job BAD\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n",
                    "--b\r\nContent-Type: application/pdf; name=\"scan.pdf\"\r\n"
                    "Content-Transfer-Encoding: x-gzip64\r\n\r\nH4sIAAAAAAAA\r\n--b--\r\n")));
  ASSERT_TRUE(dovecot_.Deliver("jo", OneDataFile("^job THIRD", "third")));
  const std::string trace = dir_ / "calls.trace";
  Start({}, "-n50", {"strace", "-f", "-qq", "-y", "-e", "trace=fsync,sendto,renameat2", "-o", trace});
  ASSERT_TRUE(WaitUntil([&] { return Collector().size() == 2 && dovecot_.MailFiles("jo").size() == 1; }, 60000))
      << ReadAll(dir_ / "qvemsrvr.log");
  ASSERT_TRUE(WaitUntil([&] { return Passes() >= 2; }, 30000));
  // The reader itself gets the stop (strace would only let it go).
  for (int child : ChildrenOf(reader_->pid())) ::kill(child, SIGTERM);
  ASSERT_TRUE(reader_->Wait(20000));
  reader_.reset();
  const std::string calls = ReadAll(trace);
  std::map<std::string, std::string> pending;  // process -> the file its fsync waits on
  std::set<std::string> synced;
  size_t entries = 0, deletions = 0, quits = 0, placed = 0;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    const std::string pid = line.substr(0, line.find(' '));
    const auto pathIn = [&](size_t from) {
      const size_t open = line.find('<', from), close = line.find('>', open);
      return open == std::string::npos || close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
    };
    std::string finished;
    if (line.find(" fsync(") != std::string::npos) {
      const std::string path = pathIn(line.find(" fsync("));
      if (line.find("<unfinished") != std::string::npos) pending[pid] = path;
      else if (line.ends_with("= 0")) finished = path;
    } else if (line.find("<... fsync resumed>") != std::string::npos && line.ends_with("= 0")) {
      finished = pending[pid];
    } else if (line.find("renameat2(") != std::string::npos && line.find("/.qvemsrvr/") != std::string::npos &&
               line.ends_with("= 0")) {
      const size_t q = line.find('"'), q2 = line.find('"', q + 1);
      const std::string from = line.substr(q + 1, q2 - q - 1);
      const size_t q3 = line.find('"', q2 + 1);
      const std::string to = line.substr(q3 + 1, line.find('"', q3 + 1) - q3 - 1);
      // Into the collector (not the transport's temporary moving into staging).
      if (from.find("/.qvemsrvr/") != std::string::npos && to.find("/.qvemsrvr/") == std::string::npos) {
        ++placed;
        EXPECT_TRUE(synced.count(from)) << from << " placed before it was synced\n" << calls;
      }
    } else if (line.find("sendto(") != std::string::npos) {
      if (line.find("\"dele ") != std::string::npos) {
        ++deletions;
        EXPECT_GE(entries, deletions) << line << "\n" << calls;
      } else if (line.find("\"quit") != std::string::npos) {
        ++quits;
        EXPECT_GE(entries, deletions) << line << "\n" << calls;
      }
    }
    if (finished.empty()) continue;
    synced.insert(finished);
    if (finished.find("/mail-reader/journal/") != std::string::npos && finished.ends_with(".done")) ++entries;
  }
  EXPECT_EQ(placed, 2u) << calls;
  EXPECT_EQ(deletions, 2u) << calls;
  EXPECT_GE(quits, 2u) << calls;
  const std::string log = ReadAll(dir_ / "qvemsrvr.log");
  EXPECT_NE(log.find("x-gzip64 is not known"), std::string::npos) << log;
}

}  // namespace
