// The XHTML reader as a sink sees it: elements, style properties, the white-space pre-pass,
// skipped elements and hostile documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/xhtml_in.h"
#include "lib/richtext/xhtml_text.h"
#include "qvserver/tests/e2e/outside_tool.h"

namespace {

// The calls, the first paragraph mark left out as the writers see it.
class WriterLikeSink : public qvTextCallSink {
 public:
  int IssueFirstPara() const override { return 0; }
  void Attr(const qvTextAttr& a) override {
    last = a;
    qvTextCallSink::Attr(a);
  }
  void Text(const qvString& t) override {
    // The counter is raised on each call, but the attribute is copied only at the first, before
    // later changes can overwrite last.
    if (!texts++) atFirstText = last;
    qvTextCallSink::Text(t);
  }
  qvTextAttr last, atFirstText;
  int texts = 0;
};

// The calls without the attribute changes.
std::string Shape(const std::string& calls) {
  std::string out;
  size_t at = 0;
  while (at < calls.size()) {
    // Relies on each call's line ending in a newline, as the sink writes them.
    const size_t end = calls.find('\n', at);
    const std::string line = calls.substr(at, end - at + 1);
    // Searching backwards from position 0 can match only there, so this tests the start of the
    // line and leaves a text that contains "Attr" alone.
    if (line.rfind("Attr", 0) != 0) out += line;
    at = end + 1;
  }
  return out;
}

// Setup hands over the sink and has to come before Translate, which makes the calls. The attribute
// lines are included; Shape takes them out where a case does not need them.
std::string Calls(const char* xhtml) {
  const qvString text = TextFromBytes(xhtml);
  qvTextXHTMLIn reader(text);
  WriterLikeSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return sink.Calls();
}

// Uses the plain sink, which does get the first paragraph's mark: a document that starts with a p
// element gives text with a leading newline, while the calls from Calls have no Para there.
std::string Text(const char* xhtml) {
  const qvString text = TextFromBytes(xhtml);
  qvTextXHTMLIn reader(text);
  qvTextCallSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return sink.PlainText();
}

// The attribute in force at the sink when the text of a span with that style comes.
qvTextAttr SpanAttr(const std::string& style) {
  // The style goes into a double-quoted attribute as it is, so a quote inside it must be written
  // as &quot; or as a single quote.
  const qvString text = TextFromBytes("<html><span style=\"" + style + "\">x</span></html>");
  qvTextXHTMLIn reader(text);
  WriterLikeSink sink;
  reader.Setup(&sink);
  reader.Translate();
  // The attribute at the first text and not the last one, because the end of the span sets the
  // former attribute again.
  return sink.atFirstText;
}

// Gives what the pre-pass made of the source, read back from the reader after the translation; the
// sink's calls are not looked at.
std::string Document(const char* xhtml) {
  const qvString text = TextFromBytes(xhtml);
  qvTextXHTMLIn reader(text);
  WriterLikeSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return TextUtf8(reader.Document());
}

TEST(XhtmlReader, ElementsAndPlainParagraphs) {
  struct Case {
    const char* xhtml;
    const char* calls;
    bool shape = false;  // the calls without attribute changes
  };
  // In the case with b, i and u each element sends its attribute before its text and the former
  // one after it: weight 700, then 400 again. In these lines ul=1 is no underline and ul=2 a
  // single one.
  const Case cases[] = {
      {"<html><p>one</p><p>two</p></html>", "Text \"one\"\nPara\nText \"two\"\n", true},
      {"<html><p><br/>word</p></html>", "Text \"\\n\"\nText \"word\"\n", true},
      {"<html><p>a<b>b</b><i>c</i><u>d</u></p></html>",
       "Text \"a\"\nAttr weight=700 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\nText \"b\"\n"
       "Attr weight=400 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\n"
       "Attr weight=400 italic=1 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\nText \"c\"\n"
       "Attr weight=400 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\n"
       "Attr weight=400 italic=0 ul=2 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\nText \"d\"\n"
       "Attr weight=400 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\n"
       "Attr weight=400 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\n"
       "Attr weight=400 italic=0 ul=1 li=0 ri=0 fi=0 sb=0 sa=0 qh=1 qv=1 tabs=720\n"},
      {"<html><span>s</span></html>", "Open\nText \"s\"\nClose\n", true},
      // The XHTML namespace is dropped from the names; the document is rewritten first.
      {"<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:p>x</h:p><h:p>y</h:p></h:html>",
       "Text \"x\"\nPara\nText \"y\"\n", true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string calls = Calls(cases[i].xhtml);
    // The full calls are printed on a failure even when only their shape is compared.
    EXPECT_EQ(cases[i].shape ? Shape(calls) : calls, cases[i].calls) << "case " << i << "\n" << calls;
  }
}

TEST(XhtmlReader, ThePrePassRendersWhiteSpaceAsHtmlDoes) {
  struct Case {
    const char* xhtml;
    const char* document;
  };
  // A run of blanks becomes one, and it goes altogether at the edges of a paragraph and around a
  // br. Between inline elements one blank is kept on the outer side: "b <i> c </i> d" becomes "b
  // <i>c</i> d". A br that ends a paragraph is dropped, and of the attributes only style stays.
  const Case cases[] = {
      {"<p>  word  <b>bold</b></p>", "<p>word <b>bold</b></p>"},
      {"<p>one <br/>  two</p>", "<p>one<br/>two</p>"},
      {"<body><p>end<br/></p><p>next</p></body>", "<body><p>end</p><p>next</p></body>"},
      {"<p>a\n\t b <i> c </i> d</p>", "<p>a b <i>c</i> d</p>"},
      {"<p id=\"x\" style=\"a&quot;b\" class=\"c\">&lt;&amp;&gt;</p>", "<p style=\"a&quot;b\">&lt;&amp;&gt;</p>"},
      {"<p><o:p xmlns:o=\"urn:o\">gone<b>too</b></o:p>kept</p>", "<p>kept</p>"},
      {"<html>\n  <body>\n    <p>x</p>\n  </body>\n</html>", "<html><body><p>x</p></body></html>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Document(cases[i].xhtml), cases[i].document) << "case " << i;
}

TEST(XhtmlReader, TheWholeParagraphFormIsTakenAsItStands) {
  // The full set of nine paragraph properties; a paragraph that gives just one of them, as in the
  // last check, does not count as this form.
  const std::string nine =
      "margin-top:0in;margin-right:0in;margin-bottom:0in;margin-left:0in;text-indent:0in;line-height:12pt;"
      "vertical-align:top;text-align:left;tab-interval:0.5in";
  const std::string asIs = "<html><p style=\"" + nine + "\">  two  blanks</p></html>";
  EXPECT_TRUE(qvTextXHTMLIn::TakenAsItStands(TextFromBytes(asIs)));
  // The double blanks would be folded by the pre-pass, so an unchanged document shows that it was
  // passed over.
  EXPECT_EQ(Document(asIs.c_str()), asIs);
  // The same with the marker of the forms model's API near its start: rewritten.
  const std::string marked = "<html kivo:APIVersion=\"2\" xmlns:kivo=\"urn:k\"><p style=\"" + nine + "\">x</p></html>";
  EXPECT_FALSE(qvTextXHTMLIn::TakenAsItStands(TextFromBytes(marked)));
  EXPECT_FALSE(qvTextXHTMLIn::TakenAsItStands(TextFromBytes("<html><p style=\"margin-top:0in\">x</p></html>")));
}

TEST(XhtmlReader, StyleProperties) {
  struct Case {
    const char* what;
    std::string style;
    // Searched for as a substring; a trailing blank, as in "li=2880 ", keeps a longer number with
    // the same first digits from matching.
    std::string attr;  // the calls' form of the attribute, a part of it
  };
  // The lengths come out in twentieths of a point, 1440 to the inch: 0.5in is 720, 1cm is 567, 6pt
  // is 120. The margin shorthand runs top, right, bottom, left, so 1pt 2pt 3pt 4pt gives sb=20
  // ri=40 sa=60 li=80. Tabs show the interval first, then each stop as type@position.
  const Case cases[] = {
      {"font shorthand directly after the colon", "font:bold 12pt/14pt 'Times New Roman'",
       "face=Times New Roman size=12 weight=700"},
      {"the same with a blank after the colon: only the weight", "font: bold 12pt/14pt 'Times New Roman'",
       "Attr weight=700 italic=0"},
      {"underline and double", "text-decoration:underline double", "ul=18"},
      {"word underline", "text-decoration:underline word", "ul=3"},
      {"margins and indents", "margin-left:0.5in;text-indent:-0.25in;margin-right:1cm;margin-top:6pt",
       "li=720 ri=567 fi=-360 sb=120"},
      {"the margin shorthand", "margin:1pt 2pt 3pt 4pt", "li=80 ri=40 fi=0 sb=20 sa=60"},
      {"alignments; a blank after the colon is ignored", "text-align:center;vertical-align: bottom", "qh=2 qv=1"},
      {"tab interval and stops", "tab-interval:0.25in;tab-stops:right 2in center 3in", "tabs=360/2@2880/1@4320"},
      {"a length beyond the span's count is ignored", "margin-left:99999999999in", "li=0 "},
      {"a family in quotes", "font-family:&quot;Courier New&quot;", "face=Courier New"},
      {"a number without unit is the default unit's (inches)", "margin-left:2", "li=2880 "},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // With this prefix a case can also pin the start of the list: "Attr weight=700" matches only
    // if no face or size comes before the weight.
    const std::string got = "Attr" + AttrText(SpanAttr(cases[i].style));
    EXPECT_NE(got.find(cases[i].attr), std::string::npos) << "case " << i << ": " << cases[i].what << "\n" << got;
  }
}

TEST(XhtmlReader, DecorationColourAndSpacing) {
  // The later declaration wins, and none turns off both lines: 1 is off for each, while 2 is a
  // strikeout that is on.
  const qvTextAttr none = SpanAttr("text-decoration:underline line-through;text-decoration:none");
  EXPECT_EQ(none.Underline(), 1u);
  EXPECT_EQ(none.Strikeout(), 1u);
  EXPECT_EQ(SpanAttr("text-decoration:line-through").Strikeout(), 2u);
  // The function's name may be in capitals and blanks between the numbers are allowed.
  const qvTextAttr hex = SpanAttr("color:#336699"), rgb = SpanAttr("color:RGB(51, 102,153)");
  EXPECT_TRUE(hex.Colour() == rgb.Colour());
  EXPECT_TRUE(hex.Colour() == qvGfxColour(51, 102, 153, 255));
  // Colour names are not read, so red leaves the opaque black that applies without any colour.
  EXPECT_TRUE(SpanAttr("color:red").Colour() == qvGfxColour(0, 0, 0, 255));
  const qvTextAttr font = SpanAttr("font:italic 10pt/13pt serif");
  // The length behind the slash becomes the line spacing; the 10pt before it is the font size.
  EXPECT_EQ(font.Spacing(), Pt(13));
  EXPECT_EQ(font.Italic(), 1);
  EXPECT_EQ(TextUtf8(font.Typeface()), "serif");
  EXPECT_EQ(SpanAttr("baseline-shift:3pt").BaselineShift().OffsetSpan(), Pt(3));
}

// Elements outside the subset carry no formatting but keep their text, a block element's
// as a paragraph; elements of another namespace go with their content; the names met are
// given once each.
TEST(XhtmlReader, ElementsItDoesNotReadKeepTheirText) {
  struct Case {
    const char* xhtml;
    const char* text;
    // In the order first met, each name once: h1 to h6 in the long case has two li elements before
    // the ol and one inside it, but li is listed a single time. For a head only its own name
    // appears, since its content is skipped.
    std::vector<std::string> unread;
  };
  // A leading newline is the mark of a first p element. Unread blocks make a paragraph without one
  // in front, so nested divs around a, b and c give "a\nb\nc".
  const Case cases[] = {
      {"<html><p>a<x>kept<b>b</b></x>c</p></html>", "\nakeptbc", {"x"}},
      // Nested elements of the unread one's name end with it; later end tags pop nothing
      // that was never pushed.
      {"<html><x><b><b><x/></b></b></x>tail</html>", "tail", {"x"}},
      {"<html><x><x>in</x>still</x>tail</html>", "instilltail", {"x"}},
      {"<html><p><o:p xmlns:o=\"urn:o\">gone</o:p>kept</p></html>", "\nkept", {}},
      {"<html><table><tr><td>cell</td><td>two</td></tr></table>after</html>", "cell\ntwo\nafter",
       {"table", "tr", "td"}},
      {"<html><h1>Title</h1><p>a <strong>S</strong> <em>E</em> <a href=\"u\">L</a> x<sup>2</sup><sub>3</sub></p>"
       "<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol><div>d <font face=\"Arial\">f</font></div>"
       "<h6>six</h6><p>end</p></html>",
       "Title\na S E L x23\none\ntwo\nthree\nd f\nsix\nend",
       {"h1", "strong", "em", "a", "sup", "sub", "ul", "li", "ol", "div", "font", "h6"}},
      {"<html><div>a<div>b</div>c</div></html>", "a\nb\nc", {"div"}},
      {"<html><head><title>T</title><style>p {}</style></head><p>x</p></html>", "\nx", {"head"}},
      // An unread element's style and attributes mean nothing.
      {"<html><div style=\"font-weight:bold\"><strong>s</strong></div></html>", "s", {"div", "strong"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Text(cases[i].xhtml), cases[i].text) << "case " << i;
    // Read a second time with the reader at hand, because Text returns the text alone and the
    // names can only be asked of the reader.
    const qvString source = qvTextFromUtf8(cases[i].xhtml, std::strlen(cases[i].xhtml));
    qvTextXHTMLIn reader(source);
    qvTextCallSink sink;
    reader.Setup(&sink);
    reader.Translate();
    std::vector<std::string> unread;
    for (const qvString& n : reader.UnreadElements()) unread.push_back(TextUtf8(n));
    EXPECT_EQ(unread, cases[i].unread) << "case " << i;
    // Without a b element nothing in these cases may turn the text bold, neither strong nor a
    // font-weight on an unread div. Cases with b are left out because there the weight is right.
    if (!std::strstr(cases[i].xhtml, "<b>")) {
      EXPECT_EQ(sink.Calls().find("weight=700"), std::string::npos) << "case " << i << "\n" << sink.Calls();
    }
  }
}

TEST(XhtmlReader, HostileDocumentsFailClearly) {
  struct Case {
    const char* what;
    std::string xhtml;
    uint16_t error;
    const char* named;  // in the error's text
  };
  // 100000 open elements against a limit of 200, which the message names; the document is
  // well-formed, so depth is the only reason to refuse it.
  std::string deep = "<html>";
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</b>";
  deep += "</html>";
  std::string bomb = "<!DOCTYPE html [<!ENTITY a \"" + std::string(200, 'a') + "\">";
  const char* const names[] = {"a", "b", "c", "d", "e"};
  // Each entity holds 40 references to the one before, so &e; would expand to 200 * 40 * 40 * 40 *
  // 40 = 512,000,000 characters from a source of about a thousand.
  for (int level = 1; level < 5; ++level) {
    bomb += std::string("<!ENTITY ") + names[level] + " \"";
    for (int i = 0; i < 40; ++i) bomb += std::string("&") + names[level - 1] + ";";
    bomb += "\">";
  }
  bomb += "]><html>&e;</html>";
  const Case cases[] = {
      {"not well-formed", "<html><p>a</b></html>", qvTextMsg::kNotWellFormed, "line 1, column 13"},
      {"cut off", "<html><p>", qvTextMsg::kNotWellFormed, "no element found"},
      {"elements nested deeper than the reader follows", deep, qvTextMsg::kNestingTooDeep, "200"},
      {"an entity bomb", bomb, qvTextMsg::kNotWellFormed, "amplification"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string message;
    const uint16_t id = TextRaised([&] {
      // The inner handler takes the message and the outer TextRaised the number, both from the
      // same exception.
      try {
        Text(cases[i].xhtml.c_str());
      } catch (qvExFull& e) {
        // The string is handed over to the caller, hence the unique_ptr; a null one counts as an
        // empty message.
        const std::unique_ptr<qvString> s(e.String());
        message = s ? TextUtf8(*s) : "";
        // Passes the exception on to TextRaised; without it the number would be 0 and the case
        // would fail.
        throw;
      }
    });
    EXPECT_EQ(id, cases[i].error) << "case " << i << ": " << cases[i].what << "\n" << message;
    EXPECT_NE(message.find(cases[i].named), std::string::npos) << "case " << i << ": " << message;
  }
}

TEST(XhtmlReader, NoExternalEntityIsRead) {
  // An array and not a pointer to a literal, because mkstemp writes the final name over the X
  // characters.
  char name[] = "/tmp/qvxhtml-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string secret = "TOP-SECRET";
  ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
  close(fd);
  const std::string xhtml = std::string("<!DOCTYPE html [<!ENTITY s SYSTEM \"file://") + name + "\">]><html><p>a&s;b</p></html>";
  std::string text;
  // Refusing the document and leaving the entity out are both accepted: an error leaves text
  // empty, and the check asks only that the file's content is not in it.
  TextRaised([&] { text = Text(xhtml.c_str()); });
  unlink(name);
  EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

// XHTML that is not valid UTF-8, as qvtext_convert reads it from a file: expat's own error
// at the byte's place, not a document cut off there.
TEST(XhtmlReader, InvalidUtf8IsReportedWhereItIs) {
  struct Case {
    const char* what;
    // In the first case the literal is split after FE because c and d are hex digits and would
    // otherwise belong to the escape.
    std::string bytes;
    const char* message;
  } const cases[] = {
      {"a byte that starts no sequence", "<p>ab\xFF\xFE" "cd</p>",
       "18441 The rich text is not well-formed XML: not well-formed (invalid token) (line 1, column 6).\n"},
      {"a sequence cut off by the end tag", "<p>\n caf\xC3</p>",
       "18441 The rich text is not well-formed XML: not well-formed (invalid token) (line 2, column 5).\n"},
      {"an encoded surrogate", "<p>x\xED\xA0\x80</p>",
       "18441 The rich text is not well-formed XML: not well-formed (invalid token) (line 1, column 5).\n"},
  };
  const std::string convert = std::string(QV_BIN_DIR) + "/qvtext_convert";
  for (size_t i = 0; i < std::size(cases); ++i) {
    char name[] = "/tmp/qvxhtml-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the stream below opens the file again by that name.
    close(fd);
    std::ofstream(name, std::ios::binary) << cases[i].bytes;
    const qvtest::ToolRun run = qvtest::RunTool({convert, "xhtml", "text", name});
    // Removed before the checks, so the file is gone whatever they find.
    std::remove(name);
    EXPECT_EQ(run.code, 1) << "case " << i << ": " << cases[i].what;
    // Leaves out the first word of the output. Without a blank, find gives npos, and npos + 1 is
    // 0, so the whole output is compared.
    EXPECT_EQ(run.out.substr(run.out.find(' ') + 1), cases[i].message) << "case " << i << ": " << cases[i].what;
  }
}

// Bytes that are no UTF-8 survive the way into the reader's text and back unchanged;
// valid text of every length of sequence too.
TEST(XhtmlReader, Utf8BothWaysKeepsEveryByte) {
  // The second sample has sequences of two, three and four bytes. The others hold bytes that start
  // nothing, a lead byte without its continuation, an encoded surrogate, a value above U+10FFFF
  // and an overlong form.
  const std::string samples[] = {"plain", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "a\xFF\xC3(\x80\xED\xA0\x80z",
                                 "\x01\x7F", "\xF4\x90\x80\x80\xC0\xAF"};
  for (const std::string& bytes : samples) {
    const qvString text = qvTextFromUtf8(bytes.data(), bytes.size());
    EXPECT_EQ(qvTextToUtf8(text), bytes);
  }
  EXPECT_EQ(qvTextFromUtf8("\xF0\x9F\x98\x80", 4).Length(), 2u);  // a surrogate pair
}

}  // namespace
