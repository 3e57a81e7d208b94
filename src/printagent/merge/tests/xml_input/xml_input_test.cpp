// XML data files through the data input reader, against the stand-in plug-in with scripted
// answers (testing/xml_trans_stand_in.cpp), found through an install root of the test's
// own: $QV_HOME/lib/libqvxmltrans.so. The stand-in's "translation" is the file's text
// behind its first line; its log of events shows what the agent asked of it.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "port/paths.h"
#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_args.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"
#include "printagent/merge/xml_input.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";

class XmlInputTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    // The program's messages and this directory's own.
    const fs::path merge = fs::path(QV_TEST_DATA).parent_path().parent_path();
    UseBareIni(MessagesSection() + Read((merge / "messages" / "xml_input.msg").string()));
    InitJobState();
    Job().active = Job().def;
    fs::create_directories(dir_ / "home" / "lib");
    setenv("QV_HOME", Path("home").c_str(), 1);
    setenv("QV_XMLTRANS_EVENTS", Path("events.log").c_str(), 1);
    for (const char* v : {"QV_XMLTRANS_SCRIPT", "QV_XMLTRANS_MESSAGES"}) unsetenv(v);
  }
  void TearDown() override {
    CloseAllInputs();
    ResetLineReplacement();
    for (const char* v : {"QV_HOME", "QV_XMLTRANS_EVENTS", "QV_XMLTRANS_SCRIPT", "QV_XMLTRANS_MESSAGES"}) unsetenv(v);
    MergeTest::TearDown();
  }
  // The plug-in the agent finds: the stand-in, or the one without qvGetXMLTransError.
  void InstallPlugIn(const char* library = QV_XMLTRANS_STAND_IN) {
    fs::create_symlink(library, dir_ / "home" / "lib" / "libqvxmltrans.so");
  }
  // Every record of a data file as the reader gives them, with OpenDataInput's result.
  std::vector<std::string> Records(const std::string& name, int* opened = nullptr) {
    ResetRecordReader();
    const int r = OpenDataInput(Path(name), 0, 0);
    if (opened != nullptr) *opened = r;
    std::vector<std::string> out;
    std::string record;
    bool lf = false;
    while (r == 0 && ReadRecord(record, '\n', lf) >= 0) out.push_back(record);
    CloseAllInputs();
    return out;
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> lines;
    std::ifstream in(Path("events.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The events without the lines read and the arguments.
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (const std::string& e : Events())
      if (e.rfind("line ", 0) != 0 && e.rfind("arg ", 0) != 0) steps.push_back(e);
    return steps;
  }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> args;
    for (const std::string& e : Events())
      if (e.rfind("arg ", 0) == 0) args.push_back(e.substr(4));
    return args;
  }
  // The texts of the log lines of message n.
  std::vector<std::string> Texts(int n) const {
    std::vector<std::string> texts;
    std::istringstream in(LogText());
    const std::string tag = "[" + std::to_string(n) + "]";
    for (std::string line; std::getline(in, line);)
      if (std::size_t at = line.find(tag); at != std::string::npos) texts.push_back(line.substr(at + tag.size()));
    return texts;
  }
};

TEST_F(XmlInputTest, AnXmlFileIsReadAsItsTranslation) {
  InstallPlugIn();
  Write("inv.xml", std::string(kDeclaration) + "^field A\nvalue of A\n^field B\r\nb\n");
  EXPECT_EQ(Records("inv.xml"), (std::vector<std::string>{"^field A", "value of A", "^field B", "b"}));
  // Loaded for the file, its messages asked for their warnings, its handle freed and the
  // plug-in unloaded when the file closed.
  EXPECT_EQ(Steps(), (std::vector<std::string>{"load", "translate", "error -1", "free", "unload"}));
  EXPECT_FALSE(XmlTransLibraryLoaded());
  EXPECT_EQ(LastMessage(), 0);
  // Each line asked for with the reader's buffer and its NUL.
  const std::string asked = "line " + std::to_string(Job().active.buflen + 1);
  for (const std::string& e : Events())
    if (e.rfind("line ", 0) == 0) {
      EXPECT_EQ(e, asked);
    }
}

TEST_F(XmlInputTest, TheTranslationsArguments) {
  InstallPlugIn();
  Write("a.xml", std::string(kDeclaration) + "x\n");
  const std::string kci = port::ProgramDirectory() + "/qvmerge.kci";
  const std::string uri = "data.uri=" + Path("a.xml");
  std::vector<std::string> plain = {kci,
                                          "suppressBanner=1",
                                          "log.to=memory",
                                          uri,
                                          "data.flatten=0",
                                          "useFormCommand=0",
                                          "data.incrementalLoad=0",
                                          "useDataGroup=0",
                                          "useEndGroup=0"};
  // The reader's characters in force come last.
  const std::vector<std::string> reader = {"host.prefix=^", "host.terminator=~", "host.newfield=`",
                                           "host.varprefix=@", "host.jobcards=1"};
  plain.insert(plain.end(), reader.begin(), reader.end());
  Records("a.xml");
  EXPECT_EQ(Arguments(), plain);

  fs::remove(Path("events.log"));
  // The settings as the [XMLOptions] section of the INI file gives them.
  UseBareIni(
      "[XMLOptions]\nFlatten=Yes\nUseFormCommand=Yes\nIncrementalLoad=Yes\nUseDataGroup=Yes\nUseEndGroup=Yes\n"
      "EndGroupPrefix=E_\nStartGroupPrefix=S_\nAttributes=preserve\nOrder=dataValuesFirst\n"
      "StartNode=kivosom(inv.items)\nRecord=item\nExclude=urn:a urn:b\nXSL=/srv/style.xsl\nCodePage=Shift-JIS\n");
  ASSERT_EQ(ReadIniSection("XMLOptions", Job().command), 0);
  Records("a.xml");
  EXPECT_EQ(Arguments(), (std::vector<std::string>{kci, "suppressBanner=1", "log.to=memory", uri, "data.flatten=1",
                                                   "useFormCommand=1", "data.incrementalLoad=1", "useDataGroup=1",
                                                   "useEndGroup=1", "endGroupPrefix=E_", "startGroupPrefix=S_",
                                                   "data.attributes=preserve", "order=dataValuesFirst",
                                                   "data.startNode=kivosom(inv.items)", "data.record=item",
                                                   "data.excludeNS=urn:a urn:b", "data.xsl.uri=/srv/style.xsl",
                                                   "codepage=Shift-JIS", reader[0], reader[1], reader[2], reader[3],
                                                   reader[4]}));
  // An empty text is not set.
  fs::remove(Path("events.log"));
  Job().xml = XmlOptions{};
  UseBareIni("[XMLOptions]\nOrder=\nXSL=(NONE)\n");
  ASSERT_EQ(ReadIniSection("XMLOptions", Job().command), 0);
  Records("a.xml");
  EXPECT_EQ(Arguments(), plain);
  // The job's form comes last: each record after the first starts a new copy of it. Job
  // cards ignored are said so.
  fs::remove(Path("events.log"));
  Job().mdfname = std::string("my invoice.mdf");
  Job().bEnableHatJob = 0;
  Records("a.xml");
  std::vector<std::string> withForm = plain;
  withForm.back() = "host.jobcards=0";
  withForm.push_back("host.form=my invoice.mdf");
  EXPECT_EQ(Arguments(), withForm);
}

// A translation that succeeds with warnings: each warning is logged as -296, the other
// messages (its banner, its completion) are not.
TEST_F(XmlInputTest, WarningsOfATranslationAreLogged) {
  InstallPlugIn();
  UseBareIni(MessagesSection() + Read((fs::path(QV_TEST_DATA).parent_path().parent_path() / "messages" / "xml_input.msg").string()));
  Write("w.xml", std::string(kDeclaration) + "^field A\nx\n");
  setenv("QV_XMLTRANS_MESSAGES", "Banner|warning:Value \"A\" printed unformatted.|Done", 1);
  EXPECT_EQ(Records("w.xml"), (std::vector<std::string>{"^field A", "x"}));
  unsetenv("QV_XMLTRANS_MESSAGES");
  EXPECT_EQ(Texts(296), (std::vector<std::string>{"XML data import warning: Value \"A\" printed unformatted."}));
  EXPECT_TRUE(Texts(283).empty());
  EXPECT_EQ(Steps(), (std::vector<std::string>{"load", "translate", "error -1", "error 1", "error 2", "error 3", "free",
                                               "unload"}));
}

// Failed translations: what is reported, and that the handle is freed and the plug-in
// unloaded after each.
TEST_F(XmlInputTest, FailedTranslationsReportThePlugInsMessages) {
  InstallPlugIn();
  Write("bad.xml", std::string(kDeclaration) + "^field A\n");
  struct Case {
    const char* script;
    const char* messages;  // null: none
    std::vector<std::string> texts;
    std::vector<std::string> steps;
  } cases[] = {
      {"fail", "Line 3: not well-formed|The\trun\r\nfailed.", {"XML data import: Line 3: not well-formed", "XML data import: The run  failed."},
       {"load", "translate", "error -1", "error 1", "error 2", "free", "unload"}},
      {"fail", nullptr, {"XML data import: Unknown"}, {"load", "translate", "error -1", "free", "unload"}},
      {"fail,nohandle", "kept", {"XML data import: Unable to determine error"}, {"load", "translate", "unload"}},
      // A success without a handle has nothing to read.
      {"nohandle", nullptr, {"XML data import: Unable to determine error"}, {"load", "translate", "unload"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseBareIni(MessagesSection() + Read((fs::path(QV_TEST_DATA).parent_path().parent_path() / "messages" / "xml_input.msg").string()));
    fs::remove(Path("events.log"));
    setenv("QV_XMLTRANS_SCRIPT", cases[i].script, 1);
    if (cases[i].messages != nullptr) setenv("QV_XMLTRANS_MESSAGES", cases[i].messages, 1);
    else unsetenv("QV_XMLTRANS_MESSAGES");
    int opened = 0;
    EXPECT_TRUE(Records("bad.xml", &opened).empty()) << "case " << i;
    EXPECT_EQ(opened, -10) << "case " << i;
    EXPECT_EQ(Texts(283), cases[i].texts) << "case " << i;
    EXPECT_EQ(Steps(), cases[i].steps) << "case " << i;
    EXPECT_FALSE(XmlTransLibraryLoaded()) << "case " << i;
    EXPECT_TRUE(Reported(10)) << "case " << i;
  }
}

TEST_F(XmlInputTest, AReadErrorEndsTheDataWithTheMessages) {
  InstallPlugIn();
  Write("r.xml", std::string(kDeclaration) + "one\ntwo\nthree\n");
  setenv("QV_XMLTRANS_SCRIPT", "readerror=2", 1);
  EXPECT_EQ(Records("r.xml"), std::vector<std::string>{"one"});
  EXPECT_EQ(Texts(283), std::vector<std::string>{"XML data import: Unknown"});
  setenv("QV_XMLTRANS_MESSAGES", "lost the stream", 1);
  EXPECT_EQ(Records("r.xml"), std::vector<std::string>{"one"});
  EXPECT_EQ(Texts(283).back(), "XML data import: lost the stream");
  EXPECT_FALSE(XmlTransLibraryLoaded());
}

TEST_F(XmlInputTest, ThePlugInCannotBeLoaded) {
  Write("a.xml", std::string(kDeclaration) + "x\n");
  int opened = 0;
  EXPECT_TRUE(Records("a.xml", &opened).empty());
  EXPECT_EQ(opened, -10);
  // The last path tried, with the loader's reason.
  const std::string last = XmlTransLibraryPaths().back();
  EXPECT_EQ(last, Path("home/lib/libqvxmltrans.so"));
  const std::vector<std::string> texts = Texts(281);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].find("The XML data import library " + last + " cannot be loaded: "), 0u) << texts[0];
  EXPECT_NE(texts[0].find("No such file or directory"), std::string::npos) << texts[0];
  EXPECT_FALSE(XmlTransLibraryLoaded());
}

TEST_F(XmlInputTest, APlugInWithoutAFunctionIsUnloadedAgain) {
  InstallPlugIn(QV_XMLTRANS_STAND_IN_PARTIAL);
  Write("a.xml", std::string(kDeclaration) + "x\n");
  int opened = 0;
  EXPECT_TRUE(Records("a.xml", &opened).empty());
  EXPECT_EQ(opened, -10);
  const std::vector<std::string> texts = Texts(282);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].find("Function qvGetXMLTransError is missing from the XML data import library: "), 0u) << texts[0];
  EXPECT_NE(texts[0].find("undefined symbol: qvGetXMLTransError"), std::string::npos) << texts[0];
  EXPECT_EQ(Steps(), (std::vector<std::string>{"load", "unload"}));
  EXPECT_FALSE(XmlTransLibraryLoaded());
}

TEST_F(XmlInputTest, TranslationsCannotBeReadInBlocks) {
  InstallPlugIn();
  Write("a.xml", std::string(kDeclaration) + "^field A\nvalue\n");
  Job().active.RecordFormat = 8;
  EXPECT_TRUE(Records("a.xml").empty());
  EXPECT_EQ(Texts(285).size(), 1u);
  // A plain file is still read in records of that length.
  Write("fixed.dat", "abcdefgh12345678");
  EXPECT_EQ(Records("fixed.dat"), (std::vector<std::string>{"abcdefgh12345678"}));
  EXPECT_EQ(Texts(285).size(), 1u);
}

// A 5,000-byte value line comes in pieces of the buffer's size and is one record again; a
// piece that begins with the prefix where a line was cut is data, not a command, an
// inline graphic or a line to replace.
TEST_F(XmlInputTest, ALongLineComesInPieces) {
  InstallPlugIn();
  Job().active.buflen = 1026;
  std::string value(5000, 'v');
  value.replace(1026, 17, "^inlinegraphbegin");  // the second piece begins here
  const std::string cut = std::string(1026, 'w') + "^x";  // its second piece is "^x\n"
  SetVar(kScopeGroup, "!Replace!", "1");
  SetVar(kScopeGroup, "!Replace!^x", "replaced");
  ResetLineReplacement();  // decided again at the next line
  Write("long.xml", std::string(kDeclaration) + "^field A\n" + value + "\n" + cut + "\n^x\n");
  EXPECT_EQ(Records("long.xml"), (std::vector<std::string>{"^field A", value, cut, "replaced"}));
  int pieces = 0;
  for (const std::string& e : Events()) pieces += e == "line 1027" ? 1 : 0;
  // "^field A"; the long line in five pieces (1026 x 4 and 896 with its LF); the cut line
  // in two; "^x"; the end.
  EXPECT_EQ(pieces, 1 + 5 + 2 + 1 + 1);
}

TEST_F(XmlInputTest, TwoXmlFilesInTurnLoadThePlugInTwice) {
  InstallPlugIn();
  Write("a.xml", std::string(kDeclaration) + "from a\n");
  Write("b.xml", std::string(kDeclaration) + "from b\n");
  EXPECT_EQ(Records("a.xml"), std::vector<std::string>{"from a"});
  EXPECT_EQ(Records("b.xml"), std::vector<std::string>{"from b"});
  EXPECT_EQ(Steps(), (std::vector<std::string>{"load", "translate", "error -1", "free", "unload", "load", "translate",
                                               "error -1", "free", "unload"}));

  // Open together, the two share one load, which lasts until the last of them closes.
  fs::remove(Path("events.log"));
  ResetRecordReader();
  ASSERT_EQ(OpenDataInput(Path("a.xml"), 0, 0), 0);
  ASSERT_EQ(OpenDataInput(Path("b.xml"), 0, 0), 0);
  std::vector<std::string> got;
  std::string record;
  bool lf = false;
  while (ReadRecord(record, '\n', lf) >= 0) {
    got.push_back(record);
    if (got.size() == 1) {
      EXPECT_TRUE(XmlTransLibraryLoaded());  // b is read and closed; a is still open
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{"from b", "from a"}));
  EXPECT_EQ(Steps(), (std::vector<std::string>{"load", "translate", "error -1", "translate", "error -1", "free", "free",
                                               "unload"}));
  EXPECT_FALSE(XmlTransLibraryLoaded());
}

// A switch the interpreter refuses leaves the old characters in force. A plain data file
// goes on under them, with the warning; in a translation the lines after the switch were
// written for the new character, so the job ends there (284).
TEST_F(XmlInputTest, ARefusedSwitchEndsTheJobOnlyInATranslation) {
  InstallPlugIn();
  const char* const switches[] = {"^terminator @", "^prefix @", "^prefix INLINE", "^newfield ^"};
  const int warnings[] = {106, 105, 105, 102};
  for (std::size_t i = 0; i < std::size(switches); ++i)
    for (const bool xml : {false, true}) {
      UseBareIni(MessagesSection() + Read((fs::path(QV_TEST_DATA).parent_path().parent_path() / "messages" /
                                           "xml_input.msg").string()));
      Job().active = Job().def;
      Write("data.xml", (xml ? std::string(kDeclaration) : std::string()) + switches[i] + "\n^field A\n");
      ResetRecordReader();
      ASSERT_EQ(OpenDataInput(Path("data.xml"), 0, 0), 0);
      std::string record;
      bool lf = false;
      ASSERT_GE(ReadRecord(record, '\n', lf), 0);
      std::size_t at = 0;
      const int code = FindCommandWord(record, at);
      const int r = DispatchCommand(code, record.c_str() + at);
      CloseAllInputs();
      EXPECT_TRUE(Reported(warnings[i])) << "case " << i << " xml " << xml << "\n" << LogText();
      EXPECT_EQ(r, xml ? -284 : 0) << "case " << i << " xml " << xml;
      EXPECT_EQ(Reported(284), xml) << "case " << i << "\n" << LogText();
      if (xml) {
        EXPECT_EQ(Texts(284).size(), 1u) << LogText();
      }
      // The old characters stay in force either way.
      EXPECT_EQ(Job().active.prefixchar, '^') << "case " << i;
      EXPECT_EQ(Job().active.newlinechar, Job().def.newlinechar) << "case " << i;
      EXPECT_EQ(Job().active.fieldchar, Job().def.fieldchar) << "case " << i;
    }
}

// A translation's lines make the same records as the same text in a plain file, whether a
// line is taken whole from the plug-in's buffer or goes the byte-by-byte way: line ends,
// stops inside a line, long lines in pieces, lines the data line reader changes.
TEST_F(XmlInputTest, ATranslationsLinesMakeThePlainFilesRecords) {
  InstallPlugIn();
  Job().active.buflen = 1026;
  const std::string wide(1025, 'w');
  struct Case {
    std::string text;
    std::vector<std::string> records;
    bool replace = false;  // line replacement on, "^x" replaced
  } cases[] = {
      {.text = "^field A\nvalue\n\n^field B\r\nb\r\n", .records = {"^field A", "value", "", "^field B", "b"}, .replace = false},
      {.text = "a\rb\n c \x01\x01\n", .records = {"a\rb", " c   "}, .replace = false},
      {.text = "x\fy\nz\n", .records = {"x", "\f", "y", "z"}, .replace = false},
      {.text = "a\nb\x1A c\nd\n", .records = {"a", "b"}, .replace = false},
      {.text = "a\nlast", .records = {"a", "last"}, .replace = false},
      // A CR that ends the first piece and the LF that is the second.
      {.text = wide + "\r\nnext\n", .records = {wide, "next"}, .replace = false},
      {.text = wide + "ww\n^x\n", .records = {wide + "ww", "replaced"}, .replace = true},
      {.text = "^x\n^X\n^xy\n", .records = {"replaced", "replaced", "^xy"}, .replace = true},
      {.text = "^x\n", .records = {"^x"}, .replace = false},
      {.text = "^INLINEGRAPHBEGIN encoding hex type png\n4D4D\n^inlinegraphend\nafter\n",
       .records = {"^graph type png", "after"}, .replace = false},
  };
  // The temporary file an inline graphic was written to differs from run to run.
  const auto unnamed = [](std::vector<std::string> records) {
    for (std::string& r : records)
      if (r.rfind("^graph ", 0) == 0) {
        r = "^graph" + r.substr(r.find(" type "));
        while (r.back() == ' ') r.pop_back();  // the blanks left of the options taken
      }
    return records;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SetVar(kScopeGroup, "!Replace!", c.replace ? "1" : "0");
    SetVar(kScopeGroup, "!Replace!^x", "replaced");
    Write("t.xml", std::string(kDeclaration) + c.text);
    Write("t.dat", c.text);
    ResetLineReplacement();
    const std::vector<std::string> translated = unnamed(Records("t.xml"));
    ResetLineReplacement();
    const std::vector<std::string> plain = unnamed(Records("t.dat"));
    EXPECT_EQ(translated, c.records) << "case " << i;
    EXPECT_EQ(plain, c.records) << "case " << i;
  }
}

// Files that are not XML, and streams that cannot be looked at twice, are read as they
// are (after a byte-order mark; UTF-16 and lone CR line ends as UTF-8 and LF) and never
// load the plug-in.
TEST_F(XmlInputTest, OtherDataIsReadAsItIs) {
  InstallPlugIn();
  struct Case {
    std::string text;
    std::vector<std::string> records;
  } cases[] = {
      {"^field A\nx\n", {"^field A", "x"}},
      {"\xEF\xBB\xBF^field A\n", {"^field A"}},  // the mark is no data
      // UTF-16 is read as UTF-8, lone CRs as line ends.
      {std::string("\xFF\xFE^\0f\0i\0e\0l\0d\0 \0\xFC\0\n\0", 20), {"^field \xC3\xBC"}},
      {std::string("\xFE\xFF\0^\0A\0\r\0x\0\r", 12), {"^A", "x"}},
      {"^field A\rx\r", {"^field A", "x"}},
      {"^field A\r\nx\ry\r\n", {"^field A", "x\ry"}},  // a lone CR among CR LFs stays
      {" <?xml version=\"1.0\"?>\n", {" <?xml version=\"1.0\"?>"}},
      {"<?xm\n", {"<?xm"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write("plain.dat", cases[i].text);
    EXPECT_EQ(Records("plain.dat"), cases[i].records) << "case " << i;
  }
  // An XML document arriving through a FIFO.
  const std::string fifo = Path("data.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << kDeclaration << "^field A\n"; });
  EXPECT_EQ(Records("data.fifo"), (std::vector<std::string>{"<?xml version=\"1.0\"?>", "^field A"}));
  writer.join();
  // Standard input is never translated.
  Write("stdin.xml", std::string(kDeclaration) + "^field A\n");
  ASSERT_NE(std::freopen(Path("stdin.xml").c_str(), "rb", stdin), nullptr);
  ResetRecordReader();
  ASSERT_EQ(OpenDataInput(std::string("-STDIN-"), 0, 0), 0);
  std::vector<std::string> got;
  std::string record;
  bool lf = false;
  while (ReadRecord(record, '\n', lf) >= 0) got.push_back(record);
  CloseAllInputs();
  EXPECT_EQ(got, (std::vector<std::string>{"<?xml version=\"1.0\"?>", "^field A"}));
  EXPECT_TRUE(Events().empty());
}

TEST_F(XmlInputTest, ThePlugInIsLookedForByAbsolutePathsOnly) {
  const std::string own = port::ProgramDirectory();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(XmlTransLibraryPaths(),
            (std::vector<std::string>{own + "/libqvxmltrans.so", fs::path(own).parent_path().string() + "/lib/libqvxmltrans.so",
                                      Path("home/lib/libqvxmltrans.so")}));
  // A relative install root is taken from the current directory; one that is the
  // program's own lib/ is not tried twice.
  setenv("QV_HOME", "home", 1);
  EXPECT_EQ(XmlTransLibraryPaths().back(), Path("home/lib/libqvxmltrans.so"));
  setenv("QV_HOME", fs::path(own).parent_path().c_str(), 1);
  EXPECT_EQ(XmlTransLibraryPaths().size(), 2u);
  for (const std::string& p : XmlTransLibraryPaths()) EXPECT_TRUE(fs::path(p).is_absolute()) << p;
}

}  // namespace
