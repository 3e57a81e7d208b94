// The attribute pool: sharing by value, user counts, fonts with their typefaces, binding
// to an environment, copying and the record.
#include <gtest/gtest.h>

#include "lib/graphics/pool.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/recording_driver.h"

namespace {

// Checks that a pool hands out one shared object per distinct value and keeps a user count beside
// each entry. The tests add attributes by value to a local pool, then look at the returned
// pointers, the list counts and the user counts. Adding a font also touches the typeface list, so
// font tests check both lists together. Expected failures run inside GfxRaised, which yields the
// raised code for comparison. Face supplies scaleable typefaces, so qvGfxTypeface::Equivalent
// leaves their heights out of the comparison.
qvGfxTypeface Face(const char16_t* name, int weight) {
  qvGfxTypeface t;
  t.Name(qvString(name));
  t.Weight(weight);
  t.Scaleable(1);
  return t;
}

TEST(Pool, EquivalentColoursShareOneObject) {
  qvGfxAttrPool pool;
  const qvGfxColour* a = pool.AddAttr(qvGfxColour(100, 0, 0, 100));
  EXPECT_EQ(pool.AddAttr(qvGfxColour(100, 0, 0, 100)), a);
  EXPECT_EQ(pool.AddAttr(qvGfxColour(255, 0, 0, 255)), a) << "another scale, the same colour";
  // A name does not make a colour distinct: the named red joins the same entry, which makes four
  // adds and four users of one object.
  qvGfxColour named(100, 0, 0, 100);
  named.Name(qvString(u"red"));
  EXPECT_EQ(pool.AddAttr(named), a);
  EXPECT_EQ(pool.Colours().Count(), 1u);
  EXPECT_EQ(pool.Colours().Users(0), 4u);
}

TEST(Pool, RemovingCountsDownAndClosesTheGap) {
  qvGfxAttrPool pool;
  // The two fills differ only in the second argument, 10 against 20, which is enough to keep them
  // as separate entries.
  const qvGfxFillAttr* first = pool.AddAttr(qvGfxFillAttr(qvGfxAttr::StyleSolid, 10, qvGfxColour::Black(), qvGfxColour::White()));
  const qvGfxFillAttr* second = pool.AddAttr(qvGfxFillAttr(qvGfxAttr::StyleSolid, 20, qvGfxColour::Black(), qvGfxColour::White()));
  const qvGfxFillAttr copy(*first);
  EXPECT_EQ(GfxRaised([&] { pool.RemoveAttr(copy); }), 17729) << "a copy is not the pooled object";
  // The first fill has one user, so this removal drops the entry itself and moves the second fill
  // from index 1 to index 0. Indices held across a removal go stale, while the pointer to the
  // second fill stays good.
  pool.RemoveAttr(*first);
  ASSERT_EQ(pool.FillAttrs().Count(), 1u);
  EXPECT_EQ(pool.FillAttrs().Item(0), second) << "the next item takes the freed index";
  const qvGfxFillAttr* out = nullptr;
  // Taking a reference by index counts as a use, so the second fill goes from one user to two.
  pool.AddRef(0, out);
  EXPECT_EQ(out, second);
  EXPECT_EQ(pool.FillAttrs().Users(0), 2u);
  EXPECT_EQ(GfxRaised([&] { pool.AddRef(1, out); }), 17729) << "an index equal to the count";
}

TEST(Pool, FontsCountTheirTypefaces) {
  qvGfxAttrPool pool;
  const qvGfxTypeface sans = Face(u"Sans", 400);
  // The caller's typeface is never added by hand: adding the font pools an equivalent of it and
  // counts one user there. The second font finds that entry and raises the count to 2.
  const qvGfxFont* ten = pool.AddAttr(qvGfxFont(pool.DevInfo(), &sans, In3(10000)));
  const qvGfxFont* twelve = pool.AddAttr(qvGfxFont(pool.DevInfo(), &sans, In3(12000)));
  ASSERT_EQ(pool.Typefaces().Count(), 1u);
  EXPECT_EQ(pool.Typefaces().Users(0), 2u);
  EXPECT_EQ(ten->Typeface(), pool.Typefaces().Item(0)) << "pooled fonts point at the pooled typeface";
  pool.RemoveAttr(*ten);
  EXPECT_EQ(pool.Typefaces().Count(), 1u) << "the typeface stays for the other font";
  // AddPointer succeeds only for an object the pool holds, and it counts the font's typeface up
  // too: 1 left after the removal, plus 1, gives 2.
  EXPECT_EQ(pool.AddPointer(twelve), 1);
  EXPECT_EQ(pool.Typefaces().Users(0), 2u);
  // This font has the same values as the pooled one but another address, so both calls below must
  // refuse it. The raise has to come before any typeface count is touched.
  const qvGfxFont stray(pool.DevInfo(), &sans, In3(12000));
  EXPECT_EQ(pool.AddPointer(&stray), 0);
  EXPECT_EQ(GfxRaised([&] { pool.RemoveAttr(stray); }), 17729);
  EXPECT_EQ(pool.Typefaces().Users(0), 2u) << "a font not pooled counts no typeface down";
  EXPECT_EQ(GfxRaised([&] { pool.AddAttr(qvGfxFont()); }), 17748);
}

TEST(Pool, MatchingTypefaceByScore) {
  qvGfxAttrPool pool;
  const qvGfxTypeface bold = Face(u"Sans", 700), regular = Face(u"Sans", 400);
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &bold, In3(10000)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &regular, In3(10000)));
  // The regular face agrees in everything and scores 42. The bold one loses 5 for its weight and
  // scores 37. The lower-case name still matches, since a differing name would score 0.
  EXPECT_EQ(pool.MatchingTypeface(Face(u"sans", 400))->Weight(), 400);
  // Weight 500 differs from both 700 and 400, so each face scores 37 and the one pooled first, the
  // bold, is returned.
  EXPECT_EQ(pool.MatchingTypeface(Face(u"sans", 500))->Weight(), 700) << "equal scores: the first";
  EXPECT_EQ(pool.MatchingTypeface(Face(u"Serif", 400)), nullptr);
}

TEST(Pool, ABoundPoolKeepsTheDevicesColour) {
  qvGfxRecordingDriver driver(100, 100, 100);
  qvGfxRecordingEnv env(&driver);
  // The device shows every red as pure red on its own scale.
  driver.MapColour([](const qvGfxColour& c) { return c.R() > 0 ? qvGfxColour(255, 0, 0, 255) : c; });
  qvGfxAttrPool pool;
  pool.Env(&env);
  const qvGfxColour* device = pool.AddAttr(qvGfxColour(100, 0, 0, 100));
  EXPECT_EQ(device->DriverId(), 0x4416);
  // Half red differs from the first colour as requested, but the device maps it to the same pure
  // red. The lookup therefore has to work on the device's answer, or the pool would hold two
  // entries here.
  EXPECT_EQ(pool.AddAttr(qvGfxColour(50, 0, 0, 100)), device) << "reconciled to the pooled device colour";
  EXPECT_EQ(pool.Colours().Count(), 1u);
  EXPECT_EQ(pool.Colours().Users(0), 2u);
  // The adds must not leave the environment's driver attached.
  EXPECT_EQ(env.AttachCount(), 0);
  EXPECT_EQ(pool.DevInfo().DotsPerInch(), 100) << "the environment's device";
}

TEST(Pool, BindingRegeneratesFonts) {
  qvGfxRecordingDriver driver(100, 100, 300);
  qvGfxRecordingEnv env(&driver);
  qvGfxAttrPool pool;
  qvGfxTypeface mono = Face(u"Mono", 400), sans = Face(u"Sans", 400);
  mono.Width(In3(5000)), mono.Height(In3(10000)), mono.Pitch(qvGfxTypeface::PitchFixed);
  sans.Width(In3(5000)), sans.Height(In3(10000)), sans.Pitch(qvGfxTypeface::PitchVariable);
  // Both pointers are taken before the pool is bound and read again afterwards, so binding has to
  // regenerate the fonts in place rather than replace the objects.
  const qvGfxFont* m = pool.AddAttr(qvGfxFont(pool.DevInfo(), &mono, In3(10000)));
  const qvGfxFont* s = pool.AddAttr(qvGfxFont(pool.DevInfo(), &sans, In3(10000)));
  EXPECT_EQ(m->Width().Value(), 0) << "one dot to the inch, rounding every width";
  EXPECT_EQ(s->Width().Value(), 0);
  pool.Env(&env);
  // The device rounds unless exempt; fonts whose pitch is not variable are exempt.
  EXPECT_EQ(m->Width().Value(), 5000) << "fixed pitch keeps its width";
  // One inch is 72000 units, so a dot at 300 to the inch is 240. 5000 / 240 is 20.8, which rounds
  // to 21 dots, or 5040.
  EXPECT_EQ(s->Width().Value(), 5040) << "at 300 dots per inch the width rounds to 21 dots";
  EXPECT_EQ(m->DevInfo().DotsPerInch(), 300);
}

TEST(Pool, CopyingMergesEquivalentItems) {
  qvGfxAttrPool pool;
  pool.AddAttr(qvGfxColour(100, 0, 0, 100));
  pool.AddAttr(qvGfxColour(0, 100, 0, 100));
  qvGfxColour again(0, 255, 0, 255);
  // A third colour made equivalent to the second after it was pooled (as an archive
  // written elsewhere can hold two equal items): the copy merges them and holds two.
  const qvGfxColour* distinct = pool.AddAttr(qvGfxColour(0, 0, 100, 100));
  // Changing the object behind the pool's back skips the lookup, so the source goes on holding
  // three entries.
  const_cast<qvGfxColour*>(distinct)->SetRGB(0, 255, 0, 255);
  const qvGfxAttrPool copy(pool);
  EXPECT_EQ(pool.Colours().Count(), 3u);
  EXPECT_EQ(copy.Colours().Count(), 2u);
  EXPECT_EQ(copy.Colours().Users(1), 2u);
  EXPECT_TRUE(copy.Colours().Item(1)->Equivalent(again));
}

TEST(Pool, RecordReadsBackIntoANewPool) {
  qvGfxAttrPool pool;
  pool.DevInfo(qvGfxDevInfo(0x4416, 600, qvGfxDevInfo::DotRound));
  pool.AddAttr(qvGfxColour(10, 20, 30, 100));
  // The second add gives this colour two users, so the check below for one user shows that the
  // counts are not carried over by the record.
  pool.AddAttr(qvGfxColour(10, 20, 30, 100));
  pool.AddAttr(qvGfxColour::Gray());
  pool.AddAttr(qvGfxLineAttr());
  pool.AddAttr(qvGfxFillAttr(qvGfxAttr::StyleHatchCross, 50, qvGfxColour(1, 2, 3, 100), qvGfxColour::White()));
  pool.AddAttr(qvGfxTextAttr());
  const qvGfxTypeface serif = Face(u"Serif", 400), sans = Face(u"Sans", 700);
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &serif, In3(10000)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &sans, In3(12000)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &serif, In3(14000)));
  // With flags 1 the reader creates the object from the type in the record; with 0 the bytes are
  // read into a pool that already exists.
  for (unsigned long flags : {0ul, 1ul}) {
    const std::string bytes = GfxRecord(pool, flags);
    std::unique_ptr<qvArchObj> typed;
    qvGfxAttrPool plain;
    if (flags) typed = GfxReadByType(bytes);
    else GfxReadRecord(plain, bytes);
    ASSERT_TRUE(!flags || (typed && typed->Type() == 0x4406)) << flags;
    const qvGfxAttrPool& back = flags ? *static_cast<qvGfxAttrPool*>(typed.get()) : plain;
    EXPECT_EQ(back.DevInfo().DotsPerInch(), 600) << flags;
    ASSERT_EQ(back.Colours().Count(), 2u) << flags;
    EXPECT_TRUE(back.Colours().Item(0)->Equivalent(qvGfxColour(10, 20, 30, 100))) << flags;
    EXPECT_EQ(back.Colours().Users(0), 1u) << flags << ": one user, the pool's own";
    EXPECT_EQ(back.Colours().Item(1)->Id(), 1u) << flags;
    EXPECT_EQ(back.LineAttrs().Count(), 1u) << flags;
    EXPECT_TRUE(back.FillAttrs().Item(0)->Equivalent(*pool.FillAttrs().Item(0))) << flags;
    ASSERT_EQ(back.Typefaces().Count(), 2u) << flags;
    ASSERT_EQ(back.Fonts().Count(), 3u) << flags;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(back.Fonts().Item(i)->Equivalent(*pool.Fonts().Item(i))) << flags << " font " << i;
      // Fonts 0 and 2 share the serif face at index 0, and font 1 uses the sans face at index 1.
      // Comparing pointers proves that the fonts were linked to the new pool's own typefaces.
      EXPECT_EQ(back.Fonts().Item(i)->Typeface(), back.Typefaces().Item(i == 1 ? 1 : 0)) << flags << " font " << i;
      EXPECT_EQ(back.Fonts().Users(i), 1u) << flags;
    }
    // Two fonts use this typeface, yet it starts with one user just as the fonts do. Font users
    // are added later, as references are resolved.
    EXPECT_EQ(back.Typefaces().Users(0), 1u) << flags;
    // References written as indices resolve and add their users.
    const qvGfxFont* third = nullptr;
    const_cast<qvGfxAttrPool&>(back).AddRef(2, third);
    EXPECT_EQ(third->Height().Value(), 14000) << flags;
    EXPECT_EQ(back.Typefaces().Users(0), 2u) << flags;
  }
}

TEST(Pool, ReadingIntoAPoolThatHoldsFonts) {
  qvGfxAttrPool source;
  const qvGfxTypeface serif = Face(u"Serif", 400);
  source.AddAttr(qvGfxFont(source.DevInfo(), &serif, In3(10000)));
  qvGfxAttrPool target;
  const qvGfxTypeface old = Face(u"Old", 400);
  target.AddAttr(qvGfxFont(target.DevInfo(), &old, In3(9000)));
  target.AddAttr(qvGfxFont(target.DevInfo(), &old, In3(8000)));
  // Reading replaces the contents instead of merging: the two old fonts go, and the one from the
  // source remains.
  GfxReadRecord(target, GfxRecord(source, 0));
  ASSERT_EQ(target.Fonts().Count(), 1u);
  EXPECT_EQ(std::string(static_cast<const char*>(target.Fonts().Item(0)->Name())), "Serif");
}

}  // namespace
