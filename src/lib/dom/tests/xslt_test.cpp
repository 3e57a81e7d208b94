// XSLT through the translator: results against xsltproc's, errors, refusals, the
// xml-stylesheet re-run and the XSLT clone of an element; and the DOM printer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "lib/dom/tests/dom_test_support.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/tests/run_alone.h"

namespace fs = std::filesystem;

namespace {

const std::string kXsltData = QV_TEST_DATA;
// Stylesheets open as text because the translator reads them into a qvString and passes the parser
// UTF-8. Input documents open as binary, so their own encoding declaration still decides how their
// bytes are read.
const qvFileMode kReadSheet(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent);

// Compiles the stylesheet afresh on each call. The empty base makes the translator take the
// directory of the open stylesheet file, so relative names and the read check both start there.
// Compile errors surface in process(), not in the constructor.
std::string Transform(const std::string& sheetPath, const std::string& inputPath) {
  qvStreamFile sheet;
  sheet.Open(U(sheetPath.c_str()), kReadSheet);
  qvXSLTranslator t(sheet, qvString());
  qvStreamFile in;
  in.Open(U(inputPath.c_str()), qvFileMode::ReadBinary());
  qvMemoryStreamFile out;
  t.process(in, out);
  return std::string(static_cast<const char*>(out), out.Length());
}

TEST(DomXslt, ResultsAreXsltprocsPlusALineEnd) {
  const std::string input = kXsltData + "/items.xml";
  for (const char* name : {"identity", "sorting", "keys", "number", "modes", "named", "latin1-output"}) {
    const std::string sheet = kXsltData + "/" + name + ".xsl";
    // The added line end is the one process() writes after each result; the rest must match byte
    // for byte, whatever the output encoding.
    EXPECT_EQ(Transform(sheet, input), Shell("xsltproc " + sheet + " " + input) + "\n") << name;
  }
}

// libxslt (libxml2 under it) is loaded by the first stylesheet compiled, not with the
// document model: a process of its own parses a document, then transforms.
TEST(DomXslt, ProcessorLoadedWithTheFirstStylesheet) {
  // In the shared test process an earlier test may already have loaded libxslt, so the check would
  // mean nothing there. That process only starts this test again on its own and expects exit code
  // 0.
  if (!IsAlone()) {
    EXPECT_EQ(RunAlone("DomXslt.ProcessorLoadedWithTheFirstStylesheet"), 0)
        << "1: mapped before, 2: wrong result, 4: raised, 8: not mapped after";
    return;
  }
  const std::string input = kXsltData + "/items.xml", sheet = kXsltData + "/identity.xsl";
  // The codes are bits and can add up: an exception before libxslt is loaded gives 4 + 8 = 12.
  int code = 0;
  try {
    FromText("<r><e a='1'/></r>");
    if (Mapped("libxslt.so") || Mapped("libxml2.so")) code |= 1;
    if (Transform(sheet, input) != Shell("xsltproc " + sheet + " " + input) + "\n") code |= 2;
  } catch (...) {
    code |= 4;
  }
  if (!Mapped("libxslt.so")) code |= 8;
  ::_exit(code);
}

TEST(DomXslt, TwoRunsGiveTheSameOutput) {
  qvStreamFile sheet;
  sheet.Open(U((kXsltData + "/sorting.xsl").c_str()), kReadSheet);
  // One compiled stylesheet serves both runs, so nothing the first run leaves in the translator or
  // the stylesheet may show in the second output.
  qvXSLTranslator t(sheet, qvString());
  std::string outs[2];
  for (std::string& o : outs) {
    qvStreamFile in;
    in.Open(U((kXsltData + "/items.xml").c_str()), qvFileMode::ReadBinary());
    qvMemoryStreamFile out;
    t.process(in, out);
    o.assign(static_cast<const char*>(out), out.Length());
  }
  EXPECT_EQ(outs[0], outs[1]);
}

TEST(DomXslt, BaseUriForms) {
  qvFixedMemoryStreamFile anonymous("<x/>");
  // With no file name and no base, "." is made absolute and normalised, which already leaves a
  // trailing slash, so no second one is added.
  EXPECT_EQ(S(qvXSLTranslator(anonymous, qvString()).base()), "file://" + fs::current_path().string() + "/");
  qvFixedMemoryStreamFile again("<x/>");
  EXPECT_EQ(S(qvXSLTranslator(again, U("/tmp\\sub")).base()), "file:///tmp/sub/");
}

TEST(DomXslt, FailuresAndRefusalsRaise30408) {
  const std::string input = kXsltData + "/items.xml";
  // A stylesheet that does not parse: the constructor succeeds, every process fails.
  qvStreamFile sheet;
  sheet.Open(U((kXsltData + "/broken.xsl").c_str()), kReadSheet);
  qvXSLTranslator broken(sheet, qvString());
  // The second run shows that the stored compile error is not used up by raising it once.
  for (int run = 0; run < 2; ++run) {
    qvFixedMemoryStreamFile in("<r/>");
    qvMemoryStreamFile out;
    EXPECT_EQ(DomRaised([&] { broken.process(in, out); }), std::vector<int>{30408});
  }
  EXPECT_EQ(DomRaised([&] { Transform(kXsltData + "/reads-hostname.xsl", input); }), std::vector<int>{30408});
  EXPECT_EQ(DomRaised([&] { Transform(kXsltData + "/writes-file.xsl", input); }), std::vector<int>{30408});
  // A relative output name could resolve beside the stylesheet or in the working directory, so
  // both places are checked.
  EXPECT_FALSE(fs::exists(kXsltData + "/written.xml"));
  EXPECT_FALSE(fs::exists("written.xml"));
  // Reading beside the stylesheet is allowed.
  EXPECT_NE(Transform(kXsltData + "/reads-sibling.xsl", input).find("<out>3</out>"), std::string::npos);
}

TEST(DomXslt, NetworkIsRefusedWithoutAConnection) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system pick a free one; getsockname() below reads it back for the
  // URL.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
  const std::string text =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='/'><o><xsl:copy-of select=\"document('" + url + "')\"/></o></xsl:template>"
      "</xsl:stylesheet>";
  qvFixedMemoryStreamFile sheet(text.c_str());
  qvXSLTranslator t(sheet, qvString());
  qvFixedMemoryStreamFile in("<r/>");
  qvMemoryStreamFile out;
  EXPECT_EQ(DomRaised([&] { t.process(in, out); }), std::vector<int>{30408});
  // A blocking accept() would hang in the very case the test wants, no connection. The kernel
  // queues a connection before anyone accepts it, so an attempt made during process() would still
  // be found here.
  fcntl(listener, F_SETFL, O_NONBLOCK);
  EXPECT_LT(accept(listener, nullptr, nullptr), 0);
  close(listener);
}

TEST(DomXslt, XmlStylesheetReRun) {
  // The last argument of load() decides whether the stylesheet named in the document is run: with
  // 1 the root is the transformed one, with 0 the document stays as written.
  qvDomDocument run = qvDomDocument::load(U((kXsltData + "/with-stylesheet.xml").c_str()), 1);
  EXPECT_EQ(S(run.getDocumentElement().getNodeName()), "wrapped");
  qvDomDocument kept = qvDomDocument::load(U((kXsltData + "/with-stylesheet.xml").c_str()), 0);
  EXPECT_EQ(S(kept.getDocumentElement().getNodeName()), "data");
  EXPECT_EQ(kept.getFirstChild().getNodeType(), qvDomNode::PROCESSING_INSTRUCTION_NODE);
  // Even with 1, a processing instruction that leads to no transform must stay in place as the
  // first child.
  qvDomDocument css = qvDomDocument::load(U((kXsltData + "/with-other-pi.xml").c_str()), 1);
  EXPECT_EQ(css.getFirstChild().getNodeType(), qvDomNode::PROCESSING_INSTRUCTION_NODE);
}

TEST(DomXslt, CloneViaXslAnswersTheFirstElement) {
  qvDomDocument doc = FromText("<r><e a='1'/></r>");
  qvDomElement e(qvObjWrap(doc.getDocumentElement().getFirstChild()));
  qvDomElement clone = e.cloneNodeViaXSL(U((kXsltData + "/comment-two-elements.xsl").c_str()));
  ASSERT_FALSE(clone.isNull());
  EXPECT_EQ(S(clone.getNodeName()), "one");
  // The clone belongs to the source element's document but is not inserted anywhere; placing it is
  // left to the caller.
  EXPECT_TRUE(clone.getParentNode().isNull());
  EXPECT_EQ(clone.getOwnerDocument(), doc);
}

TEST(DomPrint, Layouts) {
  qvDomDocument doc = FromText("<r q='say \"hi\"'><t>x</t><!--c--><?p d?><![CDATA[z]]><e/></r>");
  struct Case {
    int newLines, indentation;
    const char* want;
  } cases[] = {
      {0, 0, "<?xml version='1.0' encoding='utf-8' ?><r q=\"say \"hi\"\"><t>x</t><!--c--><?p d?><![CDATA[z]]><e/></r>"},
      {1, 1,
       "<?xml version='1.0' encoding='utf-8' ?>\n<r q=\"say \"hi\"\">\n  <t>x\n  </t>\n  <!--c-->\n  <?p d?>\n  "
       "<![CDATA[z]]>\n  <e/>\n</r>"},
  };
  for (const Case& c : cases) {
    qvString out;
    qvDomPrint::printNode(out, doc, c.newLines, c.indentation, 0);
    EXPECT_EQ(S(out), c.want);
  }
  qvString spaces;
  // Both calls append to the same string: a negative depth adds nothing, and depth 2 adds four
  // spaces, two for each level.
  qvDomPrint::indent(spaces, -1);
  qvDomPrint::indent(spaces, 2);
  EXPECT_EQ(S(spaces), "    ");
}

}  // namespace
