// The agent's compiled form reader and the form and subform statements, on forms the test
// form writer lays out; the sample invoice also through the print agent's loader.
#include <fstream>

#include "printagent/merge/form_loader.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "transform/form_expand.h"
#include "transform/form_reader.h"
#include "runtime/tests/temp_dir_test.h"
#include "transform/tests/transform_fixture.h"

namespace {

// Forms described by an MdfSpec are written to a temporary directory and read back through
// FormReader, whose answers are compared with the description. A reader is opened, answers
// questions about the whole form at once, and answers those about a field only after
// FormReaderNextField has moved to one. Walk runs that loop to the end, and its list is also held
// against what LoadMdf puts in the job state. The last tests go one step on: TransExpandForm turns
// a form into script lines, and script blocks are loaded and run through an Agent.
class FormReaderTest : public TempDirTest {
 protected:
  std::string WriteForm(const std::string& name, const MdfSpec& spec) {
    const std::string path = Path(name);
    // ASSERT cannot be used in a function that returns a value, so a failed write is recorded here
    // and shows again when the caller opens the file.
    EXPECT_TRUE(WriteMdfFile(path, spec));
    return path;
  }
};

// Pages count from 0. The defaulted comparison lets whole lists be compared at once.
struct WalkedField {
  int64_t page;
  std::string name;
  bool operator==(const WalkedField&) const = default;
};

// Uses the reader up: it stops at the first result that is not 0, and the caller checks separately
// that this was the end.
std::vector<WalkedField> Walk(FormReader& r) {
  std::vector<WalkedField> out;
  while (FormReaderNextField(r) == 0) {
    int64_t page = 0;
    char name[65];
    EXPECT_EQ(FormReaderNumber(r, 5, page), 0);
    EXPECT_EQ(FormReaderString(r, 19, name, sizeof name), 0);
    out.push_back({page, name});
  }
  return out;
}

// The middle page is empty, so that a walk has to skip it and still give C page 2. The fifth
// number of a field picks its font by position from 0: A and C use the second font, with its 40
// and 25. C is 2.5 characters long to show how fractions are treated.
MdfSpec ThreePages() {
  MdfSpec s;
  s.fonts = {{}, {"0 40 25 0 2 1", "", ""}};
  s.pages = {{"", {{"A", "10 20 4 3 1 0 5 0 0"}, {"TWENTYCHARACTERSNAME", "1 2 1 1 0 0 0 0 0"}}},
             {"", {}},
             {"", {{"C", "1 2 2.5 1 1 0 0 0 0"}}}};
  return s;
}

TEST_F(FormReaderTest, WalksPagesAndSkipsEmptyOnes) {
  FormReaderPtr r;
  ASSERT_EQ(FormReaderOpen(r, WriteForm("three.mdf", ThreePages())), 0);
  EXPECT_EQ(Walk(*r), (std::vector<WalkedField>{{0, "A"}, {0, "TWENTYCHARACTERSNAME"}, {2, "C"}}));
  // Asking again after the end gives 4 again.
  EXPECT_EQ(FormReaderNextField(*r), 4);
  EXPECT_EQ(FormReaderClose(r), 0);
}

TEST_F(FormReaderTest, NumbersOfTheField) {
  FormReaderPtr r;
  ASSERT_EQ(FormReaderOpen(r, WriteForm("three.mdf", ThreePages())), 0);
  ASSERT_EQ(FormReaderNextField(*r), 0);
  // Numbers 148 and 149 are computed from the field and its font: 4 characters of 25 make 100, and
  // three lines of 40 with 5 between them make 40 + 2 * 45 = 130.
  struct {
    int id;
    int64_t value;
  } cases[] = {{0, 7}, {1, 3}, {6, 3}, {7, 4}, {9, 10}, {10, 20}, {11, 5}, {32, 1}, {148, 100}, {149, 40 + 2 * 45},
               {150, 40}, {151, 25}, {39, 0}};
  for (const auto& tc : cases) {
    // Starting at -1 shows up a call that returns 0 without storing anything; the last case
    // expects 0 and would otherwise pass.
    int64_t v = -1;
    EXPECT_EQ(FormReaderNumber(*r, tc.id, v), 0) << tc.id;
    EXPECT_EQ(v, tc.value) << tc.id;
  }
  int64_t v = 0;
  // An id that FormReaderNumber does not serve gives 3, as does the unserved id in
  // FormReaderString below.
  EXPECT_EQ(FormReaderNumber(*r, 16, v), 3);
  EXPECT_EQ(FormReaderNumber(*r, 100, v), 3);
  // A field whose font is not in the table has no width to compute: 0.
  ASSERT_EQ(FormReaderNextField(*r), 0);
  // The second step crosses the empty page and lands on C.
  ASSERT_EQ(FormReaderNextField(*r), 0);
  EXPECT_EQ(FormReaderNumber(*r, 148, v), 0);
  EXPECT_EQ(v, 62);  // 2.5 characters of 25 dots: the product is truncated
}

TEST_F(FormReaderTest, PropertiesAndNames) {
  MdfSpec s = ThreePages();
  FormReaderPtr plain;
  ASSERT_EQ(FormReaderOpen(plain, WriteForm("plain.mdf", s)), 0);
  char text[64];
  // A property the form does not have is an empty text with result 0, not an error.
  for (int id = 24; id <= 31; ++id) {
    EXPECT_EQ(FormReaderString(*plain, id, text, sizeof text), 0);
    EXPECT_STREQ(text, "") << id;
  }
  EXPECT_EQ(FormReaderString(*plain, 33, text, sizeof text), 3);
  s.description = true;
  s.formName = "Invoice";
  s.formDescription = "Monthly invoice";
  s.pages[0].name = "front";
  FormReaderPtr named;
  ASSERT_EQ(FormReaderOpen(named, WriteForm("named.mdf", s)), 0);
  ASSERT_EQ(FormReaderString(*named, 24, text, sizeof text), 0);
  EXPECT_STREQ(text, "Invoice");
  ASSERT_EQ(FormReaderString(*named, 25, text, sizeof text), 0);
  EXPECT_STREQ(text, "Monthly invoice");
  // The page name belongs to the current field's page, so the reader has to be on a field first;
  // the form's name and description above needed none.
  ASSERT_EQ(FormReaderNextField(*named), 0);
  ASSERT_EQ(FormReaderString(*named, 39, text, sizeof text), 0);
  EXPECT_STREQ(text, "front");
  // The description block stays in the form, but the property now wins for the name. There is no
  // falling back: id 25 comes out empty below, although the block still holds a description.
  s.properties = {{"formname", "INV-A"}, {"Designer", "Forms Office"}, {"Other", "x"}};
  FormReaderPtr props;
  ASSERT_EQ(FormReaderOpen(props, WriteForm("props.mdf", s)), 0);
  ASSERT_EQ(FormReaderString(*props, 24, text, sizeof text), 0);
  EXPECT_STREQ(text, "INV-A");
  char small[8];
  // A text too long for the buffer is cut and still terminated: 7 of the 12 characters fit in 8
  // bytes, and the result is 2.
  EXPECT_EQ(FormReaderString(*props, 26, small, sizeof small), 2);
  EXPECT_STREQ(small, "Forms O");
  EXPECT_EQ(FormReaderString(*props, 25, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(FormReaderTest, FieldDetailsInBothLayouts) {
  for (int layout : {1, 2}) {
    MdfSpec s = ThreePages();
    s.library = true;
    s.detailLayout = layout;
    s.pages[0].fields[0].detail = "3 1 2";
    s.pages[0].fields[0].strings = {"A long field name beyond twenty", "###.##", "third"};
    FormReaderPtr r;
    ASSERT_EQ(FormReaderOpen(r, WriteForm("details.mdf", s)), 0);
    ASSERT_EQ(FormReaderNextField(*r), 0);
    char text[80];
    int64_t attribute = 0;
    ASSERT_EQ(FormReaderNumber(*r, 18, attribute), 0);
    EXPECT_EQ(attribute, (int64_t{3} << 25) | 15);
    ASSERT_EQ(FormReaderString(*r, 19, text, sizeof text), 0);
    // Only layout 2 gives the long name from the details; with layout 1 the name stays the one in
    // the field itself.
    EXPECT_STREQ(text, layout == 2 ? "A long field name beyond twenty" : "A") << layout;
    ASSERT_EQ(FormReaderString(*r, 23, text, sizeof text), 0);
    EXPECT_STREQ(text, layout == 2 ? "###.##" : "###.##") << layout;
    // The walk stays in step with the details: the next fields read theirs.
    ASSERT_EQ(FormReaderNextField(*r), 0);
    ASSERT_EQ(FormReaderString(*r, 19, text, sizeof text), 0);
    EXPECT_STREQ(text, "TWENTYCHARACTERSNAME");
    ASSERT_EQ(FormReaderNextField(*r), 0);
    ASSERT_EQ(FormReaderString(*r, 19, text, sizeof text), 0);
    EXPECT_STREQ(text, "C");
  }
}

TEST_F(FormReaderTest, RefusesWhatIsNotAPlainForm) {
  MdfSpec s = ThreePages();
  s.scramble = 2;
  FormReaderPtr r;
  EXPECT_EQ(FormReaderOpen(r, WriteForm("scrambled.mdf", s)), 7);
  // Set back, so that the magic is the only thing wrong with the next file.
  s.scramble = 0;
  s.magic = "XYZ";
  EXPECT_EQ(FormReaderOpen(r, WriteForm("magic.mdf", s)), 7);
  // A file that is not there gives 5, apart from the 7 for contents that are not a plain form.
  EXPECT_EQ(FormReaderOpen(r, Path("none.mdf")), 5);
  Write("short.mdf", "iMf");
  EXPECT_EQ(FormReaderOpen(r, Path("short.mdf")), 7);
}

// One form file, two readers: the agent's and the print agent's loader agree.
class BothReadersTest : public FormReaderTest {
 protected:
  void SetUp() override {
    FormReaderTest::SetUp();
    // LoadMdf runs with a profile that has the section but no settings in it.
    ProfileSetFile(Write("qvmerge.ini", "[Vorlane]\n"));
  }
  void TearDown() override {
    ProfileFreeCache();
    LogClose();
    FormReaderTest::TearDown();
  }
};

TEST_F(BothReadersTest, SampleInvoiceOpensInBoth) {
  for (InvoicePrinter printer : {InvoicePrinter::kPcl, InvoicePrinter::kPostScript, InvoicePrinter::kPdf}) {
    const std::string path = Path("invoice.mdf");
    ASSERT_TRUE(WriteMdfFile(path, SampleInvoiceForm(printer)));
    FormReaderPtr r;
    ASSERT_EQ(FormReaderOpen(r, path), 0);
    int64_t pages = 0;
    ASSERT_EQ(FormReaderNumber(*r, 1, pages), 0);
    const std::vector<WalkedField> walked = Walk(*r);
    // The job state is shared by the whole process, so it is reset before each load; pages of the
    // previous printer would otherwise be counted.
    InitJobState();
    OutputHandle out = 7;
    ASSERT_EQ(LoadMdf(path.c_str(), out), 0);
    const JobState& j = Job();
    ASSERT_EQ(static_cast<int64_t>(j.formpages.size()), pages);
    // The loader keeps names as ids in its string pool and the page as a position, so its fields
    // are brought into the form that Walk returns.
    std::vector<WalkedField> loaded;
    for (std::size_t p = 0; p < j.formpages.size(); ++p)
      for (const FormField& f : j.formpages[p].fields) loaded.push_back({static_cast<int64_t>(p), StrPoolGet(f.nameId)});
    EXPECT_EQ(walked, loaded);
    // Two empty lists would agree as well.
    EXPECT_FALSE(walked.empty());
  }
}

TEST_F(FormReaderTest, FormExpansion) {
  MdfSpec s;
  s.fonts = {{}};
  // A stands twice on the first page, to show that its second use becomes A[2].
  s.pages = {{"", {{"A", "1 1 1 1 0 0 0 0 0"}, {"B", "1 1 1 1 0 0 0 0 0"}, {"A", "1 1 1 1 0 0 0 0 0"}}},
             {"", {{"C", "1 1 1 1 0 0 0 0 0"}}}};
  WriteForm("form.mdf", s);
  TransContext c;
  c.formPath = dir_.string();
  TransScript whole, sub;
  ASSERT_EQ(TransExpandForm(c, "form", whole, 0), 0);
  // Page 0 asks for the whole form. The count in brackets runs for each name by itself, and a
  // ^page line comes only before the second page, not the first.
  EXPECT_EQ(whole.lines, (std::vector<std::string>{"^field A\n", "@A[1]\n", "^field B\n", "@B[1]\n", "^field A\n",
                                                   "@A[2]\n", "^page 2\n", "^field C\n", "@C[1]\n"}));
  // The name works with or without its extension. A single page is expanded without a ^page line.
  ASSERT_EQ(TransExpandForm(c, "form.mdf", sub, 2), 0);
  EXPECT_EQ(sub.lines, (std::vector<std::string>{"^field C\n", "@C[1]\n"}));
  TransScript none;
  // The form has two pages, so the third gives 150.
  EXPECT_EQ(TransExpandForm(c, "form", none, 3), 150);
  EXPECT_EQ(TransExpandForm(c, "fo?rm", none, 0), 145);
  EXPECT_EQ(TransExpandForm(c, "absent10ch", none, 0), 145);  // accepted as a name, not found
  EXPECT_EQ(TransExpandForm(c, std::string(250, 'x'), none, 0), 192);
}

TEST(TransScriptBlocks, StatementsAndStoredLines) {
  // The lines are compared as stored, line ends included: text ahead of a #let keeps its trailing
  // blank but gets no line end, and a backslash at the end of a line disappears together with the
  // break.
  struct {
    const char* name;
    std::string block;
    int result;
    std::vector<std::string> lines;
  } cases[] = {
      {"text and a let are two lines", "#startscript *\nTotal: @t. #let t = 1\n#endscript\n", 0,
       {"Total: @t. ", "#let t = 1\n"}},
      {"comment skipped", "#startscript *\n#comment whatever\nx\n#endscript\n", 0, {"x\n"}},
      {"continued line joined", "#startscript *\na\\\nb\n#endscript\n", 0, {"ab\n"}},
      {"first line on the header", "#startscript * hello\n#endscript\n", 0, {"hello\n"}},
      {"statement word not allowed", "#startscript *\n#print x\n#endscript\n", 203, {}},
      {"bad header", "#startsript *\n#endscript\n", 129, {}},
      {"form without name", "#startscript *\n#form\n#endscript\n", 167, {}},
      {"subform without page", "#startscript *\n#subform\n#endscript\n", 149, {}},
      {"form in a continued line", "#startscript *\nx\\\n#form f\n#endscript\n", 200, {}},
      {"second script of a name", "#startscript *\n#endscript\n#startscript *\n#endscript\n", 134, {}},
  };
  for (const auto& tc : cases) {
    transtest::Agent a;
    const int rc = a.Load("O ' N 0 N N Y N O\nE v * '' 1 1 * 1 5 0 0 ''\n" + tc.block);
    EXPECT_EQ(rc, tc.result) << tc.name;
    if (rc != 0) continue;
    // Stops here on a null script, which the next line would dereference.
    ASSERT_NE(a.c.FindScript("*"), nullptr) << tc.name;
    EXPECT_EQ(a.c.FindScript("*")->lines, tc.lines) << tc.name;
  }
  // A script named after a section defined further down still serves it.
  transtest::Agent later;
  // The x in columns 1 to 5 enters section S, and v takes the same columns of that line, which is
  // only two characters long.
  EXPECT_EQ(later.Run("O ' N 0 N N Y N O\n#startscript S\n[@v.]\n#endscript\nS * S 'x' 1 * 1 5\n"
                      "E v S '' 1 1 * 1 5 0 0 ''\n#startscript *\n#endscript\n",
                      "x1\n"),
            "[x1]\n");
}

}  // namespace
