// The HTML page of a form: the data string put into a template, the data merged into a
// form's controls (read back with xmllint), the in-memory merge in the page's character
// set, and the text attachment.
#include <gtest/gtest.h>

#include "lib/formsexchange/tests/fx_form_support.h"
#include "lib/platform/tests/command_output.h"

namespace {

// The value xmllint's HTML parser finds at the path of the page.
std::string XPath(const FxDir& dir, const std::string& page, const std::string& path) {
  // Each call overwrites the same page.html, so only the latest page is on disk.
  const std::string file = dir.File("page.html", page);
  // The path goes to the shell in single quotes, so it has to use double quotes for its own
  // strings. The parser's complaints about the markup are discarded to keep them out of the
  // result.
  std::string out = Shell("xmllint --html --xpath '" + path + "' '" + file + "' 2>/dev/null");
  // Removes the one line feed that ends xmllint's output, so that values can be compared exactly.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(FxHtml, EmbeddedDataStringAndPlaceholders) {
  FxDir dir;
  const std::string data = dir.File("d.dat", "^field amount\n12\n");
  // Three placeholders are to be filled: the form name, the code base and the data string, the
  // last inside an attribute value.
  qvFxHTML html(FxText("<html><title>%formname%</title><object codebase=\"%CODEBASE%\">"
                       "<param name=\"DataString\" value=\"%DataString%\"></object></html>"),
                FxId(data), qvString(u"http://cb.example/"), qvString(u"Invoice"));
  qvString out;
  ASSERT_EQ(html.GenerateHTML(out, nullptr, nullptr), 1);
  const std::string page = FxUtf8(out);
  EXPECT_NE(page.find("<title>Invoice</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("codebase=\"http://cb.example/\""), std::string::npos) << page;
  EXPECT_EQ(page.find("%DataString%"), std::string::npos) << page;
  EXPECT_NE(page.find("value=\"\n"), std::string::npos) << "a line feed goes before the data string: " << page;
  EXPECT_NE(page.find("amount"), std::string::npos) << page;
}

TEST(FxHtml, DataMergedIntoTheControls) {
  FxDir dir;
  // The data mixes field values with commands. The name holds &, < and >, which must be escaped in
  // the page for the parser to read back the same text. Of the two comments, only the first has
  // the !Signature! mark.
  const std::string data = dir.File(
      "d.dat", "^job INV -z1\n^form inv\n^global region\nNorth\n^field name\nA & B <Ltd>\n^field notes\nSee below\n"
               "^field sig\nSigned text\n^comment !Signature! by A\n^field plain\nP\n^comment signature by B\n");
  const char* page =
      "<html><body><form name=\"inv\"><input type=\"text\" name=\"name\"><textarea name=\"notes\"></textarea>"
      "<input type=\"text\" name=\"sig\"><input type=\"text\" name=\"plain\"></form></body></html>";
  qvFxHTML html(FxText(page), FxId(data), qvString(u""), qvString(u"inv"));
  qvString out;
  ASSERT_EQ(html.GenerateHTML(out, nullptr, nullptr), 1);
  const std::string merged = FxUtf8(out);
  EXPECT_EQ(XPath(dir, merged, "string(//input[@name=\"name\"]/@value)"), "A & B <Ltd>");
  EXPECT_EQ(XPath(dir, merged, "string(//textarea[@name=\"notes\"])"), "See below");
  EXPECT_EQ(XPath(dir, merged, "string(//input[@name=\"plain\"]/@value)"), "P");
  // The marked comment that follows the field's data travels in the same control as the signed
  // text. The comment after the plain field has no such mark, and that control's value above is
  // exactly "P".
  const std::string sig = XPath(dir, merged, "string(//input[@name=\"sig\"]/@value)");
  EXPECT_NE(sig.find("Signed text"), std::string::npos) << sig;
  EXPECT_NE(sig.find("^comment !Signature! by A"), std::string::npos) << sig;
  // Commands that belong to no control are passed on in inputs named QVWF_PARM; all their values
  // are searched together.
  const std::string parms = XPath(dir, merged, "//input[@name=\"QVWF_PARM\"]/@value");
  EXPECT_NE(parms.find("^job INV -z1"), std::string::npos) << parms;
  EXPECT_NE(parms.find("^global region"), std::string::npos) << parms;
  EXPECT_EQ(parms.find("^form"), std::string::npos) << "the form command is no parameter: " << parms;
}

TEST(FxHtml, InMemoryMergeKeepsThePageCharacterSet) {
  FxDir dir;
  // The star marks one of the choices, and the separate QVWF_ACTION field names another, so the
  // test can tell ordering from selection.
  const char* data = "^field QVWF_CHOICE\nApprove,*Reject,Hold\n^field QVWF_ACTION\nHold\n^field city\nZurich\n";
  const std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"><title>Caf\xe9</title>"
      "</head><body><form name=\"f\"><input type=\"text\" name=\"city\"><select name=\"QVWF_ACTION\">"
      "<option>x</option></select></form></body></html>";
  qvFxHtmlMerge merge(data, page.c_str(), u"f", u"http://host/submit", u"");
  const char* first = merge.GenerateHTML();
  ASSERT_NE(first, nullptr);
  // The second call's result is the one examined, so generating again must still give a complete
  // page. It is copied into a string before it is used further.
  const std::string merged = merge.GenerateHTML();
  EXPECT_NE(merged.find("Caf\xe9"), std::string::npos) << "the page stays in its character set";
  const std::string file = dir.File("m.html", merged);
  int ok = 0;
  // The conversion turns the single byte \xe9 into the two bytes \xc3\xa9, which is what the check
  // below looks for.
  const std::string utf8 = Shell("iconv -f ISO-8859-1 -t UTF-8 '" + file + "'", &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(utf8.find("Caf\xc3\xa9"), std::string::npos);
  EXPECT_EQ(XPath(dir, merged, "string(//input[@name=\"city\"]/@value)"), "Zurich");
  // The page's own option x is replaced by the choices. The starred one comes first without its
  // star, so "Approve,*Reject,Hold" is listed as Reject, Approve, Hold. The tr step turns line
  // feeds into commas to make one comparable string.
  EXPECT_EQ(Shell("xmllint --html --xpath '//select[@name=\"QVWF_ACTION\"]/option/text()' '" + file +
                  "' 2>/dev/null | tr '\\n' ,"),
            "Reject,Approve,Hold,");
  // The value of the QVWF_ACTION field decides the selection, not the star.
  EXPECT_EQ(XPath(dir, merged, "string(//option[@selected]/text())"), "Hold");
}

TEST(FxHtml, CopySharesTheDataFileAndNeverDeletesIt) {
  FxDir dir;
  const std::string data = dir.File("d.dat", "^field a\n1\n");
  qvString out;
  auto* source = new qvFxHTML(FxText("<html><form><input name=\"a\"></form></html>"), FxId(data), qvString(u""),
                              qvString(u""));
  ASSERT_EQ(source->GenerateHTML(out, nullptr, nullptr), 1);
  qvFxHTML copy(*source);
  // The source goes first on purpose: the copy must not depend on it for the data file's name. The
  // assignment further down then replaces an object that already names the same file.
  delete source;
  qvFxHTML second(copy);
  second = copy;
  EXPECT_EQ(FxPath(copy.DataFile()), data);
}

TEST(FxTextAttach, SavedAndLoaded) {
  FxDir dir;
  qvFxTextAttach text(qvString(u"Hello"));
  EXPECT_EQ(FxUtf8(text.OriginalFile()), "Text");
  EXPECT_EQ(FxUtf8(text.Key()), "txt");
  const std::string path = dir.path() + "/hello.txt";
  text.Save(FxId(path));
  EXPECT_EQ(FxReadFile(path), "Hello");
  qvFxTextAttach back(qvString(u""));
  const qvFileId current = FxId(path);
  // The original name stays "Text", while the third argument tells Load which file on disk to
  // read.
  back.OriginalFile(qvFileId(qvString(u"Text")), 0, &current);
  back.Load();
  EXPECT_EQ(FxUtf8(back.Text()), "Hello");
  // Clone returns the base type; the cast back relies on the clone being a text attachment like
  // its source.
  std::unique_ptr<qvEmAttach> clone(text.Clone());
  EXPECT_EQ(FxUtf8(static_cast<qvFxTextAttach*>(clone.get())->Text()), "Hello");
}

}  // namespace
