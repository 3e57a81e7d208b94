// Linear symbols drawn through the recording driver, rasterised and read back by
// zbarimg: what the decoder reads is what the field value asked for.
#include <array>
#include <string>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "printagent/render/tests/barcode_raster.h"
#include "printagent/render/tests/render_fixture.h"

namespace {

using barcode_test::Rasterise;
using barcode_test::RulesOf;
using Lines = std::vector<std::string>;

class BarcodeDecodeTest : public RenderTest {
 protected:
  // Draws the symbol at (0, 0), 150 dots tall, and decodes its image.
  Lines Decode(int type, const std::string& value, int check, std::array<int32_t, 4> bars,
               std::array<int32_t, 4> spaces, int rotation = 0) {
    driver_.Clear();
    FormField placement;
    placement.rotation = rotation;
    SetCurrentBarcodePlacement(placement);
    BuildBarcodeSymbol(value.c_str(), 0, 0, 150, 150, 32767, 32767, type, bars, spaces, check);
    const std::string path = (dir_ / "symbol.pbm").string();
    barcode_test::WritePBM(Rasterise(RulesOf(driver_), 60), path);
    return barcode_test::Zbar(path);
  }
};

constexpr std::array<int32_t, 4> kDecodeNarrowWide = {3, 8, 0, 0};
constexpr std::array<int32_t, 4> kDecodeModules = {3, 6, 9, 0};

TEST_F(BarcodeDecodeTest, ZbarReadsWhatTheValueAskedFor) {
  struct Case {
    int type;
    std::string value;
    int check = 0;
    Lines expected;
    int rotation = 0;
  } cases[] = {
      {.type = kBarCode39, .value = "ABC-123", .expected = {"CODE-39:ABC-123"}},
      {.type = kBarCode39, .value = "abc #1", .expected = {"CODE-39:ABC  1"}},  // # is a blank
      {.type = kBarLogmars, .value = "*LOG 76*", .expected = {"CODE-39:LOG 76"}},
      {.type = 92, .value = "TYPE92", .expected = {"CODE-39:TYPE92"}},
      {.type = kBarCode93, .value = "CODE93 TEST", .expected = {"CODE-93:CODE93 TEST"}},
      {.type = kBarCode93, .value = "Mixed case!", .expected = {"CODE-93:Mixed case!"}},
      {.type = kBarCodabar, .value = "40156", .expected = {"Codabar:A40156B"}},
      {.type = kBarCodabar, .value = "t40156n", .expected = {"Codabar:A40156B"}},
      {.type = kBarCodabar, .value = "c31117013206375", .expected = {"Codabar:C31117013206375B"}},
      {.type = kBarInterleaved2of5, .value = "1234567", .check = 1, .expected = {"I2/5:12345670"}},
      {.type = kBarInterleaved2of5, .value = "12345", .expected = {"I2/5:012345"}},
      {.type = kBarUPCA, .value = "03600029145", .check = 1, .expected = {"UPC-A:036000291452"}},
      {.type = kBarEAN13, .value = "400638133393", .check = 1, .expected = {"EAN-13:4006381333931"}},
      {.type = kBarEAN8, .value = "9638507", .check = 1, .expected = {"EAN-8:96385074"}},
      {.type = kBarUPCE, .value = "123456", .check = 1, .expected = {"UPC-E:01234565"}},
      {.type = kBarUPCE, .value = "6543217", .check = 0, .expected = {"UPC-E:06543217"}},  // the 7th digit picks the parity
      {.type = kBarUPCA2, .value = "01234567890512", .expected = {"EAN-2:12", "UPC-A:012345678905"}},
      {.type = kBarUPCA5, .value = "03600029145252495", .check = 1, .expected = {"EAN-5:52495", "UPC-A:036000291452"}},
      {.type = kBarUPCE2, .value = "123456512", .check = 1, .expected = {"EAN-2:12", "UPC-E:01234565"}},
      {.type = kBarUPCE5, .value = "12345690210", .check = 1, .expected = {"EAN-5:90210", "UPC-E:01234565"}},
      {.type = kBarEAN13Add2, .value = "400638133393112", .check = 1, .expected = {"EAN-13:4006381333931", "EAN-2:12"}},
      {.type = kBarEAN13Add5, .value = "400638133393152495", .check = 1,
       .expected = {"EAN-13:4006381333931", "EAN-5:52495"}},
      {.type = kBarCode128B, .value = "Hello World", .expected = {"CODE-128:Hello World"}},
      {.type = kBarCode128A, .value = "ABC abc", .expected = {"CODE-128:ABC abc"}},
      {.type = kBarCode128A, .value = "TAB\tEND", .expected = {"CODE-128:TAB\tEND"}},
      {.type = kBarCode128B, .value = "line\x01", .expected = {"CODE-128:line\x01"}},
      {.type = kBarCode128C, .value = "1234567", .expected = {"CODE-128:1234567"}},
      {.type = kBarCode128C, .value = "12AB3456", .expected = {"CODE-128:12AB3456"}},
      {.type = kBarCode128B, .value = "Rotated 90", .expected = {"CODE-128:Rotated 90"}, .rotation = 90},
      {.type = kBarCode128B, .value = "Rotated 270", .expected = {"CODE-128:Rotated 270"}, .rotation = 270},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const bool narrowWide = c.type < 7 || c.type == kBarLogmars || c.type == 92;
    EXPECT_EQ(Decode(c.type, c.value, c.check, narrowWide ? kDecodeNarrowWide : kDecodeModules,
                     narrowWide ? kDecodeNarrowWide : kDecodeModules, c.rotation),
              c.expected)
        << "case " << i << " type " << c.type << " value " << c.value;
  }
}

}  // namespace
