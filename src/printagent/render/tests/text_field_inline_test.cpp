// Text fields with in-line text commands: what reaches the driver interface.
#include <optional>
#include <string>
#include <vector>

#include "printagent/merge/attribute_runs.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/variables.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/render/tests/render_fixture.h"
#include "printagent/render/text_field.h"
#include "runtime/symset.h"

namespace {

class TextFieldInline : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    BuildEffectiveOptions();
    ResetITCCommandTable();
    JobState& j = Job();
    j.active.ITCReformat = 1;
    j.active.fieldsymbolset = kSymSetRoman8;
    j.active.reformat = 2;  // C: wrap
    j.AutoFontSymbolSet = 0;
    j.xdpi = j.ydpi = 300;
    j.OutputLanguage = 0;
    j.deviceFlags = 0x80;  // takes colour
    for (int b : {0, 0, 3}) {
      FontDef d;
      d.charWidth = 10;
      d.height = 50;
      d.symbolSet = kSymSetRoman8;
      FontInfo f;
      f.name = j.regularFonts.empty() ? "" : "Gill";
      f.id = 1;
      f.B = b;
      f.S = 100;
      f.symbolSet = kSymSetRoman8;
      j.regularFonts.push_back(d);
      j.regularFontInfo.push_back(f);
    }
    field_.nameId = StrPoolIntern("Memo");
    field_.x = 100;
    field_.y = 200;
    field_.font = 1;
    field_.lines = 3;
    field_.lineSpacing100 = 5000;
    field_.width = 400;
    field_.depth = 150;
    FormPage page;
    page.fields = {field_};
    page.details.resize(1);
    page.details[0].colour = 1;
    page.fieldsLoaded = true;
    j.formpages = {page};
    j.curpage = 0;
    j.curfield = 0;
    ColourPalette palette;
    palette.colours.resize(8);
    j.loadedForm.palettes = {palette};
    CreateTabStructures();
    CurrentITCFormat() = ITCFormat{};
    CurrentITCFormat().colour = -1;  // the field's colour
    ResetDeviceColour();
    ResetCurrentFont();
    ResetCurrentColour();
  }
  // The font, colour and text calls in order.
  std::vector<std::string> Output() const {
    std::vector<std::string> out;
    for (const DriverCall& c : driver_.calls()) {
      if (c.operation == "SelectDeviceFont") out.push_back("font " + c.args[0]);
      if (c.operation == "OutputColour") out.push_back("colour " + c.args[0]);
      if (c.operation == "OutputFieldText") out.push_back(c.args[0] + " " + c.args[2] + " " + c.args[3]);
    }
    return out;
  }
  FormField field_;
};

using Strings = std::vector<std::string>;

TEST_F(TextFieldInline, FontsAndColoursReachTheDriver) {
  TextHolder value = std::string("A\\b.B\\b0.C \\c2.D");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  // The field's own colour (1) first; a line of several fonts goes run by run. The
  // baseline is 42 dots down: a 10-point font on a 50-dot line at 300 dots per inch.
  EXPECT_EQ(Output(), (Strings{"font 1", "colour 1", "A 100 242", "font 2", "B 110 242", "font 1", "C 120 242",
                               "colour 2", "D 140 242"}));
  EXPECT_EQ(value.value_or(""), "ABC D");  // the holder keeps the walked text
  EXPECT_EQ(TextFieldOverflow().offset, 5);
}

TEST_F(TextFieldInline, ControlCommandsAreDeferred) {
  JobState& j = Job();
  TextHolder value = std::string("\\fieldNEXT.more");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 0);
  EXPECT_EQ(driver_.Count("OutputFieldText"), 0);
  EXPECT_EQ(j.deferredText.value_or(""), "\\fieldNEXT.more");

  j.deferredText.reset();
  value = std::string("abc\\fieldNEXT.more");
  EXPECT_EQ(OutputTextField(value, field_, 5, 7), 1);
  EXPECT_EQ(Output(), (Strings{"font 1", "colour 1", "abc 105 249"}));
  EXPECT_EQ(j.deferredText.value_or(""), "\\fieldNEXT.more");

  // With in-line commands off the text is printed as it stands.
  j.deferredText.reset();
  j.active.ITCReformat = 0;
  driver_.Clear();
  ResetCurrentFont();
  value = std::string("\\b.x");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  // No runs were recorded: colour 0.
  EXPECT_EQ(Output(), (Strings{"font 1", "colour 0", "\\b.x 100 242"}));
  EXPECT_FALSE(j.deferredText.has_value());
}

TEST_F(TextFieldInline, OverflowKeepsTheStateOfTheRest) {
  TextHolder value = std::string("L1\nL2\\b.\nL3\nL4\\ul.\nL5");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 3);
  EXPECT_EQ(Reports(-166), 1);
  // The field's name, looked up only for the message.
  EXPECT_NE(LogText().find("field Memo does not fit"), std::string::npos) << LogText();
  const OverflowPosition& o = TextFieldOverflow();
  EXPECT_EQ(o.offset, 9);  // "L1\nL2\nL3\n"
  EXPECT_EQ(o.charIndex, 9);
  EXPECT_EQ(GetITCFont(), 2);  // the text from L4 on goes on in bold
  EXPECT_EQ(GetITCUnderline(), 0);
  EXPECT_EQ(value.value_or(""), "L1\nL2\nL3\nL4\nL5");
}

TEST_F(TextFieldInline, RightAlignedAndIndented) {
  field_.kind = 2;  // right-aligned: x is the right edge
  TextHolder value = std::string("AB");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  EXPECT_EQ(Output(), (Strings{"font 1", "colour 1", "AB 80 242"}));
  // An indent level moves the line to the level's tab stop (every 150 dots by default).
  driver_.Clear();
  ResetCurrentFont();
  ResetCurrentColour();
  field_.kind = 0;
  value = std::string("\\li.x");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  EXPECT_EQ(Output(), (Strings{"font 1", "colour 1", "x 250 242"}));
}

TEST_F(TextFieldInline, ReformatModesAndEntryEvents) {
  JobState& j = Job();
  // F: a one-line field does not wrap.
  j.active.reformat = 3;
  field_.lines = 1;
  field_.width = 100;
  TextHolder value = std::string("one two three");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  EXPECT_EQ(driver_.Count("OutputFieldText"), 1);
  // C wraps the same text.
  j.active.reformat = 2;
  driver_.Clear();
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 2);
  // O: the field's entry action takes the value over before anything is drawn.
  j.active.reformat = 0;
  j.fieldlines = 0;
  SetVar(kScopeGroup, "Memo!OnEntry", "[entry]");
  driver_.Clear();
  value = std::string("text");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 0);
  EXPECT_EQ(driver_.Count("OutputFieldText"), 0);
  EXPECT_TRUE(TextFieldOverflow().handled);
  EXPECT_EQ(TextFieldOverflow().offset, 4);
  EXPECT_EQ(j.deferredText.value_or(""), "[entry]text");
}

// A value with no attribute runs (no in-line commands walked) that fits on one line is
// drawn without the line table; a run that changes nothing (no underline from the first
// character) sends the same value the general way. Both draw the same and leave the same
// position and lines.
TEST_F(TextFieldInline, OneLineValuesDrawAsWithARunThatChangesNothing) {
  JobState& j = Job();
  j.active.ITCReformat = 0;  // the text is not walked: no runs
  struct Case {
    std::string text;
    int kind = 0;
    int rotation = 0;
    int reformat = 2;
    int depth = 150;
    int lineSpacing100 = 5000;
    int leading = 0;  // variable leading mode
    int font = 1;
    int width = 400;
  } cases[] = {
      {"Invoice 17"},
      {""},
      {"Invoice 17", kKindRight},
      {"Invoice 17", kKindCentre},
      {"Invoice 17", kKindMiddle},
      {"Invoice 17", kKindBottom},
      {"Invoice 17", kKindMiddle, 0, 0},  // mode O aligns at the top
      {"Invoice 17", kKindBottom, 0, 0},
      {"Invoice 17", kKindJustify},
      {"Invoice 17", kKindJustifyAll},
      {"Invoice 17", 0, 90},
      {"Invoice 17", kKindRight, 90},
      {"Invoice 17", kKindCentre, 180},
      {"Invoice 17", kKindRight, 270},
      {"Invoice 17", 0, 45},
      {"Invoice 17", 0, 0, 2, 10},   // a field lower than its line
      {"Invoice 17", 0, 0, 2, -1},   // and of no depth
      {"Invoice 17", 0, 0, 2, 150, 0},     // the font's pitch
      {"Invoice 17", 0, 0, 2, 150, 20000},  // lines wider apart than the font's pitch
      {"Invoice 17", kKindBottom, 0, 2, 150, 20000},
      {"Invoice 17", kKindMiddle, 180, 2, 150, 20000},
      {"Invoice 17", kKindMiddle, 0, 2, 150, 20000, 1},
      {"Invoice 17", 0, 0, 2, 150, 5000, 1},
      {"Invoice 17", 0, 0, 2, 150, 5000, 2},
      {"", 0, 0, 2, 150, 5000, 1},
      {"Invoice 17", 0, 0, 2, 150, 5000, 0, 0},  // the field has no font
      {"Invoice 17", 0, 0, 2, 150, 5000, 0, 2},
      {"Invoice 17 and more words than fit", 0},  // wrapped
      {"Invoice 17 and more words than fit", 0, 0, 0},  // mode O does not wrap
      {"exactly forty characters of the width..", 0},
      {"tab\tbed", kKindRight},
      {"\xe9t\xe9"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FormField field = field_;
    field.kind = c.kind;
    field.rotation = c.rotation;
    field.depth = c.depth;
    field.lineSpacing100 = c.lineSpacing100;
    field.font = c.font;
    field.width = c.width;
    j.active.reformat = c.reformat;
    struct Drawn {
      int lines;
      Strings output;
      int offset, charIndex;
      std::string rest;
      int fieldlines;
      int runs;
    };
    auto draw = [&](bool neutralRun) {
      driver_.Clear();
      ResetCurrentFont();
      ResetCurrentColour();
      SetVariableLeadingMode(c.leading);
      j.fieldlines = 0;
      TextHolder holder = c.text;
      Drawn d;
      const std::optional<TextFieldPlan> plan = PlanTextField(holder, field);
      if (neutralRun) RecordUnderlineRun(0, 0);
      d.lines = plan ? DrawPlannedTextField(*plan, field, 7, 11) : -1;
      d.output = Output();
      d.offset = TextFieldOverflow().offset;
      d.charIndex = TextFieldOverflow().charIndex;
      d.rest = TextFieldOverflow().rest;
      d.fieldlines = j.fieldlines;
      d.runs = UnderlineRuns().count;
      return d;
    };
    const Drawn plain = draw(false);
    const Drawn general = draw(true);
    EXPECT_EQ(plain.runs, 0) << "case " << i;
    EXPECT_NE(general.runs, 0) << "case " << i;  // the other way indeed
    EXPECT_EQ(plain.lines, general.lines) << "case " << i;
    EXPECT_EQ(plain.output, general.output) << "case " << i;
    EXPECT_EQ(plain.offset, general.offset) << "case " << i;
    EXPECT_EQ(plain.charIndex, general.charIndex) << "case " << i;
    EXPECT_EQ(plain.rest, general.rest) << "case " << i;
    EXPECT_EQ(plain.fieldlines, general.fieldlines) << "case " << i;
  }
}

// The distance between a field's lines follows its line spacing and the resolution, for
// each field drawn after another with the same or other numbers. Worked out by hand: the
// layout's advance is resolution x 100000 / spacing, rounded, and the lines' distance
// resolution x 1000 / that advance, rounded.
TEST_F(TextFieldInline, LineDistanceFollowsEachFieldsSpacingAndResolution) {
  JobState& j = Job();
  j.active.ITCReformat = 0;
  struct Case {
    int ydpi;
    int lineSpacing100;
    int distance;
  } cases[] = {
      {300, 5000, 50},    // 6000, then 50
      {300, 20000, 200},  // 1500, then 200
      {300, 20000, 200},  // the same again
      {600, 20000, 200},  // 3000, then 200: another resolution, the same spacing
      {600, 7000, 70},    // 8571.4 to 8571, then 70.0
      {300, 3333, 33},    // 9000.9 to 9001, then 33.3
      {300, 0, 50},       // no spacing: the font's pitch
      {300, 8000, 80},    // 3750, then 80
      {240, 8000, 80},    // 3000, then 80
      {1, 40000, 333},    // 2.5 to 3, then 333.3
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    j.ydpi = c.ydpi;
    FormField field = field_;
    field.width = 50;  // five characters a line
    field.depth = 100000;
    field.lineSpacing100 = c.lineSpacing100;
    driver_.Clear();
    ResetCurrentFont();
    TextHolder value = std::string("AAAA BBBB");
    ASSERT_GE(OutputTextField(value, field, 0, 0), 1) << "case " << i;
    std::vector<int> ys;
    for (const DriverCall& call : driver_.calls())
      if (call.operation == "OutputFieldText") ys.push_back(std::stoi(call.args[3]));
    ASSERT_EQ(ys.size(), 2u) << "case " << i;
    EXPECT_EQ(ys[1] - ys[0], c.distance) << "case " << i;
  }
}

// In mode O a text field finds its line again before it is drawn. Where that can change
// something (the field is full, a line is still to be counted, the position was set
// explicitly) it does: the field moves on, or the position follows the field again; where
// the line fits and the position follows the field it stays as it is. The position is
// where the next graphic would go: the field's origin in dots, (100, 200) for Memo on its
// first line, (100, 400) for Next.
TEST_F(TextFieldInline, ModeOFindsTheFieldsLineAgainBeforeDrawing) {
  JobState& j = Job();
  j.active.ITCReformat = 0;
  j.active.reformat = 0;
  FormField next = field_;
  next.nameId = StrPoolIntern("Next");
  next.y = 400;
  j.formpages[0].fields.push_back(next);
  j.formpages[0].details.resize(2);
  struct Case {
    int position;  // the field's line position
    int pending;   // lines still to be counted
    const char* command;  // a ^position command before the field, or none
    int field;     // the current field afterwards
    long x, y;     // the position in dots afterwards
  } cases[] = {
      {.position = 0, .pending = 0, .command = nullptr, .field = 0, .x = 100, .y = 200},
      {.position = 1, .pending = 0, .command = nullptr, .field = 0, .x = 100, .y = 250},
      {.position = 0, .pending = 0, .command = "ABSOLUTE 10 20", .field = 0, .x = 100, .y = 200},
      {.position = 3, .pending = 0, .command = nullptr, .field = 1, .x = 100, .y = 400},
      {.position = 2, .pending = 1, .command = nullptr, .field = 1, .x = 100, .y = 400},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    j.curfield = 0;
    for (FormField& f : j.formpages[0].fields) f.used = 1;
    FormSteps().SetPositionFromField();
    if (c.command != nullptr) {
      ASSERT_EQ(PositionCommand(c.command), 0) << "case " << i;
    }
    j.fieldPosition[0] = c.position;
    j.fieldlines = c.pending;
    TextHolder value = std::string("text");
    EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1) << "case " << i;
    EXPECT_EQ(j.curfield, c.field) << "case " << i;
    long x = 0, y = 0;
    GetCurrentPositionDots(x, y);
    EXPECT_EQ(x, c.x) << "case " << i;
    EXPECT_EQ(y, c.y) << "case " << i;
  }
}

TEST_F(TextFieldInline, UnderlinedRunsBecomeRules) {
  TextHolder value = std::string("A\\ul.BC\\ul0.D");
  EXPECT_EQ(OutputTextField(value, field_, 0, 0), 1);
  // The underlined run (x 110, 20 dots) is drawn as a rule of its length; A and D are not.
  bool found = false;
  for (const DriverCall& c : driver_.calls()) {
    if (c.operation != "DrawRule") continue;
    EXPECT_EQ(c.args[0], "110");
    found = found || std::stoi(c.args[2]) - std::stoi(c.args[1]) == 20;
  }
  EXPECT_TRUE(found);
  driver_.Clear();
  value = std::string("AB");
  OutputTextField(value, field_, 0, 0);
  EXPECT_EQ(driver_.Count("DrawRule"), 0);
}

}  // namespace
