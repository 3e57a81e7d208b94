// The stream against a model: random insertions, deletions, replacements, attribute runs of
// a weight and of a left indent over whole paragraphs (attributes that set one field only),
// paragraph marks, fields and cancelling indents, mirrored on a list of content units
// (characters with their weight and indent, paragraph marks, fields). After every step the
// stream's text equals the model's (compared exactly), its invariants hold, every
// character has the weight and indent of its unit, every attached position has the
// content in front of it that the gravity rule gives and names the item holding its index
// (positions come and go in any order meanwhile), and at random steps its
// record reads back equal. Each step is one group of an undo context: undoing them all
// gives the first stream, redoing them all the last.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/platform/tests/scratch_dir.h"
#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

struct Unit {
  char16_t kind;  // 'c' a character, 'P' a paragraph mark, 'F' a field
  char16_t ch;
  int weight;
  int indent;  // left indent in twips
};

struct Model {
  std::vector<Unit> units;

  std::u16string Text() const {
    std::u16string out;
    for (const Unit& u : units) {
      if (u.kind == 'c') out += u.ch;
      else if (u.kind == 'P') out += u"\n\n";
    }
    return out;
  }
};

// The stream index of each content unit (every unit but attribute items).
std::vector<unsigned> ContentIndexes(const qvTextStream& s) {
  std::vector<unsigned> out;
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  unsigned index = 0;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    const qvTextStrItem* it = items[i];
    if (it->ItemCode() != ItemAttr)
      for (unsigned k = 0; k < it->Length(); ++k) out.push_back(index + k);
    index += it->Length();
  }
  return out;
}

// Where a position at index belongs: the first item that holds it (the last one at the
// end), and its offset there.
std::pair<unsigned, unsigned> ItemHolding(const qvTextStream& s, unsigned index) {
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  unsigned start = 0;
  for (uint32_t i = 0; i + 1 < items.Count(); ++i) {
    if (index < start + items[i]->Length()) return {i, index - start};
    start += items[i]->Length();
  }
  return {items.Count() - 1, index - start};
}

unsigned ContentBefore(const qvTextStream& s, unsigned index) {
  unsigned n = 0;
  for (unsigned i : ContentIndexes(s)) n += i < index;
  return n;
}

std::string Invariants(const qvTextStream& s) {
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  if (items.Count() == 0 || items[items.Count() - 1]->ItemCode() != ItemEnd) return "no end item last";
  unsigned total = 0;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if (i + 1 < items.Count() && items[i]->ItemCode() == ItemEnd) return "an end item inside";
    if (i + 1 < items.Count() && items[i]->Type() == items[i + 1]->Type() && items[i]->CanMerge(*items[i + 1]))
      return "mergeable neighbours at " + std::to_string(i);
    total += items[i]->Length();
  }
  if (total != s.Total()) return "total " + std::to_string(s.Total()) + " is not " + std::to_string(total);
  return "";
}

qvTextAttr Weighted(int weight) {
  qvTextAttr a;
  a.Weight(weight);
  return a;
}

qvTextAttr Indented(int twips) {
  qvTextAttr a;
  a.MarginL(Twip(twips));
  return a;
}

// The left indent in force at a stream index in twips (the default where no item sets it).
int IndentAt(qvTextStream& s, unsigned index) {
  qvTextAttr a(qvTextPosnBase(&s, index, qvTextPosnBase::PosnAdvance).Attribute());
  a.AddDisabled(qvTextAttr::DefaultAttr(1, 0));
  return static_cast<int>(a.MarginL().ValueAsUnit(qvUnitSpan::UnitPoint) / 50);
}

// Whether an attribute item lies in the stream span from..to.
bool AttrItemIn(const qvTextStream& s, unsigned from, unsigned to) {
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  unsigned index = 0;
  for (uint32_t i = 0; i < items.Count(); index += items[i]->Length(), ++i)
    if (items[i]->ItemCode() == ItemAttr && index >= from && index < to) return true;
  return false;
}

// The units of the paragraphs holding units from..to: from the unit behind the paragraph
// mark in front up to the mark that ends the last one (or the last unit).
std::pair<unsigned, unsigned> ParaSpan(const Model& m, unsigned from, unsigned to) {
  while (from > 0 && m.units[from - 1].kind != 'P') --from;
  while (to + 1 < m.units.size() && m.units[to].kind != 'P') ++to;
  return {from, to};
}

struct Tracked {
  std::unique_ptr<qvTextPosn> posn;
  unsigned content;  // content units in front of it
};

class StreamModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(StreamModel, RandomEditsMatchTheModel) {
  std::mt19937 rng(GetParam());
  auto pick = [&](unsigned n) { return n ? static_cast<unsigned>(rng() % n) : 0u; };
  ScratchDir dir("qvtextmodel");
  qvUndoContext context(dir.Id("journal"));
  // Three paragraphs, "st", "ar" and "t", of one weight.
  qvTextStream s(qvString(u"st"));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Weighted(400), 0);
  for (const char16_t* t : {u"ar", u"t"}) {
    qvTextPosnBase(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance).InsertPara();
    qvTextPosnBase(&s, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance).Insert(qvString(t));
  }
  Model m;
  for (char16_t c : std::u16string(u"st\1ar\1t")) m.units.push_back({c == 1 ? u'P' : u'c', c == 1 ? u'\0' : c, 400, 0});
  s.UndoContext(&context);
  context.Record(qvUndoContext::kFresh);
  const qvTextStream first(s);
  std::vector<Tracked> tracked;
  auto track = [&](int hold) {
    const unsigned at = pick(static_cast<unsigned>(m.units.size()) + 1);
    const auto code = hold ? qvTextPosnBase::PosnHold : qvTextPosnBase::PosnAdvance;
    const std::vector<unsigned> idx = ContentIndexes(s);
    const unsigned streamAt = at == 0 ? qvTextPosnBase(&s, code).Index() : idx[at - 1] + 1;
    tracked.push_back({std::make_unique<qvTextPosn>(&s, streamAt, code), at});
  };
  for (int i = 0; i < 12; ++i) track(i % 2);
  const char16_t letters[] = u"abAB \n";
  for (int step = 0; step < 150; ++step) {
    context.Mark(qvString(u"step"));
    if (pick(3) == 0) {  // one position goes, from anywhere among them, and another comes
      tracked.erase(tracked.begin() + pick(static_cast<unsigned>(tracked.size())));
      track(static_cast<int>(pick(2)));
    }
    const unsigned size = static_cast<unsigned>(m.units.size());
    const std::vector<unsigned> idx = ContentIndexes(s);
    const unsigned op = pick(8);
    const unsigned k = pick(size + 1);
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op) + " at " + std::to_string(k);
    // The stream index behind content unit k-1 (the first position for k = 0): where
    // insertions go, so they take the look of the unit in front.
    const unsigned insertAt = k == 0 ? qvTextPosnBase(&s, qvTextPosnBase::PosnAdvance).Index() : idx[k - 1] + 1;
    auto inserted = [&](unsigned n) {
      for (Tracked& t : tracked) {
        if (t.content > k || (t.content == k && (t.posn->Index() > insertAt ||
                                                  (t.posn->Index() == insertAt &&
                                                   t.posn->Code() == qvTextPosnBase::PosnAdvance))))
          t.content += n;
      }
    };
    auto deleted = [&](unsigned from, unsigned n) {
      for (Tracked& t : tracked) {
        if (t.content >= from + n) t.content -= n;
        else if (t.content > from) t.content = from;
      }
    };
    const int lookAt = k == 0 ? (size ? m.units[0].weight : 400) : m.units[k - 1].weight;
    const int indentAt = k == 0 ? (size ? m.units[0].indent : 0) : m.units[k - 1].indent;
    if (op == 0 || size < 2) {  // text
      std::u16string text;
      for (unsigned n = 1 + pick(3); n > 0; --n) text += letters[pick(6)];
      inserted(static_cast<unsigned>(text.size()));
      qvTextPosnBase p(&s, insertAt, qvTextPosnBase::PosnAdvance);
      p.Insert(qvString(text.c_str()));
      for (size_t j = 0; j < text.size(); ++j)
        m.units.insert(m.units.begin() + k + static_cast<long>(j), Unit{'c', text[j], lookAt, indentAt});
      what += " text";
    } else if (op == 1 && k < size) {  // delete, keeping one unit
      const unsigned n = 1 + pick(std::min(3u, size - k));
      if (n < size) {
        deleted(k, n);
        const unsigned from = idx[k], to = idx[k + n - 1] + 1;
        // The last attribute change inside the span survives it, and then a paragraph
        // joined to its predecessor takes the predecessor's paragraph attributes.
        const bool joins = AttrItemIn(s, from, to) && k > 0 && m.units[k - 1].kind != 'P';
        qvTextPosnBase p(&s, from, qvTextPosnBase::PosnAdvance);
        p.DeleteAhead(to - from, 0);
        m.units.erase(m.units.begin() + k, m.units.begin() + k + n);
        if (joins) {
          const auto [first, last] = ParaSpan(m, k - 1, k < m.units.size() ? k : k - 1);
          for (unsigned j = first; j <= last; ++j) m.units[j].indent = m.units[first].indent;
        }
        what += " delete " + std::to_string(n);
      }
    } else if (op == 2 && k < size) {  // replace a stretch of one look
      const unsigned n = 1 + pick(std::min(3u, size - k));
      bool uniform = true;
      const int w = m.units[k].weight, in = m.units[k].indent;
      for (unsigned j = k == 0 ? 0 : k - 1; j <= k + n && j < size; ++j)
        uniform = uniform && m.units[j].weight == w && m.units[j].indent == in;
      if (uniform) {
        deleted(k, n);
        const unsigned from = idx[k], to = idx[k + n - 1] + 1;
        qvTextRange r(&s, from, to);
        r.Replace(qvString(u"RR"), 0);
        m.units.erase(m.units.begin() + k, m.units.begin() + k + n);
        m.units.insert(m.units.begin() + k, {Unit{'c', 'R', w, in}, Unit{'c', 'R', w, in}});
        // Positions behind the stretch move behind the new text; those that were at or
        // inside it are at its start, in front of or behind the new text by their gravity.
        for (Tracked& t : tracked) {
          if (t.content > k) t.content += 2;
          else if (t.content == k && t.posn->Code() == qvTextPosnBase::PosnAdvance) t.content += 2;
        }
        what += " replace " + std::to_string(n);
      }
    } else if (op == 3 && k < size) {  // an attribute run
      const unsigned n = 1 + pick(std::min(4u, size - k));
      const int w = pick(2) ? 700 : 400;
      qvTextRange(&s, idx[k], idx[k + n - 1] + 1).Attribute(Weighted(w), 0);
      for (unsigned j = k; j < k + n; ++j) m.units[j].weight = w;
      what += " weight " + std::to_string(w);
    } else if (op == 4) {  // a paragraph mark
      inserted(1);
      qvTextPosnBase p(&s, insertAt, qvTextPosnBase::PosnAdvance);
      p.InsertPara();
      m.units.insert(m.units.begin() + k, Unit{'P', 0, lookAt, indentAt});
      what += " para";
    } else if (op == 5) {  // a field
      inserted(1);
      qvTextField f(qvString(u"f"));
      qvTextPosnBase p(&s, insertAt, qvTextPosnBase::PosnAdvance);
      p.Insert(&f);
      m.units.insert(m.units.begin() + k, Unit{'F', 0, lookAt, indentAt});
      what += " field";
    } else if (op == 7 && k < size) {  // a left indent over the paragraphs of a stretch
      const unsigned n = 1 + pick(std::min(4u, size - k));
      const int twips = 360 * static_cast<int>(pick(4));
      qvTextRange(&s, idx[k], idx[k + n - 1] + 1).Attribute(Indented(twips), 0);
      const auto [first, last] = ParaSpan(m, k, k + n - 1);
      for (unsigned j = first; j <= last; ++j) m.units[j].indent = twips;
      what += " indent " + std::to_string(twips);
    } else {  // an indent and an outdent cancel
      qvTextPosnBase p(&s, insertAt, qvTextPosnBase::PosnAdvance);
      p.Indent();
      p.Index(insertAt);
      p.Outdent();
      what += " indent";
    }
    ASSERT_EQ(Invariants(s), "") << what;
    qvString text;
    s.Text(text, 0);
    ASSERT_EQ(std::u16string(static_cast<const char16_t*>(text), text.Length()), m.Text()) << what;
    const std::vector<unsigned> now = ContentIndexes(s);
    ASSERT_EQ(now.size(), m.units.size()) << what;
    for (size_t j = 0; j < m.units.size(); ++j) {
      if (m.units[j].kind != 'c') continue;
      qvTextPosnBase at(&s, now[j], qvTextPosnBase::PosnAdvance);
      ASSERT_EQ(at.Attribute().Weight(), m.units[j].weight) << what << " unit " << j;
      ASSERT_EQ(IndentAt(s, now[j]), m.units[j].indent) << what << " unit " << j << " " << Items(s);
    }
    for (size_t j = 0; j < tracked.size(); ++j) {
      const qvTextPosn& p = *tracked[j].posn;
      ASSERT_EQ(ContentBefore(s, p.Index()), tracked[j].content) << what << " position " << j;
      ASSERT_EQ(std::make_pair(p.ItemIndex(), p.Offset()), ItemHolding(s, p.Index())) << what << " position " << j;
    }
    if (pick(10) == 0) {
      qvTextStream back;
      ReadStream(back, StreamBytes(s));
      ASSERT_TRUE(back == s) << what;
      ASSERT_EQ(Items(back), Items(s)) << what;
    }
  }
  const qvTextStream last(s);
  const std::string lastItems = Items(s);
  tracked.clear();
  context.Undo(context.UndoCount(), 0);
  EXPECT_TRUE(s == first) << Items(s) << " / " << Items(first);
  EXPECT_EQ(Plain(s), Plain(first));
  EXPECT_EQ(Invariants(s), "");
  context.Redo(context.RedoCount());
  EXPECT_TRUE(s == last) << Items(s) << " / " << lastItems;
  EXPECT_EQ(Items(s), lastItems);
  s.UndoContext(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StreamModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 27u, 79u, 113u, 131u, 186u));

}  // namespace
