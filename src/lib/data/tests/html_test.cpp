// The markup tokenizer and escaping: documents split into tokens, tags rebuilt, values
// escaped and back.
#include <gtest/gtest.h>

#include "lib/data/tests/data_test_support.h"

namespace {

// Each token as "type:name:text" (the text regenerated for tags), joined by "|".
std::string Tokens(const std::string& doc) {
  qvHTMLPrep prep(U(doc));
  prep.Tokenize();
  std::string out;
  qvStorage<qvHTMLToken>& list = prep.GetListOfTokens();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    qvHTMLToken& t = list[i];
    if (i) out += "|";
    out += std::to_string(t.GetType()) + ":" + S(t.GetTagName()) + ":" + S(t.GetText());
    if (t.GetTerminated()) out += ":T";
  }
  return out;
}

TEST(HtmlTokenizer, SplitsDocuments) {
  struct Case {
    const char* doc;
    const char* tokens;
  } cases[] = {
      {"a<b>c</b>", "2::a|3:b:<b>|2::c|4:b:</b>"},
      {"<b>c</b>tail", "3:b:<b>|2::c|4:b:</b>"},
      {"<br/>x<", "3:br:<br/>:T|2::x"},
      {"<br />x<", "3:br:<br/>:T|2::x"},
      {"<input type=text/>", "3:input:<input type=\"text/\"/>:T"},
      {"<p a=1 b='x\"y' c d=\"\">", "3:p:<p a=\"1\" b=\"x\"y\" c d>"},
      {"<p a = 1>", "3:p:<p a>"},
      {"<a href=x HREF=y>", "3:a:<a HREF=\"y\">"},
      {"<p Value=''>", "3:p:<p Value=\"\">"},
      {"<script>if (a<b) x();</script>", "3:script:<script>|2::if (a<b) x();|4:script:</script>"},
      {"<!DOCTYPE html><p>", "2::<!DOCTYPE html>|3:p:<p>"},
      {"<?xml version=\"1.0\"?>", "5:xml:<?xml version=\"1.0\"?>"},
      {"<!-- a -->b<", "1::<!-- a -->|2::b"},
      {"<!-- a -- >b<", "1::<!-- a -- >|2::b"},
      {"x<b unclosed", "2::x"},
      {"<!-- never", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Tokens(cases[i].doc), cases[i].tokens) << "case " << i;
}

// Shapes that once took time growing with the square of their length give the tokens they
// always gave: "<" without ">" (each token once searched the rest of the page for ">"),
// and tags of many attributes, repeated names among them (the last of a name, case
// ignored, stays, sorted by name).
TEST(HtmlTokenizer, LongHostileShapes) {
  std::string lessThans, manyAttributes = "<input", lastWins = "<p";
  for (int i = 0; i < 20000; ++i) lessThans += "x < ";
  for (int i = 0; i < 40000; ++i) manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  manyAttributes += " A7=\"last\">";
  for (int i = 0; i < 3000; ++i) lastWins += " n=\"" + std::to_string(i) + "\" N=\"x\"";
  lastWins += "/>";
  struct Case {
    std::string doc;
    uint32_t count;      // tokens
    uint32_t attributes; // of the first token
    const char* name;    // an attribute of the first token and its value
    const char* value;
    int terminated;
  } cases[] = {
      {"a<b c=1 C=2 d=3 c=4 b=5>e<", 3, 3, "C", "4", 0},
      {lessThans + "<b>", 20002, 0, "", "", 0},
      {manyAttributes, 1, 40000, "a7", "last", 0},
      {lastWins, 1, 1, "n", "x", 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvHTMLPrep prep(U(cases[i].doc));
    prep.Tokenize();
    qvStorage<qvHTMLToken>& list = prep.GetListOfTokens();
    ASSERT_EQ(list.Count(), cases[i].count) << "case " << i;
    qvHTMLToken& first = list[0];
    const uint32_t tagAt = first.GetType() == 2 ? 1 : 0;
    qvHTMLToken& tag = list[tagAt];
    EXPECT_EQ(tag.GetAttrNameValuePairs().Count(), cases[i].attributes) << "case " << i;
    if (*cases[i].name) {
      EXPECT_EQ(S(tag.GetAttributeValue(U(cases[i].name))), cases[i].value) << "case " << i;
    }
    EXPECT_EQ(tag.GetTerminated(), cases[i].terminated) << "case " << i;
    // The names come sorted, case ignored.
    const qvHTMLAttrMap& attrs = tag.GetAttrNameValuePairs();
    for (uint32_t a = 1; a < attrs.Count(); ++a) EXPECT_TRUE(attrs[a - 1]->key < attrs[a]->key) << "case " << i << " at " << a;
  }
  EXPECT_EQ(Tokens("a<b c=1 C=2 d=3 c=4 b=5>e"), "2::a|3:b:<b b=\"5\" c=\"4\" d=\"3\">");
  EXPECT_EQ(Tokens("x < y <z> w < v"), "2::x |2::< y |3:z:<z>|2:: w ");
}

TEST(HtmlTokenizer, ProcessingInstructionAndComment) {
  qvHTMLPrep prep(U("<?xml version=\"1.0\"?><!-- -note- -->"));
  prep.Tokenize();
  ASSERT_EQ(prep.GetListOfTokens().Count(), 2u);
  qvHTMLToken& pi = prep.GetListOfTokens()[0];
  EXPECT_EQ(S(pi.GetPI()), "version=\"1.0\"");
  EXPECT_EQ(S(pi.GetAttributeValue(U("VERSION"))), "1.0");
  EXPECT_EQ(S(prep.GetListOfTokens()[1].Comment()), "note");
}

TEST(HtmlString, EscapesBothWays) {
  struct Case {
    const char* text;
    int noEscapes, noCharRefs;
    const char* html;
  } to[] = {
      {"a<b & \xc3\xa9", 1, 0, "a&lt;b &amp; &#233;"},
      {"\t", 0, 0, "\\t"},
      {"a\nb\\", 0, 0, "a\\n\nb\\\\"},
      {"\xc3\xa9\t\"'", 0, 1, "\xc3\xa9\t&quot;'"},
  };
  for (size_t i = 0; i < std::size(to); ++i)
    EXPECT_EQ(S(qvHTMLString(U(to[i].text)).ToHTML(to[i].noEscapes, to[i].noCharRefs)), to[i].html) << "case " << i;

  struct Back {
    const char* html;
    int unescape;
    const char* text;
  } from[] = {
      {"&AMP;&lt;&#65;&#x42;&nbsp;", 0, "&<AB&nbsp;"},
      {"AT&T", 0, "AT&T"},
      {"&#65;&#zz;", 0, "A?"},
      {"&amp;lt;", 0, "&lt;"},
      {"\\\\t", 1, "\\\t"},
      {"a\\n\nb", 1, "a\nb"},
      {"&quot", 0, "\""},
  };
  for (size_t i = 0; i < std::size(from); ++i)
    EXPECT_EQ(S(qvHTMLString(U(from[i].html)).FromHTML(from[i].unescape)), from[i].text) << "case " << i;
  EXPECT_EQ(S(qvHTMLString(U("a")).ToHTMLAppendNL()), "a\\n");
}

}  // namespace
