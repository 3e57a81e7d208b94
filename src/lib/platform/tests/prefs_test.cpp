// Preferences: each kind's text forms and defaults, loading and saving through a handler,
// equivalence and counting.
#include "lib/platform/qvpref.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib/core/tests/text.h"
#include "lib/platform/tests/memory_pref_handler.h"

namespace {

// Preferences are deleted by their last RemoveRef.
struct Release {
  void operator()(qvPreference* p) const { p->RemoveRef(); }
};
template <class P>
using Held = std::unique_ptr<P, Release>;
template <class P, class... A>
Held<P> Make(const char16_t* name, A... args) {
  Held<P> p(new P(uint16_t{0}, args...));
  p->Name(name);
  p->Section(qvString(u"S"));
  return p;
}

std::u16string Text(const qvPreference& p) {
  qvString s;
  p.GetPrefString(s);
  return U(s);
}

TEST(QvPrefBool, Texts) {
  struct Case {
    const char16_t* text;
    int def;
    int value;
    int changed;
  } cases[] = {
      {u"", 1, 1, 0},      {u"", 0, 0, 0},  {u"Y", 0, 1, 1},   {u"ye", 0, 1, 1}, {u" YES ", 0, 1, 1},
      {u"yess", 1, 0, 0},  {u"   ", 1, 0, 0}, {u"no", 1, 0, 0}, {u"1", 0, 0, 0},  {u"yes", 0, 1, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto p = Make<qvPrefBool>(u"b", c.def);
    p->SetPrefString(c.text);
    EXPECT_EQ(p->Pref(), c.value) << "case " << i;
    EXPECT_EQ(p->ChangedSinceLastSave(), c.changed) << "case " << i;
    EXPECT_EQ(Text(*p), c.value ? u"yes" : u"no") << "case " << i;
  }
}

TEST(QvPrefNum, Texts) {
  struct Case {
    const char16_t* text;
    int suppressMinus;
    int32_t value;
  } cases[] = {{u"", 0, 7}, {u"42", 0, 42}, {u"-42", 0, -42}, {u"-42", 1, 42}, {u"12abc", 0, 12}, {u"abc", 0, 0},
               {u"-2147483648", 1, 2147483647}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto p = Make<qvPrefNum>(u"n", int32_t{7}, cases[i].suppressMinus);
    p->SetPrefString(cases[i].text);
    EXPECT_EQ(p->Pref(), cases[i].value) << "case " << i;
  }
  auto p = Make<qvPrefNum>(u"n", int32_t{0}, 0);
  p->Pref(-5);
  EXPECT_EQ(Text(*p), u"-5");
}

TEST(QvPrefUnits, Texts) {
  auto code = Make<qvPrefUnitCode>(u"u", qvUnitSpan::UnitMillimetre);
  EXPECT_EQ(Text(*code), u"mm millimetre millimeter");
  code->SetPrefString(u"points");
  EXPECT_EQ(code->Pref(), qvUnitSpan::UnitPoint);
  EXPECT_EQ(code->ChangedSinceLastSave(), 0);  // stored directly
  code->SetPrefString(u"furlong");
  EXPECT_EQ(code->Pref(), qvUnitSpan::UnitMillimetre);
  code->SetPrefString(u"cm");
  code->SetPrefString(u"");
  EXPECT_EQ(code->Pref(), qvUnitSpan::UnitMillimetre);

  auto span = Make<qvPrefUnitSpan>(u"s", qvUnitSpan(qvUnitSpan::UnitPoint, 12000));
  EXPECT_EQ(Text(*span), u"12.00000000pt");
  span->SetPrefString(u"2.5cm");
  EXPECT_EQ(span->Pref(), qvUnitSpan(qvUnitSpan::UnitCentimetre, 625000));
  EXPECT_EQ(span->ChangedSinceLastSave(), 0);
  span->SetPrefString(u"99999999999 in");  // too long for 32 bits: the default
  EXPECT_EQ(span->Pref(), qvUnitSpan(qvUnitSpan::UnitPoint, 12000));
  span->Pref(qvUnitSpan(qvUnitSpan::UnitInch, 72000));
  EXPECT_EQ(span->ChangedSinceLastSave(), 1);
  span->Pref(qvUnitSpan(7));  // a bare number against a length: a change, no error
  EXPECT_EQ(span->Pref().Units(), qvUnitSpan::UnitNone);
}

TEST(QvPrefString, RespectEmpty) {
  MemoryPrefHandler store;
  for (int respect : {1, 0}) {
    auto p = Make<qvPrefString>(u"t", qvString(u"dflt"), respect);
    p->SetPrefString(u"");
    EXPECT_EQ(U(p->Pref()), respect ? u" " : u"") << respect;
    EXPECT_EQ(Text(*p), u"") << respect;
    EXPECT_EQ(p->ChangedSinceLastSave(), 1) << respect;
    store.items.push_back({u"S", u"t", u"old"});
    p->ConditionalSave(store);
    // The blank survives in the store; without respect-empty the key goes.
    EXPECT_EQ(store.Value(u"S", u"t"), respect ? u" " : u"(none)") << respect;
    store.items.clear();
  }
  auto p = Make<qvPrefString>(u"t", qvString(u"dflt"), 0);
  p->Load(store, u"S");
  EXPECT_EQ(U(p->Pref()), u"dflt");  // missing: the default
  EXPECT_EQ(p->Loaded(), 0);         // a text's own load leaves the flags
  store.items.push_back({u"S", u"t", u"Stored"});
  p->Load(store, u"S");
  EXPECT_EQ(U(p->Pref()), u"Stored");
  p->SetPrefString(u"Stored");
  EXPECT_EQ(p->ChangedSinceLastSave(), 0);  // the same text changes nothing
  p->SetPrefString(u"stored");
  EXPECT_EQ(p->ChangedSinceLastSave(), 1);  // case counts
}

TEST(QvPrefBin, Base64) {
  const unsigned char bytes[] = {0, 1, 2, 250, 251, 252};
  auto p = Make<qvPrefBin>(u"bin");
  p->Data(bytes, sizeof bytes);
  EXPECT_EQ(Text(*p), u"AAEC+vv8");
  EXPECT_EQ(p->ChangedSinceLastSave(), 1);
  auto q = Make<qvPrefBin>(u"bin");
  q->SetPrefString(u"AAEC+vv8");
  ASSERT_EQ(q->Data().Size(), sizeof bytes);
  EXPECT_EQ(std::memcmp(q->Data().Data(), bytes, sizeof bytes), 0);
  EXPECT_EQ(q->ChangedSinceLastSave(), 0);
  q->SetPrefString(u"not base64!");  // a damaged store: no bytes, no error
  EXPECT_EQ(q->Data().Size(), 0u);
  Held<qvPrefBin> copy(new qvPrefBin(*p));
  EXPECT_EQ(copy->ChangedSinceLastSave(), 1);
  EXPECT_EQ(copy->Data().Size(), sizeof bytes);
  EXPECT_EQ(Text(*copy), u"AAEC+vv8");
}

TEST(QvPreference, LoadAndSave) {
  MemoryPrefHandler store;
  // Missing key, default 1: loads as 1, not changed, not written.
  auto b = Make<qvPrefBool>(u"flag", 1);
  b->ConditionalLoad(store);
  EXPECT_EQ(b->Pref(), 1);
  EXPECT_EQ(b->Loaded(), 1);
  EXPECT_EQ(b->ChangedSinceLastSave(), 0);
  b->ConditionalSave(store);
  EXPECT_EQ(store.saves, 0);
  b->ConditionalLoad(store);
  EXPECT_EQ(store.loads, 1);  // loaded once
  b->Pref(0);
  b->ConditionalSave(store);
  EXPECT_EQ(store.Value(u"S", u"flag"), u"no");
  EXPECT_EQ(b->ChangedSinceLastSave(), 0);
  // A change before the first load counts as loaded: the store does not overwrite it.
  auto n = Make<qvPrefNum>(u"n", int32_t{0}, 0);
  store.items.push_back({u"S", u"n", u"5"});
  n->Pref(9);
  n->ConditionalLoad(store);
  EXPECT_EQ(n->Pref(), 9);
  // A disabled store: the flag follows its verdict and nothing is written.
  store.enabled = 0;
  auto off = Make<qvPrefNum>(u"off", int32_t{3}, 0);
  off->ConditionalLoad(store);
  EXPECT_EQ(off->IsEnabled(), 0);
  off->Pref(4);
  const int saves = store.saves;
  off->ConditionalSave(store);
  EXPECT_EQ(store.saves, saves);
}

TEST(QvPreference, Equivalence) {
  auto a = Make<qvPrefBool>(u"Name", 0), b = Make<qvPrefBool>(u"NAME", 0), c = Make<qvPrefBool>(u"other", 0);
  EXPECT_EQ(a->IsEquivalent(b.get()), 1);  // id 0: names without regard to case
  EXPECT_EQ(a->IsEquivalent(c.get()), 0);
  EXPECT_EQ(a->IsEquivalent(nullptr), 0);
  b->Pref(1);
  EXPECT_EQ(a->IsEquivalent(b.get()), 0);  // values too
  Held<qvPrefString> s1(new qvPrefString(7)), s2(new qvPrefString(7)), s3(new qvPrefString(8));
  s1->SetPrefString(u"Text");
  s2->SetPrefString(u"TEXT");
  EXPECT_EQ(s1->IsEquivalent(s2.get()), 1);  // texts without regard to case
  EXPECT_EQ(s1->IsEquivalent(s3.get()), 0);
  Held<qvPrefNum> n7(new qvPrefNum(7));
  EXPECT_EQ(s1->IsEquivalent(n7.get()), 0);  // another kind under the same id
  Held<qvPrefUnitSpan> u1(new qvPrefUnitSpan(9, qvUnitSpan(qvUnitSpan::UnitInch, 72000)));
  Held<qvPrefUnitSpan> u2(new qvPrefUnitSpan(9, qvUnitSpan(qvUnitSpan::UnitCentimetre, 635000)));
  EXPECT_EQ(u1->IsEquivalent(u2.get()), 1);
  Held<qvPrefBin> bin1(new qvPrefBin(4)), bin2(new qvPrefBin(4));
  bin2->SetPrefString(u"AAEC");
  EXPECT_EQ(bin1->IsEquivalent(bin2.get()), 1);  // binary: as the base
}

TEST(QvPreference, CountsAndClones) {
  auto* p = new qvPrefNum(0, 5, 1);
  p->Name(u"n");
  p->AddRef();
  p->RemoveRef();  // one reference left
  qvPreference* c = p->Clone();
  EXPECT_EQ(U(c->Name()), u"n");
  EXPECT_EQ(c->Loaded(), 0);
  EXPECT_EQ(static_cast<qvPrefNum*>(c)->SuppressMinus(), 1);
  EXPECT_TRUE(c->IsDerivedFrom(qvPreference::kTypeId));
  EXPECT_TRUE(c->IsDerivedFrom(16445));
  EXPECT_EQ(c->Type(), 16577);
  c->RemoveRef();
  p->RemoveRef();  // deleted here: the sanitizer build reports a leak or a double free
  qvPreference::AllowJustInTimeResources(1);
  Held<qvPrefBool> jit(new qvPrefBool(17104));
  EXPECT_EQ(U(jit->Name()), u"in inch inches");  // loaded when first asked for
  qvPreference::AllowJustInTimeResources(0);
  Held<qvPrefBool> early(new qvPrefBool(17105));
  early->Section(17108);
  EXPECT_EQ(U(early->Name()), u"cm centimetre centimeter");
  EXPECT_EQ(U(early->SectionName()), u"mm millimetre millimeter");
}

}  // namespace

namespace {

// The forms with resource ids reach the store with the ids' texts (the unit names are
// texts every catalogue has).
TEST(QvPrefHandler, ResourceIdForms) {
  MemoryPrefHandler store;
  store.Save(17104, 17105, u"stored");
  EXPECT_EQ(store.Value(u"in inch inches", u"cm centimetre centimeter"), u"stored");
  qvString out;
  EXPECT_EQ(store.Load(17104, 17105, uint16_t{17108}, out), 1);
  EXPECT_EQ(U(out), u"stored");
  EXPECT_EQ(store.Load(u"unused", 17104, 17109, uint16_t{17108}, out), 1);
  EXPECT_EQ(U(out), u"mm millimetre millimeter");  // missing: the default's text
  EXPECT_EQ(store.Load(u"unused", u"in inch inches", u"cm centimetre centimeter", u"d", out), 1);
  EXPECT_EQ(U(out), u"stored");
}

}  // namespace
