// A form through the built qvmail against real servers on 127.0.0.1: sent through a
// private OpenSMTPD, read back with Python's email package, delivered into a private
// Dovecot, loaded from there with load-form, returned to its sender with return 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "lib/formsexchange/tests/fx_form_support.h"
#include "port/process.h"
#include "port/testing/private_mail.h"
#include "port/testing/run_program.h"

namespace {

namespace fs = std::filesystem;

// Runs the qvmail program end to end: forms are sent through a private SMTP server, carried by the
// test into a private POP3 mailbox, loaded, sent on and returned, and an HTML page is merged with
// a data file without servers. Delivered mail is unpacked by ReadMail into files, which the tests
// compare with what was sent. The mail tests depend on order: a form must be delivered into the
// mailbox before load-form or send-on can find it. RunToExit gives the exit code, with 0 for
// success.
int RunToExit(const std::vector<std::string>& argv, int timeoutMs = 120000) {
  return port::TestRunToExit(argv, timeoutMs);
}

// A fixed seed gives the same bytes in each run, and different seeds keep the files of one test
// from being taken for one another. The bytes range from 0 to 255, so the comparisons also catch
// changes to zero bytes or line ends.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The message laid out by unpack_mail.py.
struct Mail {
  std::string subject, to, cc, from, returnPath;
  // Index i in both belongs to one attachment; parts holds the paths of the unpacked files, not
  // their bytes.
  std::vector<std::string> names, parts;
};

Mail ReadMail(const FxDir& dir, const std::string& file, const std::string& name) {
  const std::string out = dir.path() + "/" + name;
  // EXPECT rather than ASSERT, because gtest's fatal checks can be used only in functions that
  // return void.
  EXPECT_EQ(RunToExit({"python3", std::string(QV_TEST_DATA) + "/unpack_mail.py", file, out}), 0) << file;
  Mail m;
  m.subject = FxReadFile(out + "/subject");
  m.to = FxReadFile(out + "/to");
  m.cc = FxReadFile(out + "/cc");
  m.from = FxReadFile(out + "/from");
  m.returnPath = FxReadFile(out + "/return-path");
  m.names = FxLines(FxReadFile(out + "/names"));
  // Unpacked files are numbered from 1: names[1] "att1.bin" is parts/2_att1.bin.
  for (size_t i = 0; i < m.names.size(); ++i) m.parts.push_back(out + "/parts/" + std::to_string(i + 1) + "_" + m.names[i]);
  return m;
}

TEST(FormMail, SentLoadedAndReturned) {
  port::PrivateSmtpd smtpd;
  ASSERT_TRUE(smtpd.ok()) << smtpd.error();
  port::PrivateDovecot dovecot;
  ASSERT_TRUE(dovecot.ok()) << dovecot.error();
  ASSERT_TRUE(dovecot.AddUser("jo", "s3cret-pass")) << dovecot.error();
  FxDir dir;
  ::setenv("QVMAIL_PASSWORD", "s3cret-pass", 1);
  // att1 is named in the data file's attachments field and att2 on the command line, so both ways
  // of attaching are covered.
  const std::string att1 = dir.File("att1.bin", RandomBytes(200000, 1));
  const std::string att2 = dir.File("att2.bin", RandomBytes(3000, 2));
  const std::string tpl = dir.File("order.mdf", RandomBytes(5000, 3));
  const std::string data = dir.File("form.dat", "^field to\nt1@example.org\n^field cc\nc1@example.org\n"
                                                "^field from\nsender@example.org\n^field subject\nOrder 12\n"
                                                "^field search_key_1\nK1\n^field attachments\n" + att1 + "\n");
  const std::string ini = dir.path() + "/qvmail.ini";
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // qvmail starts.
  std::ofstream(ini) << "[qvmail]\nPlugin=" << QV_POP_PLUGIN << "\nUser=jo\n[SMTP/POP3]\nSMTPServer=127.0.0.1:"
                     << smtpd.port() << "\nSenderAddress=sender@example.org\nMIME=yes\nPOP3Server=127.0.0.1:"
                     << dovecot.port() << "\n";
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "send-form", "--data", data, "--template", tpl, "--include-template", "--type",
                       "ORDERS", "--attach", att2}),
            0);
  // Mailboxes are named by the part of the address before the @; the mail is waited for because
  // delivery may go on after qvmail has exited.
  const auto delivered = smtpd.WaitForMail("t1", 1, 20000);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(smtpd.WaitForMail("c1", 1, 20000).size(), 1u);
  const Mail sent = ReadMail(dir, delivered[0], "sent");
  EXPECT_EQ(sent.subject, "QVM:ORDERS:Order 12");
  EXPECT_EQ(sent.to, "t1@example.org\n");
  EXPECT_EQ(sent.cc, "c1@example.org\n");
  ASSERT_EQ(sent.names.size(), 3u);
  EXPECT_EQ(fs::path(sent.names[0]).extension(), ".qvm");
  EXPECT_EQ(FxReadFile(sent.parts[0]).substr(0, 8), "QVM 300 ");
  EXPECT_EQ(sent.names[1], "att1.bin");
  EXPECT_EQ(FxReadFile(sent.parts[1]), FxReadFile(att1));
  EXPECT_EQ(sent.names[2], "att2.bin");
  EXPECT_EQ(FxReadFile(sent.parts[2]), FxReadFile(att2));

  // The two servers are not joined: the test itself carries t1's mail into jo's mailbox, where
  // load-form looks.
  ASSERT_TRUE(dovecot.Deliver("jo", FxReadFile(delivered[0])));
  const std::string out = dir.path() + "/loaded";
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "load-form", out}), 0);
  EXPECT_EQ(FxReadFile(out + "/data.dat"), FxReadFile(data));
  EXPECT_EQ(FxReadFile(out + "/order.mdf"), FxReadFile(tpl));
  EXPECT_EQ(FxReadFile(out + "/attachments/att1.bin"), FxReadFile(att1));
  EXPECT_EQ(FxReadFile(out + "/attachments/att2.bin"), FxReadFile(att2));
  // The history keeps the template's full path at the sender, though the loaded copy is named
  // order.mdf alone.
  EXPECT_EQ(FxReadFile(out + "/history.txt"), "step 1\n00001 sender@example.org " + tpl + "\n");

  ASSERT_EQ(RunToExit({QV_QVMAIL, ini, "return", "1"}), 0);
  const auto back = smtpd.WaitForMail("sender", 1, 20000);
  ASSERT_EQ(back.size(), 1u);
  const Mail returned = ReadMail(dir, back[0], "returned");
  EXPECT_EQ(returned.to, "sender@example.org\n");
  EXPECT_EQ(returned.cc, "");
  EXPECT_EQ(returned.subject, "QVM:Returned:ORDERS:Order 12");
  ASSERT_FALSE(returned.parts.empty());
  // Member 3 holds the record lines. Originator must come first; Returned=yes is looked for
  // wherever it stands.
  const std::vector<std::string> record = FxLines(FxUnpack(returned.parts[0]).bytes.at(3));
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.front(), "Originator=sender@example.org");
  EXPECT_NE(std::find(record.begin(), record.end(), "Returned=yes"), record.end());
  // The return adds one mailbox, sender; a stray copy to jo, for example, would show as a fourth
  // name.
  EXPECT_EQ(smtpd.Mailboxes(), (std::vector<std::string>{"c1", "sender", "t1"}));
}

// A form routed along a circulation list: the first recipient's Dovecot receives it,
// qvmail send-on sends it on with an edited data file, and the next recipient's mail
// holds the template and that data, with both senders in the history. The next recipient
// returns it: it reaches the first in the returner's name (From and envelope), as the
// form sent on went in its sender's.
TEST(FormMail, ReceivedFormSentOnToTheNextStep) {
  port::PrivateSmtpd smtpd;
  ASSERT_TRUE(smtpd.ok()) << smtpd.error();
  port::PrivateDovecot dovecot;
  ASSERT_TRUE(dovecot.ok()) << dovecot.error();
  ASSERT_TRUE(dovecot.AddUser("t1", "t1-pass")) << dovecot.error();
  ASSERT_TRUE(dovecot.AddUser("t2", "t2-pass")) << dovecot.error();
  FxDir dir;
  const std::string tpl = dir.File("order.mdf", RandomBytes(5000, 4));
  const std::string data = dir.File("form.dat", "^field subject\nOrder 13\n^field item\nbolt\n");
  const auto ini = [&](const std::string& user, const std::string& sender) {
    const std::string path = dir.path() + "/" + user + ".ini";
    std::ofstream(path) << "[qvmail]\nPlugin=" << QV_POP_PLUGIN << "\nUser=" << user
                        << "\n[SMTP/POP3]\nSMTPServer=127.0.0.1:" << smtpd.port() << "\nSenderAddress=" << sender
                        << "\nMIME=yes\nPOP3Server=127.0.0.1:" << dovecot.port() << "\n";
    return path;
  };
  ::setenv("QVMAIL_PASSWORD", "unused", 1);
  // The data file names no recipient: the route gives step 1 to t1 and step 2 to t2.
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini("jo", "sender@example.org"), "send-form", "--data", data, "--template", tpl,
                       "--include-template", "--type", "ORDERS", "--route", "t1@example.org;t2@example.org"}),
            0);
  const auto first = smtpd.WaitForMail("t1", 1, 20000);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(dovecot.Deliver("t1", FxReadFile(first[0])));
  ::setenv("QVMAIL_PASSWORD", "t1-pass", 1);
  const std::string edited = dir.File("edited.dat", FxReadFile(data) + "^field checked\nyes\n");
  // send-on is given no template or address: both must come from the received form.
  ASSERT_EQ(RunToExit({QV_QVMAIL, ini("t1", "t1@example.org"), "send-on", "--data", edited}), 0);
  const auto next = smtpd.WaitForMail("t2", 1, 20000);
  ASSERT_EQ(next.size(), 1u);
  const Mail on = ReadMail(dir, next[0], "on");
  EXPECT_EQ(on.to, "t2@example.org\n");
  EXPECT_EQ(on.from, "t1@example.org\n");
  EXPECT_EQ(on.returnPath, "t1@example.org\n");
  EXPECT_EQ(on.subject, "QVM:ORDERS:Order 13");
  ASSERT_FALSE(on.parts.empty());
  const FxMembers m = FxUnpack(on.parts[0]);
  EXPECT_EQ(m.bytes.at(0), FxReadFile(tpl));
  EXPECT_EQ(m.bytes.at(1), FxReadFile(edited));
  const std::vector<std::string> record = FxLines(m.bytes.at(3));
  for (const char* line : {"Step=2", "Sender00001=sender@example.org", "Sender00002=t1@example.org"})
    EXPECT_NE(std::find(record.begin(), record.end(), line), record.end()) << line;

  ASSERT_TRUE(dovecot.Deliver("t2", FxReadFile(next[0])));
  ::setenv("QVMAIL_PASSWORD", "t2-pass", 1);
  const std::string t2 = ini("t2", "t2@example.org");
  ASSERT_EQ(RunToExit({QV_QVMAIL, t2, "load-form", dir.path() + "/t2-loaded"}), 0);
  // The history numbers t1 as sender 2, yet return 1 must reach t1: the argument is not a history
  // number.
  ASSERT_EQ(RunToExit({QV_QVMAIL, t2, "return", "1"}), 0);
  // t1's mailbox still holds the routed form, so the return is the second mail waited for.
  const auto back = smtpd.WaitForMail("t1", 2, 20000);
  ASSERT_EQ(back.size(), 2u);
  // The order of the two mails is not relied on: the one that is not first[0] is the return.
  const Mail returned = ReadMail(dir, back[1] == first[0] ? back[0] : back[1], "back");
  EXPECT_EQ(returned.to, "t1@example.org\n");
  EXPECT_EQ(returned.from, "t2@example.org\n");
  EXPECT_EQ(returned.returnPath, "t2@example.org\n");
  EXPECT_EQ(returned.subject, "QVM:Returned:ORDERS:Order 13");
}

TEST(FormMail, HtmlMergeThroughQvmail) {
  FxDir dir;
  // The data is in code page 1252, where FC is u umlaut, and the page in ISO-8859-1, where E9 is e
  // acute; neither is UTF-8.
  const std::string data = dir.File("d.dat", "^symbolset ACP_1252\n^job INV\n^global region\nNorth\n^field city\nZ\xfcrich\n");
  const std::string page =
      dir.File("p.html", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
                         "</head><body>Caf\xe9<form name=\"f\"><input type=\"text\" name=\"city\"></form></body></html>");
  const std::string out = dir.path() + "/out.html";
  ASSERT_EQ(RunToExit({QV_QVMAIL, "html-merge", data, page, out, "--form", "f"}), 0);
  // Had the merge written the page as UTF-8, iconv would turn C3 A9 into C3 83 C2 A9 and the
  // search below would fail.
  ASSERT_EQ(RunToExit({"sh", "-c", "iconv -f ISO-8859-1 -t UTF-8 '" + out + "' > '" + out + ".utf8'"}), 0);
  // The page stays in its character set: its own text reads back through iconv.
  EXPECT_NE(FxReadFile(out + ".utf8").find("Caf\xc3\xa9"), std::string::npos) << FxReadFile(out);
  ASSERT_EQ(RunToExit({"sh", "-c",
                       "xmllint --html --xpath 'string(//input[@name=\"city\"]/@value)' '" + out + "' > '" + out +
                           ".city'"}),
            0);
  // xmllint answers in UTF-8.
  EXPECT_EQ(FxReadFile(out + ".city"), "Z\xc3\xbcrich\n");
  // Without string(), which would give the first match alone, xmllint prints all the QVWF_PARM
  // values, so the job and global commands can both be found.
  ASSERT_EQ(RunToExit({"sh", "-c",
                       "xmllint --html --xpath '//input[@name=\"QVWF_PARM\"]/@value' '" + out + "' > '" + out +
                           ".parms'"}),
            0);
  const std::string parms = FxReadFile(out + ".parms");
  EXPECT_NE(parms.find("^job INV"), std::string::npos) << parms;
  EXPECT_NE(parms.find("^global region"), std::string::npos) << parms;
}

}  // namespace
