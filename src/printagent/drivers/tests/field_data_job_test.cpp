// How data reaches the fields, through the built qvmerge: a command that opens the form
// is read exactly as it would be with the form open, and event actions that carry text
// commands print the field's value with them.
#include <filesystem>
#include <fstream>

#include "printagent/drivers/tests/driver_fixture.h"

namespace {

// A one-page form for XML field output with the fields A, B, C and D.
std::string XmlForm() {
  MdfSpec s;
  s.deviceType = 21;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.prologue = "<Form>\n";
  MdfPageSpec p;
  // x y chars lines font kind leading align rotation
  for (const char* name : {"A", "B", "C", "D"}) p.fields.push_back({name, "300 600 40 1 1 0 0 0 0"});
  s.pages.push_back(p);
  MdfFontSpec none;
  MdfFontSpec text;
  text.numbers = "0 50 25 0 2 0";
  s.fonts = {none, text};
  return BuildDriverForm(s, FormTexts{});
}

// "name=value" for each FieldText element of the XML output, in order.
std::vector<std::string> XmlFieldValues(const std::string& xml) {
  std::vector<std::string> values;
  for (std::size_t at = xml.find("<FieldText Name=\""); at != std::string::npos;
       at = xml.find("<FieldText Name=\"", at + 1)) {
    const std::size_t nameAt = at + 17;
    const std::string name = xml.substr(nameAt, xml.find('"', nameAt) - nameAt);
    const std::size_t end = xml.find("</FieldText>", at);
    std::string value;
    for (std::size_t t = xml.find("<Text ", at); t < end; t = xml.find("<Text ", t + 1)) {
      const std::size_t from = xml.find('>', t) + 1;
      value += xml.substr(from, xml.find("</Text>", from) - from);
    }
    values.push_back(name + "=" + value);
  }
  return values;
}

class FieldDataJob : public DriverTest {
 protected:
  // Runs data on the XML form F through the built qvmerge: the fields printed with a
  // value, "name=value" in order (an empty list when the job failed, with the log).
  // empty receives the number of field elements without a value.
  std::vector<std::string> PrintedFields(const std::string& option, const std::string& data, int* empty = nullptr) {
    std::ofstream(Path("F.mdf"), std::ios::binary) << XmlForm();
    Write("d.dat", data);
    std::filesystem::remove(Path("qvmerge.log"));
    const int rc = RunQvMerge({option, "F", "d.dat", "-z" + Path("out.xml")});
    EXPECT_EQ(rc, 0) << Read(Path("qvmerge.log")) << Read(Path("qvmerge.rsp"));
    if (rc != 0) return {};
    std::vector<std::string> printed;
    if (empty) *empty = 0;
    for (const std::string& v : XmlFieldValues(Read(Path("out.xml")))) {
      if (v.back() != '=')
        printed.push_back(v);
      else if (empty)
        ++*empty;
    }
    return printed;
  }
};

// A command that starts the form implicitly (^field, or the field command that
// comma-delimited data begins each value with) is taken as if the form had been open: no data is lost.
TEST_F(FieldDataJob, TheCommandThatOpensTheFormKeepsItsData) {
  struct Case {
    std::string option;  // of the command line
    std::string data;
    std::vector<std::string> fields;
  } cases[] = {
      {"-j", "^job F\n^field\nfirst\n^field\nsecond\n", {"A=first", "B=second"}},
      {"-d", "a,\"b,c\",,d\n", {"A=a", "B=b,c", "D=d"}},  // comma-delimited
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PrintedFields(cases[i].option, cases[i].data), cases[i].fields) << "case " << i;
    EXPECT_EQ(Read(Path("qvmerge.log")).find("[424]"), std::string::npos) << "case " << i;
  }
}

// An entry action of text commands (\i., \b.) applies to the field's own value: on a form
// whose one font has no italic or bold variant the value prints in A as it is (with 178
// or 177 saying so), A is written once, and nothing spills into the next field.
TEST_F(FieldDataJob, AnEntryActionKeepsTheValueInItsField) {
  struct Case {
    std::string action;
    int message;  // the missing-variant message
  } cases[] = {
      {"\\i.", 178},
      {"\\b.", 177},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string data = "^job F\n^inline ON\n^define group:A!OnEntry " + cases[i].action + "\n^field A\nentry\n";
    int empty = -1;
    EXPECT_EQ(PrintedFields("-j", data, &empty), std::vector<std::string>{"A=entry"}) << "case " << i;
    EXPECT_EQ(empty, 0) << "case " << i;  // the value taken over by the action leaves no element of A
    const std::string log = Read(Path("qvmerge.log"));
    EXPECT_NE(log.find("[" + std::to_string(cases[i].message) + "]"), std::string::npos) << "case " << i << log;
    EXPECT_EQ(log.find("[166]"), std::string::npos) << "case " << i << log;
  }
}

// A field text cut at a layout command (\fieldD.) whose lines in front of the cut do not all
// fit: the command and its text stay behind those lines and overflow with them (reformat
// Y: into the next field, B), and run there; an in-line command in front of the text
// does not shift where the overflow starts.
TEST_F(FieldDataJob, TheTextBehindACutOverflowsWithTheField) {
  std::string words;
  for (int n = 1; n <= 15; ++n) words += (n < 10 ? "w0" : "w") + std::to_string(n) + " ";
  const std::vector<std::string> fields = {"A=w01 w02 w03 w04 w05 w06 w07 w08 w09 w10", "B=w11 w12 w13 w14 w15 ",
                                           "D=dee"};
  struct Case {
    std::string data;
    std::vector<std::string> fields;
  } cases[] = {
      {"^reformat Y\n^field A\n" + words + "\\fieldD.dee\n", fields},
      {"^reformat Y\n^field A\n\\b." + words + "\\fieldD.dee\n", fields},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PrintedFields("-j", "^inline ON\n" + cases[i].data), cases[i].fields) << "case " << i;
    EXPECT_NE(Read(Path("qvmerge.log")).find("[165]The text of field A"), std::string::npos) << "case " << i;
  }
}

// A PostScript form whose field A prints in Courier, with Courier-Oblique as its italic.
std::string ItalicForm() {
  MdfSpec spec = PostScriptSpec(1);
  spec.pages[0].fields = {{"A", "300 600 30 1 1 0 0 0 0"}, {"B", "300 900 30 1 1 0 0 0 0"}};
  spec.fonts[1].name = "Courier";
  spec.fonts[1].nameNumbers = "1 0 0 100 0 0 0";
  MdfFontSpec oblique = spec.fonts[1];
  oblique.descriptor = "/Courier-Oblique findfont 10 scalefont setfont\r\n";
  oblique.nameNumbers = "1 0 1 100 0 0 0";
  spec.fonts.push_back(oblique);
  return BuildDriverForm(spec, PostScriptTexts());
}

// The font selected last before text is shown ("" when the text is not there).
std::string FontOfText(const std::string& ps, const std::string& text) {
  const std::size_t shown = ps.find(text);
  if (shown == std::string::npos) return "";
  const std::size_t select = ps.rfind(" findfont", shown);
  if (select == std::string::npos) return "none";
  const std::size_t name = ps.rfind('/', select);
  return ps.substr(name + 1, select - name - 1);
}

// Group and event actions may hold text commands: a field's entry action \i. prints the
// field's value in italics, and a group action of \b. is no failure of the job.
TEST_F(FieldDataJob, ActionsWithTextCommandsPrintTheValue) {
  struct Case {
    std::string data;
    std::string italic;  // a text shown in the oblique font, "" none
    std::string plain;   // a text shown in the regular font
  } cases[] = {
      {"^inline ON\n^define group:A!OnEntry \\i.\n^field A\nfirst\n^field B\nsecond\n", "(first)", "(second)"},
      // The last value of the data, with no field after it.
      {"^job it\n^inline ON\n^define group:A!OnEntry \\i.\n^field A\nentry\n", "(entry)", ""},
      {"^inline ON\n^define group:Invoice \\b.\n^group Invoice\n^field A\nfirst\n", "", "(first)"},
  };
  std::ofstream(Path("it.mdf"), std::ios::binary) << ItalicForm();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write("d.dat", cases[i].data);
    std::filesystem::remove(Path("qvmerge.log"));
    ASSERT_EQ(RunQvMerge({"it", "d.dat", "-z" + Path("out.ps")}), 0)
        << "case " << i << Read(Path("qvmerge.log")) << Read(Path("qvmerge.rsp"));
    EXPECT_EQ(Read(Path("qvmerge.rsp")).substr(0, 16), "^field status\n0\n") << "case " << i;
    const std::string ps = Read(Path("out.ps"));
    if (!cases[i].italic.empty()) {
      EXPECT_EQ(FontOfText(ps, cases[i].italic), "Courier-Oblique") << "case " << i << "\n" << ps;
    }
    if (!cases[i].plain.empty()) {
      EXPECT_EQ(FontOfText(ps, cases[i].plain), "Courier") << "case " << i << "\n" << ps;
    }
    EXPECT_EQ(Read(Path("qvmerge.log")).find("[166]"), std::string::npos) << "case " << i;
  }
}

}  // namespace
