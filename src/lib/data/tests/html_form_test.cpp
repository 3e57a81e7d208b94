// The HTML form merge: each kind of control filled, the form chosen, hidden inputs for
// names without a control, the base address, the fields of a form, the page's character
// set; pages merged by the built qvdata read back with xmllint and iconv.
#include <gtest/gtest.h>

#include <utility>

#include "lib/data/tests/data_test_support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs one merge in memory, for the tests that need no file. The steps have to come in this order:
// the page is split into tokens, the form is chosen, the pairs are filled in, and the page object
// is then turned back into text. An empty form name leaves the choice to the parser.
std::string Merge(const std::string& html, const Pairs& pairs, const std::string& form = "",
                  qvHTMLChoices* choices = nullptr, int* merged = nullptr) {
  qvHTMLParse page(U(html));
  page.Tokenize();
  // The form name is handed over here and nowhere else, so without this call the tests that name a
  // form could not steer the merge. Its result is not looked at.
  page.HasEmbeddedData(U(form), nullptr);
  qvStorage<qvNameValue> data;
  // Order and duplicates are kept, and the merge depends on both: city=Rome and then city=Oslo
  // fill the first and the second input named city.
  for (const auto& [name, value] : pairs) data.Append(qvNameValue{U(name), U(value)});
  const int done = page.MergeData(data, choices);
  if (merged) *merged = done;
  return S(page);
}

// Expected texts are compared character by character, so they follow the writer's form: quoted
// values and attributes in alphabetical order, with checked or selected ahead of name. The cases
// also fix some less obvious results: a check box is checked by "0" and cleared by blanks, a
// password is written with an empty value whatever its pair says, and an option is matched without
// regard to case by its value, or by its text if it has no value.
TEST(HtmlMerge, EachKindOfControl) {
  struct Case {
    const char* form;
    Pairs pairs;
    const char* merged;
  } cases[] = {
      {"<input name=\"city\"><input name=\"city\">", {{"city", "Rome"}, {"city", "Oslo"}},
       "<input name=\"city\" value=\"Rome\"><input name=\"city\" value=\"Oslo\">"},
      {"<input type=hidden name=h value=old>", {{"h", "new"}}, "<input name=\"h\" type=\"hidden\" value=\"new\">"},
      {"<input type=password name=pw value=secret>", {{"pw", "x"}}, "<input name=\"pw\" type=\"password\" value=\"\">"},
      {"<input type=checkbox name=ok>", {{"ok", "0"}}, "<input checked name=\"ok\" type=\"checkbox\">"},
      {"<input type=checkbox name=ok checked>", {{"ok", "  "}}, "<input name=\"ok\" type=\"checkbox\">"},
      // A radio group by its name: the button of the value, case ignored; then a pair
      // named after a value of the group already handled becomes a hidden input.
      {"<input type=radio name=size value=S checked><input type=radio name=size value=M>"
       "<input type=radio name=size value=L>",
       {{"size", "m"}, {"L", "x"}},
       "<input name=\"size\" type=\"radio\" value=\"S\"><input name=\"L\" type=\"hidden\" value=\"x\">"
       "<input checked name=\"size\" type=\"radio\" value=\"M\"><input name=\"size\" type=\"radio\" value=\"L\">"},
      // A radio button by its value.
      {"<input type=radio name=g value=yes><input type=radio name=g value=no checked>", {{"yes", "1"}},
       "<input checked name=\"g\" type=\"radio\" value=\"yes\"><input name=\"g\" type=\"radio\" value=\"no\">"},
      {"<input type=radio name=g value=yes checked>", {{"yes", ""}}, "<input name=\"g\" type=\"radio\" value=\"yes\">"},
      {"<textarea name=t></textarea>", {{"t", "Hello"}}, "<textarea name=\"t\">Hello</textarea>"},
      {"<textarea name=t>old</textarea>", {{"t", "new"}}, "<textarea name=\"t\">new</textarea>"},
      {"<select name=c><option value=r>Red</option><option value=g selected>Green</option><option>Blue</option>"
       "</select>",
       {{"c", "R"}},
       "<select name=\"c\"><option selected value=\"r\">Red</option><option value=\"g\">Green</option>"
       "<option>Blue</option></select>"},
      {"<select name=c><option value=r>Red</option><option>Blue</option></select>", {{"c", "blue"}},
       "<select name=\"c\"><option value=\"r\">Red</option><option selected>Blue</option></select>"},
      // No control of the name: a hidden input after the control filled last (before a
      // text area or select); QVWF_FORMNAME first in the form, other QVWF_ names after it.
      {"<input name=a><textarea name=t></textarea>", {{"a", "1"}, {"zz", "2"}, {"t", "x"}, {"yy", "3"}},
       "<input name=\"QVWF_FORMNAME\" type=\"hidden\" value=\"F\"><input name=\"QVWF_X\" type=\"hidden\" value=\"4\">"
       "<input name=\"a\" value=\"1\"><input name=\"zz\" type=\"hidden\" value=\"2\">"
       "<input name=\"yy\" type=\"hidden\" value=\"3\"><textarea name=\"t\">x</textarea>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A copy, because the last case gets further pairs below.
    Pairs pairs = cases[i].pairs;
    // The last case is picked by its index, so it must stay last: a case added after it would
    // receive these two pairs and its expected text would no longer fit. With them in front, that
    // case merges QVWF_FORMNAME, QVWF_X, a, zz, t, yy. Here zz lands behind input a, while yy
    // comes after t was filled and so goes in front of the text area, behind zz.
    if (i == std::size(cases) - 1) pairs.insert(pairs.begin(), {{"QVWF_FORMNAME", "F"}, {"QVWF_X", "4"}});
    const std::string page = std::string("<html><body><form name=\"F\">") + cases[i].form + "</form></body></html>";
    EXPECT_EQ(Merge(page, pairs, "F"),
              std::string("<html><body><form name=\"F\">") + cases[i].merged + "</form></body></html>")
        << "case " << i;
  }
}

// A form is found by its name with case ignored, so "b" picks B. "Z" is no form's name but the
// value of the hidden QVWF_FORMNAME input in form C, and it picks that form. A name that matches
// nothing falls back to the first form.
TEST(HtmlMerge, OnlyTheChosenFormIsFilled) {
  const std::string page =
      "<html><form><input name=city></form><form name=B><input name=city></form>"
      "<form name=C><input type=hidden name=QVWF_FORMNAME value=Z><input name=city></form></html>";
  struct Case {
    const char* form;
    int filled;  // which of the three inputs gets the value
  } cases[] = {{"B", 1}, {"b", 1}, {"Z", 2}, {"nothing", 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string merged = Merge(page, {{"city", "Rome"}}, cases[i].form);
    size_t at = 0;
    for (int n = 0; n < 3; ++n) {
      // The text searched for is 18 characters long. Adding 1 to its position makes the next
      // search start past this match, and at + 17 is then the character right after the closing
      // quote of the name. A filled input continues there with the 14 characters compared below,
      // an unfilled one does not.
      at = merged.find("<input name=\"city\"", at) + 1;
      EXPECT_EQ(merged.compare(at + 17, 14, " value=\"Rome\">") == 0, n == cases[i].filled) << "case " << i << " " << n;
    }
  }
  // Starts at 1 so that the 0 expected below must come from the merge. On a page without a form
  // the pair is dropped, with no hidden input added, and the text stays as it was.
  int merged = 1;
  EXPECT_EQ(Merge("<html><p>no form</p></html>", {{"a", "1"}}, "", nullptr, &merged), "<html><p>no form</p></html>");
  EXPECT_EQ(merged, 0);
}

TEST(HtmlMerge, ChoiceListReplacesTheOptions) {
  // Maps a control's name to its list of options. Both merges below use the same object.
  qvHTMLChoices choices;
  qvStorage<qvString> list;
  list.Append(U("A"));
  list.Append(U("B"));
  choices.Insert(U("c"), list);
  // The options X and Y give way to A and B, and the value "b" is then matched against the new
  // list, again without regard to case.
  EXPECT_EQ(Merge("<form><select name=c><option>X</option><option>Y</option></select></form>", {{"c", "b"}}, "",
                  &choices),
            "<form><select name=\"c\"><option>A</option><option selected>B</option></select></form>");
  // Without its end tag, the select keeps what follows it.
  EXPECT_EQ(Merge("<form><select name=c><input name=d></form>", {{"c", "a"}}, "", &choices),
            "<form><select name=\"c\"><option selected>A</option><option>B</option><input name=\"d\"></form>");
}

// Covers the three places for the base address: a page without a head gets one made for it, an
// existing base element has its old address replaced, and a head without a base element gets one
// as its first child. The form's action is added or replaced in the same way.
TEST(HtmlMerge, BaseAddressAndFormUrl) {
  struct Case {
    const char* page;
    const char* result;
  } cases[] = {
      {"<html><body><form></form></body></html>",
       "<html><head><Base HREF=\"http://h/\"></head><body><form ACTION=\"/go\"></form></body></html>"},
      {"<html><head><base href=old></head><form action=x></form></html>",
       "<html><head><base HREF=\"http://h/\"></head><form ACTION=\"/go\"></form></html>"},
      {"<html><HEAD><title>t</title></HEAD><form></form></html>",
       "<html><HEAD><Base HREF=\"http://h/\"><title>t</title></HEAD><form ACTION=\"/go\"></form></html>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvHTMLParse page(U(cases[i].page));
    page.Tokenize();
    // Both addresses are set after Tokenize and before MergeData. No form is chosen and no pair is
    // given, yet the form still gets its action.
    page.SetURL(U("/go"));
    page.AddCodeBase(U("http://h/"));
    qvStorage<qvNameValue> none;
    page.MergeData(none, nullptr);
    EXPECT_EQ(S(page), cases[i].result) << "case " << i;
  }
}

TEST(HtmlMerge, FieldsOfAForm) {
  TempDir dir;
  const std::string path = dir.File("order.html");
  WriteBytes(path,
             "<html><form name=other><input name=x></form><form name=order><input name=a type=text>"
             "<input type=radio name=g value=v1><select name=s></select><textarea name=t></textarea>"
             "<input type=submit></form></html>");
  qvHTMLParse byName;
  qvStorage<qvString> names, types;
  // Reads the file itself, so no Tokenize comes first. The fields returned belong to the second
  // form, which is named order like the file, and not to the first form on the page.
  ASSERT_EQ(byName.GetFields(qvFileId(U(path)), names, types, nullptr, 0), 1);
  std::string listed;
  // The two lists run in parallel, one type for each name. The radio button is listed by its value
  // v1 and not by its group g, the select and the text area have an empty type, and the submit
  // button, which has no name, is left out.
  for (uint32_t i = 0; i < names.Count(); ++i) listed += S(names[i]) + ":" + S(types[i]) + " ";
  EXPECT_EQ(listed, "a:text v1:radio s: t: ");
  // The program prints the name, a space and the type. An input that declares no type leaves the
  // type empty, hence "x" and a space.
  EXPECT_EQ(Shell(Tool("qvdata") + " html-fields '" + path + "' --form other"), "x \n");
}

// Both forms have an input named city, so the run also shows that --form B leaves form A
// untouched.
TEST(HtmlMerge, MergedPageReadFromOutside) {
  TempDir dir;
  const std::string page = dir.File("page.html"), pairs = dir.File("pairs.txt"), out = dir.File("out.html");
  const std::string choices = dir.File("choices.txt");
  WriteBytes(page,
             "<html><head><title>T</title></head><body>\n"
             "<form name=\"A\"><input type=\"text\" name=\"city\"></form>\n"
             "<form name=\"B\"><input type=\"text\" name=\"city\"><input type=\"password\" name=\"pw\" value=\"s\">\n"
             "<input type=\"checkbox\" name=\"ok\"><input type=\"radio\" name=\"size\" value=\"S\" checked>\n"
             "<input type=\"radio\" name=\"size\" value=\"M\"><select name=\"col\"><option value=\"r\">Red</option>\n"
             "<option value=\"g\" selected>Green</option></select><select name=\"ch\"></select>\n"
             "<textarea name=\"note\"></textarea></form></body></html>\n");
  WriteBytes(pairs, "city=Rome\npw=x\nok=1\nsize=M\ncol=r\nch=b\nnote=Hello there\nextra=42\n");
  // One line for each option: repeating the name builds the list for the select that is empty in
  // the template.
  WriteBytes(choices, "ch=a\nch=b\n");
  int ok = 0;
  Shell(Tool("qvdata") + " html-merge '" + page + "' '" + pairs + "' '" + out + "' --form B --choices '" + choices + "'",
        &ok);
  // Stops here on failure, since the checks below read the file the program writes.
  ASSERT_TRUE(ok);
  // The expression stands in single quotes for the shell, so the expressions in the table may
  // contain double quotes but no single ones.
  const auto xpath = [&](const std::string& expr) {
    return Shell("xmllint --html --xpath '" + expr + "' '" + out + "' 2>/dev/null");
  };
  struct Case {
    const char* expr;
    const char* value;
  } cases[] = {
      {"string(//form[@name=\"A\"]/input/@value)", ""},
      {"string(//form[@name=\"B\"]/input[@name=\"city\"]/@value)", "Rome"},
      {"string(//input[@name=\"pw\"]/@value)", ""},
      {"count(//input[@name=\"ok\"][@checked])", "1"},
      {"string(//input[@name=\"size\"][@checked]/@value)", "M"},
      {"count(//input[@name=\"size\"][@checked])", "1"},
      {"string(//select[@name=\"col\"]/option[@selected]/@value)", "r"},
      {"count(//select[@name=\"col\"]/option[@selected])", "1"},
      {"string(//select[@name=\"ch\"]/option[@selected])", "b"},
      {"count(//select[@name=\"ch\"]/option)", "2"},
      {"string(//textarea[@name=\"note\"])", "Hello there"},
      {"string(//form[@name=\"B\"]/input[@type=\"hidden\"][@name=\"extra\"]/@value)", "42"},
  };
  // xmllint ends its result with a newline, which is added to each expected value. string() of a
  // missing attribute is empty, so an empty expectation holds for a missing value as well as for a
  // blank one.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(xpath(cases[i].expr), std::string(cases[i].value) + "\n") << "case " << i << "\n" << ReadBytes(out);
}

// Names and values are text: Python's html.parser reads every value back whole, and the
// filled page has the elements of the template and the hidden input for the name without a
// control, no more (no script out of a value that closes its text area). A character the
// page's code page lacks comes as a character reference.
TEST(HtmlMerge, ValuesAreTextReadBackWhole) {
  TempDir dir;
  const std::string page = dir.File("page.html"), pairs = dir.File("pairs.txt"), out = dir.File("out.html");
  WriteBytes(page,
             "<html><head><meta charset=\"ISO-8859-1\"></head><body><form name=\"order\">\n"
             "<input type=\"text\" name=\"customer\" value=\"\"><textarea name=\"notes\"></textarea>\n"
             "<select name=\"size\"><option value=\"S\">S</option><option value=\"M &amp; L\">M &amp; L</option>"
             "</select></form></body></html>\n");
  // Each value is chosen to break markup if written raw: quotes and angle brackets in an
  // attribute, an end tag inside the text area, quotes in a name. A line is split at its first
  // equals sign, so the last one gives the name a"b and the value x" onclick="y. "M & L" has to
  // match an option whose value is written with a character reference in the template.
  WriteBytes(pairs,
             "customer=M\xc3\xbcller & S\xc3\xb6hne <GmbH> \"quoted\" \xe6\x97\xa5\n"
             "notes=line1 </textarea><script>alert(1)</script>\n"
             "size=M & L\n"
             "a\"b=x\" onclick=\"y\n");
  int ok = 0;
  Shell(Tool("qvdata") + " html-merge '" + page + "' '" + pairs + "' '" + out + "'", &ok);
  ASSERT_TRUE(ok);
  // Each start tag with its attributes, and the text of the text area, as html.parser
  // reads them from the page decoded as it declares.
  WriteBytes(dir.File("read.py"),
             "import html.parser, sys\n"
             "class P(html.parser.HTMLParser):\n"
             "    def handle_starttag(self, tag, attrs):\n"
             "        print(tag, sorted(attrs))\n"
             "    def handle_data(self, data):\n"
             "        if self.lasttag == 'textarea' and data.strip(): print('text', repr(data))\n"
             "P().feed(open(sys.argv[1], encoding='iso-8859-1').read())\n");
  const std::string read = Shell("python3 '" + dir.File("read.py") + "' '" + out + "'");
  // The attributes are sorted by the script, so their order in the page does not matter here. The
  // hidden input stands before the select because size was the last control filled.
  EXPECT_EQ(read,
            "html []\n"
            "head []\n"
            "meta [('charset', 'ISO-8859-1')]\n"
            "body []\n"
            "form [('name', 'order')]\n"
            "input [('name', 'customer'), ('type', 'text'), ('value', 'M\xc3\xbcller & S\xc3\xb6hne <GmbH> \"quoted\" "
            "\xe6\x97\xa5')]\n"
            "textarea [('name', 'notes')]\n"
            "text 'line1 </textarea><script>alert(1)</script>'\n"
            "input [('name', 'a\"b'), ('type', 'hidden'), ('value', 'x\" onclick=\"y')]\n"
            "select [('name', 'size')]\n"
            "option [('value', 'S')]\n"
            "option [('selected', None), ('value', 'M & L')]\n")
      << ReadBytes(out);
  // html.parser resolves references, so the output above cannot show how the character was
  // written. The raw bytes can: U+65E5 is 26085 in decimal.
  EXPECT_NE(ReadBytes(out).find("&#26085;"), std::string::npos) << ReadBytes(out);
}

// The page is in ISO-8859-1 and the pairs are in UTF-8, so the merge has to convert the value and
// leave the page's own bytes and its declaration in agreement.
TEST(HtmlMerge, PageKeepsItsCharacterSet) {
  TempDir dir;
  const std::string page = dir.File("page.html"), pairs = dir.File("pairs.txt"), out = dir.File("out.html");
  // "Straße" and "é" in ISO-8859-1, declared in a meta element.
  WriteBytes(page,
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head>"
             "<body><p>Stra\xdf" "e</p><form><input name=\"city\"></form></body></html>\n");
  WriteBytes(pairs, "city=caf\xc3\xa9\n");
  int ok = 0;
  Shell(Tool("qvdata") + " html-merge '" + page + "' '" + pairs + "' '" + out + "'", &ok);
  ASSERT_TRUE(ok);
  const std::string bytes = ReadBytes(out);
  EXPECT_NE(bytes.find("charset=ISO-8859-1"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("Stra\xdf" "e"), std::string::npos) << bytes;
  // The two bytes C3 A9 from the pairs file must arrive as the single byte E9.
  EXPECT_NE(bytes.find("value=\"caf\xe9\""), std::string::npos) << bytes;
  // A second opinion from outside: iconv decodes the page as it declares itself, and the value
  // must come back as the UTF-8 it was given in.
  EXPECT_EQ(Shell("iconv -f ISO-8859-1 -t UTF-8 '" + out + "' | grep -o 'value=\"[^\"]*\"'"), "value=\"caf\xc3\xa9\"\n");
  // The parser names the page's code page before and after the merge.
  qvHTMLParse parser;
  // Read from the file and not from a string, so that the parser has to work out the character set
  // from the page itself.
  parser.ReadFile(qvFileId(U(page)));
  // Either family of names is accepted for the code page, as the exact spelling is not what is
  // tested.
  EXPECT_EQ(S(parser.CodePage()).find("1252") != std::string::npos || S(parser.CodePage()).find("8859") != std::string::npos,
            true)
      << S(parser.CodePage());
  // Taken before Tokenize, so the comparison below covers both that step and the merge, here one
  // without pairs.
  const std::string before = S(parser.CodePage());
  parser.Tokenize();
  qvStorage<qvNameValue> none;
  parser.MergeData(none, nullptr);
  EXPECT_EQ(S(parser.CodePage()), before);
  // The byte DF of the file must have been decoded to the right character: written out as UTF-8 it
  // is C3 9F.
  EXPECT_NE(S(parser).find(S(U("Stra\xc3\x9f" "e"))), std::string::npos);
}

}  // namespace
