// The text editor over a displayed stream: moves at the stream's ends, which edits keep
// and which collapse the selection, indentation by tab stops, the caret read from a
// headless window's caret state (straight and rotated), picking, copies, and a
// replacement undone through the stream's journal.
//
// Caret x positions come from the font file's advances (fontTools); the window is 96 dpi.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/graphics/msenv.h"
#include "lib/platform/tests/scratch_dir.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/text_field.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/editor.h"
#include "lib/textlayout/tests/draw_fixture.h"
#include "lib/textlayout/tests/line_fixture.h"
#include "port/gdi/api/gdi_windows.h"

namespace {

using W = SansFont;

std::string All(const qvTextStream& s) {
  qvString out;
  qvTextRange(const_cast<qvTextStream*>(&s)).Text(out, 1);
  return TextUtf8(out);
}

// The selection as the text before it, the text in it and whether it is a caret.
std::string Where(const qvTextEditor& e) {
  const qvTextRange& r = e.Range();
  qvString before, in;
  qvTextRange(r.Stream(), 0, r.Start().Index()).Text(before, 1);
  r.Text(in, 1);
  return TextUtf8(before) + "[" + TextUtf8(in) + "]";
}

// Pixels at 96 dpi of a length in 1/72,000 in.
long Px(int32_t v) { return std::lround(v * 96.0 / 72000); }

struct Editing : ::testing::Test {
  SansFont sans;
  // The font's attribute with every other attribute at its default (margins 0), as an
  // editor's text has it.
  qvTextAttr Complete() const {
    qvTextAttr a(sans.attr);
    a.AddDisabled(qvTextAttr::DefaultAttr(1));
    return a;
  }
  std::unique_ptr<qvTextGrow> Shown(const std::u16string& text) {
    auto s = std::make_unique<qvTextGrow>(qvTextStream(), &sans.mapper, &sans.pool);
    Fill(*s, text, Complete());
    s->Width(In(3));
    s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    return s;
  }
  // The editor selecting characters a to b (from 0).
  static qvTextEditor Selecting(qvTextStream& s, unsigned a, unsigned b, qvGfxEnv* env = nullptr) {
    return qvTextEditor(qvTextRange(&s, CharIndex(s, a), CharIndex(s, b)), env);
  }
};

// Moves at the ends: forward from the end is impossible and leaves the selection (only
// tightened); an unextended move of a selection collapses it to the moved loose end.
TEST_F(Editing, MovesAtTheEndsAndCollapsing) {
  auto s = Shown(u"abc def");
  struct Case {
    unsigned anchor, loose;
    int forward, extend;
    int result;
    const char* where;
  } cases[] = {
      {7, 7, 1, 1, 0, "abc def[]"},
      {7, 7, 1, 0, 0, "abc def[]"},
      {0, 0, 0, 1, 0, "[]"},
      {1, 3, 1, 0, 1, "abc []"},
      {1, 3, 1, 1, 1, "a[bc ]"},
      {3, 1, 0, 0, 1, "[]"},
      {3, 1, 0, 1, 1, "[abc]"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvTextEditor e = Selecting(*s, c.anchor, c.loose);
    EXPECT_EQ(e.MoveChar(c.forward, c.extend), c.result) << i;
    EXPECT_EQ(Where(e), c.where) << i;
  }
}

// Line moves keep the column the first of them started in, over a shorter line; any other
// move starts a new column.
TEST_F(Editing, LineMovesKeepTheirColumn) {
  auto s = Shown(u"abcdef$a$abcdef");
  qvTextEditor e = Selecting(*s, 4, 4);
  struct Step {
    std::function<int(qvTextEditor&)> move;
    const char* where;
  } steps[] = {
      {[](qvTextEditor& x) { return x.MoveLine(1, 0); }, "abcdef\n\na[]"},
      {[](qvTextEditor& x) { return x.MoveLine(1, 0); }, "abcdef\n\na\n\nabcd[]"},
      {[](qvTextEditor& x) { return x.MoveChar(0, 0); }, "abcdef\n\na\n\nabc[]"},
      {[](qvTextEditor& x) { return x.MoveLine(0, 0); }, "abcdef\n\na[]"},
      {[](qvTextEditor& x) { return x.MoveLine(0, 0); }, "abc[]"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].move(e), 1) << i;
    EXPECT_EQ(Where(e), steps[i].where) << i;
  }
}

// AttributeSet keeps the selection; every other edit leaves a caret at the end of what
// it changed (a one-character selection replaced by a character: right after it).
TEST_F(Editing, EditsCollapseToTheirEndExceptAttributes) {
  qvTextAttr bold;
  bold.Weight(700);
  struct Case {
    const char* name;
    std::function<void(qvTextEditor&)> edit;
    unsigned a, b;
    const char* text;
    const char* where;
    const char16_t* source = u"abc def ghi";
  } cases[] = {
      {"attribute", [&](qvTextEditor& e) { e.AttributeSet(bold); }, 4, 7, "abc def ghi", "abc [def]"},
      {"character", [](qvTextEditor& e) { e.Replace(static_cast<unsigned short>(u'X')); }, 4, 5, "abc Xef ghi",
       "abc X[]"},
      {"text", [](qvTextEditor& e) { e.Replace(qvString(u"XY")); }, 4, 7, "abc XY ghi", "abc XY[]"},
      {"paragraph", [](qvTextEditor& e) { e.ReplacePara(); }, 3, 4, "abc\n\ndef ghi", "abc\n\n[]"},
      {"char ahead", [](qvTextEditor& e) { e.DeleteChar(1); }, 4, 7, "abc defghi", "abc def[]"},
      {"char back", [](qvTextEditor& e) { e.DeleteChar(0); }, 4, 7, "abc de ghi", "abc de[]"},
      {"selection", [](qvTextEditor& e) { e.DeleteSelect(); }, 4, 7, "abc  ghi", "abc []"},
      {"all", [](qvTextEditor& e) { e.DeleteAll(0); }, 4, 7, "", "[]"},
      {"word", [](qvTextEditor& e) { e.DeleteWord(0); }, 5, 5, "abc  ghi", "abc []"},
      {"line", [](qvTextEditor& e) { e.DeleteLine(0); }, 4, 4, "abc\n\nghi", "abc\n\n[]", u"abc$def$ghi"},
      {"para", [](qvTextEditor& e) { e.DeletePara(0); }, 4, 4, "abc\n\nghi", "abc\n\n[]", u"abc$def$ghi"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto s = Shown(cases[i].source);
    qvTextEditor e = Selecting(*s, cases[i].a, cases[i].b);
    cases[i].edit(e);
    EXPECT_EQ(All(*s), cases[i].text) << cases[i].name;
    EXPECT_EQ(Where(e), cases[i].where) << cases[i].name;
  }
}

// The left margin of each paragraph of the selection moves to its tab list's next stop
// (uniform stops every 0.5 in without a list) and back; when one paragraph is already at
// the margin, removing changes none of them.
TEST_F(Editing, IndentationByTabStops) {
  auto s = Shown(u"one$two$three");
  auto margins = [&] {
    std::vector<int32_t> out;
    for (unsigned n : {0u, 3u, 6u}) out.push_back(qvTextPosn(s.get(), CharIndex(*s, n), qvTextPosnBase::PosnAdvance).Attribute().MarginL().ValueAsUnit(qvUnitSpan::UnitInch));
    return out;
  };
  qvTextEditor e = Selecting(*s, 1, 4);  // "one" and "two"
  e.IndentAdd();
  EXPECT_EQ(margins(), (std::vector<int32_t>{36000, 36000, 0}));
  e.Associate(qvTextRange(s.get(), CharIndex(*s, 1), CharIndex(*s, 4)));
  e.IndentAdd();
  EXPECT_EQ(margins(), (std::vector<int32_t>{72000, 72000, 0}));
  e.Associate(qvTextRange(s.get(), CharIndex(*s, 4), CharIndex(*s, 8)));  // "two" and "three"
  e.IndentRemove();
  EXPECT_EQ(margins(), (std::vector<int32_t>{72000, 72000, 0})) << "three is at the margin";
  e.Associate(qvTextRange(s.get(), CharIndex(*s, 1), CharIndex(*s, 4)));
  e.IndentRemove();
  EXPECT_EQ(margins(), (std::vector<int32_t>{36000, 36000, 0}));
  // An explicit stop of the paragraph's own list comes first.
  qvTextTabList tabs;
  tabs.Set(qvTextTab(In72(50000), qvTextTab::Left));
  qvTextAttr withTabs;
  withTabs.Tabs(tabs);
  qvTextRange(s.get(), CharIndex(*s, 6), CharIndex(*s, 7)).Attribute(withTabs, 0);
  e.Associate(qvTextRange(s.get(), CharIndex(*s, 7), CharIndex(*s, 7)));
  e.IndentAdd();
  EXPECT_EQ(margins()[2], 50000);
}

// Extending a selection repaints only what it added; collapsing it away from the selection
// repaints the old selection and the new caret's place; an edit that collapses a selection
// repaints the highlight it leaves (the deleted character aside).
TEST_F(Editing, OnlyTheSelectionsDifferenceIsRepainted) {
  auto s = std::make_unique<qvTextGrow>(qvTextStream(), &sans.mapper, &sans.pool);
  Fill(*s, u"abc def", Complete());
  s->Width(In(3));
  RecordingHost host;
  qvTextDisplay* d = s->CreateDisplay(&host);
  qvGfxRecordingDriver driver(1000, 1000, 100);
  qvGfxRecordingEnv env(&driver);
  const qvTextDispLine& line = *d->Line(0);
  auto span = [&](const std::u16string& a, const std::u16string& b) {
    return "env " + GfxText(qvRect(In72(W::Width(a)), line.Top(), In72(W::Width(b)), line.Bottom())) + " flag 0";
  };
  qvTextEditor e = Selecting(*s, 0, 0, &env);
  struct Step {
    std::function<void(qvTextEditor&)> command;
    std::vector<std::string> repainted;
  } steps[] = {
      {[](qvTextEditor& x) { x.MoveChar(1, 1); }, {span(u"", u"a")}},
      {[](qvTextEditor& x) { x.MoveChar(1, 1); }, {span(u"a", u"ab")}},
      {[](qvTextEditor& x) { x.MoveChar(1, 0); }, {span(u"", u"ab"), span(u"abc", u"abc")}},
      {[](qvTextEditor& x) { x.MoveWord(1, 1); }, {span(u"abc", u"abc def")}},
      {[](qvTextEditor& x) { x.DeleteChar(0); }, {span(u"abc", u"abc de")}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    host.invalidated.clear();
    steps[i].command(e);
    std::vector<std::string> repainted;
    for (const std::string& r : host.invalidated) {
      if (r.rfind("env ", 0) == 0) repainted.push_back(r);
    }
    EXPECT_EQ(repainted, steps[i].repainted) << i;
  }
}

// A point moves the caret to the nearest character boundary of its line (x from the font
// file); extending keeps the anchor.
TEST_F(Editing, MoveToAPoint) {
  auto s = Shown(u"abc def$ghi");
  const qvTextDispLine& second = *s->TextDisplay()->Line(1);
  qvTextEditor e = Selecting(*s, 0, 0);
  EXPECT_EQ(e.MoveTo(qvCoordPair(In72(W::Width(u"abc") + 1), Pt(1)), 0), 1);
  EXPECT_EQ(Where(e), "abc[]");
  EXPECT_EQ(e.MoveTo(qvCoordPair(In72(W::Width(u"gh") - 1), second.Top() + Pt(1)), 1), 1);
  EXPECT_EQ(Where(e), "abc[ def\n\ngh]");
  // The caret's corners at the selection's two ends.
  qvCoordPair start, end;
  e.SelectStart(start);
  e.SelectEnd(end);
  EXPECT_EQ(start, qvCoordPair(In72(W::Width(u"abc")), s->TextDisplay()->Line(0)->Top()));
  EXPECT_EQ(end, qvCoordPair(In72(W::Width(u"gh")), second.Bottom()));
}

// A point on no line (the stream has no display) moves nothing.
TEST_F(Editing, MoveToAPointOnNoLine) {
  qvTextGrow plain(qvString(u"abc"));
  qvTextEditor e(qvTextRange(&plain, 1, 2), nullptr);
  EXPECT_EQ(e.MoveTo(qvCoordPair(In(0), In(0)), 0), 0);
  EXPECT_EQ(e.Range().Start().Index(), 1u);
  EXPECT_EQ(e.Range().End().Index(), 2u);
}

// A click on a field's text puts the caret in the field (its stream, at the clicked
// character boundary, with the window caret at the font's x there); a click on the text
// after the field leaves it again; an extended selection stays in its own stream.
TEST_F(Editing, MoveToAPointInAField) {
  const HWND window = qvCreateWindow(400, 300, 32, nullptr, nullptr);
  {
    qvGfxMsEnv env(window, 0);
    auto s = Shown(u"abcd");
    const qvTextField model(qvString(u"xyz"));
    qvTextField* field = qvTextPosn(s.get(), CharIndex(*s, 2), qvTextPosnBase::PosnAdvance).Insert(&model);
    ASSERT_NE(field, nullptr);
    const qvUnitSpan y = s->TextDisplay()->Line(0)->Top() + Pt(3);
    qvTextEditor e = Selecting(*s, 0, 0, &env);
    struct Case {
      int32_t x;
      int extend;
      qvTextStream* stream;
      unsigned chars;  // the characters of that stream before the caret
      int32_t caretX;  // the window caret's x, or -1 for a selection
    } cases[] = {
        {W::Width(u"abx") + 20, 0, field, 1, W::Width(u"abx")},
        {W::Width(u"abxy") - 20, 0, field, 2, W::Width(u"abxy")},
        {W::Width(u"abxyzc") + 20, 0, s.get(), 3, W::Width(u"abxyzc")},
        {W::Width(u"a") + 20, 0, s.get(), 1, W::Width(u"a")},
        {W::Width(u"abx") + 20, 1, s.get(), 2, -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      ASSERT_EQ(e.MoveTo(qvCoordPair(In72(c.x), y), c.extend), 1) << i;
      EXPECT_EQ(e.Range().Stream(), c.stream) << i;
      EXPECT_EQ(e.Range().Loose().Index(), CharIndex(*c.stream, c.chars - 1) + 1) << i;
      QVCARETINFO caret{};
      ASSERT_TRUE(qvGetCaretInfo(&caret)) << i;
      EXPECT_EQ(caret.visible, c.caretX >= 0) << i;
      if (c.caretX >= 0) { EXPECT_EQ(caret.x, Px(c.caretX)) << i; }
    }
  }
  qvDestroyWindow(window);
}

// A copy starts with an empty saved extent; assignment copies it.
TEST_F(Editing, CopiesAndTheSavedExtent) {
  struct Open : qvTextEditor {
    using qvTextEditor::qvTextEditor;
    using qvTextEditor::SavedExtent;
  };
  auto s = Shown(u"abc");
  Open e(qvTextRange(s.get(), 1, 1), nullptr);
  e.Replace(static_cast<unsigned short>(u'x'));
  ASSERT_NE(e.SavedExtent(), qvRect());
  Open copy(e);
  EXPECT_EQ(copy.SavedExtent(), qvRect());
  EXPECT_EQ(copy.Range(), e.Range());
  Open assigned;
  assigned = e;
  EXPECT_EQ(assigned.SavedExtent(), e.SavedExtent());
}

// A replacement undone through the stream's journal brings the old text back, and the
// selection spans it again.
TEST_F(Editing, ReplaceUndoneGivesTheOldTextAndSelection) {
  ScratchDir dir("qvtexteditor");
  auto s = Shown(u"abc def ghi");
  qvUndoContext context(dir.Id("journal"));
  s->UndoContext(&context);
  context.Record(qvUndoContext::kFresh);
  qvTextEditor e = Selecting(*s, 4, 7);
  context.Mark(qvString(u"replace"));
  e.Replace(qvString(u"XY"));
  ASSERT_EQ(All(*s), "abc XY ghi");
  context.Undo(1, 0);
  EXPECT_EQ(All(*s), "abc def ghi");
  EXPECT_EQ(Where(e), "abc [def]");
  s->UndoContext(nullptr);
}

// The caret on a headless window: where the font puts the character, as tall as the
// line; a selection hides it. A host drawing the text at 90 degrees gets a horizontal
// bar along the rotated caret's top edge, as wide as the line is tall.
TEST_F(Editing, TheWindowsCaret) {
  struct Rotated : qvTextEditor {
    using qvTextEditor::qvTextEditor;
    const qvAngle& CaretRotation() const override { return angle; }
    void RelToAbs(qvGfxEnv*, qvCoordPair& p) override { p = p + qvCoordPair(In(0), In(2)); }
    qvAngle angle{static_cast<int32_t>(90)};
  };
  const HWND window = qvCreateWindow(400, 300, 32, nullptr, nullptr);
  {
    qvGfxMsEnv env(window, 0);
    auto s = Shown(u"abc def");
    const qvTextDispLine& line = *s->TextDisplay()->Line(0);
    const int32_t top = line.Top().ValueAsUnit(qvUnitSpan::UnitInch);
    const int32_t height = (line.Bottom() - line.Top()).ValueAsUnit(qvUnitSpan::UnitInch);
    QVCARETINFO caret{};
    {
      qvTextEditor e = Selecting(*s, 3, 3, &env);
      ASSERT_TRUE(qvGetCaretInfo(&caret));
      EXPECT_EQ(caret.window, window);
      EXPECT_TRUE(caret.visible);
      EXPECT_EQ(caret.x, Px(W::Width(u"abc")));
      EXPECT_EQ(caret.y, Px(top));
      EXPECT_EQ(caret.height, Px(height));
      EXPECT_EQ(caret.width, 0);
      e.MoveChar(1, 0);
      ASSERT_TRUE(qvGetCaretInfo(&caret));
      EXPECT_EQ(caret.x, Px(W::Width(u"abc ")));
      e.MoveChar(1, 1);
      ASSERT_TRUE(qvGetCaretInfo(&caret));
      EXPECT_FALSE(caret.visible) << "a selection";
    }
    ASSERT_TRUE(qvGetCaretInfo(&caret));
    EXPECT_FALSE(caret.visible) << "the editor is gone";
    // Made first, so that its own rotation places the caret.
    Rotated r(&env);
    r.Associate(qvTextRange(s.get(), CharIndex(*s, 3), CharIndex(*s, 3)));
    ASSERT_TRUE(qvGetCaretInfo(&caret));
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.x, Px(top));
    EXPECT_EQ(caret.y, Px(144000 - W::Width(u"abc")));
    EXPECT_EQ(caret.width, Px(height));
    EXPECT_EQ(caret.height, 0);
  }
  qvDestroyWindow(window);
}

}  // namespace
