// The text stream: construction, merging, the size and new-line rules, deleting around
// attribute items, the pending attribute at a caret, Find, equality, and what its display
// is told.
#include <gtest/gtest.h>

#include <functional>

#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

TEST(TextStream, ANewStreamHoldsOnlyItsEnd) {
  qvTextStream s;
  EXPECT_EQ(s.Arrays().items.Count(), 1u);
  EXPECT_EQ(s.Total(), 0u);
  EXPECT_EQ(s.CurrentSize(), 0u);
  EXPECT_EQ(s.SpaceLeft(), 0xFFFFFFFFu);
  EXPECT_EQ(s.AnyNewLines(), 0);
  EXPECT_EQ(Plain(s), "");
}

// Edits from an empty stream and the items and text they leave.
TEST(TextStream, EditsLeaveMergedItems) {
  struct Case {
    const char* what;
    std::function<void(qvTextStream&)> edit;
    const char* items;
    const char* text;
  };
  const Case cases[] = {
      {"a CR LF b is three characters", [](qvTextStream& s) { s.Append(qvString(u"a\r\nb")); }, "T\"a\nb\"", "a\nb"},
      {"a lone CR stays", [](qvTextStream& s) { s.Append(qvString(u"a\rb")); }, "T\"a\rb\"", "a\rb"},
      {"two inserts at the end merge",
       [](qvTextStream& s) {
         s.Append(qvString(u"ab"));
         s.Append(qvString(u"cd"));
       },
       "T\"abcd\"", "abcd"},
      {"an insert in the middle merges",
       [](qvTextStream& s) {
         s.Append(qvString(u"ad"));
         qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
         p.Insert(qvString(u"bc"));
       },
       "T\"abcd\"", "abcd"},
      {"indent then outdent vanish",
       [](qvTextStream& s) {
         s.Append(qvString(u"ab"));
         qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
         p.Outdent();
         qvTextPosnBase q(&s, 1, qvTextPosnBase::PosnAdvance);
         q.Indent();
       },
       "T\"ab\"", "ab"},
      {"paragraph marks never merge",
       [](qvTextStream& s) {
         s.Append(qvString(u"a"));
         qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
         p.InsertPara();
         p.Index(2);
         p.InsertPara();
       },
       "T\"a\" P P", "a\n\n\n\n"},
      {"one attribute item when none existed",
       [](qvTextStream& s) {
         s.Append(qvString(u"abcd"));
         qvTextRange r(&s, 1, 2);
         r.Attribute(Bold(), 0);
       },
       "T\"a\" A T\"bcd\"", "abcd"},
      {"deleting an attribute item's position keeps it",
       [](qvTextStream& s) {
         s.Append(qvString(u"abcd"));
         qvTextRange r(&s, 2, 4);
         r.Attribute(Bold(), 0);  // a b A c d
         qvTextPosnBase p(&s, 2, qvTextPosnBase::PosnAdvance);
         p.DeleteAhead(1, 0);
       },
       // The paragraph joined keeps the paragraph attributes in force at its start.
       "A T\"ab\" A T\"d\"", "abd"},
      {"attribute items behind the last content go",
       [](qvTextStream& s) {
         s.Append(qvString(u"ab"));
         qvTextRange r(&s, 1, 2);
         r.Attribute(Bold(), 0);
         qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
         p.DeleteAhead(2, 1);
       },
       "T\"a\"", "a"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s;
    cases[i].edit(s);
    EXPECT_EQ(Items(s), cases[i].items) << i << " " << cases[i].what;
    EXPECT_EQ(Plain(s), cases[i].text) << i << " " << cases[i].what;
  }
}

// A span that holds attribute items deleted ahead: its last attribute change survives, so
// the character behind the span keeps its weight and left indent (twips).
TEST(TextStream, DeletingASpanKeepsTheLookBehindIt) {
  auto weighted = [](int weight) {
    qvTextAttr a;
    a.Weight(weight);
    return a;
  };
  auto indented = [](int twips) {
    qvTextAttr a;
    a.MarginL(Twip(twips));
    return a;
  };
  struct Case {
    const char* what;
    std::function<void(qvTextStream&)> build;
    unsigned from, count;
    const char* text;
    int weight, indent;  // of the last character
  };
  const Case cases[] = {
      {"the last change folds with the restore behind it into the attribute in front",
       [&](qvTextStream& s) {
         s.Append(qvString(u"pstq"));
         qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(weighted(400), 0);
         qvTextRange(&s, 2, 5).Attribute(weighted(700), 0);  // A p A s t q
         qvTextRange(&s, 4, 5).Attribute(weighted(400), 0);  // A p A s A t A q
       },
       2, 4, "pq", 700, 0},
      {"an empty indented paragraph joined to the next one",
       [&](qvTextStream& s) {
         s.Append(qvString(u"st"));
         qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(weighted(400), 0);
         qvTextPosnBase(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance).InsertPara();
         s.Append(qvString(u"ar"));
         qvTextPosnBase(&s, 1, qvTextPosnBase::PosnAdvance).InsertPara();  // A P s t P a r
         qvTextRange(&s, 1, 2).Attribute(indented(720), 0);                 // A P A s t P a r
         qvTextRange(&s, 4, 5).Attribute(weighted(700), 0);                 // A P A s A t A P a r
       },
       1, 5, "\n\nar", 400, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s;
    cases[i].build(s);
    const std::string before = Items(s);
    qvTextPosnBase(&s, cases[i].from, qvTextPosnBase::PosnAdvance).DeleteAhead(cases[i].count, 0);
    EXPECT_EQ(Plain(s), cases[i].text) << i << " " << cases[i].what << " " << before;
    qvTextAttr last(qvTextPosnBase(&s, s.Total() - 1, qvTextPosnBase::PosnAdvance).Attribute());
    last.AddDisabled(qvTextAttr::DefaultAttr(1, 0));
    EXPECT_EQ(last.Weight(), cases[i].weight) << i << " " << cases[i].what << " " << before << " / " << Items(s);
    EXPECT_EQ(last.MarginL().ValueAsUnit(qvUnitSpan::UnitPoint) / 50, cases[i].indent)
        << i << " " << cases[i].what << " " << before << " / " << Items(s);
  }
}

// The refused edits raise their message and leave the stream as it was.
TEST(TextStream, RefusedEditsLeaveItUnchanged) {
  struct Case {
    const char* what;
    std::function<void(qvTextStream&)> setup;
    std::function<void(qvTextStream&)> edit;
    uint16_t raised;
  };
  const Case cases[] = {
      {"a character beyond the maximum size", [](qvTextStream& s) { s.MaxSize(5, 1); },
       [](qvTextStream& s) { s.Append(qvString(u"x")); }, 18435},
      {"a paragraph mark needs a free position too", [](qvTextStream& s) { s.MaxSize(5, 1); },
       [](qvTextStream& s) {
         qvTextPosnBase p(&s, 2, qvTextPosnBase::PosnAdvance);
         p.InsertPara();
       },
       18435},
      {"a maximum below the size", [](qvTextStream&) {}, [](qvTextStream& s) { s.MaxSize(3, 0); }, 18436},
      {"a line feed while new lines are banned", [](qvTextStream& s) { s.AllowNewLines(0); },
       [](qvTextStream& s) { s.Append(qvString(u"x\ny")); }, 18437},
      {"banning new lines over a line feed", [](qvTextStream& s) { s.Append(qvString(u"\n")); },
       [](qvTextStream& s) { s.AllowNewLines(0); }, 18438},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s(qvString(u"abcde"));
    cases[i].setup(s);
    const std::string before = Items(s);
    const unsigned total = s.Total();
    EXPECT_EQ(TextRaised([&] { cases[i].edit(s); }), cases[i].raised) << i << " " << cases[i].what;
    EXPECT_EQ(Items(s), before) << i;
    EXPECT_EQ(s.Total(), total) << i;
  }
}

TEST(TextStream, SizeRulesCountCharactersAndObjectsOnly) {
  qvTextStream s(qvString(u"abc"));
  s.MaxSize(3, 1);
  EXPECT_EQ(s.MaxSize(), 3u);
  qvTextRange(&s, 0, 1).Attribute(Bold(), 0);  // attribute changes need no space
  EXPECT_EQ(s.CurrentSize(), 3u);
  s.MaxSize(0, 0);
  qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  EXPECT_EQ(s.CurrentSize(), 3u);
  qvTextStream paras;
  qvTextPosnBase q(&paras, 0, qvTextPosnBase::PosnAdvance);
  q.InsertPara();
  paras.AllowNewLines(0);  // paragraph marks are not line feeds
  EXPECT_EQ(paras.AllowNewLines(), 0);
  q.Index(0);
  q.InsertPara();
  EXPECT_EQ(Items(paras), "P P");
}

// An attribute chosen at a caret holds for text typed there; an edit elsewhere ends it
// and the two attribute items around the caret fold into one.
TEST(TextStream, ThePendingAttributeAtACaret) {
  qvTextStream s(qvString(u"abcd"));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Italic(), 0);
  qvTextPosn caret(&s, 3, qvTextPosnBase::PosnAdvance);
  caret.Attribute(Bold(), 0);
  EXPECT_EQ(Items(s), "A T\"ab\" A(pending) A(restore) T\"cd\"");
  caret.Insert(qvString(u"X"));  // lands between the two; the insertion ends the pending range
  EXPECT_EQ(Items(s), "A T\"ab\" A T\"X\" A T\"cd\"");
  qvTextPosnBase in(&s, 4, qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(in.Attribute().Weight(), 700);
  EXPECT_EQ(in.Attribute().Italic(), 1);
  qvTextPosnBase behind(&s, 7, qvTextPosnBase::PosnAdvance);
  // The restore item ends the bold run with the weight the text had: regular.
  EXPECT_EQ(behind.Attribute().Weight(), 400);
  qvTextStream back;
  ReadStream(back, StreamBytes(s));
  EXPECT_EQ(qvTextPosnBase(&back, 7, qvTextPosnBase::PosnAdvance).Attribute().Weight(), 400);

  qvTextStream t(qvString(u"abcd"));
  qvTextRange(&t, 0, 0xFFFFFFFF).Attribute(Italic(), 0);
  qvTextPosn at(&t, 3, qvTextPosnBase::PosnAdvance);
  at.Attribute(Bold(), 0);
  qvTextPosnBase elsewhere(&t, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  elsewhere.Insert(qvString(u"e"));
  EXPECT_EQ(Items(t), "A T\"ab\" A T\"cde\"");
}

TEST(TextStream, Find) {
  struct Case {
    const char* pattern;
    int found;
    unsigned index;
  };
  qvTextStream s(qvString(u"abcab"));
  qvTextRange(&s, 2, 3).Attribute(Bold(), 0);  // a b A c ...
  qvTextPosnBase p(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  p.Index(s.Total());
  p.Insert(qvString(u"x"));
  const Case cases[] = {
      {"bc", 1, 1}, {"ca", 1, 3}, {"bx", 0, 0}, {"B", 0, 0}, {"abcabx", 0, 0}, {"x", 1, 7}, {"", 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextPosn found(&s, qvTextPosnBase::PosnAdvance);
    EXPECT_EQ(s.Find(qvString(reinterpret_cast<const char*>(cases[i].pattern)), &found), cases[i].found) << i;
    if (cases[i].found) {
      EXPECT_EQ(found.Index(), cases[i].index) << i;
    }
  }
}

TEST(TextStream, EqualityIgnoresLetterCaseAndCountsItems) {
  EXPECT_TRUE(qvTextStream(qvString(u"Abc")) == qvTextStream(qvString(u"aBC")));
  EXPECT_FALSE(qvTextStream(qvString(u"abc")) == qvTextStream(qvString(u"abd")));
  qvTextStream bold(qvString(u"abc"));
  qvTextRange(&bold, 0, 1).Attribute(Bold(), 0);
  EXPECT_TRUE(bold != qvTextStream(qvString(u"abc")));
  qvTextStream copy(bold);
  EXPECT_TRUE(copy == bold);
  qvTextStream& self = copy;
  copy = self;  // assigning a stream to itself
  EXPECT_TRUE(copy == bold);
  EXPECT_EQ(Items(copy), "A T\"abc\"");
}

TEST(TextStream, TheDisplayIsToldEveryChange) {
  RecordingDisplay d;
  {
    qvTextStream s(qvString(u"abc"));
    s.TextDisplaySet(&d);
    qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
    p.Insert(qvString(u"xy"));
    p.Index(3);
    p.InsertPara();
    p.Index(0);
    p.DeleteAhead(2, 1);
    qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Bold(), 0);
    // Edits without an undo context tell the display whether the extent changed (it has
    // none here); setting an attribute formats once at the end.
    EXPECT_EQ(d.Joined(), "insert 1 2, change 0, other 3, change 0, delete 0 2, change 0, other 0, change 0, format");
    d.calls.clear();
    qvTextRange(&s, 0, 3).Attribute(Italic(), 0);  // two items inserted, one format
    EXPECT_EQ(d.calls.back(), "format");
    EXPECT_EQ(d.suppress, 0);
    d.calls.clear();
  }
  EXPECT_EQ(d.Joined(), "detach");
}

TEST(TextStream, ATextThatNoLongerFitsIsTakenOutAgain) {
  RecordingDisplay d;
  qvTextStream s(qvString(u"abc"));
  s.TextDisplaySet(&d);
  d.fits = 0;
  qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(TextRaised([&] { p.Insert(qvString(u"xy")); }), 18439);
  EXPECT_EQ(Items(s), "T\"abc\"");
  qvTextStream other(qvString(u"zz"));
  EXPECT_EQ(TextRaised([&] { p.Insert(other); }), 18439);
  EXPECT_EQ(Plain(s), "azzbc");  // an inserted stream stays
  s.TextDisplaySet(nullptr);
}

TEST(TextStream, ContiguousTextSplitsAtMarksAndFields) {
  qvTextStream s(qvString(u"ab"));
  qvTextRange(&s, 1, 2).Attribute(Bold(), 0);  // a A b: one run
  qvTextPosnBase p(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  p.Last();
  p.Insert(qvString(u"cd"));
  const qvTextField f(qvString(u"x"));
  p.Last();
  p.Insert(&f);
  p.Last();
  p.Insert(qvString(u"e"));  // a A b P c d F e
  qvArray<qvTextRange> runs;
  s.ContiguousText(runs);
  ASSERT_EQ(runs.Count(), 3u);
  const unsigned expected[][2] = {{0, 3}, {4, 6}, {7, 8}};
  for (uint32_t i = 0; i < runs.Count(); ++i) {
    EXPECT_EQ(runs[i].Start().Index(), expected[i][0]) << i;
    EXPECT_EQ(runs[i].End().Index(), expected[i][1]) << i;
  }
}

}  // namespace
