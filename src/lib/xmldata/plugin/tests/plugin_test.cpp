// The plug-in as the print agent meets it: loaded by path, driven through its five
// functions. The runs translate real files; failures are read back as kept messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/xmldata/plugin/tests/plugin_fixture.h"

namespace {

// Drives the loaded plug-in through the function pointers of xmlPlugin() and compares the answers
// with literal text or with another run. The usual path is XmlTransDir::args for the argument
// list, then xmlRunMemory, which reads to the end, collects messages after a failure and frees the
// handle. Tests that need the handle between calls, or the run to a file, build argv themselves.
// Others inspect the binary or start a separate program through xmlCommand. The two constants are
// the start and the end expected from invoice.xml with data.record=2.
const char kInvoiceStart[] =
    "^job invoice -c2\n^symbolset UTF8\n^group G_inv\n^field number\n1001\n^field customer\nAcme Tools\n";
// The escapes are the UTF-8 bytes of two accented letters, so comparing the end also shows that
// non-ASCII text arrives unchanged.
const char kInvoiceEnd[] = "^group G_inv\n^field number\n1002\n^field customer\nZo\xc3\xab M\xc3\xbcller\n";

// The number and the severity must match in the same message; its position does not matter.
bool HasMessage(const std::vector<XmlTransMessage>& messages, unsigned id, unsigned severity) {
  for (const XmlTransMessage& m : messages)
    if (m.id == id && m.severity == severity) return true;
  return false;
}

TEST(XmlTransPlugin, ExportsTheFiveFunctionsOnly) {
  int status = -1;
  const std::string out = xmlCommand(std::string("nm -D --defined-only ") + QV_XMLTRANS_PLUGIN, &status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // nm puts the symbol's name last on the line, so "0000 T qvFreeXMLTrans" yields
    // qvFreeXMLTrans.
    const size_t blank = line.rfind(' ');
    if (blank != std::string::npos) names.insert(line.substr(blank + 1));
  }
  const std::set<std::string> five = {"qvTranslateXMLToDat", "qvTranslateXMLToStream", "qvGetXMLTransStr",
                                      "qvGetXMLTransError", "qvFreeXMLTrans"};
  // Comparing whole sets fails on an extra export as well as on one that is gone.
  EXPECT_EQ(names, five) << out;
}

// The plug-in is linked self-contained, so loading it maps none of the project's shared
// libraries. Each of those is built into the directory the plug-in lies in: a NEEDED entry
// that names a file there is one of ours.
TEST(XmlTransPlugin, NeedsNoSharedLibraryOfTheProject) {
  int status = -1;
  const std::string out = xmlCommand(std::string("readelf -d ") + QV_XMLTRANS_PLUGIN, &status);
  ASSERT_EQ(status, 0) << out;
  const std::filesystem::path dir = std::filesystem::path(QV_XMLTRANS_PLUGIN).parent_path();
  // The test says something only while the project's libraries are built beside it.
  ASSERT_TRUE(std::filesystem::exists(dir / "libqvutility.so")) << dir;
  // Captures the name between the brackets: "(NEEDED) Shared library: [libc.so.6]" gives
  // libc.so.6.
  const std::regex entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  std::vector<std::string> needed;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), entry); it != std::sregex_iterator(); ++it)
    needed.push_back((*it)[1]);
  // libc at least: the dynamic section was read.
  ASSERT_FALSE(needed.empty()) << out;
  for (const std::string& name : needed)
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name << " is a library of the project\n" << out;
}

TEST(XmlTransPlugin, MemoryRunDeliversTheTranslationAndWritesNothingOnStandardOutput) {
  XmlTransDir dir;
  const std::string data = dir.copy("invoice.xml");
  CaughtStdout caught(dir.file("stdout.txt"));
  const XmlMemoryRun run = xmlRunMemory(dir.args(data, {"data.record=2"}));
  // Released before the first assertion, so that a failure report goes to the real standard output
  // and not into the file.
  const std::string printed = caught.Release();
  ASSERT_EQ(run.result, 1) << xmlMessageTexts(run.messages);
  EXPECT_EQ(run.lastRead, QV_XMLTRANS_END);
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(run.text.rfind(kInvoiceStart, 0), 0u) << run.text;
  // Guards the subtraction below, which would wrap around on a shorter text. sizeof counts the
  // terminating NUL, hence the minus one there.
  ASSERT_GE(run.text.size(), sizeof kInvoiceEnd);
  EXPECT_EQ(run.text.substr(run.text.size() - (sizeof kInvoiceEnd - 1)), kInvoiceEnd) << run.text;
  EXPECT_NE(run.text.find("\nfirst line\n^second line\n"), std::string::npos) << run.text;
  EXPECT_EQ(printed, "");
}

TEST(XmlTransPlugin, SmallBuffersGiveTheSameTextInPieces) {
  XmlTransDir dir;
  // The value is 5006 bytes long: 5000 letters, then two euro signs of three bytes each. It fits
  // the 8192-byte buffer but not the smaller ones, and the multi-byte characters come last, after
  // a long stretch that can be cut anywhere.
  const std::string data = dir.put("long.xml", "<?xml version=\"1.0\"?><r><inv><v>" + std::string(5000, 'x') +
                                                   "\xe2\x82\xac\xe2\x82\xac</v></inv></r>");
  const XmlMemoryRun whole = xmlRunMemory(dir.args(data, {"data.record=2"}), 8192);
  ASSERT_EQ(whole.result, 1) << xmlMessageTexts(whole.messages);
  // A three-byte character needs a buffer of 4; one of 2 stops there with a message.
  const XmlMemoryRun tooSmall = xmlRunMemory(dir.args(data, {"data.record=2"}), 2);
  EXPECT_EQ(tooSmall.lastRead, QV_XMLTRANS_FAILED);
  EXPECT_TRUE(HasMessage(tooSmall.messages, 29239, 4)) << xmlMessageTexts(tooSmall.messages);
  // A buffer of 2 holds one byte and the NUL, so the ASCII part can be delivered before the first
  // euro sign stops the run. What was delivered must be a prefix of the whole text.
  EXPECT_EQ(tooSmall.text, whole.text.substr(0, tooSmall.text.size()));
  for (unsigned size : {4u, 10u, 1027u}) {
    const XmlMemoryRun run = xmlRunMemory(dir.args(data, {"data.record=2"}), size);
    ASSERT_EQ(run.result, 1) << "size " << size;
    EXPECT_EQ(run.text, whole.text) << "size " << size;
    for (const std::string& piece : run.pieces) {
      // The size includes the NUL: at size 4 a piece has at most 3 bytes, just enough for one euro
      // sign.
      EXPECT_LE(piece.size(), size - 1) << "size " << size;
      // No piece starts inside a character (a UTF-8 continuation byte).
      EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80) << "size " << size;
    }
  }
}

TEST(XmlTransPlugin, AFailedRunKeepsWhyAndAnswersNoLine) {
  XmlTransDir dir;
  // One failing run: the extra arguments go after the fixed ones. An id of 0 leaves the message
  // number unchecked, while the severity and the words are still compared. The data paths are
  // worked out as the table is built, so the files are copied before the loop starts; copy
  // overwrites, which lets several rows use invoice.xml.
  struct Case {
    const char* name;
    std::vector<std::string> more;
    std::string data;
    unsigned id;             // the error's message, severity 4
    std::vector<std::string> words;  // in its text
  } const cases[] = {
      {"a switch that is not 0 or 1", {"useDataGroup=true"}, dir.copy("invoice.xml"), 29210, {"useDataGroup", "true"}},
      {"order compared with its case", {"order=Document"}, dir.copy("invoice.xml"), 29210, {"order", "Document"}},
      {"an unknown code page", {"codepage=EBCDIC"}, dir.copy("invoice.xml"), 29229, {"EBCDIC"}},
      // The host's own arguments: a name it does not have, and a reader the lines cannot be
      // written for.
      {"a host argument that is none", {"host.colour=red"}, dir.copy("invoice.xml"), 29245, {"host.colour=red"}},
      {"a host command prefix other than ^", {"host.prefix=#"}, dir.copy("invoice.xml"), 29252, {"\"#\""}},
      {"a data file that is not there", {}, dir.file("missing.xml"), 0, {}},
      {"malformed XML", {}, dir.copy("malformed.xml"), 0, {}},
      // The merge fails before the data load: the store the agent base left is read all the
      // same, so the host learns why.
      {"a configuration file that does not exist", {"-config", dir.file("missing.kci")}, dir.copy("invoice.xml"), 0,
       {"missing.kci"}},
  };
  for (const Case& c : cases) {
    const XmlMemoryRun run = xmlRunMemory(dir.args(c.data, c.more));
    EXPECT_EQ(run.result, 0) << c.name;
    // Must stop the test here, because the code below takes the last message and the one before
    // it. With exactly two messages the error is at index 0 and the completion at index 1.
    ASSERT_GE(run.messages.size(), 2u) << c.name << ": the error and the completion";
    EXPECT_EQ(run.messages.back().id, 29237u) << c.name;
    EXPECT_EQ(run.messages.back().severity, 1u) << c.name;
    EXPECT_EQ(run.messages.back().text, "The XML data import failed.") << c.name << ": texts resolve";
    const XmlTransMessage& error = run.messages[run.messages.size() - 2];
    EXPECT_EQ(error.severity, 4u) << c.name;
    if (c.id) {
      EXPECT_EQ(error.id, c.id) << c.name << "\n" << xmlMessageTexts(run.messages);
    }
    for (const std::string& w : c.words) EXPECT_NE(error.text.find(w), std::string::npos) << c.name << ": " << error.text;
    // Matches a form such as 2001-02-03T04:05:06; the open end accepts whatever follows the
    // seconds.
    EXPECT_TRUE(std::regex_match(error.when, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d.*)")))
        << c.name << ": " << error.when;
  }
}

TEST(XmlTransPlugin, AcceptedSettingsChangeTheTranslation) {
  XmlTransDir dir;
  const std::string data = dir.put("ascii.xml", "<?xml version=\"1.0\"?><r><inv><QV_JOB_CARD>invoice -c2</QV_JOB_CARD>"
                                                "<number>1001</number></inv></r>");
  // expectedStart is only a prefix, long enough to reach the line of interest. The code page shows
  // in the symbolset line and useDataGroup in the line after it. The empty useEndGroup and the
  // host terminator must leave the usual start, with lines still ending in a line feed.
  struct Case {
    std::string setting;
    std::string expectedStart;
  } const cases[] = {
      {"codepage=shift-jis", "^job invoice -c2\n^symbolset SHIFT-JIS\n"},
      {"useDataGroup=1", "^job invoice -c2\n^symbolset UTF8\n^DataGroup Begin inv\n"},
      {"useEndGroup=", "^job invoice -c2\n^symbolset UTF8\n^group G_inv\n"},
      // The host's characters and form are no settings: they pass the merge untouched.
      {"host.terminator=|", "^job invoice -c2\n^symbolset UTF8\n^group G_inv\n^field number\n1001\n"},
  };
  for (const Case& c : cases) {
    const XmlMemoryRun run = xmlRunMemory(dir.args(data, {"data.record=2", c.setting}));
    ASSERT_EQ(run.result, 1) << c.setting << "\n" << xmlMessageTexts(run.messages);
    EXPECT_EQ(run.text.rfind(c.expectedStart, 0), 0u) << c.setting << "\n" << run.text;
  }
}

TEST(XmlTransPlugin, NullHandlesAndMissingOutputsAreAnsweredNotFollowed) {
  const XmlTransPlugin& p = xmlPlugin();
  char buffer[16] = "untouched";
  EXPECT_EQ(p.getStr(buffer, sizeof buffer, nullptr), QV_XMLTRANS_FAILED);
  // With no handle the read leaves the caller's buffer alone. The message call further down
  // differs: it zeroes the numbers and empties the text.
  EXPECT_STREQ(buffer, "untouched");
  unsigned id = 5, severity = 5, length = 5;
  char when[QV_XMLTRANS_DATETIME_SIZE] = "x";
  EXPECT_EQ(p.getError(nullptr, -1, &id, &severity, &length, when, buffer), 0u);
  // All three started at 5, so a sum of 0 shows that they were written.
  EXPECT_EQ(id + severity + length, 0u);
  EXPECT_STREQ(buffer, "");
  p.free(nullptr);
  char* argv[] = {const_cast<char*>("qvmerge.kci")};
  // Without a place to return the handle the run answers 0, the same result as a failed run.
  EXPECT_EQ(p.toStream(1, argv, nullptr), 0);
}

TEST(XmlTransPlugin, ABufferTooSmallIsAFailureWithAMessageAndTheLineIsKept) {
  XmlTransDir dir;
  const std::string data = dir.copy("invoice.xml");
  std::vector<std::string> args = dir.args(data, {"data.record=2"});
  // Holds pointers into the strings of args, so args must neither change nor go away while argv is
  // in use.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const XmlTransPlugin& p = xmlPlugin();
  void* handle = nullptr;
  ASSERT_EQ(p.toStream(static_cast<int>(argv.size()), argv.data(), &handle), 1);
  char buffer[64];
  // A size of 1 has room for the NUL alone. The failed read must not use up the line: the later
  // read with 64 bytes still gets the first one.
  EXPECT_EQ(p.getStr(buffer, 1, handle), QV_XMLTRANS_FAILED);
  const std::vector<XmlTransMessage> messages = xmlMessages(handle);
  EXPECT_TRUE(HasMessage(messages, 29239, 4)) << xmlMessageTexts(messages);
  // A bad index is a failure kept the same way.
  EXPECT_EQ(p.getError(handle, 1000, nullptr, nullptr, nullptr, nullptr, buffer), 0u);
  EXPECT_TRUE(HasMessage(xmlMessages(handle), 16984, 4));
  ASSERT_EQ(p.getStr(buffer, sizeof buffer, handle), QV_XMLTRANS_LINE);
  EXPECT_STREQ(buffer, "^job invoice -c2\n");
  p.free(handle);
}

TEST(XmlTransPlugin, FileRunReplacesTheOutputWholeOrLeavesIt) {
  XmlTransDir dir;
  const std::string data = dir.copy("invoice.xml");
  const XmlMemoryRun memory = xmlRunMemory(dir.args(data, {"data.record=2"}));
  ASSERT_EQ(memory.result, 1);
  std::string crlf;
  // The memory run ends lines with LF and the file run with CR LF, so "a\nb\n" becomes
  // "a\r\nb\r\n" before the two are compared.
  for (char c : memory.text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  const XmlTransPlugin& p = xmlPlugin();
  const std::string out = dir.put("out.dat", "old\n");
  std::vector<std::string> args = dir.args(data, {"data.record=2", "output.uri=" + out});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(p.toDat(static_cast<int>(argv.size()), argv.data()), 1);
  EXPECT_EQ(xmlReadFile(out), crlf) << "the file run's lines end with CR LF";

  // The first run replaced the file, so the old text is put back before write permission is taken
  // away. The same argv then aims at the same path.
  dir.put("out.dat", "old\n");
  fs::permissions(out, fs::perms::owner_read);
  EXPECT_EQ(p.toDat(static_cast<int>(argv.size()), argv.data()), 0) << "a read-only output";
  EXPECT_EQ(xmlReadFile(out), "old\n");
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);

  // Without an output setting the translation goes to standard output.
  std::vector<std::string> plain = dir.args(data, {"data.record=2"});
  std::vector<char*> plainArgv;
  for (std::string& a : plain) plainArgv.push_back(a.data());
  CaughtStdout caught(dir.file("stdout.txt"));
  const int result = p.toDat(static_cast<int>(plainArgv.size()), plainArgv.data());
  // Released before the checks, so their reports are not caught along with the translation.
  const std::string printed = caught.Release();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(printed, crlf);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4)
      << "the kci, the data, out.dat and stdout.txt: no temporary file is left";
}

TEST(XmlTransPlugin, AConfigurationFilePlantedInTheWorkingDirectoryIsNotRead) {
  XmlTransDir dir;
  // Serves only as the working directory. Its constructor already places a good qvmerge.kci there,
  // which the put below overwrites, while the run is given the one in dir by its full path.
  XmlTransDir job;
  const std::string data = dir.copy("invoice.xml");
  // A kci that would fail every run that read it.
  job.put("qvmerge.kci",
          "<?xml version=\"1.0\"?><kivo><config xmlns=\"http://ns.vorlane.com/schema/kci/1.0/\">"
          "<quillex><useDataGroup>yes</useDataGroup></quillex></config></kivo>");
  const fs::path was = fs::current_path();
  fs::current_path(job.path());
  const XmlMemoryRun run = xmlRunMemory(dir.args(data, {"data.record=2"}));
  // The working directory belongs to the whole process, so it is set back before the check and
  // before job removes its directory.
  fs::current_path(was);
  EXPECT_EQ(run.result, 1) << xmlMessageTexts(run.messages);
}

TEST(XmlTransPlugin, HostileDataIsNotFollowed) {
  XmlTransDir dir;
  // This file and the stylesheet lie beside the copied XML files, so a relative reference in one
  // of those would reach them.
  dir.put("secret.txt", "TOP-SECRET");
  dir.put("evil.xsl",
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:template match=\"/\"><r><inv><number>STYLED</number></inv></r></xsl:template></xsl:stylesheet>");
  {
    const XmlMemoryRun run = xmlRunMemory(dir.args(dir.copy("external_entity.xml"), {"data.record=2"}));
    // The result is left unchecked, since the run may fail or go on without the entity. What
    // counts is that the text shows up neither in the translation nor in a message.
    EXPECT_EQ(run.text.find("TOP-SECRET"), std::string::npos) << "an external entity is not read";
    for (const XmlTransMessage& m : run.messages) EXPECT_EQ(m.text.find("TOP-SECRET"), std::string::npos);
  }
  {
    const XmlMemoryRun run = xmlRunMemory(dir.args(dir.copy("entity_bomb.xml"), {"data.record=2"}));
    EXPECT_EQ(run.result, 0) << "an entity bomb fails";
    EXPECT_LT(run.text.size(), 1000000u);
  }
  {
    const XmlMemoryRun run = xmlRunMemory(dir.args(dir.copy("stylesheet_pi.xml"), {"data.record=2"}));
    ASSERT_EQ(run.result, 1) << xmlMessageTexts(run.messages);
    EXPECT_EQ(run.text.find("STYLED"), std::string::npos) << "an xml-stylesheet instruction is not applied";
    // Finding the number from the data shows that the document itself was translated, so the
    // missing STYLED is not due to an empty output.
    EXPECT_NE(run.text.find("1001"), std::string::npos);
  }
}

}  // namespace

namespace {

// The print agent unloads the plug-in when its last translated stream closes and loads it
// again for the next XML file; the libraries under it go and come back with it.
TEST(XmlTransPlugin, UnloadedAndLoadedAgainItTranslatesTheSame) {
  XmlTransDir dir;
  const std::string data = dir.copy("invoice.xml");
  // The string doubles as the format for snprintf: %d takes the repeat count, so the paths must
  // hold no percent sign. A separate program does the unloading, because xmlPlugin() keeps the
  // library in a static object here.
  const std::string command = std::string(QV_BIN_DIR) + "/xmltrans_try -plugin " + QV_XMLTRANS_PLUGIN + " -repeat %d memory " +
                              dir.kci() + " suppressBanner=1 log.to=memory data.uri=" + data + " data.record=2";
  std::string once, thrice;
  int status = -1;
  char line[4096];
  std::snprintf(line, sizeof line, command.c_str(), 1);
  once = xmlCommand(line, &status);
  ASSERT_EQ(status, 0) << once;
  std::snprintf(line, sizeof line, command.c_str(), 3);
  thrice = xmlCommand(line, &status);
  ASSERT_EQ(status, 0) << thrice;
  // Three rounds must print exactly three copies of one round, so nothing left over from an
  // earlier load may change a later translation.
  EXPECT_EQ(thrice, once + once + once);
  EXPECT_EQ(once.rfind(kInvoiceStart, 0), 0u) << once;
}

}  // namespace
