#include "printagent/merge/options.h"

#include "printagent/merge/jobcard.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

using OptionLayers = MergeTest;

// Which layer wins when several set the copies, and the defaults when none does.
TEST_F(OptionLayers, Precedence) {
  struct Case {
    int form, job, command, mdf;  // -1: the layer leaves ncopies unset
    int want;
  } cases[] = {
      {-1, -1, -1, -1, 1},  // the built-in default
      {-1, -1, -1, 4, 4},   // the compiled form's own setting
      {-1, -1, 3, 4, 3},    // the command line over the compiled form
      {-1, 2, 3, 4, 2},     // the ^job card over the command line
      {5, 2, 3, 4, 5},      // the ^form line over the ^job card
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    JobState& j = Job();
    j.form.ncopies = cases[i].form;
    j.job.ncopies = cases[i].job;
    j.command.ncopies = cases[i].command;
    j.mdf.ncopies = cases[i].mdf;
    EXPECT_EQ(BuildEffectiveOptions(), 0);
    EXPECT_EQ(j.active.ncopies, cases[i].want) << "case " << i;
  }
}

// The command line is read after the INI file into the same layer, so a switch wins.
TEST_F(OptionLayers, CommandLineOverIni) {
  UseIni("[Printer]\nCopies=4\nStartingMacro=7\n");
  InitJobState();
  ASSERT_EQ(ReadIniOptions(Job().command), 0);
  ASSERT_EQ(ParseCommandLine({"-c2"}), 0);
  ASSERT_EQ(BuildEffectiveOptions(), 0);
  EXPECT_EQ(Job().active.ncopies, 2);
  EXPECT_EQ(Job().active.macronum, 7);
}

TEST_F(OptionLayers, OutputLocation) {
  struct Case {
    const char* prtdev;
    const char* qvmerge;
    const char* ini;
    const char* mdf;
    const char* option;
    const char* want;  // nullptr: none
  } cases[] = {
      {"dev1", "dev2", "inidev", nullptr, nullptr, "dev1"},
      {nullptr, "dev2", "inidev", nullptr, nullptr, "dev2"},
      {nullptr, nullptr, "inidev", nullptr, nullptr, "inidev"},
      {nullptr, nullptr, "(DEFAULT)", nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr, "formdev", nullptr, nullptr},  // never from the form
      {"dev1", nullptr, nullptr, "formdev", "optdev", "optdev"},
      {"", nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UseIni(c.ini ? std::string("[Printer]\nOutput=") + c.ini + "\n" : "");
    InitJobState();
    c.prtdev ? setenv("PRTDEV", c.prtdev, 1) : unsetenv("PRTDEV");
    c.qvmerge ? setenv("QVMERGE", c.qvmerge, 1) : unsetenv("QVMERGE");
    if (c.mdf) Job().mdf.outloc = c.mdf;
    if (c.option) Job().command.outloc = c.option;
    Job().mdf.outmst = "form.mst";
    ASSERT_EQ(BuildEffectiveOptions(), 0);
    EXPECT_EQ(Job().active.outloc.value_or("<none>"), c.want ? c.want : "<none>") << "case " << i;
    EXPECT_FALSE(Job().active.outmst) << "case " << i;
  }
  unsetenv("PRTDEV");
  unsetenv("QVMERGE");
}

TEST_F(OptionLayers, BuildSideEffects) {
  JobState& j = Job();
  j.command.buflen = 9000;
  j.command.quiet = 1;
  j.command.xoffset = 250;
  j.maindatafile = std::string("d.dat");
  j.recordbuf = "^field";  // the record that starts the form is read again afterwards
  ASSERT_EQ(BuildEffectiveOptions(), 0);
  EXPECT_GE(j.recordbuf.capacity(), 9000u);
  EXPECT_EQ(j.recordbuf, "^field");
  EXPECT_EQ(j.active.quiet, 0);  // a data file is named
  EXPECT_EQ(j.xoffset, 250);
  EXPECT_EQ(j.yoffset, 0);
}

TEST_F(OptionLayers, DefaultsAndReset) {
  const MergeOptions& d = Job().def;
  EXPECT_EQ(d.overlaylpp, 58);
  EXPECT_EQ(d.buflen, 6145);
  EXPECT_EQ(d.prefixchar, '^');
  EXPECT_EQ(d.SSTranslationINIFilename, "vorlkeys.ini");
  EXPECT_EQ(d.greyscale.method, 3);
  EXPECT_EQ(d.TempPrefix, "qv");
  EXPECT_EQ(d.currency.symbol, "$");
  MergeOptions o = d;
  EXPECT_EQ(ResetOptions(o), 1);
  EXPECT_EQ(o.overlaylpp, -1);
  EXPECT_EQ(o.xoffset, -32768);
  EXPECT_EQ(o.currency.symbolPosition, 127);
  EXPECT_FALSE(o.SSTranslationINIFilename);
}

// The tray text travels with its kind byte; an empty text counts as unset.
TEST_F(OptionLayers, MergeTexts) {
  MergeOptions a, b;
  a.zSTrayIn = std::string();
  b.zSTrayIn = std::string("upper");
  b.zSTrayInKind = 'N';
  b.currency.symbol = "EUR";
  MergeOptionLayer(a, b);
  EXPECT_EQ(a.zSTrayIn, "upper");
  EXPECT_EQ(a.zSTrayInKind, 'N');
  EXPECT_EQ(a.currency.symbol, "EUR");
}

TEST_F(OptionLayers, SameJobOptions) {
  MergeOptions a = Job().def, b = Job().def;
  EXPECT_EQ(SameJobOptions(a, b), 1);
  b.verbose = 5;
  EXPECT_EQ(SameJobOptions(a, b), 0);
  b = a;
  b.eventtrace = 1;  // not compared
  EXPECT_EQ(SameJobOptions(a, b), 1);
  b = a;
  b.outloc = std::string();  // an empty text differs from none
  EXPECT_EQ(SameJobOptions(a, b), 0);
}

TEST_F(OptionLayers, CurrencyOptions) {
  CurrencySettings c;
  SetCurrencyOption(12, "right", c);
  EXPECT_EQ(c.symbolPosition, 1);
  SetCurrencyOption(12, "Left", c);
  EXPECT_EQ(c.symbolPosition, 0);
  SetCurrencyOption(12, "above", c);
  EXPECT_EQ(c.symbolPosition, 0);
  SetCurrencyOption(13, "\xC2\xAB\xC2\xBB", c);
  Job().active.fieldsymbolset = 108;
  Job().IniSymSet = 108;
  CurrencySettings p;
  PrepareCurrencySettings(c, p);
  EXPECT_EQ(p.openParenthesis, "\xC2\xAB");  // one UTF-8 character each
  EXPECT_EQ(p.closeParenthesis, "\xC2\xBB");
}

}  // namespace
