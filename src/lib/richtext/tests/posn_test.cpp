// Positions and ranges: first positions, unit, word and paragraph moves, gravity, indent
// levels, deleting back, emptied positions, comparisons; range ends and their order,
// inserts at the ends, unions, counts, replacing and growing to paragraphs.
#include <gtest/gtest.h>

#include <memory>

#include "lib/richtext/tests/stream_fixture.h"

namespace {

// A stream of an attribute item followed by text.
std::unique_ptr<qvTextStream> AttrThen(const char16_t* text) {
  auto s = std::make_unique<qvTextStream>(qvString(text));
  // The end 0xFFFFFFFF is cut back to the end of the stream. The attribute becomes an item at
  // index 0 and takes up one index, so with "abc" the letters are at 1 to 3 and the stream ends at
  // 4.
  qvTextRange(s.get(), 0, 0xFFFFFFFF).Attribute(Bold(), 0);
  return s;
}

TEST(TextPosn, FirstLiesBehindLeadingAttributes) {
  auto s = AttrThen(u"abc");
  // Built without an index, the position goes to the first place behind leading attributes, here 1
  // and not 0.
  qvTextPosnBase p(s.get(), qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(p.Index(), 1u);
  EXPECT_EQ(p.Next(0), ItemText);
  p.Last();
  EXPECT_EQ(p.Index(), 4u);
  EXPECT_EQ(p.Next(0), ItemEnd);
  EXPECT_EQ(p.Index(), 4u);
  // PrevChar(0) steps back over the character it returns, from 4 to 3. PrevAttr(1) below finds the
  // attribute further back and leaves the index alone.
  EXPECT_EQ(p.PrevChar(0), u'c');
  EXPECT_EQ(p.Index(), 3u);
  EXPECT_EQ(p.PrevAttr(1), s->Arrays().items[0]->AttrPtr(0));
  EXPECT_EQ(p.Index(), 3u);
}

TEST(TextPosn, WordsAndParagraphs) {
  struct Case {
    const char* what;
    unsigned from;
    int (qvTextPosnBase::*move)();
    unsigned to;
  };
  // The letters are at 0, 1, 4 and 5, the blanks at 2 and 3, the end at 6. NextWord passes both
  // blanks and stops at 4, while WordEnd stops in front of them at 2.
  qvTextStream s(qvString(u"ab  cd"));
  const Case cases[] = {
      {"NextWord from the start", 0, &qvTextPosnBase::NextWord, 4},
      {"PrevWord from the end", 6, &qvTextPosnBase::PrevWord, 4},
      {"WordStart inside a word", 5, &qvTextPosnBase::WordStart, 4},
      {"WordEnd inside a word", 0, &qvTextPosnBase::WordEnd, 2},
      {"NextPara in the last paragraph", 1, &qvTextPosnBase::NextPara, 6},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextPosnBase p(&s, cases[i].from, qvTextPosnBase::PosnAdvance);
    (p.*cases[i].move)();
    EXPECT_EQ(p.Index(), cases[i].to) << i << " " << cases[i].what;
  }
  qvTextPosnBase end(&s, 1, qvTextPosnBase::PosnAdvance);
  // The result says whether there was a next paragraph, not whether the position moved: the last
  // case above moves to the end, 6, although no paragraph follows.
  EXPECT_EQ(end.NextPara(), 0);

  qvTextStream paras(qvString(u"ab"));
  qvTextPosnBase p(&paras, 2, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  // The index is set outright, so the text goes behind the mark at 2 wherever InsertPara left the
  // position.
  p.Index(3);
  p.Insert(qvString(u"cd"));  // a b P c d
  qvTextPosnBase q(&paras, 4, qvTextPosnBase::PosnAdvance);
  q.ParaStart();
  EXPECT_EQ(q.Index(), 3u);
  q.PrevPara();
  EXPECT_EQ(q.Index(), 0u);
  q.ParaEnd();
  // ParaEnd stops in front of the paragraph's mark, not behind it.
  EXPECT_EQ(q.Index(), 2u);
}

TEST(TextPosn, AFieldIsNoWord) {
  qvTextStream s(qvString(u"ab"));
  qvTextField f(qvString(u"x"));
  qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
  p.Insert(&f);
  qvTextPosnBase at(&s, 1, qvTextPosnBase::PosnAdvance);
  // The field takes index 1. NextWord returns 0 because it met no word, yet it has moved past the
  // field to 2, so a caller cannot take 0 to mean that nothing moved.
  EXPECT_EQ(at.NextWord(), 0);
  EXPECT_EQ(at.Index(), 2u);
}

TEST(TextPosn, GravityAtAnInsertion) {
  qvTextStream s(qvString(u"abc"));
  // Both positions stand at the insertion point and differ only in their code, which decides
  // whether they stay in front of the new text or go behind it.
  qvTextPosn hold(&s, 1, qvTextPosnBase::PosnHold);
  qvTextPosn advance(&s, 1, qvTextPosnBase::PosnAdvance);
  qvTextPosn behind(&s, 2, qvTextPosnBase::PosnHold);
  qvTextPosnBase at(&s, 1, qvTextPosnBase::PosnAdvance);
  at.Insert(qvString(u"xy"));
  EXPECT_EQ(hold.Index(), 1u);
  EXPECT_EQ(advance.Index(), 3u);
  // This one lies beyond the insertion point, so it moves from 2 to 4 by the length of the text
  // although its code is PosnHold.
  EXPECT_EQ(behind.Index(), 4u);
  EXPECT_EQ(advance.NextChar(1), u'b');
  qvTextPosnBase del(&s, 0, qvTextPosnBase::PosnAdvance);
  // Removes a, x and y. Positions inside the deleted stretch or at its end, 1 and 3, fall to its
  // start at 0; the one at 4 moves back by three to 1.
  del.DeleteAhead(3, 1);
  EXPECT_EQ(hold.Index(), 0u);
  EXPECT_EQ(advance.Index(), 0u);
  EXPECT_EQ(behind.Index(), 1u);
}

TEST(TextPosn, IndentLevels) {
  qvTextStream s(qvString(u"abcd"));
  qvTextPosnBase p(&s, 2, qvTextPosnBase::PosnAdvance);
  p.Indent();  // a b I c d
  // The indent item is at index 2. A position directly behind it, 3, still has level 0; the level
  // is 1 from behind c, at 4. A position without a stream reports -1.
  qvTextPosnBase at3(&s, 3, qvTextPosnBase::PosnAdvance), at4(&s, 4, qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(at3.IndentLevel(), 0);
  EXPECT_EQ(at4.IndentLevel(), 1);
  EXPECT_EQ(qvTextPosnBase().IndentLevel(), -1);
}

TEST(TextPosn, DeleteBackKeepsTheAttributeItem) {
  qvTextStream s(qvString(u"bcd"));
  qvTextRange(&s, 1, 2).Attribute(Bold(), 0);  // b A c d
  qvTextPosnBase p(&s, 3, qvTextPosnBase::PosnAdvance);
  // In b A c d the position at 3 has c in front of it. That letter goes, while the attribute item
  // ahead of it stays and now applies to d.
  p.DeleteBack(1, 0);
  // The paragraph's own attributes are laid over it from its start.
  EXPECT_EQ(Items(s), "A T\"b\" A T\"d\"");
  EXPECT_EQ(Plain(s), "bd");
  // The item laid at the start shifts the rest by one, giving A b A d, so index 3 lies directly
  // behind the kept attribute.
  EXPECT_EQ(qvTextPosnBase(&s, 3, qvTextPosnBase::PosnAdvance).Attribute().Weight(), 700);
}

TEST(TextPosn, ADestroyedStreamEmptiesItsPositions) {
  auto s = std::make_unique<qvTextStream>(qvString(u"abc"));
  qvTextPosn p(s.get(), 2, qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(s->PosnCount(), 1u);
  // The position is still attached when its stream goes. The stream has to empty it, or the calls
  // below would reach into freed memory.
  s.reset();
  EXPECT_EQ(p.Stream(), nullptr);
  EXPECT_EQ(p.Index(), 0u);
  EXPECT_EQ(p.Next(0), ItemEnd);
  EXPECT_EQ(p.NextWord(), 0);
}

// A plain position kept across edits is moved by index and read correctly (its item and
// offset are resolved again, not trusted; found by the insertion benchmark).
TEST(TextPosn, APlainPositionKeptAcrossEdits) {
  qvTextStream s(qvString(u"abc"));
  qvTextRange(&s, 1, 2).Attribute(Bold(), 0);  // a A b c
  qvTextPosnBase kept(&s, 4, qvTextPosnBase::PosnAdvance);
  // Leaves just c. The plain position is not told of this and still holds index 4, beyond the new
  // end at 1; Prev must nevertheless find the text.
  qvTextPosnBase(&s, 0, qvTextPosnBase::PosnAdvance).DeleteAhead(3, 1);
  EXPECT_EQ(s.Total(), 1u);
  EXPECT_EQ(kept.Prev(0), ItemText);
  kept.Index(0);
  EXPECT_EQ(kept.NextChar(1), u'c');
  kept.Index(1);
  kept.Insert(qvString(u"de"));
  kept.Index(2);
  EXPECT_EQ(kept.NextChar(0), u'e');
}

TEST(TextPosn, EqualityCountsTheCode) {
  qvTextStream s(qvString(u"abc"));
  const qvTextPosnBase a(&s, 1, qvTextPosnBase::PosnAdvance), b(&s, 1, qvTextPosnBase::PosnHold);
  EXPECT_FALSE(a == b);
  // Order goes by index alone while equality takes the code in too. Two positions can therefore be
  // neither equal nor one less than the other.
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a < b);
  qvTextPosnBase c(a);
  EXPECT_EQ(c.CharPosition(), 1);
  // The stream has three characters, so a request for 5 is cut back to its end.
  EXPECT_EQ(c.CharPosition(5).Index(), 3u);
  EXPECT_EQ(c.CharRange(-1, 2).Count(), 2u);
}

TEST(TextRange, EndsAndOrder) {
  auto s = AttrThen(u"abcd");
  // A range made from the stream alone starts behind the leading attribute, at 1; one given index
  // 0 takes the attribute in.
  EXPECT_EQ(qvTextRange(s.get()).Start().Index(), 1u);
  EXPECT_EQ(qvTextRange(s.get(), 0, 0xFFFFFFFF).Start().Index(), 0u);
  EXPECT_EQ(qvTextRange(s.get(), 0, 0xFFFFFFFF).End().Index(), 5u);
  // The ends are given backwards: the anchor is 4 and the loose end 2. Start and End choose by
  // order and return the end itself, which is why addresses can be compared.
  qvTextRange r(s.get(), 4, 2);
  EXPECT_EQ(&r.Start(), &r.Loose());
  EXPECT_EQ(r.Start().Index(), 2u);
  // Now both ends are at 2, and order can no longer tell which is the start.
  r.Anchor(2);
  EXPECT_EQ(&r.Start(), &r.Loose());  // the end that held stays the start
  EXPECT_EQ(r.Start().Code(), qvTextPosnBase::PosnHold);
}

TEST(TextRange, InsertsAtEitherEndFallInside) {
  struct Case {
    unsigned a, b, at, count;
  };
  // The start holds and the end advances. For 1 to 3, text put in at 1 leaves the start and pushes
  // the end to 5, and text put in at 3 does the same, so both count 4. The empty range at 2 grows
  // to 2.
  const Case cases[] = {{1, 3, 1, 4}, {1, 3, 3, 4}, {2, 2, 2, 2}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s(qvString(u"abcd"));
    qvTextRange r(&s, cases[i].a, cases[i].b);
    qvTextPosnBase p(&s, cases[i].at, qvTextPosnBase::PosnAdvance);
    p.Insert(qvString(u"xy"));
    EXPECT_EQ(r.Count(), cases[i].count) << i;
    qvString text;
    r.Text(text, 0);
    EXPECT_NE(TextUtf8(text).find("xy"), std::string::npos) << i;
  }
}

TEST(TextRange, UnionCountsAndReplace) {
  auto s = AttrThen(u"abc");
  qvTextRange a(s.get(), 0, 2), b(s.get(), 2, 4), out;
  EXPECT_EQ(a.Union(b, out), 1);
  EXPECT_EQ(out.Count(), 4u);
  qvTextRange whole(s.get(), 0, 0xFFFFFFFF);
  // Count includes the attribute item, CountText leaves it out.
  EXPECT_EQ(whole.Count(), 4u);
  EXPECT_EQ(whole.CountText(), 3u);
  qvTextStream other;
  // Ranges of different streams have no union, which the result 0 reports.
  EXPECT_EQ(a.Union(qvTextRange(&other), out), 0);
  qvTextRange mid(s.get(), 2, 3);
  // Index 2 to 3 is the b, since the attribute takes index 0. Replacing with empty text deletes it
  // and leaves the range empty in its place.
  mid.Replace(qvString(u""), 0);
  EXPECT_EQ(Plain(*s), "ac");
  EXPECT_TRUE(mid.IsEmpty());
}

TEST(TextRange, GrabParaSpansTheParagraphAndItsMark) {
  qvTextStream s(qvString(u"ab"));
  qvTextPosnBase p(&s, 2, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  p.Index(3);
  p.Insert(qvString(u"cde"));
  p.Index(6);
  p.InsertPara();
  p.Index(7);
  p.Insert(qvString(u"f"));  // a b P c d e P f
  qvTextRange r(&s, 4, 4);
  r.GrabPara();
  // The second paragraph has c, d, e at 3 to 5 and its mark at 6, so the range grown from 4 ends
  // at 7, in front of f.
  EXPECT_EQ(r.Start().Index(), 3u);
  EXPECT_EQ(r.End().Index(), 7u);
  r.GrabPara();  // ends behind a mark already
  EXPECT_EQ(r.End().Index(), 7u);
}

TEST(TextRange, TextIntoItsOwnStream) {
  qvTextStream s(qvString(u"abcdef"));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Italic(), 0);
  qvTextRange r(&s, 2, 4);
  // The stream is both source and target. What the range covers must be taken before the old
  // content goes, or bc would be lost with it; its italic attribute comes along.
  r.Text(s);
  EXPECT_EQ(Plain(s), "bc");
  EXPECT_EQ(Items(s), "A T\"bc\"");
}

}  // namespace
