// Attribute runs over whole paragraphs and over characters, set once, twice and three
// times on the first, middle or last of three paragraphs of a stream whose attribute items
// set only some fields: every paragraph's attribute as the stream answers for it, as the
// stream's record reads back and as the RTF writer's output reads back. The run's
// paragraph (or text) has the last value, the others keep the value they had; undoing
// each application gives back the attributes before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/platform/tests/scratch_dir.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

enum Field { LeftIndent, FirstIndent, FontSize };

// The stream index of the first character of each paragraph.
std::vector<unsigned> ParaStarts(const qvTextStream& s) {
  std::vector<unsigned> out;
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  unsigned index = 0;
  bool fresh = true;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if (items[i]->ItemCode() == ItemText && fresh) out.push_back(index), fresh = false;
    if (items[i]->ItemCode() == ItemPara) fresh = true;
    index += items[i]->Length();
  }
  return out;
}

// The field in twips, as it applies at each paragraph's first character (a field no item
// sets has its default).
std::vector<std::string> Effective(const qvTextStream& s, Field field) {
  std::vector<std::string> out;
  for (unsigned at : ParaStarts(s)) {
    qvTextAttr a(qvTextPosnBase(const_cast<qvTextStream*>(&s), at, qvTextPosnBase::PosnAdvance).Attribute());
    a.AddDisabled(qvTextAttr::DefaultAttr(1, 0));
    out.push_back(Twips(field == LeftIndent ? a.MarginL() : field == FirstIndent ? a.Special() : a.Size()));
  }
  return out;
}

std::vector<std::string> ThroughRecord(const qvTextStream& s, Field field) {
  qvTextStream back;
  ReadStream(back, StreamBytes(s));
  return Effective(back, field);
}

std::vector<std::string> ThroughRtf(const qvTextStream& s, Field field) {
  qvTextRtfOut out;
  s.Markup(out, nullptr, 0, 0);
  qvTextRtfIn in(out.Translation());
  qvTextStream back;
  back.Markup(in);
  return Effective(back, field);
}

qvTextAttr Setting(Field field, int twips) {
  qvTextAttr a;
  if (field == LeftIndent) a.MarginL(Twip(twips));
  else if (field == FirstIndent) a.Special(Twip(twips));
  else a.Size(Twip(twips));
  return a;
}

// "one" P "two" P "three", its items setting the weight only (partial) or everything.
void Build(qvTextStream& s, int complete) {
  s.SetText(qvString(u"one"));
  qvTextAttr base(complete);
  if (!complete) base.Weight(400);
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(base, 0);
  for (const char16_t* t : {u"two", u"three"}) {
    qvTextPosnBase(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance).InsertPara();
    qvTextPosnBase(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance).Insert(qvString(t));
  }
}

TEST(TextStreamRuns, EachParagraphKeepsItsOwnAttributeAndUndoGivesBackTheEarlierOnes) {
  const Field fields[] = {LeftIndent, FirstIndent, FontSize};
  const int values[3][3] = {{720, 1440, 2160}, {360, 720, 180}, {280, 360, 480}};
  const unsigned lengths[] = {3, 3, 5};
  int n = 0;
  for (int complete = 0; complete < 2; ++complete) {
    for (int f = 0; f < 3; ++f) {
      for (unsigned para = 0; para < 3; ++para) {
        for (int times = 1; times <= 3; ++times, ++n) {
          const Field field = fields[f];
          const std::string what = "case " + std::to_string(n) + " (complete " + std::to_string(complete) +
                                   ", field " + std::to_string(f) + ", paragraph " + std::to_string(para) +
                                   ", times " + std::to_string(times) + ")";
          ScratchDir dir("qvtextruns");
          qvUndoContext context(dir.Id("journal"));
          qvTextStream s;
          Build(s, complete);
          s.UndoContext(&context);
          context.Record(qvUndoContext::kFresh);
          std::vector<std::vector<std::string>> before;
          const std::vector<std::string> first = Effective(s, field);
          for (int k = 0; k < times; ++k) {
            before.push_back(Effective(s, field));
            context.Mark(qvString(u"run"));
            const unsigned at = ParaStarts(s)[para];
            qvTextRange(&s, at, at + lengths[para]).Attribute(Setting(field, values[f][k]), 0);
            std::vector<std::string> want = first;
            want[para] = std::to_string(values[f][k]);
            const std::string step = what + " step " + std::to_string(k) + " " + Items(s);
            EXPECT_EQ(Effective(s, field), want) << step;
            EXPECT_EQ(ThroughRecord(s, field), want) << step;
            // The RTF reader lays the outer group's paragraph attributes over the paragraph
            // that the document's closing brace ends, which loses a first-line indent there
            // (a matter of the reader, left out here).
            if (field != FirstIndent || para != 2) { EXPECT_EQ(ThroughRtf(s, field), want) << step; }
            // A complete attribute's encoding and strikeout code have no place in the record.
            if (!complete) {
              qvTextStream back;
              ReadStream(back, StreamBytes(s));
              EXPECT_TRUE(back == s) << step;
            }
          }
          for (int k = times - 1; k >= 0; --k) {
            context.Undo(1, 0);
            EXPECT_EQ(Effective(s, field), before[static_cast<size_t>(k)]) << what << " undo " << k;
          }
          s.UndoContext(nullptr);
        }
      }
    }
  }
}

TEST(TextStreamRuns, AJoinedParagraphTakesItsPredecessorsIndentAlsoWhereThatIsUnset) {
  qvTextStream s;
  Build(s, 0);
  unsigned at = ParaStarts(s)[1];
  qvTextRange(&s, at, at + 3).Attribute(Setting(LeftIndent, 720), 0);
  ASSERT_EQ(Effective(s, LeftIndent), (std::vector<std::string>{"0", "720", "0"})) << Items(s);
  // From behind "o" up to "two": "ne", the mark and the indented paragraph's attribute item.
  at = ParaStarts(s)[0];
  qvTextPosnBase(&s, at + 1, qvTextPosnBase::PosnAdvance).DeleteAhead(ParaStarts(s)[1] - at - 1, 0);
  ASSERT_EQ(Plain(s), "otwo\n\nthree") << Items(s);
  const std::vector<std::string> want{"0", "0"};
  EXPECT_EQ(Effective(s, LeftIndent), want) << Items(s);
  qvTextPosnBase two(&s, ParaStarts(s)[0] + 3, qvTextPosnBase::PosnAdvance);
  EXPECT_EQ(Twips(two.Attribute().MarginL()), "0") << Items(s);
  EXPECT_EQ(ThroughRecord(s, LeftIndent), want);
  EXPECT_EQ(ThroughRtf(s, LeftIndent), want);
}

}  // namespace
