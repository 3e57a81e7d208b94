// Duplex, input tray and output bin settings turned into each language's command, the
// form's tray table, and settings taken before the form is loaded.
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/page_options.h"
#include "printagent/drivers/tests/overlay_test.h"
#include "printagent/merge/form_start.h"

namespace {

class PageOptions : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    UseOverlays({"x"});  // a form is loaded
  }
};

constexpr const char* kPSDuplexTrue =
    "statusdict /setduplexmode known{{statusdict begin true setduplexmode end}stopped{end}if}if\r\n";

TEST_F(PageOptions, DuplexPerLanguage) {
  struct Case {
    int lang;
    std::string text;
    std::string stored;
    int mode;
    int result;
  } cases[] = {
      {kLangPCL, "duplex long", "\x1b&l1S", 1, 0},
      {kLangPCL, "DUPLEX", "\x1b&l1S", 1, 0},  // the word alone means on
      {kLangPCL, "off", "\x1b&l0S", 0, 0},
      {kLangPCL, "*\x1b&l2S", "\x1b&l2S", 2, 0},  // a literal: its first digit is the mode
      {kLangPostScript, "short", std::string(kPSDuplexTrue) +
                                     "statusdict /settumble known{{statusdict begin true settumble end}stopped{end}if}if\r\n",
       2, 0},
      {kLangMetacode, "2", "![DJDE]DUPLEX=YES,;", 1, 0},
      {kLangPrescribe, "top", "DUPX 2;", 2, 0},
      {kLangPCLXL, "left", "1", 1, 0},
      {kLangWindowsFormFonts, "long", "1", 1, 0},  // as the Windows printer
      {kLangZPL, "long", "", 1, 0},
      {kLangPCL, "sideways", "before", 0, 0},  // warned of (153): nothing changes, the job goes on
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    JobState& j = Job();
    j.OutputLanguage = cases[i].lang;
    j.duplexmode = 0;
    j.numdpxpagesprinted = 5;
    j.active.zSDuplexOption = "before";
    EXPECT_EQ(drivers::SetDuplexOption(cases[i].text.c_str(), j.active), cases[i].result) << "case " << i;
    EXPECT_EQ(j.active.zSDuplexOption.value_or(""), cases[i].stored) << "case " << i;
    EXPECT_EQ(j.duplexmode, cases[i].mode) << "case " << i;
    if (cases[i].mode < 1) {
      EXPECT_EQ(j.numdpxpagesprinted, 0) << "case " << i;
    }
  }
  EXPECT_TRUE(Reported(-153));
}

TEST_F(PageOptions, TraysThroughTheFormsTable) {
  Write("trays.ini", "[InputTrays]\nInputTrayAlternates_7=9 4\n");
  struct Case {
    int lang;
    uint32_t flags;
    bool input;
    std::string setting;
    std::vector<TrayAssignment> table;
    int vorlaneIds;  // UseVorlaneTRayIDs
    std::string stored;
  } cases[] = {
      {kLangPCL, 0, true, "3", {}, -1, "\x1b&l3H"},
      {kLangPCL, 0, true, "3", {{3, 5, "Upper"}}, -1, "\x1b&l5H"},
      {kLangPCL, 0, true, "3", {{3, 5, "Upper"}}, 0, "\x1b&l3H"},
      {kLangPCL, 0, true, "upper", {{3, 5, "Upper"}}, 0, "\x1b&l5H"},
      {kLangPCL, 0, true, "upper", {{3, 5, "Upper"}}, 1, "\x1b&l3H"},
      {kLangPCL, 0, true, "7", {{4, 2, "Lower"}}, 1, "\x1b&l2H"},  // the alternate 4
      {kLangPCL, 0, true, "manual", {}, 1, ""},                    // neither number nor literal
      {kLangPCL, 0, false, "+\\027&l8G", {}, 1, "\x1b&l8G"},  // escapes decoded
      {kLangPostScript, kFlag4000, false, "2", {}, 1,
       "currentpagedevice /OutputAttributes get dup 2 known {2 get dup null eq {pop} {dup length 1 add dict copy dup "
       "/OutputAttributes 1 dict dup /Priority [2] put put setpagedevice} ifelse} {pop} ifelse\r\n"},
      {kLangPostScript, 0, true, "+1 setpapertray", {}, 1, "1 setpapertray\r\n"},
      {kLangPrescribe, 0, false, "2", {}, 1, "STAK 2;"},
      {kLangMetacode, 0, false, "2", {}, 1, ""},
  };
  ProfileSetFile(Path("trays.ini"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    JobState& j = Job();
    j.OutputLanguage = cases[i].lang;
    j.deviceFlags = cases[i].flags;
    j.loadedForm.trays = cases[i].table;
    j.active.UseVorlaneTRayIDs = cases[i].vorlaneIds;
    if (cases[i].input) {
      drivers::SetInputTrayOption(cases[i].setting.c_str(), j.active);
      EXPECT_EQ(j.active.zSTrayIn.value_or(""), cases[i].stored) << "case " << i;
    } else {
      drivers::SetOutputTrayOption(cases[i].setting.c_str(), j.active);
      EXPECT_EQ(j.active.zSTrayOut.value_or(""), cases[i].stored) << "case " << i;
    }
  }
}

TEST_F(PageOptions, SettingsBeforeTheFormWaitForIt) {
  JobState& j = Job();
  j.loadedForm.inMemory = false;
  j.OutputLanguage = kLangPCL;
  drivers::SetInputTrayOption("3", j.active);
  drivers::SetDuplexOption("duplex short", j.active);
  // An unknown word is warned of at once and keeps the setting before it.
  EXPECT_EQ(drivers::SetDuplexOption("bogus", j.active), 0);
  EXPECT_TRUE(Reported(-153));
  EXPECT_EQ(j.active.zSTrayIn.value_or(""), "3");
  EXPECT_EQ(j.active.zSDuplexOption.value_or(""), "short");
  EXPECT_EQ(j.duplexmode, 2);
  j.loadedForm.inMemory = true;
  ASSERT_EQ(ApplyPendingTrayAndDuplex(j.active), 0);
  EXPECT_EQ(j.active.zSTrayIn.value_or(""), "\x1b&l3H");
  EXPECT_EQ(j.active.zSDuplexOption.value_or(""), "\x1b&l2S");
  EXPECT_EQ(j.active.zSTrayInKind, 0);
}

}  // namespace
