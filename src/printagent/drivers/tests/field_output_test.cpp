// Field output and the pending field, with the recording driver standing in for the
// device: the lines a field draws are its OutputFieldText calls, the XML elements and
// stored-field data the recorded output.
#include "printagent/drivers/field_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/drivers/xml_fields.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/symset.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

class FieldOutputTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ProfileSetFile(Write("qvmerge.ini", "[Messages]\nMsg4=30 Out of memory\n"));
    LogInit("FieldTest");
    LogSetFile(Path("field.log"));
    LogSetVerbosity(-1000);
    SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 0, 1, 0);
    ASSERT_EQ(InitJobState(), 0);
    fields::ResetFieldOutputState();
    fields::ResetPendingField();
    label::ResetLabelState();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.active.reformat = 0;
    j.active.eventtrace = 100;
    j.regularFonts.resize(2);
    j.regularFonts[1].charWidth = 30;
    j.regularFonts[1].height = 50;
    j.regularFonts[1].descriptor = "/F1";
    j.regularFontInfo.resize(2);
    j.regularFontInfo[1].S = 120;
    FormPage page;
    page.number = 1;
    page.printWidth = 2400;
    page.printHeight = 3000;
    for (const char* name : {"Total", "NAME", "total", "TOTAL", "A&B<\"x\">"}) {
      FormField f;
      f.nameId = StrPoolIntern(name);
      f.x = 100;
      f.y = 200;
      f.lines = 3;
      f.charsPerLine = 40;
      f.font = 1;
      f.width = 1200;
      f.depth = 150;
      f.lineSpacing100 = 5000;
      page.fields.push_back(f);
    }
    page.details.resize(page.fields.size());
    page.fieldsLoaded = true;
    page.fieldCount = static_cast<int32_t>(page.fields.size());
    j.formpages.push_back(page);
    j.curpage = 0;
    j.curfield = 1;
    j.currentFont = 1;
  }
  void TearDown() override {
    fields::ResetPendingField();
    FreeJobState();
    StrPoolFree();
    SymSetTerm();
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
    TempDirTest::TearDown();
  }
  // The texts of the lines drawn so far.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == "OutputFieldText") lines.push_back(c.args[0]);
    return lines;
  }

  RecordingDriver driver_;
  ScopedDriverServices installed_{driver_};
};

TEST_F(FieldOutputTest, DataLinesJoinByReformatMode) {
  struct Case {
    int reformat;
    std::vector<std::string> data;
    std::string pending;
    int inlineOn = 0;
  } cases[] = {
      {0, {"one", "two", "", "three"}, "one two\n\nthree"},
      {1, {"one", "two", "", "three"}, "one\ntwo\n\nthree\n"},
      {0, {"one", " two"}, "one\n two"},
      {0, {"one\r\ntwo\n\nthree"}, "one two\n\nthree"},
      {3, {"a\rb"}, "a\nb\n"},
      // With in-line commands on, a line that ends in the new-line command (a rich value's
      // paragraph end) is ended there: no blank (text mode) or separator (line mode) after.
      {2, {"one\\n.", "two\\n.", "three"}, "one\\n.two\\n.three", 1},
      {4, {"one\\N.", "", "two"}, "one\\N.\ntwo", 1},
      {1, {"one\\n.", "two\\n.", "three"}, "one\\n.two\\n.three\n", 1},
      {6, {"one\\n."}, "one\\n.", 1},
      {2, {"a doubled prefix\\\\n.", "is text"}, "a doubled prefix\\\\n. is text", 1},
      {2, {"off\\n.", "joins"}, "off\\n. joins", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    fields::ResetPendingField();
    Job().active.reformat = cases[i].reformat;
    Job().active.ITCReformat = cases[i].inlineOn;
    Job().active.ITCPrefixChar = '\\';
    for (const std::string& line : cases[i].data) ASSERT_EQ(fields::AddFieldDataLines(line.c_str()), 0);
    ASSERT_TRUE(fields::PendingFieldValue().has_value());
    EXPECT_EQ(*fields::PendingFieldValue(), cases[i].pending);
  }
  Job().active.ITCReformat = 0;
  // QR Code fields keep their lines apart, joined by QRCODEEOL.
  fields::ResetPendingField();
  Job().regularFonts[1].barcodeParams =
      std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{60, 91, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2});
  Job().active.QRCODEEOL = "|";
  fields::AddFieldDataLines("a");
  fields::AddFieldDataLines("b");
  EXPECT_EQ(*fields::PendingFieldValue(), "a|b|");
}

TEST_F(FieldOutputTest, APendingFieldIsPrintedOnceAndFreed) {
  Job().active.reformat = 1;
  fields::AddFieldDataLines("first line");
  fields::AddFieldDataLines("second line");
  int lines = fields::FlushPendingField();
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"first line", "second line"}));
  EXPECT_FALSE(fields::PendingFieldValue().has_value());
  // Nothing pending: nothing printed.
  driver_.Clear();
  EXPECT_EQ(fields::FlushPendingField(), 0);
  EXPECT_TRUE(Lines().empty());
}

// A reference that a variable's value holds is expanded in turn, within the one
// substitution of the text: the pending field (its lines substituted as they came) and a
// field printed at once each substitute exactly once (the "@" that @At. gives stays
// text). A field format reads the value through the variable _$_, whose references are
// expanded in turn as any variable's.
TEST_F(FieldOutputTest, AValueIsSubstitutedOnce) {
  ASSERT_EQ(SetGlobalVar("v", "@w."), 0);
  ASSERT_EQ(SetGlobalVar("w", "@At.x."), 0);
  ASSERT_EQ(SetGlobalVar("x", "TWICE"), 0);
  for (int reformat : {0, 1}) {
    SCOPED_TRACE("reformat " + std::to_string(reformat));
    driver_.Clear();
    fields::ResetPendingField();
    Job().active.reformat = reformat;
    ASSERT_EQ(fields::AddFieldDataLines("is @v."), 0);
    ASSERT_GE(fields::FlushPendingField(), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"is @x."});
  }
  driver_.Clear();
  Job().active.reformat = 0;
  EXPECT_EQ(fields::OutputCurrentField("at once @v.", 11), 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"at once @x."});
  driver_.Clear();
  Job().curfield = 0;
  ASSERT_EQ(SetVar(kScopeGroup, "Total!Format", "[@GLOBAL:_$_.]"), 0);
  ASSERT_EQ(fields::AddFieldDataLines("@v."), 0);
  ASSERT_GE(fields::FlushPendingField(), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"[TWICE]"});
}

// The page offsets and the field's line move what a field draws; each field sees the
// offsets of its moment (they are rounded half up from micro-inches, towards 0 below 0).
TEST_F(FieldOutputTest, PageOffsetsAndTheLineMoveEachField) {
  JobState& j = Job();
  Job().curfield = 0;
  struct Case {
    int xoffset;
    int yoffset;
    int xdpi;
    int line;
    std::string value;
    int x;  // drawn at
    int y;  // baseline: the field's top (200) and offsets, plus 41
    int pending = 0;  // lines printed into the field and not counted yet
  } cases[] = {
      {0, 0, 300, 0, "Smith", 100, 241},
      {100000, 0, 300, 0, "Smith", 130, 241},
      {100000, 50000, 300, 0, "Smith", 130, 256},
      {100000, 50000, 600, 0, "Smith", 160, 256},
      {100000, 50000, 600, 2, "Smith", 160, 356},  // two lines of 50 dots down
      {100000, -50000, 600, 0, "Smith", 160, 227},
      {1, -50000, 600, 0, std::string(5000, 'x'), 100, 227},  // a value longer than the room kept
      {1, -50000, 600, 0, "Smith", 100, 227},
      // The line the value before printed is counted first: the value goes below it.
      {0, 0, 300, 1, "Smith", 100, 341, 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    j.xoffset = c.xoffset;
    j.yoffset = c.yoffset;
    j.xdpi = c.xdpi;
    j.fieldPosition[0] = c.line;
    j.fieldlines = c.pending;
    EXPECT_EQ(fields::OutputCurrentField(c.value.c_str(), c.value.size()), 1) << "case " << i;
    const auto& calls = driver_.calls();
    const auto drawn = std::find_if(calls.begin(), calls.end(), [](const DriverCall& d) { return d.operation == "OutputFieldText"; });
    ASSERT_NE(drawn, calls.end()) << "case " << i;
    EXPECT_EQ(drawn->args[0], c.value) << "case " << i;
    EXPECT_EQ(drawn->args[2], std::to_string(c.x)) << "case " << i;
    EXPECT_EQ(drawn->args[3], std::to_string(c.y)) << "case " << i;
  }
}

TEST_F(FieldOutputTest, FieldsNamedLikeGlobalVariablesWaitForThePageEnd) {
  ASSERT_EQ(SetGlobalVar("NAME", "x"), 0);
  EXPECT_EQ(fields::OutputCurrentField("Smith", 5), 0);
  EXPECT_TRUE(Lines().empty());
  Job().curfield = 0;
  EXPECT_EQ(fields::OutputCurrentField("Smith", 5), 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Smith"});
  // A field with neither lines nor characters prints nothing.
  driver_.Clear();
  Job().formpages[0].fields[0].lines = 0;
  Job().formpages[0].fields[0].charsPerLine = 0;
  EXPECT_EQ(fields::OutputCurrentField("Smith", 5), 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(FieldOutputTest, FieldFormatsAndCheckBoxes) {
  Job().curfield = 0;
  ASSERT_EQ(SetVar(kScopeGroup, "Total!Format", "EUR @GLOBAL:_$_."), 0);
  TextHolder value = std::string("12.50");
  EXPECT_EQ(fields::OutputField(value, nullptr), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"EUR 12.50"});
  EXPECT_EQ(*value, "12.50");  // DropFormatResult is No: the caller's value stays

  // With DropFormatResult Yes (read once per process) the caller gets the formatted text.
  fields::ResetFieldOutputState();
  ASSERT_EQ(SetVar(kScopeGroup, "DropFormatResult", "yes"), 0);
  std::size_t size = 6;
  EXPECT_EQ(fields::OutputField(value, &size), 0);
  EXPECT_EQ(*value, "EUR 12.50");
  EXPECT_EQ(size, 10u);

  driver_.Clear();
  Job().curfield = 1;
  Job().formpages[0].details[1].trailing[0] = 1;
  for (const char* v : {"1", "0"}) {
    TextHolder box = std::string(v);
    fields::OutputField(box, nullptr);
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{"X", " "}));
}

TEST_F(FieldOutputTest, XmlFieldElementsCountOccurrencesAndEscapeNames) {
  Job().OutputLanguage = 21;
  for (int f : {0, 2, 3, 4}) {
    Job().curfield = f;
    fields::OutputCurrentField("v", 1);
  }
  const std::string out = driver_.output();
  EXPECT_NE(out.find("<FieldText Name=\"Total\" Occur=\"1\" Angle=\"0\">"), std::string::npos) << out;
  EXPECT_NE(out.find("<FieldText Name=\"total\" Occur=\"2\" Angle=\"0\">"), std::string::npos) << out;
  EXPECT_NE(out.find("<FieldText Name=\"TOTAL\" Occur=\"3\" Angle=\"0\">"), std::string::npos) << out;
  EXPECT_NE(out.find("Name=\"A&amp;B&lt;&quot;x&quot;&gt;\""), std::string::npos) << out;
  Write("fields.xml", "<Fields>\n" + out + "</Fields>\n");
  std::string check;
  std::FILE* p = ::popen(("xmllint --noout '" + Path("fields.xml") + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) check += buf;
  EXPECT_EQ(::pclose(p), 0) << check;
  EXPECT_EQ(fields::XMLEscape("a\x01<b\tc"), "a&lt;b\tc");
}

TEST_F(FieldOutputTest, StoredModesWriteFieldDataOrFail) {
  Job().OutputLanguage = 14;
  Job().formpages[0].details[1].values[0] = 3;
  TextHolder value = std::string("Smith");
  EXPECT_EQ(fields::OutputField(value, nullptr), 0);
  EXPECT_EQ(label::ZPLEndStoredField(), 0);
  EXPECT_EQ(driver_.output(), "^FN3^FH_^FDSmith^FS\r\n");
  EXPECT_TRUE(Lines().empty());
  Job().formpages[0].details.clear();
  EXPECT_EQ(fields::OutputField(value, nullptr), -99);
}

TEST_F(FieldOutputTest, DeferredCommandsRunFromTheFrontUntilOneFails) {
  JobState& j = Job();
  j.active.ITCReformat = 1;
  const std::string p(1, ItcPrefix());
  j.deferredText = p + "$page41." + p + "freset.";
  EXPECT_EQ(fields::RunDeferredCommands(), 0);
  EXPECT_EQ(j.active.dollarpagenum, 41);
  EXPECT_EQ(j.active.ITCNewFieldReset, 1);
  EXPECT_FALSE(j.deferredText.has_value());
  // A failing command ends the run; what follows it waits for the next one.
  j.deferredText = p + "group." + p + "$page7.";
  EXPECT_EQ(fields::RunDeferredCommands(), -99);
  ASSERT_TRUE(j.deferredText.has_value());
  EXPECT_EQ(*j.deferredText, p + "$page7.");
  // A flush with a failing command keeps the pending value.
  fields::AddFieldDataLines("kept");
  j.deferredText = p + "group.";
  EXPECT_EQ(fields::FlushPendingField(), -99);
  EXPECT_EQ(fields::PendingFieldValue().value_or(""), "kept");
}

// A flush with nothing deferred and nothing pending, or only empty texts of either,
// prints nothing and leaves no pending value; any text of either is printed or run.
TEST_F(FieldOutputTest, AFlushOfEmptyOrAbsentTextsPrintsNothing) {
  JobState& j = Job();
  j.active.ITCReformat = 1;
  j.active.reformat = 0;  // running text: an empty data line leaves an empty value pending
  const std::string p(1, ItcPrefix());
  struct Case {
    std::optional<std::string> pending;
    std::optional<std::string> deferred;
    int result;
    std::vector<std::string> lines;
    bool deferredLeft;  // the deferred text is still there (empty) afterwards
    int dollarPage = 0;
  } cases[] = {
      {.pending = std::nullopt, .deferred = std::nullopt, .result = 0, .lines = {}, .deferredLeft = false},
      {.pending = "", .deferred = std::nullopt, .result = 0, .lines = {}, .deferredLeft = false},
      {.pending = std::nullopt, .deferred = "", .result = 0, .lines = {}, .deferredLeft = true},
      {.pending = "", .deferred = "", .result = 0, .lines = {}, .deferredLeft = true},
      {.pending = "kept", .deferred = "", .result = 1, .lines = {"kept"}, .deferredLeft = true},
      {.pending = "kept", .deferred = std::nullopt, .result = 1, .lines = {"kept"}, .deferredLeft = false},
      {.pending = "", .deferred = p + "$page41.", .result = 0, .lines = {}, .deferredLeft = false, .dollarPage = 41},
      {.pending = std::nullopt,
       .deferred = p + "$page42.",
       .result = 0,
       .lines = {},
       .deferredLeft = false,
       .dollarPage = 42},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    fields::ResetPendingField();
    j.active.dollarpagenum = 0;
    if (c.pending) {
      ASSERT_EQ(fields::AddFieldDataLines(c.pending->c_str()), 0) << "case " << i;
    }
    ASSERT_EQ(fields::PendingFieldValue(), c.pending) << "case " << i;
    j.deferredText = c.deferred;
    EXPECT_EQ(fields::FlushPendingField(), c.result) << "case " << i;
    EXPECT_EQ(Lines(), c.lines) << "case " << i;
    EXPECT_FALSE(fields::PendingFieldValue().has_value()) << "case " << i;
    EXPECT_EQ(j.deferredText.has_value(), c.deferredLeft) << "case " << i;
    EXPECT_EQ(j.active.dollarpagenum, c.dollarPage) << "case " << i;
  }
}

// Event and group actions queue text commands with the text that follows them: that is
// field text for the current field, printed where the field is; a control command behind
// it still runs as a command.
TEST_F(FieldOutputTest, DeferredTextCommandsPrintIntoTheCurrentField) {
  JobState& j = Job();
  j.active.ITCReformat = 1;
  const std::string p(1, ItcPrefix());
  struct Case {
    std::string deferred;
    std::vector<std::string> lines;
    int dollarPage;  // set by a control command behind the text, 0 none
  } cases[] = {
      {p + "i.first", {"first"}, 0},
      {p + "b." + p + "i.two words" + p + "$page41.", {"two words"}, 41},
      {p + "b." + p + p + "x", {p + "x"}, 0},
      {p + "b." + p + "i." + p + "$page7.", {}, 7},  // nothing to print
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    j.active.dollarpagenum = 0;
    j.deferredText = cases[i].deferred;
    EXPECT_EQ(fields::RunDeferredCommands(), 0) << "case " << i << Read(Path("field.log"));
    EXPECT_EQ(Lines(), cases[i].lines) << "case " << i;
    EXPECT_EQ(j.active.dollarpagenum, cases[i].dollarPage) << "case " << i;
    EXPECT_FALSE(j.deferredText.has_value()) << "case " << i;
    EXPECT_EQ(j.curfield, 1) << "case " << i;
  }
  EXPECT_EQ(Read(Path("field.log")).find("[162]"), std::string::npos) << Read(Path("field.log"));
}

}  // namespace
