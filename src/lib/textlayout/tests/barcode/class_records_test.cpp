// Every concrete barcode class through its prototype: written with its type id and read
// back as an object of the same class (the prototype's new instance), which validates,
// measures and draws exactly as the original; a clone does the same. EAN/UPC clones go
// back to the default module widths, assignment and archives keep the source's.
#include <gtest/gtest.h>

#include <memory>

#include "lib/graphics/testing/record_stream.h"
#include "lib/textlayout/bc_code128.h"
#include "lib/textlayout/bc_code39_codabar.h"
#include "lib/textlayout/bc_postal.h"
#include "lib/textlayout/bc_two_of_five.h"
#include "lib/textlayout/bc_upcean.h"
#include "lib/textlayout/tests/barcode/class_drawing.h"

namespace {

using namespace barcode_class_test;

// One row of the round-trip table. The type must equal what the made object's Type() returns, or
// the test stops at that row.
struct Sample {
  uint16_t type;
  MakeBarcode make;
  // The text as entered, with no check digit or fill added: it is compared with Field() after
  // reading back, not with the validated text.
  std::u16string data;
};

// Built once, on the first call, and kept until the program ends, so the loop can call this on
// every pass and hold a reference to a row.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {19291, Make<qvBc128ALG>(), u"AB\tc"},
      {19290, Make<qvBc128ANORM>(), u"AB\tc"},
      {19280, Make<qvBc128BLG>(), u"Ab1"},
      {19281, Make<qvBc128BNORM>(), u"Ab1"},
      {19278, Make<qvBc128CLG>(), u"12345"},
      {19277, Make<qvBc128CSM>(), u"12345"},
      // Read back, the machine-read kind still encodes digit pairs (set C).
      {19275, [](const qvString& d) { return std::make_unique<qvBc128CM>(1, d); }, u"12345"},
      {19276, Make<qvBc128CMNoCheck>(), u"12345"},
      {19282, Make<qvBcUc128C>(), u"00123456789012345"},
      {19253, Make<qvBc25IndNoCheck>(), u"1234"},
      {19254, Make<qvBc25IndCheck>(), u"1234"},
      {19255, Make<qvBc25MtxCheck>(), u"1234"},
      {19256, Make<qvBc25MtxNoCheck>(), u"1234"},
      {19257, Make<qvBc25IntCheck>(), u"1234"},
      {19258, Make<qvBc25IntNoCheck>(), u"1234"},
      {19263, Make<qvBc39CpNoCheck>(), u"AB-1"},
      {19261, Make<qvBc39MdNoCheck>(), u"AB-1"},
      {19262, Make<qvBc39LgNoCheck>(), u"AB-1"},
      {19265, Make<qvBc39SmCheck>(), u"AB-1"},
      {19260, Make<qvBc39SmNoCheck>(), u"AB-1"},
      {19268, Make<qvBcCodabr>(), u"1234"},
      {19273, Make<qvBcEan13Check>(), u"400638133393"},
      {19285, Make<qvBcEan8Check>(), u"9638507"},
      {19271, Make<qvBcUpcCheck>(), u"03600029145"},
      {19286, Make<qvBcZip>(), u"12345"},
      {19287, Make<qvBcZip4>(), u"123456789"},
      {19288, Make<qvBcZipDpbc>(), u"12345678901"},
  };
  return samples;
}

// The same class, valid text, size and bars.
void ExpectSameSymbol(qvBarcode& a, qvBarcode& b, const std::string& where) {
  EXPECT_EQ(a.Type(), b.Type()) << where;
  EXPECT_EQ(qvbc::StreamText(*a.TextField()), qvbc::StreamText(*b.TextField())) << where;
  // Sizes compare exactly, as whole units of 72,000 to the inch (0.01 in is 720), so a difference
  // of one unit fails.
  EXPECT_EQ(a.Width().ValueAsUnit(qvUnitSpan::UnitInch), b.Width().ValueAsUnit(qvUnitSpan::UnitInch)) << where;
  EXPECT_EQ(a.Height().ValueAsUnit(qvUnitSpan::UnitInch), b.Height().ValueAsUnit(qvUnitSpan::UnitInch)) << where;
  EXPECT_EQ(RecordedFills(a), RecordedFills(b)) << where;
}

TEST(BarcodeClassRecords, ReadBackByTypeIdAndClonedDrawTheSame) {
  for (std::size_t i = 0; i < Samples().size(); ++i) {
    const Sample& s = Samples()[i];
    const std::string where = "case " + std::to_string(i) + " type " + std::to_string(s.type);
    const std::unique_ptr<qvBarcode> original = s.make(Q(s.data));
    // An assertion ends the whole test, not just this pass: after a wrong id here the later rows
    // are not tried.
    ASSERT_EQ(original->Type(), s.type) << where;
    EXPECT_TRUE(original->IsDerivedFrom(s.type)) << where;
    // Written with 1 because the reader below has only the stream to tell it which class to build;
    // the width test writes with 0 and reads into an object it already has.
    GfxRecordStream in(GfxRecord(*original, 1));
    const std::unique_ptr<qvArchObj> read(qvArchObj::DeserializeByType(&in.s));
    // The cast gives null both when nothing was read and when the object is no barcode, so the
    // assertion has to come before the first use of the pointer.
    auto* barcode = dynamic_cast<qvBarcode*>(read.get());
    ASSERT_NE(barcode, nullptr) << where;
    EXPECT_EQ(qvbc::StreamText(*barcode->Field()), s.data) << where;
    ExpectSameSymbol(*original, *barcode, where + " read back");
    // The EAN and UPC rows match here although a clone drops changed widths, because these samples
    // never leave the defaults.
    const std::unique_ptr<qvBarcode> clone(original->Clone());
    ExpectSameSymbol(*original, *clone, where + " cloned");
  }
}

// Three copies are made from one source with changed widths: a clone, an assignment and a record
// read into an existing object.
TEST(BarcodeClassRecords, EanWidthsGoBackOnCloneAndStayOnAssignmentAndReading) {
  qvBcEan13Check wide(qvString(u"400638133393"));
  for (unsigned i = 0; i < 4; ++i) {
    // Entry i gets 1000 x (i + 1) units, which differs from its default at every index (3000
    // against 2880 at i = 2), so a kept width can't pass for a reset one.
    wide.BarWidth(i, qvUnitSpan(qvUnitSpan::UnitInch, 1000 * static_cast<int32_t>(i + 1)));
    wide.BarSpace(i, qvUnitSpan(qvUnitSpan::UnitInch, 1000 * static_cast<int32_t>(i + 1)));
  }
  const std::unique_ptr<qvBarcode> clone(wide.Clone());
  qvBcEan13Check assigned;
  assigned = wide;
  qvBcEan13Check read;
  GfxReadRecord(read, GfxRecord(wide, 0));
  // The default widths of 1 to 4 modules, in the same units; 936 is 0.013 in.
  const int32_t defaults[] = {936, 1922, 2880, 3838};
  for (unsigned i = 0; i < 4; ++i) {
    // Clone() hands back the base class, so the cast is needed to reach the widths; it is
    // unchecked and relies on the clone being of its source's class.
    EXPECT_EQ(static_cast<qvBcVarWidth&>(*clone).BarWidth(i).ValueAsUnit(qvUnitSpan::UnitInch), defaults[i]) << i;
    EXPECT_EQ(assigned.BarWidth(i).ValueAsUnit(qvUnitSpan::UnitInch), 1000 * static_cast<int32_t>(i + 1)) << i;
    EXPECT_EQ(read.BarSpace(i).ValueAsUnit(qvUnitSpan::UnitInch), 1000 * static_cast<int32_t>(i + 1)) << i;
  }
  EXPECT_TRUE(assigned == wide);
  // Equality has to notice the widths: the clone, back at its defaults, must not equal its source.
  EXPECT_FALSE(*static_cast<qvBcEan13Check*>(clone.get()) == wide);
  // The drawn bars are compared too, so the assigned widths must reach the drawing and not only
  // the getters.
  EXPECT_EQ(RecordedFills(assigned), RecordedFills(wide));
}

}  // namespace
