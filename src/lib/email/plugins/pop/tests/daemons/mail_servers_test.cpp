// The SMTP/POP3 transport through the built qvmail against real servers on 127.0.0.1: a
// private OpenSMTPD (sending), a private Dovecot (POP3, also with TLS required), and a
// small STARTTLS server of the tests' own (tests/data/starttls_server.py) where OpenSMTPD
// cannot offer TLS. Python's email package makes the mailbox and reads what was delivered.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "port/process.h"
#include "port/testing/private_mail.h"
#include "port/testing/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = QV_TEST_DATA;

// The limit of two minutes holds for every call in these tests, since none passes its own.
int RunToExit(const std::vector<std::string>& argv, int timeoutMs = 120000) {
  return port::TestRunToExit(argv, timeoutMs);
}

// A scratch directory that is removed with everything in it when the object dies, so its paths are
// of no use after that. The constructor also sets the locale and the password in the environment
// of the test process itself, where they stay set after the object is gone.
class MailDir {
 public:
  MailDir() {
    // mkdtemp replaces the six X in place and creates the directory, so the pattern has to be a
    // writable string of its own.
    std::string pattern = (fs::temp_directory_path() / "qv_mailtest_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("QVMAIL_PASSWORD", "s3cret-pass", 1);
  }
  ~MailDir() { fs::remove_all(path_); }
  // Gives a string, not a path, so that the result goes straight into an argument list. An empty
  // name gives the directory itself with a slash at its end.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // qvmail's settings: the plug-in, the user, the transport's keys.
  std::string Ini(const std::map<std::string, std::string>& transport, const std::string& user = "jo") const {
    // The file name is fixed, so each call replaces the settings of the call before. A loop over
    // cases has to run qvmail before it calls this again.
    const std::string ini = *this / "qvmail.ini";
    std::ofstream out(ini);
    out << "[qvmail]\nPlugin=" << QV_POP_PLUGIN << "\nUser=" << user << "\n[SMTP/POP3]\n";
    for (const auto& [k, v] : transport) out << k << "=" << v << "\n";
    return ini;
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file on return. Binary mode keeps the line ends as given.
  void Write(const std::string& name, const std::string& bytes) const { std::ofstream(*this / name, std::ios::binary) << bytes; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so a caller to whom that matters has to
// check for the file first.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RandomBytes(std::size_t n) {
  // The fixed seed gives the same bytes in every run, and a failure can be repeated.
  std::mt19937 gen(53);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The literal is split after \x9F because a hex escape takes every hex digit that follows, and the
// "e" would become part of it.
constexpr const char* kSubject = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln";
// The lone dot is the line that ends the message in SMTP's DATA. Unless the sender doubles it, the
// server takes the text as finished there and the last two lines are lost.
constexpr const char* kText = "First line.\n.\nA line with \xC3\xA4 in it.\nLast line.\n";

// The files named here come from MakeSendFiles, which has to run first on the same directory. The
// four addresses cover To twice, Cc and Bcc, and each must get a copy.
std::vector<std::string> SendArgs(const std::string& ini, const MailDir& dir) {
  return {QV_QVMAIL, ini, "send", "--to", "t1@example.org", "--to", "t2@example.org", "--cc", "c1@example.org",
          "--bcc", "b1@example.org", "--subject", kSubject, "--text", dir / "text.txt", "--attach", dir / "random.bin",
          "--attach", dir / "empty.bin"};
}

void MakeSendFiles(const MailDir& dir) {
  dir.Write("text.txt", kText);
  // One MiB of arbitrary bytes next to a file of no bytes: the long encoding and the empty one go
  // out in the same message.
  dir.Write("random.bin", RandomBytes(1 << 20));
  dir.Write("empty.bin", "");
}

TEST(MailServers, SendThroughOpenSmtpdInBothLayouts) {
  for (const char* layout : {"mime", "plain"}) {
    // A new server for each layout, so that the mailbox counts below see only the mail of this
    // pass.
    port::PrivateSmtpd smtpd;
    ASSERT_TRUE(smtpd.ok()) << smtpd.error();
    MailDir dir;
    MakeSendFiles(dir);
    const std::string ini = dir.Ini({{"SMTPServer", "127.0.0.1:" + std::to_string(smtpd.port())},
                                     {"SenderAddress", "sender@example.org"},
                                     {"MIME", std::string(layout) == "mime" ? "yes" : "no"}});
    ASSERT_EQ(RunToExit(SendArgs(ini, dir)), 0) << layout;
    // The checker gets the layout, the subject and the files that were sent; the delivered copies
    // follow after "--".
    std::vector<std::string> check = {"python3", kData + "/check_sent.py", layout, kSubject, dir / "text.txt",
                                      dir / "random.bin", dir / "empty.bin", "--"};
    for (const char* who : {"t1", "t2", "c1", "b1"}) {
      // Delivery goes on after qvmail has exited, so each mailbox is given up to 20 seconds to
      // hold its one file. The ASSERT guards files[0] below.
      const auto files = smtpd.WaitForMail(who, 1, 20000);
      ASSERT_EQ(files.size(), 1u) << layout << " " << who;
      check.push_back(files[0]);
    }
    EXPECT_EQ(RunToExit(check), 0) << layout;
    // The exact list also shows that no mailbox beyond the four recipients was made.
    EXPECT_EQ(smtpd.Mailboxes(), (std::vector<std::string>{"b1", "c1", "t1", "t2"})) << layout;
  }
}

TEST(MailServers, AnInjectedRecipientReachesNoMailbox) {
  port::PrivateSmtpd smtpd;
  ASSERT_TRUE(smtpd.ok()) << smtpd.error();
  MailDir dir;
  dir.Write("text.txt", "x\n");
  const std::string ini = dir.Ini({{"SMTPServer", "127.0.0.1:" + std::to_string(smtpd.port())}});
  // Put unchanged into RCPT TO:<...>, this address would close the first command at "a@x>" and add
  // a second one for b@x on a line of its own. qvmail has to fail with status 1.
  EXPECT_EQ(RunToExit({QV_QVMAIL, ini, "send", "--to", "a@x>\r\nRCPT TO:<b@x>", "--subject", "s", "--text",
                 dir / "text.txt"}),
            1);
  // Nothing can be waited for when no mail is expected, so a delivery still under way gets a
  // second to show up before the check.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(smtpd.Mailboxes().empty());
}

// The mailbox of make_mailbox.py in a private Dovecot; qvmail retrieves it whole.
class DovecotBox {
 public:
  // Each step that fails returns early and leaves ok_ false, so a test has to check ok() before it
  // uses the box. The messages are delivered in the order of their numbers, up to the first number
  // without a file.
  explicit DovecotBox(bool tls) : dovecot_({.sslRequired = tls}) {
    // The user and the password are the ones qvmail will use: the default user of MailDir::Ini and
    // the QVMAIL_PASSWORD that MailDir sets.
    if (!dovecot_.ok() || !dovecot_.AddUser("jo", "s3cret-pass")) return;
    if (RunToExit({"python3", kData + "/make_mailbox.py", dir_ / ""}) != 0) return;
    for (int i = 1; fs::exists(dir_ / ("msg" + std::to_string(i) + ".eml")); ++i)
      if (!dovecot_.Deliver("jo", ReadAll(dir_ / ("msg" + std::to_string(i) + ".eml")))) return;
    ok_ = true;
  }
  bool ok() const { return ok_; }
  // Only the server's own error text; a failure of make_mailbox.py is not described here.
  std::string error() const { return dovecot_.error(); }
  port::PrivateDovecot& server() { return dovecot_; }
  const MailDir& dir() const { return dir_; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(dovecot_.port()); }

 private:
  port::PrivateDovecot dovecot_;
  MailDir dir_;
  bool ok_ = false;
};

TEST(MailServers, RetrieveFromDovecotAndDeleteOneTwin) {
  DovecotBox box(false);
  ASSERT_TRUE(box.ok()) << box.error();
  const std::string ini = box.dir().Ini({{"POP3Server", box.Server()}});
  fs::create_directories(box.dir() / "out");
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "retrieve", box.dir() / "out"}), 0);
  EXPECT_EQ(RunToExit({"python3", kData + "/check_retrieved.py", box.dir() / "expect.json", box.dir() / "out"}), 0);
  // qvmail counts messages from 1 and the checker's numbers start at 0, so deleting 5 takes out
  // entry 4. That is why the second check lists 0, 1, 2, 3 and 5.
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "delete", "5"}), 0);
  // A folder of its own, since the files of the first retrieval are still in "out" and would hide
  // a message missing from the second.
  fs::create_directories(box.dir() / "after");
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "retrieve", box.dir() / "after"}), 0);
  EXPECT_EQ(RunToExit({"python3", kData + "/check_retrieved.py", box.dir() / "expect.json", box.dir() / "after", "0", "1",
                 "2", "3", "5"}),
            0);
  // The server's own files confirm the deletion: exactly one message is gone and the other five
  // are still stored.
  EXPECT_EQ(box.server().MailFiles("jo").size(), 5u);
}

TEST(MailServers, DovecotWithTlsRequiredThroughStls) {
  DovecotBox box(true);
  ASSERT_TRUE(box.ok()) << box.error();
  std::string error;
  // A valid certificate that has nothing to do with the server's, to stand for a wrong CAFile.
  auto other = port::TestCertificate::Make(box.dir() / "", "other", error);
  ASSERT_TRUE(other) << error;
  // Only the server's own certificate lets the retrieval through. RequireTLS=no does not help in
  // the other two cases: a wrong CAFile and an empty one both end with status 1.
  struct Case {
    std::string caFile;
    std::string requireTls;
    int status;
  } cases[] = {{box.server().cert(), "yes", 0}, {other->cert, "no", 1}, {"", "no", 1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string ini =
        box.dir().Ini({{"POP3Server", box.Server()}, {"CAFile", cases[i].caFile}, {"RequireTLS", cases[i].requireTls}});
    // Each case has its own folder, so the check for an empty folder after a failure does not meet
    // the files of the first case.
    const std::string out = box.dir() / ("out" + std::to_string(i));
    fs::create_directories(out);
    EXPECT_EQ(RunToExit({QV_QVMAIL, ini, "retrieve", out}), cases[i].status) << i;
    if (cases[i].status == 0)
      EXPECT_EQ(RunToExit({"python3", kData + "/check_retrieved.py", box.dir() / "expect.json", out}), 0);
    else
      EXPECT_TRUE(fs::is_empty(out)) << i;
  }
}

TEST(MailServers, RequireTlsRefusesAClearServerBeforeThePassword) {
  DovecotBox box(false);
  ASSERT_TRUE(box.ok()) << box.error();
  const std::string ini = box.dir().Ini({{"POP3Server", box.Server()}, {"RequireTLS", "yes"}});
  EXPECT_EQ(RunToExit({QV_QVMAIL, ini, "list"}), 1);
  // Status 1 alone would not show when qvmail gave up. The server's log has to be free of a login
  // for jo and of the password.
  const std::string log = box.server().Log();
  EXPECT_EQ(log.find("user=<jo>"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST(MailServers, StartTlsServerTakesMailOnlyWithItsCertificate) {
  MailDir dir;
  std::string error;
  auto cert = port::TestCertificate::Make(dir / "", "smtp", error);
  auto other = port::TestCertificate::Make(dir / "", "other", error);
  ASSERT_TRUE(cert && other) << error;
  fs::create_directories(dir / "delivered");
  int e = 0;
  auto server = port::Process::Spawn(
      {"python3", kData + "/starttls_server.py", dir / "port", cert->cert, cert->key, dir / "delivered"}, e);
  ASSERT_TRUE(server);
  // The server listens on a port of its own choice and writes it to this file, which is awaited
  // for at most 200 times 50 ms, ten seconds.
  for (int i = 0; i < 200 && !fs::exists(dir / "port"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string address = "127.0.0.1:" + ReadAll(dir / "port");
  MakeSendFiles(dir);
  // The wrong certificate comes first, so that a message it let through would take the folder
  // delivered/1 and push the right one to delivered/2. The loop runs over pointers, and comparing
  // addresses tells which send should succeed.
  for (const auto* ca : {&other->cert, &cert->cert}) {
    const std::string ini = dir.Ini({{"SMTPServer", address}, {"CAFile", *ca}, {"MIME", "yes"},
                                     {"SenderAddress", "sender@example.org"}});
    EXPECT_EQ(RunToExit(SendArgs(ini, dir)), ca == &cert->cert ? 0 : 1);
  }
  ::kill(server->pid(), SIGTERM);
  // The server has to be gone before its folder is read, so that nothing is still being written.
  server->Wait(10000);
  // Only the second send, with the right CA, delivered: one message for all four.
  ASSERT_TRUE(fs::exists(dir / "delivered/1/new/msg"));
  EXPECT_FALSE(fs::exists(dir / "delivered/2"));
  EXPECT_EQ(RunToExit({"python3", kData + "/check_sent.py", "mime", kSubject, dir / "text.txt", dir / "random.bin",
                 dir / "empty.bin", "--", dir / "delivered/1/new/msg"}),
            0);
}

// What receivers that enforce the limits refuse, sent through OpenSMTPD in both layouts and
// read back with a strict reader: a 1,207-character subject (folded, no line over 998
// octets), a 719-character subject in UTF-8 (encoded words of at most 75 characters), 100
// recipients in one To field, an attachment name in UTF-8 (RFC 2231), UTF-8 text with a
// 1,200-octet line; each copy with its Message-ID, the same subject, names and text.
TEST(MailServers, SentMailPassesAStrictReader) {
  std::string ascii, wide;
  // Whole words are added until the length is reached, then the rest is cut. "Rechnung-100" ends
  // at 1202 characters and the next word brings 1215, so the cut leaves " Rech" at the end.
  for (int i = 0; ascii.size() < 1207; ++i) ascii += (i ? " " : "") + std::string("Rechnung-") + std::to_string(i);
  ascii.resize(1207);
  // A blank at the end could get lost in a header and make the comparison fail for no good reason.
  if (ascii.back() == ' ') ascii.back() = 'x';
  // Every ninth character is a blank, the others alternate between three bytes and two, so a split
  // by bytes alone would soon cut a character in half. The last index, 718, leaves 7 when divided
  // by 9, so the subject does not end in a blank.
  for (int i = 0; i < 719; ++i) wide += (i % 9 == 8) ? " " : (i % 2 ? "\xC3\xBC" : "\xE2\x82\xAC");
  const std::string longName = "Lieferschein Nr. 5 \xE2\x80\x93 M\xC3\xBCller & S\xC3\xB6hne, Gro\xC3\x9F" "handel f\xC3\xBCr Schrauben.pdf";
  // Both subjects go through both layouts; only the first case has the long To field.
  struct Case {
    const char* layout;
    std::string subject;
    int recipients;
  } cases[] = {{"mime", wide, 100}, {"plain", ascii, 3}, {"mime", ascii, 2}, {"plain", wide, 2}};
  for (size_t c = 0; c < std::size(cases); ++c) {
    port::PrivateSmtpd smtpd;
    ASSERT_TRUE(smtpd.ok()) << smtpd.error();
    MailDir dir;
    dir.Write("text.txt", "Gr\xC3\xBC\xC3\x9F" "e,\n" + std::string(1200, 'w') + "\nEnde.\n");
    dir.Write(longName, RandomBytes(5000));
    const std::string ini = dir.Ini({{"SMTPServer", "127.0.0.1:" + std::to_string(smtpd.port())},
                                     {"SenderAddress", "sender@example.org"},
                                     {"MIME", std::string(cases[c].layout) == "mime" ? "yes" : "no"}});
    std::vector<std::string> send = {QV_QVMAIL, ini, "send", "--subject", cases[c].subject, "--text", dir / "text.txt",
                                     "--attach", dir / longName};
    // The same addresses as on the command line, joined by commas without blanks, for the checker
    // to compare with the To field.
    std::string to;
    for (int r = 0; r < cases[c].recipients; ++r) {
      const std::string address = "r" + std::to_string(r) + "@example.org";
      send.insert(send.end(), {"--to", address});
      to += (r ? "," : "") + address;
    }
    ASSERT_EQ(RunToExit(send), 0) << c;
    // Only the copy of the first recipient is read; the other addresses are checked through its To
    // field.
    const auto files = smtpd.WaitForMail("r0", 1, 20000);
    ASSERT_EQ(files.size(), 1u) << c;
    EXPECT_EQ(RunToExit({"python3", kData + "/check_sent.py", "--to=" + to, cases[c].layout, cases[c].subject,
                         dir / "text.txt", dir / longName, "--", files[0]}),
              0)
        << c << "\n" << ReadAll(files[0]).substr(0, 3000);
  }
}

}  // namespace
