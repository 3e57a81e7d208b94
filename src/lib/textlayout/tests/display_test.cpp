// The text display over display streams: pending changes, suppressed formats, fitting and
// vertical justification, the extent, reformatting after edits and what is repainted,
// and the display streams' records.
#include <gtest/gtest.h>

#include "lib/graphics/testing/host_standins.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/tests/line_fixture.h"

namespace {

using W = SansFont;

template <class T>
std::unique_ptr<T> Make(SansFont& sans, const std::u16string& text) {
  auto s = std::make_unique<T>(qvTextStream(), &sans.mapper, &sans.pool);
  Fill(*s, text, sans.attr);
  return s;
}

std::vector<std::string> Texts(const qvTextDisplay& d) {
  Formatted f;
  std::vector<std::string> out;
  for (unsigned i = 0; i < d.LineCount(); ++i) {
    f.lines.clear();
    out.push_back("");
  }
  // The lines' characters, as the line engine tests print them.
  for (unsigned i = 0; i < d.LineCount(); ++i) {
    const qvTextDispLine& l = *d.Line(i);
    for (uint32_t k = 0; k < l.Items().Count(); ++k) {
      const qvTextDispItem& it = l.Items()[k];
      if (it.ItemKind() == qvTextDispItem::DispChar) out[i] += static_cast<char>(it.Char());
      if (it.ItemKind() == qvTextDispItem::DispSpace) out[i] += ' ';
    }
  }
  return out;
}

TEST(Display, PendingChangeWidens) {
  qvTextStream a, b;
  struct Step {
    int kind;  // 1 insert, 2 delete, 3 other
    qvTextStream* s;
    unsigned index;
  };
  struct Case {
    std::vector<Step> steps;
    qvTextDispChange::ChangeCode type;
    unsigned index;
  } cases[] = {
      {{{1, &a, 5}}, qvTextDispChange::ChangeInsert, 5},
      {{{1, &a, 5}, {1, &a, 3}}, qvTextDispChange::ChangeOther, 3},
      {{{2, &a, 2}, {3, &a, 7}}, qvTextDispChange::ChangeOther, 2},
      {{{1, &b, 1}, {1, &a, 4}}, qvTextDispChange::ChangeFull, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextDispChange c;
    for (const Step& st : cases[i].steps) {
      if (st.kind == 1) c.Insert(st.s, st.index, 1);
      if (st.kind == 2) c.Delete(st.s, st.index, 1);
      if (st.kind == 3) c.Other(st.s, st.index);
    }
    EXPECT_EQ(c.Type(), cases[i].type) << i;
    if (cases[i].type != qvTextDispChange::ChangeFull) { EXPECT_EQ(c.Index(), cases[i].index) << i; }
  }
}

TEST(Display, SuppressedEditsFormatOnceAtTheLastPop) {
  SansFont sans;
  auto s = Make<qvTextGrow>(sans, u"abc");
  s->Width(In(3));
  qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  d->PopSuppressFormat();  // at 0: nothing
  EXPECT_EQ(d->SuppressFormat(), 0);
  d->PushSuppressFormat();
  d->PushSuppressFormat();
  qvTextPosn(s.get(), CharIndex(*s, 3), qvTextPosnBase::PosnAdvance).Insert(qvString(u" def"));
  qvTextPosn(s.get(), CharIndex(*s, 0), qvTextPosnBase::PosnAdvance).Insert(qvString(u"x"));
  EXPECT_EQ(d->PendingChange().Type(), qvTextDispChange::ChangeOther);
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc"}));
  d->PopSuppressFormat();
  EXPECT_EQ(d->SuppressFormat(), 1);
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc"}));
  d->PopSuppressFormat();  // at 1: formats what was collected
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"xabc def"}));
  EXPECT_EQ(d->PendingChange().Type(), qvTextDispChange::ChangeNone);
}

TEST(Display, EmptyStreamAndLabel) {
  SansFont sans;
  auto label = Make<qvTextLabel>(sans, u"");
  EXPECT_EQ(label->RuntimeExtent(), qvRect());  // no fields: no display made
  EXPECT_EQ(label->TextDisplay(), nullptr);
  qvTextDisplay* d = label->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  ASSERT_EQ(d->LineCount(), 1u);
  const qvTextDispLine& line = *d->Line(0);
  EXPECT_EQ(label->Extent(), qvRect(line.LeftEdge(), line.Top(), line.RightEdge(), line.Bottom()));
  // A label never wraps; its paragraph marks give lines.
  auto long_ = Make<qvTextLabel>(sans, u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm$nnn");
  qvTextDisplay* e = long_->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  EXPECT_EQ(e->LineCount(), 2u);
  EXPECT_EQ(e->Split(Pt(1)), Pt(0));
}

TEST(Display, GrowWrapsUnlessOverflowIsAllowed) {
  SansFont sans;
  auto s = Make<qvTextGrow>(sans, u"abc def");
  s->Width(In72(W::Width(u"abc d") + 1));
  qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc ", "def"}));
  EXPECT_EQ(d->SubHeight(0, 2), d->Line(0)->Height() + d->Line(1)->Height());
  EXPECT_EQ(d->Split(d->Line(1)->Top() + Pt(1)), d->Line(1)->Top());
  s->AllowOverflow(1);
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc def"}));
}

TEST(Display, FittingAndEnforcedExtent) {
  SansFont sans;
  for (int lines : {1, 2}) {
    auto s = Make<qvTextBlock>(sans, lines == 1 ? u"abc" : u"abc$def$ghi");
    s->Width(In(2)), s->Height(Pt(20));
    s->EnforceSize(1);
    s->EnforceDisplayExtent(1);
    qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    EXPECT_EQ(d->Update(), lines == 1 ? 1 : 0) << lines;
    EXPECT_EQ(s->Extent().Height(), Pt(20)) << lines;
    for (unsigned i = 0; i < d->LineCount(); ++i) {
      EXPECT_EQ(d->Line(i)->Shown(), d->Line(i)->Top() < Pt(20) ? 1 : 0) << lines << ' ' << i;
    }
  }
}

TEST(Display, VerticalJustification) {
  SansFont sans;
  // Top, middle, bottom runs in a 2-inch block: the free space is split around the middle.
  auto s = Make<qvTextBlock>(sans, u"top$middle$bottom");
  s->Width(In(2)), s->Height(In(2));
  qvTextAttr top(sans.attr), middle(sans.attr), bottom(sans.attr);
  top.JustifyV(qvTextAttr::JustVTop), middle.JustifyV(qvTextAttr::JustVMiddle), bottom.JustifyV(qvTextAttr::JustVBottom);
  qvTextRange(s.get(), 0, CharIndex(*s, 3)).Attribute(top, 0);
  qvTextRange(s.get(), CharIndex(*s, 4), CharIndex(*s, 10)).Attribute(middle, 0);
  qvTextRange(s.get(), CharIndex(*s, 11), 0xFFFFFFFF).Attribute(bottom, 0);
  qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  ASSERT_EQ(d->LineCount(), 3u);
  const qvUnitSpan total = d->Line(0)->Height() + d->Line(1)->Height() + d->Line(2)->Height();
  const qvUnitSpan free = (In(2) - total) / 2;
  EXPECT_EQ(d->Line(0)->Top(), Pt(0));
  EXPECT_EQ(d->Line(1)->Top(), d->Line(0)->Height() + free);
  EXPECT_EQ(d->Line(2)->Bottom(), In(2) - ((In(2) - total) - free * 2));
  // A point text whose first line is bottom-justified ends at 0.
  auto point = Make<qvTextLabel>(sans, u"one$two");
  qvTextRange(point.get(), 0, 0xFFFFFFFF).Attribute(bottom, 0);
  qvTextDisplay* p = point->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  EXPECT_EQ(p->Line(p->LineCount() - 1)->Bottom(), Pt(0));
}

// A typed character absorbed in place repaints from it to the line's end only; the
// window then shows what a fresh format shows.
TEST(Display, TypingRepaintsFromTheCharacterToTheLineEnd) {
  SansFont sans;
  auto s = Make<qvTextGrow>(sans, u"abc def");
  s->Width(In(3));
  qvGfxRecordingConnect host;
  qvTextDisplay* d = s->CreateDisplay(&host);
  host.invalidated.clear();
  qvTextPosn(s.get(), CharIndex(*s, 7), qvTextPosnBase::PosnAdvance).Insert(qvString(u"g"));
  const qvTextDispLine& line = *d->Line(0);
  ASSERT_EQ(host.invalidated.size(), 1u);
  EXPECT_EQ(host.invalidated[0],
            GfxText(qvRect(In72(W::Width(u"abc def")), line.Top(), In72(W::Width(u"abc defg")), line.Bottom())) + " erase 0");
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc defg"}));
}

// A deletion at the very start of a line reformats from the previous line, where the
// shortened word now fits.
TEST(Display, DeletionAtALineStartReformatsFromThePreviousLine) {
  SansFont sans;
  auto s = Make<qvTextGrow>(sans, u"abc defgh");
  s->Width(In72(W::Width(u"abc gh") + 1));
  qvGfxRecordingConnect host;
  qvTextDisplay* d = s->CreateDisplay(&host);
  ASSERT_EQ(Texts(*d), (std::vector<std::string>{"abc ", "defgh"}));
  qvTextPosn at(s.get(), CharIndex(*s, 4), qvTextPosnBase::PosnAdvance);
  at.DeleteAhead(3, 0);  // "abc gh"
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc gh"}));
  EXPECT_FALSE(host.invalidated.empty());
}

// Under attributes that leave fields unset, an edit in the first paragraph reformats that
// paragraph only: the next line starts where and under what attribute it did before, so
// the later lines are kept (the same line objects) and only the edited line is repainted.
TEST(Display, PartialAttributesResynchronise) {
  SansFont sans;
  ASSERT_FALSE(sans.attr.IsComplete());
  auto s = Make<qvTextGrow>(sans, u"abc def$ghi$jkl$mno$pqr");
  s->Width(In(3));
  qvTextAttr bold;
  bold.Weight(700);
  qvTextRange(s.get(), CharIndex(*s, 8), CharIndex(*s, 11)).Attribute(bold, 0);
  qvGfxRecordingConnect host;
  qvTextDisplay* d = s->CreateDisplay(&host);
  ASSERT_EQ(d->LineCount(), 5u);
  std::vector<const qvTextDispLine*> before;
  for (unsigned i = 0; i < d->LineCount(); ++i) before.push_back(d->Line(i));
  host.invalidated.clear();
  qvTextPosn(s.get(), CharIndex(*s, 3), qvTextPosnBase::PosnAdvance).Insert(qvString(u"xy"));
  ASSERT_EQ(Texts(*d), (std::vector<std::string>{"abcxy def", "ghi", "jkl", "mno", "pqr"}));
  for (unsigned i = 1; i < d->LineCount(); ++i) EXPECT_EQ(d->Line(i), before[i]) << i;
  const qvTextDispLine& first = *d->Line(0);
  ASSERT_FALSE(host.invalidated.empty());
  for (size_t i = 0; i < host.invalidated.size(); ++i) {
    const std::string& r = host.invalidated[i];
    EXPECT_NE(r.find("," + GfxText(first.Top()) + " "), std::string::npos) << i << " " << r;
    EXPECT_NE(r.find("," + GfxText(first.Bottom()) + " erase "), std::string::npos) << i << " " << r;
  }
}

// A block width set to its own value does not reformat; a new one does.
TEST(Display, BlockWidthToItsOwnValue) {
  SansFont sans;
  auto s = Make<qvTextBlock>(sans, u"abc def");
  s->Width(In(2)), s->Height(In(1));
  qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  const qvTextDispLine* before = d->Line(0);
  s->Width(In(2));
  EXPECT_EQ(d->Line(0), before);
  s->Width(In72(W::Width(u"abc d") + 1));
  EXPECT_EQ(Texts(*d), (std::vector<std::string>{"abc ", "def"}));
}

TEST(Display, RecordsRoundTrip) {
  SansFont sans;
  auto block = Make<qvTextBlock>(sans, u"abc$def");
  block->Width(In(2.5)), block->Height(In(1.5)), block->EnforceSize(1);
  block->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  GfxRecordStream out;
  block->Serialize(&out.s, 0);
  qvTextBlock back(qvTextStream(), &sans.mapper, &sans.pool);
  GfxRecordStream in(out.Bytes());
  back.Deserialize(&in.s);
  EXPECT_EQ(back.Width(), block->Width());
  EXPECT_EQ(back.Height(), block->Height());
  EXPECT_TRUE(static_cast<const qvTextStream&>(back) == *block);
  EXPECT_TRUE(back == *block);
  EXPECT_EQ(back.EnforceSize(), 1);
  EXPECT_EQ(back.EnforceDisplayExtent(), 0);
  EXPECT_EQ(back.Extent(), block->Extent());
  EXPECT_EQ(back.ExtentSet(), 1);

  auto grow = Make<qvTextGrow>(sans, u"xyz");
  grow->Width(In(4));
  GfxRecordStream gout;
  grow->Serialize(&gout.s, 0);
  qvTextGrow gback(qvTextStream(), &sans.mapper, &sans.pool);
  GfxRecordStream gin(gout.Bytes());
  gback.Deserialize(&gin.s);
  EXPECT_TRUE(gback == *grow);
  EXPECT_EQ(gback.ExtentSet(), 0);  // no display: no extent
  EXPECT_EQ(gback.Extent(), qvRect());

  // Assigning keeps the target's flags and extent.
  qvTextBlock target;
  target.EnforceDisplayExtent(1);
  target = *block;
  EXPECT_EQ(target.EnforceDisplayExtent(), 1);
  EXPECT_EQ(target.EnforceSize(), 0);
  EXPECT_EQ(target.ExtentSet(), 0);
  qvTextBlock copy(*block);
  EXPECT_EQ(copy.EnforceSize(), 1);
  EXPECT_EQ(copy.Extent(), block->Extent());
}

}  // namespace
