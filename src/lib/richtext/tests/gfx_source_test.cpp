// The text graphic source: reconciling fonts, the mapper's own pool, and a text pool's
// source taking the place of what was set before.
#include <gtest/gtest.h>

#include "lib/richtext/attr_pool.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/textlayout/gfx_source.h"

namespace {

TEST(TextGfxSource, ReconcilingFonts) {
  FontWorld w;
  const qvGfxFont* pooled = w.mapper.Map(qvString(u"Arial"), Pt(12), 400, 0, qvString(u""));
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(qvTextGfxSource().ReconcileFont(nullptr), nullptr);
  EXPECT_EQ(qvTextGfxSource().ReconcileFont(pooled), pooled) << "neither mapper nor pool: the font given";
  EXPECT_EQ(qvTextGfxSource(&w.mapper).ReconcileFont(pooled), pooled) << "the mapper's own font, counted again";
  qvGfxAttrPool other;
  // With only a pool behind it, the source looks for an equal font there instead of handing back
  // the caller's pointer, so the result differs by address but compares equal by value.
  const qvGfxFont* copy = qvTextGfxSource(&other).ReconcileFont(pooled);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, pooled) << "another pool holds its own copy";
  EXPECT_TRUE(*copy == *pooled);
}

TEST(TextGfxSource, TheMappersPoolWinsAndATextPoolReplacesBoth) {
  FontWorld w;
  qvGfxAttrPool other;
  // The source is given a mapper and a different pool at once, and Pool() answers with the
  // mapper's.
  const qvTextGfxSource both(&w.mapper, &other);
  EXPECT_EQ(both.Pool(), &w.pool);
  EXPECT_EQ(qvTextGfxSource(nullptr, &other).Pool(), &other);
  qvTextAttrPool textPool(&other);
  qvTextGfxSource s(&w.mapper);
  // Setting the text pool drops the mapper given at construction and moves Pool() to the graphic
  // pool under the text pool, the same state as building from the text pool directly.
  s.TextAttrPool(&textPool);
  EXPECT_EQ(s.Mapper(), nullptr);
  EXPECT_EQ(s.Pool(), &other);
  EXPECT_EQ(s.TextAttrPool(), &textPool);
  EXPECT_TRUE(s != both);
  EXPECT_TRUE(s == qvTextGfxSource(&textPool));
}

}  // namespace
