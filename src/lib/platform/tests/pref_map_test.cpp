// The preference map, groups, pages and sets over a store in memory.
#include "lib/platform/qvprefmap.h"

#include <gtest/gtest.h>

#include "lib/core/tests/text.h"
#include "lib/platform/qvprefgroup.h"
#include "lib/platform/qvprefholder.h"
#include "lib/platform/tests/memory_pref_handler.h"

namespace {

template <class P>
P* Named(P* p, const char16_t* name, const char16_t* section) {
  p->Name(name);
  p->Section(qvString(section));
  return p;
}

TEST(QvPrefMap, Lookups) {
  MemoryPrefHandler store;
  store.items = {{u"Mail", u"Host", u"smtp.example"}, {u"Mail", u"Port", u"25"}, {u"Mail", u"Tls", u"yes"},
                 {u"Page", u"Margin", u"2.5cm"},      {u"Mail", u"Key", u"AAEC"}};
  qvPrefMap map(&store);
  EXPECT_EQ(map.LookupBool(7, 1), 1);  // nothing under 7: the default, nothing loaded
  EXPECT_EQ(map.Lookup(7), nullptr);
  EXPECT_EQ(store.loads, 0);

  qvPreference* prefs[] = {
      Named(new qvPrefString(1), u"Host", u"Mail"),
      Named(new qvPrefNum(2), u"Port", u"Mail"),
      Named(new qvPrefBool(3), u"Tls", u"Mail"),
      Named(new qvPrefUnitSpan(4), u"Margin", u"Page"),
      Named(new qvPrefBin(5), u"Key", u"Mail"),
      Named(new qvPrefString(6, u"fallback", 0), u"Missing", u"Mail"),
  };
  for (qvPreference* p : prefs) {
    map.ConnectToPref(p);
    p->RemoveRef();  // the map's reference keeps it
  }
  EXPECT_EQ(U(map.LookupString(1)), u"smtp.example");
  EXPECT_EQ(map.LookupNum(2, -1), 25);
  EXPECT_EQ(map.LookupBool(3, 0), 1);
  EXPECT_EQ(map.LookupUnitSpan(4), qvUnitSpan(qvUnitSpan::UnitCentimetre, 625000));
  EXPECT_EQ(map.LookupBinary(5).Size(), 3u);
  EXPECT_EQ(U(map.LookupString(6)), u"fallback");
  EXPECT_EQ(store.loads, 6);
  map.LookupNum(2, -1);
  EXPECT_EQ(store.loads, 6);  // loaded on the first lookup only
  // A typed lookup of another kind answers its default.
  EXPECT_EQ(map.LookupNum(1, -1), -1);
  EXPECT_EQ(U(map.LookupString(2, u"d")), u"d");
  EXPECT_EQ(map.LookupUnitSpan(99, qvUnitSpan(qvUnitSpan::UnitPoint, 3)), qvUnitSpan(qvUnitSpan::UnitPoint, 3));
  EXPECT_EQ(map.LookupUnitSpan(99), qvUnitSpan::Zero());
  EXPECT_EQ(map.LookupSet(1), nullptr);
  EXPECT_EQ(map.LookupPage(1), nullptr);
  EXPECT_EQ(map.LookupBinary(1).Size(), 0u);
  map.Remove(2);
  EXPECT_EQ(map.LookupNum(2, -1), -1);
  map.Remove(77);  // not connected: nothing happens
}

TEST(QvPrefMap, SecondIdsAndSaving) {
  MemoryPrefHandler store;
  auto* map = new qvPrefMap(&store);
  auto* p = Named(new qvPrefNum(10), u"N", u"S");
  map->ConnectToPref(p);
  map->ConnectResId(20, 10);
  map->ConnectResId(21, 99);  // 99 is not connected: nothing is added
  EXPECT_EQ(map->Lookup(20), p);
  EXPECT_EQ(map->Lookup(21), nullptr);
  p->Pref(5);
  map->SaveChanges();
  EXPECT_EQ(store.saves, 1);  // reachable twice, written once
  EXPECT_EQ(store.Value(u"S", u"N"), u"5");
  map->SaveChanges();
  EXPECT_EQ(store.saves, 1);

  // Two under one id: the first connected answers.
  auto* first = Named(new qvPrefNum(30), u"first", u"S");
  auto* second = Named(new qvPrefNum(30), u"second", u"S");
  map->ConnectToPref(first);
  map->ConnectToPref(second);
  EXPECT_EQ(map->Lookup(30), first);
  map->Remove(30);  // both entries go, with their references
  EXPECT_EQ(map->Lookup(30), nullptr);
  first->RemoveRef();
  second->RemoveRef();
  // Our reference and the map's two: after ours, the map's deletion frees p (the
  // sanitizer build reports a leak or a double free otherwise).
  p->RemoveRef();
  delete map;
}

TEST(QvPrefGroup, Sections) {
  qvPrefPage byId(30, nullptr);
  auto* a = new qvPrefBool(0);
  a->Name(u"a");
  byId.Add(a, 0);
  EXPECT_EQ(a->Section(), 30);
  qvPrefPage named(qvString(u"Fonts"), nullptr);
  named.Section(qvString(u"Options"));
  auto* b = new qvPrefNum(0);
  b->Name(u"b");
  named.Add(b, 0);
  EXPECT_EQ(U(b->SectionName()), u"Options\\Fonts");

  MemoryPrefHandler store;
  store.items = {{u"Options\\Fonts", u"b", u"12"}};
  b->ConditionalLoad(store);
  EXPECT_EQ(b->Pref(), 12);
  EXPECT_EQ(named.Lookup(qvString(u"B")), b);
  EXPECT_EQ(named.Lookup(uint16_t{5}), nullptr);
  qvString text(u"x");
  EXPECT_EQ(named.GetPrefString(qvString(u"b"), text), 1);
  EXPECT_EQ(U(text), u"12");
  EXPECT_EQ(named.GetPrefString(qvString(u"none"), text), 0);
  EXPECT_EQ(U(text), u"");
  named.SetPrefString(qvString(u"b"), u"13");
  EXPECT_EQ(named.PrefNumGet(0), 13);
  named.Save(store, u"Other");
  EXPECT_EQ(store.Value(u"Other", u"b"), u"13");
}

TEST(QvPrefPage, WithAndWithoutMap) {
  MemoryPrefHandler store;
  store.items = {{u"Opts", u"flag", u"yes"}};
  qvPrefMap map(&store);
  {
    qvPrefPage page(qvString(u"Page"), &map);
    auto* flag = Named(new qvPrefBool(40), u"flag", u"Opts");
    EXPECT_EQ(page.Add(flag, 41), 0u);
    flag->Section(qvString(u"Opts"));
    EXPECT_EQ(map.Lookup(41), flag);  // connected, also under the second id
    EXPECT_EQ(page.Loaded(), 1);      // that lookup loaded it
    EXPECT_EQ(page.PrefBoolGet(0), 1);
    page.PrefBoolSet(0, 0);
    EXPECT_EQ(page.ChangedSinceLastSave(), 1);
    page.ConditionalSave(store);
    EXPECT_EQ(store.Value(u"Opts", u"flag"), u"no");
    qvPrefPage copy(page);  // a page without a map, of clones
    EXPECT_EQ(copy.Size(), 1u);
    EXPECT_EQ(copy.PrefBoolGet(0), 0);
    EXPECT_NE(copy.Array(0), flag);
  }
  qvPrefPage alone(qvString(u"Alone"), nullptr);
  alone.Section(qvString(u"Opts"));
  auto* n = new qvPrefNum(51);
  n->Name(u"n");
  alone.Add(n, 0);
  store.items.push_back({u"Opts\\Alone", u"n", u"9"});
  EXPECT_EQ(map.Lookup(51), nullptr);  // not connected
  const int loads = store.loads;
  EXPECT_EQ(alone.PrefNumGet(0), 0);  // Array gives it unloaded
  EXPECT_EQ(store.loads, loads);
  alone.ConditionalLoad(store);
  EXPECT_EQ(alone.PrefNumGet(0), 9);
  alone.Loaded(0);
  EXPECT_EQ(alone.Loaded(), 0);
}

TEST(QvPrefSet, LoadAndSave) {
  MemoryPrefHandler store;
  store.items = {{u"Accounts", u"a", u"1"}, {u"Accounts", u"b", u"2"}, {u"Other", u"c", u"3"}};
  qvPrefSet set(60, qvPrefNum(0));
  set.Name(u"Accounts");
  set.Load(store, u"ignored");
  ASSERT_EQ(set.Size(), 2u);
  EXPECT_EQ(U(set.Array(0)->Name()), u"a");
  EXPECT_EQ(U(set.Array(1)->Name()), u"b");
  EXPECT_EQ(set.PrefNumGet(1), 2);
  // Without b, saving leaves a alone in the section; other sections stay.
  set.Remove(qvString(u"b"));
  set.PrefNumSet(0, 7);
  auto* d = new qvPrefNum(0);
  d->Name(u"d");
  d->Pref(4);
  set.Add(d);
  set.Save(store, u"ignored");
  EXPECT_EQ(store.Value(u"Accounts", u"a"), u"7");
  EXPECT_EQ(store.Value(u"Accounts", u"b"), u"(none)");
  EXPECT_EQ(store.Value(u"Accounts", u"d"), u"4");
  EXPECT_EQ(store.Value(u"Other", u"c"), u"3");
  EXPECT_EQ(store.deletes, 1);  // only the key no member wrote

  qvPrefSet copy(set);
  EXPECT_TRUE(copy == set);
  qvPrefSet reordered(60, qvPrefNum(0));
  reordered.Name(u"Accounts");
  for (int i : {1, 0}) reordered.Add(set.Array(static_cast<uint32_t>(i))->Clone());
  EXPECT_TRUE(reordered != set);  // same members, another order
  reordered.Update(&set);
  EXPECT_TRUE(reordered == set);
  EXPECT_EQ(reordered.ChangedSinceLastSave(), 1);

  set.Loaded(0);
  EXPECT_EQ(set.Size(), 0u);
  // A store that answers 0 disables the set, and a disabled set writes nothing.
  store.enabled = 0;
  copy.Load(store, u"");
  EXPECT_EQ(copy.IsEnabled(), 0);
  const int saves = store.saves, deletes = store.deletes;
  copy.Save(store, u"");
  EXPECT_EQ(store.saves, saves);
  EXPECT_EQ(store.deletes, deletes);
  // Without a prototype no members are made.
  store.enabled = 1;
  qvPrefSet bare;
  bare.Name(u"Accounts");
  bare.Load(store, u"");
  EXPECT_EQ(bare.Size(), 0u);
  EXPECT_EQ(bare.IsEnabled(), 1);
}

TEST(QvPrefSet, ThroughTheMap) {
  MemoryPrefHandler store;
  store.items = {{u"Servers", u"one", u"x"}, {u"Servers", u"two", u"y"}};
  qvPrefMap map(&store);
  auto* set = new qvPrefSet(70, qvPrefString(0));
  set->Name(u"Servers");
  map.ConnectToPref(set);
  set->RemoveRef();
  const qvPrefSet* found = map.LookupSet(70);
  ASSERT_EQ(found, set);
  ASSERT_EQ(found->Size(), 2u);
  EXPECT_EQ(U(found->PrefStringGet(1)), u"y");
  EXPECT_TRUE(found->IsDerivedFrom(qvPrefGroup::kTypeId));
  EXPECT_EQ(found->Type(), 16583);
}

}  // namespace

namespace {

TEST(QvPrefHolder, FoundOrLocal) {
  MemoryPrefHandler store;
  store.items = {{u"S", u"flag", u"yes"}, {u"S", u"name", u"stored"}};
  qvPrefMap map(&store);
  auto* flag = Named(new qvPrefBool(80), u"flag", u"S");
  auto* name = Named(new qvPrefString(81), u"name", u"S");
  map.ConnectToPref(flag);
  map.ConnectToPref(name);
  flag->RemoveRef();
  name->RemoveRef();
  struct Case {
    const qvPrefMap* map;
    uint16_t id;
    int enabled, value;
  } cases[] = {
      {&map, 80, 1, 1},     // found and loaded
      {&map, 0, 0, 0},      // id 0 holds nothing: the local value
      {&map, 99, 0, 0},     // not connected
      {&map, 81, 0, 0},     // another kind
      {nullptr, 80, 0, 0},  // no map
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvPrefBoolHolder h(cases[i].map, cases[i].id, 0);
    EXPECT_EQ(h.IsEnabled(), cases[i].enabled) << "case " << i;
    EXPECT_EQ(h.Pref(), cases[i].value) << "case " << i;
    h.Pref(1);
    EXPECT_EQ(h.Pref(), 1) << "case " << i;
  }
  EXPECT_EQ(flag->ChangedSinceLastSave(), 0);  // the holder set the value it already had
  {
    qvPrefStringHolder s(&map, 81);
    EXPECT_EQ(U(s.Pref()), u"stored");
    s.Pref(u"changed");
    qvPrefStringHolder local(&map, 0, u"mine");
    EXPECT_EQ(U(local.Pref()), u"mine");
    qvPrefSetHolder none(&map, 81);
    EXPECT_EQ(none.Preference(), nullptr);
  }
  EXPECT_EQ(U(map.LookupString(81)), u"changed");
  map.Remove(81);  // the holders gave back their references: this frees it
}

}  // namespace
