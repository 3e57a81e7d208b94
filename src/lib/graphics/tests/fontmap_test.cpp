// Font lists, font selection and the font mapper: the entries a list keeps, the sizes and
// styles a selection offers after Reconcile, and the fonts a mapper hands back.
#include <gtest/gtest.h>

#include "lib/graphics/fontlist.h"
#include "lib/graphics/fontmapper.h"
#include "lib/graphics/fontselect.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

using Allow = qvGfxFontListTypeface::AllowCode;

qvUnitSpan Pt(double points) { return qvUnitSpan(points, qvUnitSpan::UnitPoint); }

// A size of 0 or less marks a scaleable entry, which has no fixed size to print.
std::string Points(const qvUnitSpan& s) {
  if (s.Value() <= 0) return "scaleable";
  qvString text;
  s.Text(text, 1, 1);
  return std::string(static_cast<const char*>(text));
}

// One text for each entry: name, size, style flags, user value. The flags add up from regular 1,
// bold 2, italic 4 and bold italic 8, so "Sans 10pt 3 7" is regular and bold with the user value
// 7.
std::vector<std::string> Entries(const qvGfxFontList& list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list.Size(); ++i)
    out.push_back(std::string(static_cast<const char*>(list[i]->Typeface())) + " " + Points(list[i]->Size()) + " " +
                  std::to_string(list[i]->Allow()) + " " + std::to_string(list[i]->UserValue()));
  return out;
}

// Add compares a new entry with the first one of its name, ignoring case. With the same size the
// flags are joined into that entry, which keeps its spelling: 1 and 2 give 3. With another size a
// new entry goes right behind the first, so sizes added as 10, 12, 14 are listed as 10, 14, 12.
TEST(FontList, EntriesKeepNameOrderAndSameNamesFollowTheFirstInReverse) {
  struct Add {
    const char16_t* name;
    double points;  // 0: scaleable
    Allow flags;
  };
  struct Case {
    std::vector<Add> adds;
    std::vector<std::string> entries;
  } cases[] = {
      {{{u"Sans", 10, Allow::AllowRegular}, {u"Sans", 10, Allow::AllowBold}}, {"Sans 10pt 3 7"}},
      {{{u"Sans", 10, Allow::AllowRegular}, {u"Sans", 12, Allow::AllowRegular}}, {"Sans 10pt 1 7", "Sans 12pt 1 7"}},
      {{{u"Serif", 10, Allow::AllowRegular}, {u"Serif", 12, Allow::AllowRegular}, {u"Serif", 14, Allow::AllowRegular}},
       {"Serif 10pt 1 7", "Serif 14pt 1 7", "Serif 12pt 1 7"}},
      {{{u"serif", 0, Allow::AllowAll}, {u"Arial", 10, Allow::AllowItalic}, {u"Mono", 9, Allow::AllowBoldItalic}},
       {"Arial 10pt 4 7", "Mono 9pt 8 7", "serif scaleable 15 7"}},
      // Only the first entry of a name is looked at: 12 points again is another entry.
      {{{u"Sans", 10, Allow::AllowRegular}, {u"Sans", 12, Allow::AllowRegular}, {u"Sans", 12, Allow::AllowBold}},
       {"Sans 10pt 1 7", "Sans 12pt 2 7", "Sans 12pt 1 7"}},
      {{{u"Sans", 10, Allow::AllowRegular}, {u"SANS", 10, Allow::AllowBold}}, {"Sans 10pt 3 7"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The list's own user value, 7, goes to entries added without one.
    qvGfxFontList list(7);
    for (const Add& a : cases[i].adds) list.Add(qvString(a.name), a.points ? Pt(a.points) : Pt(0), a.flags);
    EXPECT_EQ(Entries(list), cases[i].entries) << i;
  }
}

TEST(FontList, LookupAndAllowOverTheEntriesOfAName) {
  qvGfxFontList list;
  list.Add(qvString(u"Mono"), Pt(10), Allow::AllowRegular, 1);
  list.Add(qvString(u"Mono"), Pt(12), Allow::AllowBold, 2);
  list.Add(qvString(u"Arial"), Pt(0), Allow::AllowItalic, 3);
  // A start value that is no position in this list, so the check below shows that Lookup writes
  // the index.
  unsigned index = 99;
  const qvGfxFontListTypeface* first = list.Lookup(qvString(u"mono"), &index);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->UserValue(), 1);
  // Names are kept in order, so Arial stands at 0 although it was added last, and the first Mono
  // is at 1.
  EXPECT_EQ(index, 1u);
  // NextSameName moves the index on to the entry it returns; when there is no further one it
  // returns null and leaves the index alone, so a loop can stop on null.
  const qvGfxFontListTypeface* next = list.NextSameName(index);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->UserValue(), 2);
  EXPECT_EQ(list.NextSameName(index), nullptr) << "the last of the name";
  EXPECT_EQ(index, 2u) << "stays";
  EXPECT_EQ(list.Lookup(qvString(u"Zebra"), &index), nullptr);
  // The flags of both Mono entries joined: 1 + 2. A name without entries restricts nothing and
  // answers 15.
  EXPECT_EQ(list.Allow(qvString(u"MONO")), 3);
  EXPECT_EQ(list.Allow(qvString(u"Zebra")), 15);
  EXPECT_EQ(list.Allow(qvString(u"")), 15);
  // A position past the last entry gives null.
  EXPECT_EQ(list[3], nullptr);
  // Copying duplicates the entries, so adding a style to the copy leaves the original's flags at
  // 3.
  qvGfxFontList copy(list);
  EXPECT_TRUE(copy == list);
  copy.Add(qvString(u"Mono"), Pt(10), Allow::AllowItalic);
  EXPECT_TRUE(copy != list) << "the copy has its own entries";
  EXPECT_EQ(list.Allow(qvString(u"Mono")), 3);
}

TEST(FontList, StyleCodes) {
  struct Case {
    int bold, italic;
    Allow code;
  } cases[] = {{0, 0, Allow::AllowRegular}, {1, 0, Allow::AllowBold}, {0, 1, Allow::AllowItalic}, {1, 1, Allow::AllowBoldItalic}};
  for (const Case& c : cases) {
    EXPECT_EQ(qvGfxFontListTypeface::AllowFromBool(c.bold, c.italic), c.code);
    // Started at -1 so that a flag left unwritten would show.
    int bold = -1, italic = -1;
    qvGfxFontListTypeface::BoolFromAllow(c.code, bold, italic);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(italic, c.italic);
  }
  int bold = -1, italic = -1;
  // 3 is regular and bold together, no single style, and both flags come back as 0, as they do for
  // regular.
  qvGfxFontListTypeface::BoolFromAllow(static_cast<Allow>(3), bold, italic);
  EXPECT_EQ(bold, 0) << "a mixture is neither";
  EXPECT_EQ(italic, 0);
}

// Loading replaces the list, so "Gone" disappears. The weight of 700 becomes the bold flag 2 and
// italic becomes 4. A scaleable typeface is entered without a size even though its font was 10
// points, and a fixed one with its own height.
TEST(FontList, LoadedFromAPoolsTypefaces) {
  qvGfxAttrPool pool;
  qvGfxTypeface bold, fixed;
  bold.Name(qvString(u"Sans")), bold.Weight(700), bold.Scaleable(1);
  fixed.Name(qvString(u"Mono")), fixed.Italic(1), fixed.Height(Pt(9)), fixed.Scaleable(0);
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &bold, Pt(10)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &fixed, Pt(9)));
  qvGfxFontList list;
  list.Add(qvString(u"Gone"), Pt(8), Allow::AllowAll);
  list.LoadAttrPool(pool, 5);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Mono 9pt 4 5", "Sans scaleable 2 5"}));
}

// The selection refers to the list by address, so the list is declared first, and entries added
// after construction still count. The usual order is to fill the list, choose name and size, call
// Reconcile, and then read the size, styles and size list it settled on.
struct SelectFixture : ::testing::Test {
  qvGfxFontList list;
  qvGfxFontSelect select{&list};
  std::vector<std::string> Sizes() const {
    qvArray<qvUnitSpan> sizes;
    select.SizeList(sizes);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < sizes.Count(); ++i) out.push_back(Points(sizes[i]));
    return out;
  }
};

// The entries of the name decide what is offered. Joined, their flags are regular and bold: bold
// can be switched on and off, while italic has no entry and is turned off and disabled.
TEST_F(SelectFixture, FixedSizesOfferTheNearestAndTheirOwnList) {
  list.Add(qvString(u"Mono"), Pt(10), Allow::AllowRegular);
  list.Add(qvString(u"Mono"), Pt(12), Allow::AllowBold);
  select.Typeface(qvString(u"Mono"));
  select.Size(Pt(11));
  EXPECT_TRUE(select.Changed());
  select.Reconcile();
  EXPECT_EQ(Points(select.Size()), "10pt") << "10 and 12 are as near; the first found wins";
  EXPECT_EQ(Sizes(), (std::vector<std::string>{"10pt", "12pt"}));
  EXPECT_TRUE(select.BoldEnabled());
  EXPECT_FALSE(select.ItalicEnabled());
  EXPECT_FALSE(select.Italic()) << "no italic variant: off";
  EXPECT_FALSE(select.Changed());
  // A second Reconcile changes nothing.
  const qvGfxFontSelect before(select);
  select.Reconcile();
  EXPECT_TRUE(select == before);
  // The size list is built anew and not appended to, otherwise it would now hold four sizes.
  EXPECT_EQ(Sizes().size(), 2u);
}

// For a scaleable entry the asked size stays, even when it is not among the sizes offered, as with
// 11 against 8 and 12. With a single style in the list there is nothing to choose, so its bold and
// italic states are forced.
TEST_F(SelectFixture, AScaleableEntryKeepsTheSizeAndOffersTheHints) {
  // Hints are given through a static call, so they belong to all selections and remain after this
  // test.
  qvGfxFontSelect::SizeHint(Pt(12));
  qvGfxFontSelect::SizeHint(Pt(8));
  qvGfxFontSelect::SizeHint(Pt(12));
  list.Add(qvString(u"Mono"), Pt(0), Allow::AllowBoldItalic);
  select.Typeface(qvString(u"Mono"));
  select.Size(Pt(11));
  select.Reconcile();
  EXPECT_EQ(Points(select.Size()), "11pt");
  EXPECT_EQ(Sizes(), (std::vector<std::string>{"8pt", "12pt"})) << "ascending, no duplicates";
  EXPECT_TRUE(select.Bold()) << "only a bold italic variant: both on, neither enabled";
  EXPECT_TRUE(select.Italic());
  EXPECT_FALSE(select.BoldEnabled());
  EXPECT_FALSE(select.ItalicEnabled());
  EXPECT_EQ(select.Style(), Allow::AllowBoldItalic);
}

TEST_F(SelectFixture, OneFixedSizeIsTakenWhateverWasAsked) {
  list.Add(qvString(u"Mono"), Pt(9), Allow::AllowRegular);
  // The same name and size as the entry before, so this joins the flags and the list still holds a
  // single size.
  list.Add(qvString(u"Mono"), Pt(9), Allow::AllowBold);
  select.Typeface(qvString(u"Mono"));
  select.Size(Pt(30));
  select.Reconcile();
  EXPECT_EQ(Points(select.Size()), "9pt");
  select.SizeVariousSet();
  // Choosing Mono while Mono is selected counts as no change, so another name is chosen in
  // between.
  select.Typeface(qvString(u"Arial"));
  select.Typeface(qvString(u"Mono"));
  select.Reconcile();
  EXPECT_EQ(Points(select.Size()), "9pt") << "a various size takes the common one too";
}

// A name the list does not know restricts nothing: the size stays as asked and both styles stay
// free.
TEST_F(SelectFixture, ANameWithoutEntriesEnablesBothStyles) {
  select.Typeface(qvString(u"Nowhere"));
  select.Size(Pt(11));
  select.Bold(1);
  select.Reconcile();
  EXPECT_EQ(Points(select.Size()), "11pt");
  EXPECT_TRUE(select.BoldEnabled());
  EXPECT_TRUE(select.ItalicEnabled());
  EXPECT_TRUE(select.Bold()) << "states unchanged";
  // Italic was not set in this test and so is still mixed; with one half undecided there is no
  // single style code, and Style answers 0.
  EXPECT_TRUE(select.ItalicVarious());
  EXPECT_EQ(select.Style(), 0) << "mixed italic";
  EXPECT_EQ(select.Allow(), 15);
}

TEST_F(SelectFixture, ChangesAndResets) {
  select.Typeface(qvString(u"Mono"));
  // Reconcile clears the changed mark, which gives the checks below their starting point.
  select.Reconcile();
  select.Typeface(qvString(u"MONO"));
  EXPECT_FALSE(select.Changed()) << "the same name in other case";
  select.Size(select.Size());
  EXPECT_FALSE(select.Changed());
  // Making the name various is not counted as a change by the user of the selection.
  select.TypefaceVariousSet();
  EXPECT_TRUE(select.TypefaceVarious());
  EXPECT_FALSE(select.Changed());
  qvString text(u"x");
  select.Size(Pt(10.5));
  select.FormatSize(text);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), "10.5pt");
  select.SizeVariousSet();
  // With no common size the text is emptied; it still held "10.5pt" from the call before.
  select.FormatSize(text);
  EXPECT_EQ(text.Length(), 0u);
  select.BoldToggle();
  EXPECT_TRUE(select.Bold()) << "from mixed, toggling turns on";
  // Reset brings the states back to mixed but keeps the list the selection was made for.
  select.Reset();
  EXPECT_TRUE(select.BoldVarious());
  EXPECT_EQ(select.Size().Units(), qvUnitSpan::UnitPoint);
  EXPECT_EQ(select.List(), &list);
}

// Without a device the mapper can choose just from the pool's typefaces. The name is found
// regardless of case and the weight decides between the two of that name. The font is made at the
// requested 14 points although the pool held 10-point ones.
TEST(FontMapper, WithoutADeviceThePoolsBestTypefaceOfTheNameIsTaken) {
  qvGfxAttrPool pool;
  qvGfxTypeface bold, regular;
  bold.Name(qvString(u"Sans")), bold.Weight(700), bold.Scaleable(1);
  regular.Name(qvString(u"Sans")), regular.Weight(400), regular.Scaleable(1);
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &bold, Pt(10)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &regular, Pt(10)));
  qvGfxFontMapper mapper(&pool, nullptr);
  const qvGfxFont* f = mapper.Map(qvString(u"sans"), Pt(14), 400, 0, qvString(u""));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Weight(), 400);
  // The same object as in the pool, not an equal copy.
  EXPECT_EQ(f->Typeface(), pool.MatchingTypeface(regular));
  EXPECT_EQ(f->Height().ValueAsUnit(qvUnitSpan::UnitPoint), Pt(14).Value());
  // No typeface of that name and no device to make one: the answer is null, not a message.
  EXPECT_EQ(mapper.Map(qvString(u"Serif"), Pt(14), 400, 0, qvString(u"")), nullptr);
  // From a font: its typeface at another weight.
  const qvGfxFont* heavy = mapper.Map(f, 700, 0);
  ASSERT_NE(heavy, nullptr);
  EXPECT_EQ(heavy->Weight(), 700);
  // The pool's own font comes back itself, counted once more.
  const uint32_t fonts = pool.Fonts().Count();
  // Mapping a font the pool already holds must return the same pointer and leave the number of
  // fonts as it was.
  EXPECT_EQ(mapper.Map(f), f);
  EXPECT_EQ(pool.Fonts().Count(), fonts);
}

TEST(FontMapper, ADeviceRealisesTheRequest) {
  qvGfxRecordingDriver driver(100, 100, 300);
  qvGfxRecordingEnv env(&driver);
  // Registered before the first mapping, because substitutes are loaded at the first lookup and
  // later ones would not be seen.
  env.Substitutes({{qvString(u"Helv"), qvString(u"Sans")}});
  qvGfxAttrPool pool;
  qvGfxFontMapper mapper(&pool, &env);
  EXPECT_EQ(mapper.Env(), &env);
  driver.Take();
  const qvGfxFont* f = mapper.Map(qvString(u"Helv"), Pt(10), 400, 1, qvString(u""));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(f->Name())), "Sans") << "the device's face";
  EXPECT_TRUE(f->Italic());
  EXPECT_EQ(pool.Typefaces().Count(), 1u);
  // One attachment covers the whole request, and the count below shows that it was given back.
  EXPECT_EQ(driver.Attaches(), 1);
  EXPECT_EQ(env.AttachCount(), 0);
  // A pool bound to the environment adds through its own reconciling.
  qvGfxAttrPool bound;
  bound.Env(&env);
  // No environment is passed, so the mapper takes over the one the pool is bound to.
  qvGfxFontMapper second(&bound, nullptr);
  EXPECT_EQ(second.Env(), &env) << "taken from the pool";
  EXPECT_NE(second.Map(qvString(u"Mono"), Pt(12), 700, 0, qvString(u"")), nullptr);
  EXPECT_EQ(bound.Fonts().Count(), 1u);
}

TEST(FontMapper, Failures) {
  qvGfxRecordingDriver driver(100, 100, 300);
  // "other" is given a class code of its own, while "same" is of the same class as "env" but a
  // different object. The first leads to 17769, the second to 17768.
  qvGfxRecordingEnv env(&driver), other(&driver, 0, 0x7F61), same(&driver);
  qvGfxAttrPool pool;
  pool.Env(&env);
  const qvGfxFont noTypeface;
  // Each call builds its own mapper, so a case that raises leaves nothing behind for the next.
  struct Case {
    const char* what;
    std::function<void()> call;
    uint16_t message;
  } cases[] = {
      {"no pool", [] { qvGfxFontMapper().Map(qvString(u"Sans"), Pt(10), 400, 0, qvString(u"")); }, 17768},
      {"given no pool", [] { qvGfxFontMapper().AttrPool(nullptr); }, 17768},
      {"a pool of another environment", [&] { qvGfxFontMapper(&pool, &same); }, 17768},
      {"environments of other classes",
       [&] {
         // The mapper starts with the pool's environment and is then handed one of another class.
         qvGfxFontMapper m(&pool, nullptr);
         m.Env(&other);
         m.Map(qvString(u"Sans"), Pt(10), 400, 0, qvString(u""));
       },
       17769},
      {"a font without a typeface", [&] { qvGfxFontMapper(&pool, nullptr).Map(&noTypeface, 400, 0); }, 17748},
  };
  for (const Case& c : cases) EXPECT_EQ(GfxRaised(c.call), c.message) << c.what;
}

}  // namespace
