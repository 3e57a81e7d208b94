// The embedded barcode in a text display: an edit of its data remeasures and repaints it,
// the anchors' shared size spans, equality, drawing like the barcode, the blank anchor,
// the data field's copies and the undo context.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "lib/core/qvexception.h"
#include "lib/graphics/testing/host_standins.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/platform/undo.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"
#include "lib/textlayout/tests/line_fixture.h"

namespace {

using namespace barcode_base_test;

// "ab", an embedded digit barcode, "cd" in a label of 12-point Liberation Sans, shown by
// a display whose host records what it is asked to repaint.
struct Embedded {
  explicit Embedded(const char16_t* data) : label(qvTextStream(), &sans.mapper, &sans.pool) {
    DigitCode b;
    AppendData(b, data);
    Fill(label, u"abcd", sans.attr);
    qvTextPosn at(&label, CharIndex(label, 2), qvTextPosnBase::PosnAdvance);
    const qvBcEmbed anchor(b);
    at.Insert(&anchor);
    qvPtrArray<qvTextEmbed*> objects;
    label.EnumEmbed(objects);
    embed = objects.Count() == 1 ? dynamic_cast<qvBcEmbed*>(objects[0]) : nullptr;
    display = label.CreateDisplay(&host);
    host.invalidated.clear();
  }
  qvBarcode& Barcode() { return *embed->Barcode(); }
  int32_t ExtentWidth() const {
    const qvRect* e = display->Extent();
    return e ? (e->Right() - e->Left()).ValueAsUnit(qvUnitSpan::UnitInch) : -1;
  }
  // The bars a drawing of the display fills (the text fills no background here).
  std::vector<std::string> DrawnBars() {
    qvGfxRecordingDriver driver(2550, 3300, 300);
    qvGfxRecordingEnv env(&driver);
    display->GfxDraw(env, static_cast<const qvTextRange*>(nullptr));
    std::vector<std::string> bars;
    for (const std::string& l : driver.Log())
      if (l.rfind("fill ", 0) == 0) bars.push_back(l.substr(0, l.find(" = ")));
    return bars;
  }

  SansFont sans;
  qvTextLabel label;
  qvGfxRecordingConnect host;
  qvBcEmbed* embed = nullptr;
  qvTextDisplay* display = nullptr;
};

// An edit that widens the barcode reformats the display, which repaints; an edit that
// keeps its size repaints the object where it stands. The next drawing shows the edit.
TEST(BarcodeEmbed, EditingTheDataRemeasuresAndRepaints) {
  Embedded e(u"12");
  ASSERT_NE(e.embed, nullptr);
  EXPECT_EQ(e.Barcode().Embed(), e.embed);
  const int32_t before = e.ExtentWidth();
  const std::vector<std::string> bars = e.DrawnBars();
  ASSERT_GE(bars.size(), 2u);

  AppendData(e.Barcode(), u"3");  // one wide bar and a narrow space more
  EXPECT_EQ(e.ExtentWidth() - before, kWide + kNarrow);
  EXPECT_FALSE(e.host.invalidated.empty());
  const std::vector<std::string> wider = e.DrawnBars();
  EXPECT_EQ(wider.size(), bars.size() + 1);

  // A letter the code does not encode: the same size, so the object's own place is
  // repainted, from the end of "ab" over the barcode's width and height.
  e.host.invalidated.clear();
  AppendData(e.Barcode(), u"x");
  ASSERT_EQ(FieldText(e.Barcode().Field()), "123x");
  EXPECT_EQ(e.ExtentWidth() - before, kWide + kNarrow);
  ASSERT_FALSE(e.host.invalidated.empty());
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(e.host.invalidated.back().c_str(), "%d,%d %d,%d", &left, &top, &right, &bottom), 4)
      << e.host.invalidated.back();
  EXPECT_EQ(left, SansFont::Width(u"ab"));
  EXPECT_EQ(right - left, 2 * (kWide + kNarrow) + 2 * kNarrow);  // 1 2 3: wide, narrow, wide
  EXPECT_EQ(bottom - top, kBarHeight);
  EXPECT_EQ(e.DrawnBars(), wider);
}

TEST(BarcodeEmbed, SizesShareOneSpanAndAnchorsNeverCompareEqual) {
  DigitCode a, b;
  AppendData(a, u"11");
  AppendData(b, u"222");
  const qvBcEmbed first(a), second(b), twin(a);
  const qvUnitSpan& w1 = first.Width();
  const qvUnitSpan& w2 = second.Width();
  EXPECT_EQ(&w1, &w2);
  EXPECT_EQ(w1.Value(), 3 * 2 * kNarrow);
  EXPECT_EQ(&first.Height(), &twin.Height());
  EXPECT_EQ(first.IsEqual(&twin), 0);
  EXPECT_EQ(first.IsEqual(&first), 0);
}

// An anchor draws what its barcode draws; it owns a clone, so a later change of the
// barcode it was made from leaves it as it was.
TEST(BarcodeEmbed, DrawsLikeItsBarcodeAndOwnsAClone) {
  const auto drawing = [](const std::function<void(qvGfxEnv&)>& draw) {
    qvGfxRecordingDriver driver(2550, 3300, 300);
    qvGfxRecordingEnv env(&driver);
    draw(env);
    return driver.Take();
  };
  DigitCode b;
  AppendData(b, u"9081");
  qvBcEmbed anchor(b);
  const auto fromBarcode = drawing([&](qvGfxEnv& env) { b.GfxDraw(env); });
  EXPECT_EQ(drawing([&](qvGfxEnv& env) { anchor.GfxDraw(env); }), fromBarcode);
  EXPECT_EQ(drawing([&](qvGfxEnv& env) { anchor.GfxDrawArea(env, qvRect()); }), fromBarcode);
  AppendData(b, u"7");
  EXPECT_EQ(drawing([&](qvGfxEnv& env) { anchor.GfxDraw(env); }), fromBarcode);
  EXPECT_EQ(FieldText(anchor.Barcode()->Field()), "9081");

  // Copies and clones own clones of their own.
  const qvBcEmbed copy(anchor);
  std::unique_ptr<qvTextEmbed> clone(anchor.Clone());
  auto* cloned = dynamic_cast<qvBcEmbed*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(copy.Barcode(), anchor.Barcode());
  EXPECT_NE(cloned->Barcode(), anchor.Barcode());
  EXPECT_EQ(cloned->Barcode()->Embed(), cloned);
  EXPECT_EQ(FieldText(cloned->Barcode()->Field()), "9081");
  qvBcEmbed assigned(DigitCode{});
  assigned = anchor;
  EXPECT_EQ(FieldText(assigned.Barcode()->Field()), "9081");
  EXPECT_EQ(assigned.Barcode()->Embed(), &assigned);
}

// The blank anchor a reader starts from: no size, no drawing, a blank clone, no record.
TEST(BarcodeEmbed, AnchorWithoutBarcode) {
  const qvObj* proto = qvObj::RegistryLookup(qvBcType::kEmbed);
  ASSERT_NE(proto, nullptr);
  std::unique_ptr<qvBcEmbed> blank(dynamic_cast<qvBcEmbed*>(proto->NewInstance()));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->Barcode(), nullptr);
  EXPECT_EQ(blank->Width().Value(), 0);
  EXPECT_EQ(blank->Height().Value(), 0);
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  blank->GfxDraw(env);
  EXPECT_TRUE(driver.Log().empty());
  std::unique_ptr<qvTextEmbed> clone(blank->Clone());
  ASSERT_NE(dynamic_cast<qvBcEmbed*>(clone.get()), nullptr);
  EXPECT_EQ(dynamic_cast<qvBcEmbed*>(clone.get())->Barcode(), nullptr);
  blank->GfxSource(qvTextGfxSource());
  blank->UndoContext(nullptr);
  uint16_t raised = 0;
  try {
    qvTextStream s;
    s.Append(blank.get());
    GfxRecordStream out;
    s.Serialize(&out.s, 0);
  } catch (const qvExFull& ex) {
    raised = ex.FirstResId();
  }
  EXPECT_EQ(raised, qvBcMsg::kEmbedWithoutBarcode);
  DigitCode b;
  *blank = qvBcEmbed(b);
  ASSERT_NE(blank->Barcode(), nullptr);
  EXPECT_EQ(blank->Barcode()->Embed(), blank.get());
}

TEST(BarcodeEmbed, DataFieldCopiesAndTheUndoContext) {
  DigitCode b;
  const qvBcField copy(*b.Field());
  EXPECT_EQ(copy.Barcode(), nullptr);
  qvBcField assigned;
  assigned = *b.Field();
  EXPECT_EQ(assigned.Barcode(), &b);
  std::unique_ptr<qvTextField> clone(b.Field()->Clone());
  ASSERT_NE(dynamic_cast<qvBcField*>(clone.get()), nullptr);
  EXPECT_EQ(dynamic_cast<qvBcField*>(clone.get())->Barcode(), nullptr);

  qvBcEmbed anchor(b);
  qvUndoContext context;
  anchor.UndoContext(&context);
  EXPECT_EQ(anchor.Barcode()->Field()->Context(), &context);
  anchor.UndoContext(nullptr);
  EXPECT_EQ(anchor.Barcode()->Field()->Context(), nullptr);
}

}  // namespace
