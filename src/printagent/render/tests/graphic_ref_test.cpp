#include "printagent/render/graphic_ref.h"

#include "printagent/render/tests/render_fixture.h"

namespace {

class GraphicSpecTest : public RenderTest {};

TEST_F(GraphicSpecTest, ReferenceTable) {
  struct Case {
    const char* text;
    int result;
    const char* file;
    int resolution;
    int gamma;
    const char* type;
    int message;  // reported, 0 none
  } cases[] = {
      {"logo.tif,resolution,300,gamma,1.8", 1, "logo.tif", 300, 1800, nullptr, 0},
      {",logo.tif", 1, ",logo.tif", -1, 1000, nullptr, 0},
      {"a.pcx resolution default", 1, "a.pcx", 0, 1000, nullptr, 0},
      {"a.pcx,gamma,0.0005", 1, "a.pcx", -1, 0, nullptr, 0},
      {"a.pcx,gamma,-1", 1, "a.pcx", -1, -1000, nullptr, -232},
      {"a.pcx,gamma,1e300", 1, "a.pcx", -1, 2147483647, nullptr, 0},
      {"a.pcx,type,TIFF", 1, "a.pcx", -1, 1000, "TIFF", 0},
      {"a.pcx,type", 1, "a.pcx", -1, 1000, nullptr, -376},
      {"a.pcx,resolution", 1, "a.pcx", -1, 1000, nullptr, -231},
      {"a.pcx,gamma", 1, "a.pcx", -1, 1000, nullptr, -233},
      {"\"my logo.tif\",resolution,150", 1, "my logo.tif", 150, 1000, nullptr, 0},
      {"a.pcx,resolution,200,scale,2", 0, "a.pcx", 200, 1000, nullptr, -234},
      {"", 0, "", -1, 1000, nullptr, -230},
      {"   ", 0, "", -1, 1000, nullptr, -230},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    GraphicSpec g;
    EXPECT_EQ(ParseGraphicSpec(cases[i].text, g), cases[i].result) << "case " << i;
    EXPECT_EQ(g.fileName, cases[i].file) << "case " << i;
    EXPECT_EQ(g.resolution, cases[i].resolution) << "case " << i;
    EXPECT_EQ(g.gamma, cases[i].gamma) << "case " << i;
    EXPECT_EQ(g.type.value_or("(none)"), cases[i].type ? cases[i].type : "(none)") << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_EQ(Reports(cases[i].message), 1) << "case " << i;
    }
  }
}

TEST_F(GraphicSpecTest, ColourWriterChoice) {
  struct Case {
    const char* force;
    int language;
    uint32_t flags;
    int kind;
    bool colour;
  } cases[] = {
      {"", 1, 0, 2, true},      {"yes", 1, 0, 2, false}, {"YESPLEASE", 98, 0, 3, false}, {"no", 1, 0, 2, true},
      {"", 0, 0, 1, false},     {"", 0, 128, 2, true},   {"", 0, 128, 7, false},          {"", 13, 0, 7, true},
      {"", 3, 0, 2, false},     {"", 6, 0, 5, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni(std::string("[Options]\nForceMonochrome=") + cases[i].force + "\n");
    Job().OutputLanguage = cases[i].language;
    Job().deviceFlags = cases[i].flags;
    EXPECT_EQ(UseColourImageWriter(cases[i].kind), cases[i].colour) << "case " << i;
  }
}

TEST_F(GraphicSpecTest, ImageTableAndWords) {
  EXPECT_EQ(FindImageName("a.tif"), -1);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(AddImageName("img" + std::to_string(i) + ".tif"), 1);
  EXPECT_EQ(FindImageName("IMG12.TIF"), 12);
  EXPECT_EQ(FindImageName("img25.tif"), -1);
  uint8_t b[4] = {};
  StoreWordLE(0x1234, b, 1);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2], 0x12);
}

}  // namespace
