// The driver's object cache (least recently used first) and the arc geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/graphics/arc.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/recording_driver.h"

namespace {

// A resource that tells the test when it is deleted.
struct CountedResource : qvGfxCacheObj {
  // The destructor writes through this pointer, so the counter must outlive the resource. The
  // tests declare it before the driver for that reason.
  explicit CountedResource(int* deleted) : deleted_(deleted) {}
  ~CountedResource() override { ++*deleted_; }
  int* deleted_;
};

// Index 0 is the least recently used entry, the next to be evicted, so the order of the result
// matters in the checks as much as its contents.
std::vector<const qvGfxDevObj*> Keys(const qvGfxRecordingDriver& d) {
  std::vector<const qvGfxDevObj*> out;
  for (uint32_t i = 0; i < d.CacheCount(); ++i) out.push_back(d.CacheKey(i)->DevObj());
  return out;
}

TEST(Cache, EvictsTheLeastRecentlyUsed) {
  int deleted = 0;
  qvGfxRecordingDriver d(10, 10, 100);
  d.CacheSize(2);
  // The colours are declared after the driver and therefore die before it, while it is still there
  // to drop their entries.
  qvGfxColour a, b, c;
  d.CacheAdd(new qvGfxCacheItem(&a), new CountedResource(&deleted));
  d.CacheAdd(new qvGfxCacheItem(&b), new CountedResource(&deleted));
  // A lookup matches the object that the key names, so a temporary key will do. It also moves the
  // entry to the young end; without this call a, not b, would be evicted next.
  ASSERT_NE(d.CacheFind(qvGfxCacheItem(&a)), nullptr);  // a is now the most recent
  // The third entry exceeds the size of 2. The oldest one, for b, goes, its resource is deleted,
  // and b's link to the driver is cleared.
  d.CacheAdd(new qvGfxCacheItem(&c), new CountedResource(&deleted));
  EXPECT_EQ(Keys(d), (std::vector<const qvGfxDevObj*>{&a, &c}));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(b.Driver(), nullptr);
  EXPECT_EQ(a.Driver(), &d);
  EXPECT_EQ(d.CacheFind(qvGfxCacheItem(&b)), nullptr);
}

TEST(Cache, EvictionKeepsAnObjectThatAYoungerEntryNames) {
  qvGfxRecordingDriver d(10, 10, 100);
  d.CacheSize(2);
  qvGfxColour a, b;
  d.CacheAdd(new qvGfxCacheItem(&a), nullptr);
  // The same object may have several entries. Adding b evicts the older entry for a, but the
  // younger one still names a, so the link from a to the driver must stay.
  d.CacheAdd(new qvGfxCacheItem(&a), nullptr);
  d.CacheAdd(new qvGfxCacheItem(&b), nullptr);
  EXPECT_EQ(Keys(d), (std::vector<const qvGfxDevObj*>{&a, &b}));
  EXPECT_EQ(a.Driver(), &d);
}

TEST(Cache, SizeChangesOnlyWhileEmptyAndTypesSurvive) {
  qvGfxRecordingDriver d(10, 10, 100);
  qvGfxColour colour;
  qvGfxFillAttr fill;
  qvGfxLineAttr line;
  d.CacheAdd(new qvGfxCacheItem(&colour), nullptr);
  // With an entry in the cache the new size is ignored and the size of 50 stays.
  d.CacheSize(10);
  EXPECT_EQ(d.CacheSize(), 50u);
  d.CacheAdd(new qvGfxCacheItem(&fill), nullptr);
  d.CacheAdd(new qvGfxCacheItem(&line), nullptr);
  d.CacheAdd(new qvGfxCacheItem(&fill), nullptr);
  // Attaching makes the default line the current one, and the removal that follows must not
  // disturb it even though it drops the entry of another line.
  d.Attach(0);
  // 0x4409 is the type of a fill attribute. Both fill entries stay, in their order, while the
  // colour and the line go.
  d.CacheRemoveAllButType(0x4409);
  EXPECT_EQ(Keys(d), (std::vector<const qvGfxDevObj*>{&fill, &fill}));
  EXPECT_EQ(colour.Driver(), nullptr);
  EXPECT_EQ(d.LineAttr(), qvGfxLineAttr::DefaultLine());
  d.CacheRemoveAll();
  EXPECT_EQ(d.CacheCount(), 0u);
  // The cache is empty now, so this size is accepted. Sixty entries are then more than the former
  // 50 could hold.
  d.CacheSize(0);
  for (int i = 0; i < 60; ++i) d.CacheAdd(new qvGfxCacheItem(&colour), nullptr);
  EXPECT_EQ(d.CacheCount(), 60u) << "size 0 is unlimited";
}

TEST(Cache, ADyingObjectLeavesTheCache) {
  int deleted = 0;
  qvGfxRecordingDriver d(10, 10, 100);
  {
    // The inner scope destroys the line while the driver is still alive. The line is both current
    // and cached, so its end has to clear two references in the driver.
    qvGfxLineAttr line;
    d.LineAttr(&line);
    d.CacheAdd(new qvGfxCacheItem(&line), new CountedResource(&deleted));
  }
  EXPECT_EQ(d.CacheCount(), 0u);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(d.LineAttr(), qvGfxLineAttr::DefaultLine()) << "the current line was the dead one";
}

TEST(Arc, CentreRadiusAndAngles) {
  // The default unit is static state shared by the tests, so it is set here and not left to
  // whatever ran before.
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  struct Case {
    qvCoordPair start, end;
    double sweep;
    const char* centre;
    int32_t radius;
    double startAngle, endAngle;
  } cases[] = {
      {Pt3(0, 0), Pt3(144000, 0), 180, "72000,0", 72000, 0, M_PI},
      {Pt3(0, 0), Pt3(144000, 0), 180.9, "72000,0", 72000, 0, M_PI},   // whole degrees
      {Pt3(0, 0), Pt3(72000, -72000), 90, "72000,0", 72000, M_PI / 2, M_PI},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvCoordPair centre;
    qvUnitSpan radius;
    double a0 = 0, a1 = 0;
    GfxCalcArc(cases[i].start, cases[i].end, qvAngle(cases[i].sweep), centre, radius, a0, a1);
    EXPECT_EQ(GfxText(centre), cases[i].centre) << i;
    EXPECT_EQ(radius.Value(), cases[i].radius) << i;
    // fmod takes off whole turns, so an angle that comes back as a full turn or more still
    // compares.
    EXPECT_NEAR(std::fmod(a0, 2 * M_PI), cases[i].startAngle, 1e-6) << i;
    EXPECT_NEAR(std::fmod(a1, 2 * M_PI), cases[i].endAngle, 1e-6) << i;
  }
  struct Bad {
    qvCoordPair start, end;
    double sweep;
  } bad[] = {{Pt3(5, 5), Pt3(5, 5), 90}, {Pt3(0, 0), Pt3(1, 0), 0}, {Pt3(0, 0), Pt3(1, 0), 0.7}};
  for (size_t i = 0; i < std::size(bad); ++i) {
    qvCoordPair centre;
    qvUnitSpan radius;
    double a0 = 0, a1 = 0;
    EXPECT_EQ(GfxRaised([&] { GfxCalcArc(bad[i].start, bad[i].end, qvAngle(bad[i].sweep), centre, radius, a0, a1); }),
              17458)
        << i;
  }
}

}  // namespace
