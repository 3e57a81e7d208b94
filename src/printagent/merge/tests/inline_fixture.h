// A print agent with in-line text commands on and a small form in the job state: one page
// with two fields ("Name" at (100, 200), font 1, line spacing 50 dots; "Total"), a
// palette of 16 colours, and a font table of one family in regular, bold, italic and
// bold italic (fonts 1 to 4, 10 point) with font 0 a barcode font, at 300 dots per inch.
#pragma once

#include <string>
#include <vector>

#include "printagent/merge/attribute_runs.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/symset.h"

class InlineTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 0, 1, 0);
    BuildEffectiveOptions();
    ResetITCCommandTable();
    ClearFontBySymbolSetCache();
    ResetDeviceColour();
    ResetPrintPosition();
    JobState& j = Job();
    j.active.ITCReformat = 1;
    j.active.fieldsymbolset = kSymSetRoman8;
    j.AutoFontSymbolSet = 1;
    j.xdpi = j.ydpi = 300;
    j.OutputLanguage = 0;
    FormPage page;
    page.name = "PAGE1";
    page.originX = 50;
    page.originY = 60;
    page.printWidth = 2400;
    page.printHeight = 3100;
    page.pageHeight = 3300;
    FormField name;
    name.nameId = StrPoolIntern("Name");
    name.x = 100;
    name.y = 200;
    name.font = 1;
    name.lines = 5;
    name.lineSpacing100 = 5000;
    name.width = 1000;
    name.depth = 250;
    FormField total = name;
    total.nameId = StrPoolIntern("Total");
    page.fields = {name, total};
    page.fieldsLoaded = true;
    page.details.resize(2);
    page.details[0].colour = 3;
    j.formpages = {page, page};
    j.formpages[1].pageHeight = 1650;
    j.curpage = 0;
    j.curfield = 0;
    ColourPalette palette;
    palette.colours.resize(16);
    palette.colours[5].name = "Teal";
    j.loadedForm.palettes = {palette};
    AddFont("", 0, 0, 0);  // font 0: a barcode font without name
    AddFont("Arial", 0, 0, 100);
    AddFont("Arial", 3, 0, 100);
    AddFont("Arial", 0, 1, 100);
    AddFont("Arial", 3, 1, 100);
    CreateTabStructures();
    ResetITCState();
    CurrentITCFormat() = ITCFormat{};
  }
  void TearDown() override {
    FreeJobState();
    MergeTest::TearDown();
  }
  // id is the typeface number the font matcher compares (one per family).
  static int AddFont(const std::string& name, int B, int I, int S, int symbolSet = kSymSetRoman8, int id = 1) {
    JobState& j = Job();
    FontDef d;
    d.charWidth = 25;
    d.height = 50;
    d.symbolSet = symbolSet;
    FontInfo f;
    f.name = name;
    f.id = id;
    f.B = B;
    f.I = I;
    f.S = S;
    f.P = 0;
    f.symbolSet = symbolSet;
    j.regularFonts.push_back(d);
    j.regularFontInfo.push_back(f);
    return static_cast<int>(j.regularFonts.size()) - 1;
  }
  static ITCCommand Parse(const std::string& text) {
    ITCCommand c;
    ITCParseCommand(text, 0, c);
    return c;
  }
  static std::vector<int> Values(const AttrRunList& list, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(AttrAt(list, i));
    return v;
  }
};
