// Rich-text values (XHTML in the data) written as in-line text commands: the value element
// made an html document, the inline, tab and field lines, the enhanced suffix, lead-in
// and reset, backslashes of later plain values, the prefix switch around translated lines
// and the failures.
#include <gtest/gtest.h>

#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/tests/xmldata_fixture.h"

namespace {

using Settings = std::map<std::string, std::string>;

// Binds the prefix h to the XHTML namespace. Every outermost h: element in the test data needs it,
// siblings included, because a declaration reaches only the element it stands on and its content.
const char kXhtml[] = "xmlns:h='http://www.w3.org/1999/xhtml'";
// Expected twice in one value: in the enhanced lead-in, and again after the alignment goes back to
// left.
const char kDef0[] = "\\defineresolveuser:ymqt_indent_continue,\"\\li0.\".\\li0.";

std::string Html(const char* xml) { return std::string(static_cast<const char*>(qvDatValue::htmlDocument(qvString(xml)))); }

// Only the outermost element is renamed, so its end tag has to be told apart from inner ones of
// the same name. The > in a="x>y" must not end the start tag, what precedes the element is copied,
// and an empty element stays empty.
TEST(RichTextValues, TheValueElementBecomesTheHtmlElement) {
  struct Case {
    const char* xml;
    const char* document;
  };
  const Case cases[] = {
      // Every attribute goes but the namespace declarations, which prefixed children need.
      {"<memo k:contentType=\"text/html\" xmlns:k=\"urn:k\" id='1' xmlns=\"urn:d\"><h:p>x</h:p></memo>",
       "<html xmlns:k=\"urn:k\" xmlns=\"urn:d\"><h:p>x</h:p></html>"},
      // Elements inside of the value's own name, or with a prefix, stay as they are.
      {"<p><p>a</p><b>b</b></p>", "<html><p>a</p><b>b</b></html>"},
      {"<d:note xmlns:d=\"urn:d\" a=\"x>y\"><d:note>in</d:note></d:note>",
       "<html xmlns:d=\"urn:d\"><d:note>in</d:note></html>"},
      {"<?xml version=\"1.0\"?>\n<!-- c --><v/>", "<?xml version=\"1.0\"?>\n<!-- c --><html/>"},
      {"<v a='1' />", "<html/>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Html(cases[i].xml), cases[i].document) << "case " << i;
}

TEST(RichTextValues, Lines) {
  // The sample values differ in one property each: an inline style, an alignment on the first of
  // two paragraphs, and a margin.
  const std::string note = std::string("<note><h:p ") + kXhtml + ">x<h:i>y</h:i></h:p></note>";
  const std::string centred = std::string("<addr><h:p ") + kXhtml +
                              " style='text-align:center'>a</h:p><h:p " + kXhtml + ">b</h:p></addr>";
  const std::string margin = std::string("<memo><h:p ") + kXhtml + " style='margin-left:0.5in'>m</h:p></memo>";
  const Settings enhanced = {{"config.quillex.enhancedRichText", "1"}};
  // The whole translation is compared, so a row also fixes where the command lines stand and that
  // no others appear.
  struct Case {
    const char* what;
    std::string xml;
    Settings settings;
    std::string lines;
  };
  // In the enhanced rows no preamble is set, which leaves an empty line after ^symbolset. The
  // centred first paragraph turns the field name addr into addr_align_center, while ymqt_fieldname
  // still holds addr; the second paragraph is not centred, so \group!ymqt_left. comes before b.
  // In-line commands end at a full stop, hence the quotes around inv.total. C:\new is unchanged
  // before ^inline on and doubled after it. In the last row the prefix becomes ! before ^inline,
  // so ^field SECRET stays data, and !prefix ^ then restores it.
  const Case cases[] = {
      {"no margins: no tab line", "<inv>" + note + "</inv>", {},
       "^symbolset UTF8\n^group G_inv\n^inline on\n^field note\nx\\i.y\\i0.\n"},
      {"a margin: the tab line", "<inv>" + margin + "</inv>", {},
       "^symbolset UTF8\n^group G_inv\n^inline on\n^field memo\n^tab 0.5 in\n\\li0.\\li.m\n"},
      {"outside enhanced mode the name stays", "<inv>" + centred + "</inv>", {},
       "^symbolset UTF8\n^group G_inv\n^inline on\n^field addr\na\\n.\nb\n"},
      {"enhanced: the suffix, the lead-in and the reset", "<inv>" + centred + "</inv>", enhanced,
       "^symbolset UTF8\n\n^group G_inv\n^inline on\n^field addr_align_center\n"
       "\\plain.\\defineresolveuser:ymqt_fieldname,addr." + std::string(kDef0) + "a\\group!ymqt_left." + kDef0 +
           "b\\freset.\n"},
      {"a name with a full stop is quoted in the lead-in",
       std::string("<inv><inv.total><h:p ") + kXhtml + ">9</h:p></inv.total></inv>", enhanced,
       "^symbolset UTF8\n\n^group G_inv\n^inline on\n^field inv.total\n"
       "\\plain.\\defineresolveuser:ymqt_fieldname,\"inv.total\"." + std::string(kDef0) + "9\\freset.\n"},
      {"plain values after the first rich one have their backslashes doubled",
       "<inv><a>C:\\new</a>" + note + "<b>C:\\new\\table</b></inv>", {},
       "^symbolset UTF8\n^group G_inv\n^field a\nC:\\new\n^inline on\n^field note\nx\\i.y\\i0.\n"
       "^field b\nC:\\\\new\\\\table\n"},
      {"a translated line that begins with the prefix: the value is written under another",
       std::string("<inv><note><h:p ") + kXhtml + ">^field SECRET</h:p></note></inv>", {},
       "^symbolset UTF8\n^group G_inv\n^prefix !\n!inline on\n!field note\n^field SECRET\n!prefix ^\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(xmlTranslate(cases[i].xml, cases[i].settings), cases[i].lines) << "case " << i << ": " << cases[i].what;
}

TEST(RichTextValues, TextLibraryErrorsFailTheRunNamingTheValue) {
  // 300 nested elements exceed the 200 that the message names but stay well below the 2000 levels
  // the data model loads, so it is the rich-text translation that fails and not the load.
  std::string deep = std::string("<inv><memo><h:p ") + kXhtml + ">";
  for (int i = 0; i < 300; ++i) deep += "<h:b>";
  deep += "x";
  for (int i = 0; i < 300; ++i) deep += "</h:b>";
  deep += "</h:p></memo></inv>";
  // The message has two parts, both checked: the name of the value in the data, and the reason for
  // the failure.
  auto [id, text] = xmlRaised([&] { xmlTranslate(deep); });
  EXPECT_EQ(id, 29246) << text;
  EXPECT_NE(text.find("The rich-text value \"memo\" could not be translated: "), std::string::npos) << text;
  EXPECT_NE(text.find("nested more than 200 deep"), std::string::npos) << text;
}

// A value with elements outside the XHTML subset: their text is written, and one warning
// per value names them; a value without them gives none.
TEST(RichTextValues, ElementsOutsideTheSubsetAreNamedInOneWarningPerValue) {
  // In note, strong occurs twice but is named once, and the names follow the order of first
  // appearance: strong, em. The memo value uses only p and b and must give no warning; addr shows
  // that a second value gets a warning of its own.
  const std::string xml = std::string("<r><note><h:p ") + kXhtml + ">a <h:strong>s</h:strong> <h:em>e</h:em> " +
                          "<h:strong>t</h:strong></h:p></note><memo><h:p " + kXhtml + ">plain <h:b>b</h:b></h:p></memo>" +
                          "<addr><h:div " + kXhtml + ">line</h:div></addr></r>";
  // The walker is driven directly here because the warning callback has to be installed on it
  // before Translate runs. The callback fills a local vector by reference, so that vector must
  // outlive the translation.
  auto load = dataLoad(xml, 0);
  const qvXMLImportSettings settings = xmlSettings({});
  qvMemoryStreamFile out;
  qvXMLToDatWalker walker(settings);
  std::vector<std::pair<uint16_t, std::string>> warnings;
  walker.warnings([&](uint16_t id, const qvString& text) { warnings.emplace_back(id, static_cast<const char*>(text)); });
  walker.Translate(&out, load->model);
  out.Flush();
  const std::string lines(static_cast<const char*>(out), out.Length());
  // Finding the letters with single blanks between them proves that the unsupported elements leave
  // no commands behind and that the blanks around them survive.
  EXPECT_NE(lines.find("a s e t"), std::string::npos) << lines;
  EXPECT_NE(lines.find("line"), std::string::npos) << lines;
  // Stops the test on a wrong count, since the checks below index both entries.
  ASSERT_EQ(warnings.size(), 2u) << lines;
  EXPECT_EQ(warnings[0].first, 29259);
  EXPECT_EQ(warnings[0].second,
            "The rich-text value \"note\" holds elements that carry no formatting (strong, em): their text is printed "
            "unformatted.");
  EXPECT_EQ(warnings[1].second,
            "The rich-text value \"addr\" holds elements that carry no formatting (div): their text is printed "
            "unformatted.");
}

}  // namespace
