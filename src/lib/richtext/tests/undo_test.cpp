// Undo and redo of stream edits through an undo context with its journal in a scratch
// directory, the recorder's own rules, and hostile journals replayed from memory.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lib/platform/tests/scratch_dir.h"
#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/text_undo.h"

namespace {

// A stream that logs where replays changed its text.
class LoggingStream : public qvTextStream {
 public:
  using qvTextStream::qvTextStream;
  void UndoIndex(unsigned index) override { indexes.push_back(index); }
  std::vector<unsigned> indexes;
};

// Member order matters: context takes its journal's id from dir, so dir has to be built first, and
// it is destroyed last, after the context that writes into it.
struct Journalled {
  explicit Journalled(const char16_t* text) : stream(qvString(text)), context(dir.Id("journal")) {
    stream.UndoContext(&context);
    context.Record(qvUndoContext::kFresh);
  }
  // context is declared after stream and so dies first; without this the stream would still point
  // to it during its own destruction.
  ~Journalled() { stream.UndoContext(nullptr); }
  void Mark(const char16_t* what) { context.Mark(qvString(what)); }
  ScratchDir dir{"qvtextundo"};
  LoggingStream stream;
  qvUndoContext context;
};

TEST(TextUndo, OneCharacterUndoneAndRedone) {
  Journalled j(u"abcd");
  j.Mark(u"type");
  qvTextPosnBase p(&j.stream, 2, qvTextPosnBase::PosnAdvance);
  p.Insert(u'x');
  EXPECT_EQ(Plain(j.stream), "abxcd");
  j.context.Undo(1, 0);
  EXPECT_EQ(Plain(j.stream), "abcd");
  EXPECT_EQ(j.stream.indexes, std::vector<unsigned>{2});
  j.context.Redo(1);
  EXPECT_EQ(Plain(j.stream), "abxcd");
  // A replay reports where the change ends: undoing the insertion at 2 gives 2, redoing it gives
  // 3, behind the character put back.
  EXPECT_EQ(j.stream.indexes, (std::vector<unsigned>{2, 3}));
}

// Four marked edits of different kinds are undone in one call and redone in one call. Each works
// on the result of the one before, so a wrong index in any single replay shows up in the
// comparison with the copies taken before and after.
TEST(TextUndo, AttributesParagraphsAndFieldsComeBack) {
  Journalled j(u"abcdef");
  const qvTextStream before(j.stream);
  j.Mark(u"bold");
  qvTextRange(&j.stream, 1, 3).Attribute(Bold(), 0);
  j.Mark(u"para");
  qvTextPosnBase p(&j.stream, 4, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  j.Mark(u"field");
  qvTextField f(qvString(u"F"));
  p.Index(2);
  p.Insert(&f);
  j.Mark(u"delete");
  // The range begins with the field just inserted at 2, so this record has to carry a field as
  // well as characters.
  qvTextRange(&j.stream, 2, 5).Delete(0);
  const qvTextStream after(j.stream);
  const std::string afterItems = Items(j.stream);
  j.context.Undo(4, 0);
  EXPECT_TRUE(j.stream == before) << Items(j.stream);
  EXPECT_EQ(Items(j.stream), Items(before));
  j.context.Redo(4);
  EXPECT_TRUE(j.stream == after) << Items(j.stream);
  EXPECT_EQ(Items(j.stream), afterItems);
}

// A replacement whose deletion leaves two attribute items side by side ("x" in
// A p A x A y goes, "RR" comes in front of the second one): undone and redone whole.
TEST(TextUndo, AReplacementBetweenAttributeItemsComesBack) {
  // Gives an attribute with nothing but the weight set, so that the items in the stream differ in
  // weight alone.
  auto weighted = [](int weight) {
    qvTextAttr a;
    a.Weight(weight);
    return a;
  };
  struct Case {
    const char* what;
    std::function<void(qvTextRange&)> replace;
    const char* text;
  };
  const Case cases[] = {
      {"by text", [](qvTextRange& r) { r.Replace(qvString(u"RR"), 0); }, "pRRy"},
      {"by a stream", [](qvTextRange& r) { r.Replace(qvTextStream(qvString(u"RR")), 0); }, "pRRy"},
      {"by nothing", [](qvTextRange& r) { r.Replace(qvString(), 0); }, "py"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Journalled j(u"pxy");
    // The end of 0xFFFFFFFF stands for the end of the text, so the range covers all of it.
    qvTextRange(&j.stream, 0, 0xFFFFFFFF).Attribute(weighted(400), 0);
    // The first attribute item already takes index 0, which puts p at 1 and x at 2.
    qvTextRange(&j.stream, 2, 3).Attribute(weighted(700), 0);  // A p A x A y
    const qvTextStream before(j.stream);
    const std::string beforeItems = Items(j.stream);
    // One mark covers both the deletion and the insertion of a replacement, which is why a single
    // undo step must take back the two together.
    j.Mark(u"replace");
    // The second attribute item pushed x on to index 3: A 0, p 1, A 2, x 3, A 4, y 5.
    qvTextRange r(&j.stream, 3, 4);
    cases[i].replace(r);
    ASSERT_EQ(Plain(j.stream), cases[i].text) << i << " " << cases[i].what;
    const qvTextStream after(j.stream);
    const std::string afterItems = Items(j.stream);
    j.context.Undo(1, 0);
    EXPECT_TRUE(j.stream == before) << i << " " << cases[i].what << " " << Items(j.stream);
    EXPECT_EQ(Items(j.stream), beforeItems) << i << " " << cases[i].what;
    // Index 3 lies behind the item at 2, so weight 700 shows that the item came back in front of x
    // and not behind it.
    EXPECT_EQ(qvTextPosnBase(&j.stream, 3, qvTextPosnBase::PosnAdvance).Attribute().Weight(), 700)
        << i << " " << cases[i].what << " " << Items(j.stream);
    j.context.Redo(1);
    EXPECT_TRUE(j.stream == after) << i << " " << cases[i].what << " " << Items(j.stream);
    EXPECT_EQ(Items(j.stream), afterItems) << i << " " << cases[i].what;
  }
}

TEST(TextUndo, AnEmbeddedObjectsContextFollowsIt) {
  Journalled j(u"ab");
  TestEmbed object(5);
  j.Mark(u"insert");
  qvTextPosnBase p(&j.stream, 1, qvTextPosnBase::PosnAdvance);
  qvTextEmbed* stored = p.Insert(&object);
  EXPECT_EQ(stored->Context(), &j.context);
  j.Mark(u"delete");
  qvTextPosnBase d(&j.stream, 1, qvTextPosnBase::PosnAdvance);
  d.DeleteAhead(1, 1);
  qvPtrArray<qvTextEmbed*> objects;
  j.stream.EnumEmbed(objects);
  EXPECT_EQ(objects.Count(), 0u);
  j.context.Undo(1, 0);
  // The objects are asked for again after each replay, and the counts of 1 here and 0 after the
  // redo show that the array is refilled, not added to.
  j.stream.EnumEmbed(objects);
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->Context(), &j.context);
  EXPECT_EQ(objects[0]->Position().Index(), 1u);
  // Redoes the second mark only, the deletion; the insertion was never undone, so the text ends as
  // "ab" without the object.
  j.context.Redo(1);
  j.stream.EnumEmbed(objects);
  EXPECT_EQ(objects.Count(), 0u);
  EXPECT_EQ(Plain(j.stream), "ab");
}

TEST(TextUndo, WithoutAContextNothingIsWritten) {
  RecordingDisplay display;
  qvTextStream s(qvString(u"ab"));
  s.TextDisplaySet(&display);
  TestEmbed object(5);
  qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
  qvTextEmbed* stored = p.Insert(&object);
  EXPECT_EQ(stored->Context(), nullptr);
  EXPECT_EQ(display.Joined(), "insert 1 1, change 0");
  // Against an empty extent a display with an extent is told it changed.
  display.extent = std::make_unique<qvRect>(qvCoordPair(), qvCoordPair(qvUnitSpan(qvUnitSpan::UnitPoint, 10),
                                                                       qvUnitSpan(qvUnitSpan::UnitPoint, 10)));
  // Drops the calls of the first insertion, so that the next check sees only those made with the
  // extent set.
  display.calls.clear();
  p.Index(0);
  p.Insert(u'x');
  EXPECT_EQ(display.Joined(), "insert 0 1, change 1");
  s.TextDisplaySet(nullptr);
}

TEST(TextUndo, AnUnchangedStateWritesNoRecord) {
  Journalled j(u"ab");
  j.Mark(u"states");
  qvTextUndo undo(j.stream);
  // The positions compared below mean something only while the recorder writes to the context's
  // journal, so the test stops here otherwise.
  ASSERT_EQ(undo.Recording(), 1);
  qvStreamFile* journal = j.context.File();
  const int32_t at = journal->Position().GetOffset();
  undo.RecordAttrState(1, AttrStateNormal, AttrStateNormal);
  EXPECT_EQ(journal->Position().GetOffset(), at);
  undo.RecordAttrState(1, AttrStateNormal, AttrStatePending);
  // Four bytes: the kind 3, the index, the old state and the new one.
  EXPECT_EQ(journal->Position().GetOffset(), at + 4);
}

// Journal bytes: 1 index item, 2 index item, 3 index old new, 0.
std::string TextItem(const char* text) {
  const std::string t(text);
  // The explicit length keeps the zero byte, at which a plain literal would end.
  std::string body = std::string("\x63\x4A\x00", 3);
  // The inner part is a zero, the length and the characters, and the outer length counts all of
  // it: "x" gives 00 01 78, so 03 stands before it. Each length is one byte here, which suits only
  // short texts.
  std::string s = std::string(1, '\0') + static_cast<char>(t.size());
  for (char c : t) s += c;
  return body + static_cast<char>(s.size()) + s;
}

TEST(TextUndo, UndoReplaysBackwardsAndRedoForwards) {
  // Inserts "x" at 0, then "yz" at 1. Forwards the changes end at 1 and 3; backwards "yz" has to
  // go first, ending at 1, then "x", ending at 0.
  const std::string journal = std::string("\x01\x00", 2) + TextItem("x") + std::string("\x01\x01", 2) +
                              TextItem("yz") + std::string(1, '\0');
  LoggingStream s;
  {
    GfxRecordStream in(journal);
    qvTextUndo undo(s, &in.s, s.GfxSource());
    undo.ReplayRedo();
  }
  EXPECT_EQ(Plain(s), "xyz");
  EXPECT_EQ(s.indexes, (std::vector<unsigned>{1, 3}));
  s.indexes.clear();
  {
    // Reading uses up the stream, so the second replay gets a new one over the same bytes.
    GfxRecordStream in(journal);
    qvTextUndo undo(s, &in.s, s.GfxSource());
    undo.ReplayUndo();
  }
  EXPECT_EQ(Plain(s), "");
  EXPECT_EQ(s.indexes, (std::vector<unsigned>{1, 0}));
}

TEST(TextUndo, HostileJournalsRaiseNumberedErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    // Nonzero replays the journal as a redo, 0 as an undo.
    int redo;
    uint16_t raised;
  };
  // The text "ab" has a total of 2, so an insertion at 9, a state at 7 or an undo at 5 lies
  // outside it, and deleting three items from 2 would need a total of 5. The record cut short
  // announces 5 bytes and brings one.
  const Case cases[] = {
      {"an insertion past the total", std::string("\x01\x09", 2) + TextItem("x") + '\0', 1, 18462},
      {"a deletion past the total", std::string("\x02\x02", 2) + TextItem("xyz") + '\0', 1, 18462},
      {"a state past the total", std::string("\x03\x07\x00\x01\x00", 5), 1, 18462},
      {"a state that is none", std::string("\x03\x00\x00\x09\x00", 5), 1, 16649},
      {"a tab's type id as an item", std::string("\x01\x00\x40\x49\x00\x00", 6), 1, 18434},
      {"an end item inserted (found by fuzz_text_undo)", std::string("\x01\x00\x67\x4A\x00", 5), 1, 18434},
      {"a pool index without a pool", std::string("\x01\x00\x64\x4A\x00\x04\x00\x00", 8), 1, 18460},
      {"a record cut short", std::string("\x01\x00\x63\x4A\x00\x05\x00", 7), 1, 16651},
      {"an undo past the total", std::string("\x01\x05", 2) + TextItem("x") + '\0', 0, 18462},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s(qvString(u"ab"));
    GfxRecordStream in(cases[i].bytes);
    // TextRaised gives 0 when nothing is raised, so a journal accepted in silence fails the case
    // too. The recorder is made inside the call, which covers errors from its constructor as well.
    EXPECT_EQ(TextRaised([&] {
                qvTextUndo undo(s, &in.s, s.GfxSource());
                if (cases[i].redo) undo.ReplayRedo();
                else undo.ReplayUndo();
              }),
              cases[i].raised)
        << i << " " << cases[i].what;
    // The refused record must not have changed the text before the error was raised.
    EXPECT_EQ(Plain(s), "ab") << i;
  }
}

}  // namespace
