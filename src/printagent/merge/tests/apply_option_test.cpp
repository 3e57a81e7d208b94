/*
 * Tests how option texts become job settings on three routes: switches and positional arguments
 * through ParseCommandLine, INI sections through ReadIniOptions, and single option codes through
 * ApplyOption. Values mostly land in a MergeOptions layer such as Job().command, some in JobState
 * itself, and others outside it, in stored variables, the century split, the month names, the
 * variable leading mode or the driver. All of that state outlives a single call, so the tests that
 * parse repeatedly set the first-parse flag again between parses, and the table loops over command
 * lines also start from a fresh job. Failures are checked both as return codes and as reported
 * messages, since a refused value can be reported while the call still gives 0.
 */
#include "printagent/merge/apply_option.h"

#include <functional>

#include "printagent/render/dates.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/option_codes.h"
#include "printagent/merge/variables.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

using ApplyOptionTest = MergeTest;
using Check = std::function<bool(const JobState&)>;

std::string Var(int scope, const char* name) {
  std::string v;
  return GetStoredVar(scope, name, v) == 0 ? v : "<none>";
}

// Each case parses one command line into the command layer of a fresh job and checks
// the effect; result and message are those of the parse.
TEST_F(ApplyOptionTest, SwitchEffects) {
  // Many rows pin a limit or a conversion rather than a plain copy. -i adds 4 to its number, so
  // 19996 gives 20000 and is taken, while 20000 is refused and leaves -1. -s5 and -aip3 store one
  // less, 4 and 2. -m12345 is cut to 9999. Offsets are kept in millionths of an inch: -p1,0.5
  // gives 1000000 and 500000, and -pc2.54,5.08, in centimetres, gives 1000000 and 2000000.
  struct Case {
    std::vector<std::string> args;
    // Runs after the parse. Rows about stored variables ignore the JobState they are handed and
    // ask Var instead; rows that just return true test only the result and the message.
    Check check;
    // The zero defaults make a row that names no codes demand a clean parse with no message. The
    // two differ on purpose in rows such as -rz, where the bad value is reported as -157 but the
    // parse still gives 0.
    int result = 0;
    int message = 0;
  } cases[] = {
      {{"-c3"}, [](const JobState& j) { return j.command.ncopies == 3; }},
      {{"-i19996"}, [](const JobState& j) { return j.command.buflen == 20000; }},
      {{"-i20000"}, [](const JobState& j) { return j.command.buflen == -1; }, 0, -126},
      {{"-i"}, [](const JobState& j) { return j.command.buflen == 6145; }},
      {{"-i-4"}, [](const JobState& j) { return j.command.buflen == -1; }, 0, -126},
      {{"-m5"}, [](const JobState& j) { return j.command.macronum == 5 && j.command.macrotype == 'P'; }},
      {{"-m1"}, [](const JobState& j) { return j.command.macronum == 1 && j.command.macrotype == 'T'; }},
      {{"-m12345"},
       [](const JobState& j) { return j.command.macronum == 9999 && j.command.macrotype == 'P'; }},
      {{"-m7H"}, [](const JobState& j) { return j.command.macronum == 7 && j.command.macrotype == 'H'; }},
      {{"-m"}, [](const JobState& j) { return j.command.macronum == -1 && j.command.macrotype == 'T'; }},
      {{"-m-9"}, [](const JobState& j) { return j.command.macronum == -2; }},
      {{"-b"},
       [](const JobState& j) {
         // Without a number the lines per page stay at -1 and carriage control is switched on; the
         // data mode is the same 3 that -o60 selects with its number.
         return j.command.overlaylpp == -1 && j.command.datamode == 3 && j.command.carriagecontrol == 1;
       }},
      {{"-o60"}, [](const JobState& j) { return j.command.overlaylpp == 60 && j.command.datamode == 3; }},
      {{"-d"}, [](const JobState& j) { return j.command.quote == '"' && j.command.datamode == 1; }},
      {{"-d'"}, [](const JobState& j) { return j.command.quote == '\''; }},
      {{"-u"}, [](const JobState& j) { return j.command.datamode == 4; }},
      {{"-s5"}, [](const JobState& j) { return j.command.dollarpagenum == 4; }},
      {{"-s-3"}, [](const JobState& j) { return j.command.dollarpagenum == 0; }},
      {{"-l"}, [](const JobState& j) { return j.command.downloadmacros == 0; }},
      {{"-lyes"}, [](const JobState& j) { return j.command.downloadmacros == 1; }},
      {{"-k"}, [](const JobState& j) { return j.command.keepmacroflag == 1; }},
      {{"-kno"}, [](const JobState& j) { return j.command.keepmacroflag == 0; }},
      {{"-q"}, [](const JobState& j) { return j.command.quiet == 1; }},
      {{"-e12"}, [](const JobState& j) { return j.command.encode == 12; }},
      {{"-ex"}, [](const JobState& j) { return j.command.encode == -1; }},
      {{"-n"}, [](const JobState& j) { return j.command.eventtrace == 0; }},
      {{"-rT"}, [](const JobState& j) { return j.command.reformat == 5; }},
      {{"-rz"}, [](const JobState& j) { return j.command.reformat == -1; }, 0, -157},
      {{"-pc2.54,5.08"},
       [](const JobState& j) { return j.command.xoffset == 1000000 && j.command.yoffset == 2000000; }},
      {{"-p1,0.5"},
       [](const JobState& j) { return j.command.xoffset == 1000000 && j.command.yoffset == 500000; }},
      {{"-zlpt1"}, [](const JobState& j) { return j.command.outloc == "lpt1"; }},
      {{"-z"}, [](const JobState& j) { return !j.command.outloc; }},
      {{"-tq1,q2,out.pdf,3,7"},
       [](const JobState& j) {
         // One argument fills five settings by position, split at the commas: two targets, the
         // output file, the number of retries and the delay between them.
         return j.targetTexts[0] == "q1" && j.targetTexts[1] == "q2" && j.OutputFileName == "out.pdf" &&
                j.RetryMax == 3 && j.RetryDelay == 7;
       }},
      {{"-v45"}, [](const JobState& j) { return j.command.verbose == 45 && j.nobanner == 1; }},
      {{"-v"}, [](const JobState& j) { return j.command.verbose == 0 && j.nobanner == 0; }},
      {{"-j"}, [](const JobState& j) { return j.nobanner == 1; }},
      {{"-jyes"}, [](const JobState& j) { return j.nobanner == 0; }},
      {{"-x3"}, [](const JobState& j) { return j.io_memory == 3; }},
      {{"-y"}, [](const JobState& j) { return j.Winspool == 1; }},
      {{"-wnobanner"}, [](const JobState& j) { return j.QueueOptions == "nobanner"; }},
      {{"-ffactura"}, [](const JobState& j) { return j.mdfname == "factura"; }},
      {{"--"}, [](const JobState& j) { return j.maindatafile == "-STDIN-"; }},
      {{"-ajb"}, [](const JobState& j) { return j.passthrough == 1; }},
      {{"-ajbno"}, [](const JobState& j) { return j.passthrough == 0; }},
      {{"-adataonly"},
       [](const JobState& j) {
         // Printing only the data also changes the macro choice: the number becomes -2, the value
         // -m-9 gives as well, and the type goes to 'T'.
         return j.bPrintDataOnly == 1 && j.command.macronum == -2 && j.command.macrotype == 'T';
       }},
      {{"-aapon"}, [](const JobState& j) { return j.command.bPrintAllPages == 1; }},
      {{"-aapmaybe"}, [](const JobState& j) { return j.command.bPrintAllPages == 0; }, 0, -194},
      {{"-afd"},
       [](const JobState& j) { return j.command.macrotype == 'H' && j.command.fixeddiskformat == -1; }},
      {{"-afdformat"}, [](const JobState& j) { return j.command.fixeddiskformat == 1; }},
      {{"-afmF"},
       [](const JobState& j) { return j.command.macrotype == 'R' && j.command.flashmemformat == 1; }},
      {{"-ass1"}, [](const JobState& j) { return j.command.inputsymbolset == 2; }},
      {{"-ass108"}, [](const JobState& j) { return j.command.inputsymbolset == 108; }},
      {{"-aip3"}, [](const JobState& j) { return j.skiptopage == 2; }},
      {{"-asl2", "-asc5"}, [](const JobState& j) { return j.skiplines == 2 && j.skipchars == 5; }},
      {{"-asjHELLO"}, [](const JobState& j) { return j.startjob == "HELLO"; }},
      {{"-asj"}, [](const JobState& j) { return !j.startjob; }},
      {{"-atp123"}, [](const JobState& j) { return j.command.TempPrefix == "12"; }},
      {{"-apcc\\35"}, [](const JobState& j) { return j.command.prefixchar == '#'; }},
      {{"-anl\\,"}, [](const JobState& j) { return j.command.newlinechar == ','; }},
      {{"-anf|"}, [](const JobState& j) { return j.command.fieldchar == '|'; }},
      {{"-azc"}, [](const JobState& j) { return j.command.ZebraHexControlChar == 0; }},
      {{"-agsmDither"}, [](const JobState& j) { return j.command.greyscale.method == 2; }},
      {{"-agsmRandom"}, [](const JobState&) { return true; }, -199, -199},
      {{"-agsc100"}, [](const JobState& j) { return j.command.greyscale.contrast == 100; }},
      {{"-agsc101"}, [](const JobState& j) { return j.command.greyscale.contrast == -1; }, -215, -215},
      {{"-agsb-1"}, [](const JobState&) { return true; }, -216, -216},
      {{"-agst200"}, [](const JobState&) { return true; }, -291, -291},
      {{"-aagmf=Once"}, [](const JobState& j) { return j.command.GenerateOS2MetaFile == 2; }},
      {{"-aagmf=sometimes"}, [](const JobState& j) { return j.command.GenerateOS2MetaFile == 0; }},
      {{"-apmFax"}, [](const JobState& j) { return j.command.PrintFaxMode == 1; }},
      {{"-apmx"}, [](const JobState& j) { return j.command.PrintFaxMode == 2; }},
      {{"-apg1/4,2,0/9,3/0"},
       [](const JobState& j) {
         // Four entries give three mappings. 1/4 maps 1 to 4, a bare 2 has 2 as its target, 0/9 is
         // dropped because of its source 0, and 3/0 falls back to its own source, so 3 maps to 3.
         // The entry after the dropped one therefore sits at index 2, not 3.
         return j.trayMapping.size() == 3 && j.trayMapping[0].from == 1 && j.trayMapping[0].to == 4 &&
                j.trayMapping[1].to == 2 && j.trayMapping[2].from == 3 && j.trayMapping[2].to == 3;
       }},
      {{"-aft"}, [](const JobState& j) { return j.binaryOutput == 0; }},
      {{"-aftBinary"}, [](const JobState& j) { return j.binaryOutput == 1; }},
      {{"-asp  member "}, [](const JobState& j) { return j.command.zLibraryMember == "member"; }},
      {{"-acommportsettings9600,8,Even,1"},
       [](const JobState& j) {
         // The four parts are read in the order baud rate, data bits, parity, stop bits. Parity is
         // given as a word and stored as a number, Even as 2; the next row shows that Mark gives
         // -1.
         const CommPortSettings& s = j.command.commPortSettings;
         return s.baudRate == 9600 && s.dataBits == 8 && s.parity == 2 && s.stopBits == 1;
       }},
      {{"-acommportsettings1200,7,Mark,2"},
       [](const JobState& j) { return j.command.commPortSettings.parity == -1; }},
      {{"-aep23465yes"}, [](const JobState& j) { return j.patchFlag == 0; }},
      {{"-aep23465no"}, [](const JobState& j) { return j.patchFlag == 1; }},
      {{"-autfld-1"}, [](const JobState& j) { return j.command.autfld == 999999; }},
      {{"-autfld4"}, [](const JobState& j) { return j.command.autfld == 4; }},
      {{"-ajitf", "-ajutmno"},
       [](const JobState& j) { return j.JustInTimeFonts == 1 && j.JustInTimeMacros == 0; }},
      {{"-agr53"}, [](const JobState& j) { return j.Group53Compatability == 0; }},
      {{"-agr53yes"}, [](const JobState& j) { return j.Group53Compatability == 1; }},
      {{"-axflatten="}, [](const JobState& j) { return j.xml.Flatten == 0; }},
      {{"-axflatten=perhaps"}, [](const JobState& j) { return j.xml.Flatten == 1; }, 0, -280},
      {{"-axusedatagroup=yes"}, [](const JobState& j) { return j.xml.UseDataGroup == 1; }},
      {{"-axendgroupprefix=E_", "-axendgroupprefix=F_"},
       [](const JobState& j) { return j.xml.EndGroupPrefix == "F_" && !j.xml.StartGroupPrefix; }},
      {{"-axorder="}, [](const JobState& j) { return !j.xml.Order; }},
      {{"-autf8no"}, [](const JobState& j) { return j.UTF8TextConvert == 0; }},
      {{"-apdf417eol=\\13\\10"}, [](const JobState& j) { return j.command.PDF417EOL == "\r\n"; }},
      {{"-acucs=\\U+20AC"}, [](const JobState& j) { return j.command.currency.symbol == "\\U+20AC"; }},
      {{"-acucl=right"}, [](const JobState& j) { return j.command.currency.symbolPosition == 1; }},
      {{"-acucl=middle"}, [](const JobState& j) { return j.command.currency.symbolPosition == 127; }},
      {{"-acucp=<>"}, [](const JobState& j) { return j.command.currency.parentheses == "<>"; }},
      {{"-acucp=\\(\\)"}, [](const JobState& j) { return j.command.currency.parentheses == "()"; }},
      {{"-acucd=\\,"}, [](const JobState& j) { return j.command.currency.decimalPoint == ","; }},
      {{"-acucs=0123456789012345678901234567890123456789"},
       [](const JobState& j) { return j.command.currency.symbol.size() == 31; }},
      {{"-agvTOTAL=12"}, [](const JobState&) { return Var(kScopeGlobal, "total") == "12"; }},
      {{"-advcity=Graz"}, [](const JobState&) { return Var(kScopeUser, "CITY") == "Graz"; }},
      {{"-advgroup:g1=x"}, [](const JobState&) { return Var(kScopeGroup, "g1") == "x"; }},
      {{"-advname"}, [](const JobState&) { return Var(kScopeUser, "name") == ""; }},
      {{"-advnowhere:a=b"}, [](const JobState&) { return true; }, -181, -181},
      {{"-advenv:PATH=/tmp"}, [](const JobState&) { return true; }, -180, -180},
      {{"-aclCENTRE"}, [](const JobState&) { return true; }},  // not a switch: passed over
  };
  // All rows share one process, so whatever a row leaves behind would reach the next. The row
  // after -i20000 expects message 0 and would fail if the -126 were still the last message.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    LogInit("t");
    EXPECT_EQ(ParseCommandLine(cases[i].args), cases[i].result) << "case " << i;
    // The first argument is printed with the index, because the table is too long to count rows by
    // hand when one fails.
    EXPECT_TRUE(cases[i].check(Job())) << "case " << i << " " << cases[i].args[0];
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
    // A parse clears this flag, as UsageEndsTheParse checks, so it is raised again for the next
    // row to be parsed as a first command line too.
    SetFirstParseFlag(true);
  }
}

// The century split is kept as two characters, so the single digit 5 comes back as "05", and
// letters such as AA are accepted. It is read back through GetCenturySplit because it is not part
// of JobState.
TEST_F(ApplyOptionTest, CenturySplitAndMonthNames) {
  EXPECT_EQ(ParseCommandLine({"-acs5"}), 0);
  EXPECT_EQ(GetCenturySplit(), "05");
  SetFirstParseFlag(true);
  EXPECT_EQ(ParseCommandLine({"-acsAA"}), 0);
  EXPECT_EQ(GetCenturySplit(), "AA");
  SetFirstParseFlag(true);
  EXPECT_EQ(ParseCommandLine({"-acs123"}), 0);  // refused: reported, the default is back
  EXPECT_EQ(GetCenturySplit(), "10");
  EXPECT_EQ(LastMessage(), -228);

  // The list is split at commas and fills the months from January on. The blank before "fevrier"
  // is dropped, and the empty third entry sets no name, so the lookup for March gives no value.
  EXPECT_EQ(SetMonthNameList(2, 1, "janvier, fevrier,,avril"), 0);
  EXPECT_EQ(GetMonthName(2, 1, true), std::optional<std::string>("janvier"));
  EXPECT_EQ(GetMonthName(2, 2, true), std::optional<std::string>("fevrier"));
  EXPECT_FALSE(GetMonthName(2, 3, true).has_value());  // the built-in name
  // The first argument is refused at 3, where the calls above succeed with 2.
  EXPECT_EQ(SetMonthName(3, 1, true, "x"), -99);
}

// The new mode depends on the old one as well as on the letter, so the table lists the
// transitions. V takes 0 to 2 but 2 to 1, and F takes 1 to 2 and 2 to 0. Lower-case letters count
// too, and a value may hold more than one, as "fv" does.
TEST_F(ApplyOptionTest, VariableLeadingMode) {
  struct Case {
    int before;
    const char* value;
    int after;
  } cases[] = {{0, "V", 2}, {1, "V", 1}, {2, "V", 1}, {1, "F", 2}, {2, "F", 0}, {0, "fv", 2}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The mode is set directly for each row; otherwise a row would start from the result of the
    // one before and test another transition.
    SetVariableLeadingMode(cases[i].before);
    EXPECT_EQ(ApplyOption(kOptVariableLeading, cases[i].value, Job().command), 0);
    EXPECT_EQ(GetVariableLeadingMode(), cases[i].after) << "case " << i;
  }
}

TEST_F(ApplyOptionTest, OutsideTheTableNothingHappens) {
  // A copy, not a reference: the comparison at the end would hold trivially if both sides were the
  // same object.
  MergeOptions before = Job().command;
  // An unknown code gives 0 and is not an error. The options are compared once after the whole
  // loop, so a change made by one code shows up there without naming the code.
  for (int code : {0, 1, 7, 23, 35, 90, 121, 124, 173, 1000})
    EXPECT_EQ(ApplyOption(code, "x", Job().command), 0) << code;
  EXPECT_EQ(SameJobOptions(before, Job().command), 1);
}

TEST_F(ApplyOptionTest, PositionalArguments) {
  struct Case {
    std::vector<std::string> args;
    const char* form;
    const char* data;  // nullptr: none
  } cases[] = {
      {{"invoice", "data.dat"}, "invoice.mdf", "data.dat"},
      {{"invoice.frm", "data.dat", "third"}, "invoice.frm", "data.dat"},
      {{"c:\\forms\\inv", "-c2", "d"}, "c:\\forms\\inv.mdf", "d"},
      {{"", "inv"}, "inv.mdf", nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    EXPECT_EQ(ParseCommandLine(cases[i].args), 0) << "case " << i;
    EXPECT_EQ(Job().mdfname.value_or("<none>"), cases[i].form) << "case " << i;
    EXPECT_EQ(Job().maindatafile.value_or("<none>"), cases[i].data ? cases[i].data : "<none>")
        << "case " << i;
    SetFirstParseFlag(true);
  }
}

// The parse stops at -? and gives -213, but it does not undo what came before: -c2 has been
// applied and -c5 is never reached, so the copies stay at 2. The first-parse flag is cleared even
// on this early end.
TEST_F(ApplyOptionTest, UsageEndsTheParse) {
  EXPECT_EQ(ParseCommandLine({"-c2", "-?", "-c5"}), -213);
  EXPECT_EQ(Job().command.ncopies, 2);
  EXPECT_FALSE(FirstParseFlag());
}

TEST_F(ApplyOptionTest, PrefixCharFromEnvironment) {
  // Two characters are given to show that just the first is used. The last argument makes setenv
  // replace a value already in the environment, so the test does not depend on the caller's shell.
  setenv("QVPREFIXCHAR", "#x", 1);
  EXPECT_EQ(ParseCommandLine({}), 0);
  EXPECT_EQ(Job().command.prefixchar, '#');
  // The environment belongs to the whole process, so a variable left set would change the prefix
  // character in later tests.
  unsetenv("QVPREFIXCHAR");
}

TEST_F(ApplyOptionTest, IniSections) {
  // The text mixes plain values with the special ones: (DEFAULT), (NONE), an empty value, an
  // unknown key, a placeholder key and a section that is not read. The result must still be 0, so
  // none of these counts as an error.
  UseIni(
      "[Vorlane]\nVerbosity=5\nSecurityLevel=48\n"
      "[Options]\nMode=CommaDelimited\nMaxRecordSize=100\nPrintAllPages=(DEFAULT)\n"
      "SkipLines=(NONE)\nStartjob=(NONE)\nBogusKey=1\n"
      "[Printer]\nKeepMacros=(NONE)\nCopies=4\nXMargin=2.54cm\nYMargin=\n"
      "[Special]\nCurrencyParentheses=[]\nPrefixChar=\\35\n"
      "[Paths]\nPreambleFile=pre.dat\n"
      "[Global]\nCompany=Orvex\nEmpty=\n<varname>=x\n"
      "[User]\nUserVar=u1\n"
      "[XMLOptions]\nEndGroupPrefix=E1\nEndGroupPrefix=E2\n"
      "[Windows]\nSpooler=yes\n");
  // Starts from a fresh job, so that fields the INI text leaves alone can be checked at their
  // initial values.
  InitJobState();
  JobState& j = Job();
  EXPECT_EQ(ReadIniOptions(j.command), 0);
  EXPECT_EQ(j.command.verbose, 5);
  EXPECT_EQ(j.SecurityLevel, 48);
  EXPECT_EQ(j.command.datamode, 1);
  // The same 4 is added as for the -i switch: 100 becomes 104.
  EXPECT_EQ(j.command.buflen, 104);
  EXPECT_EQ(j.command.bPrintAllPages, -1);  // (DEFAULT) leaves it
  // Here (NONE) ends as 0 for a number and as no value at all for the text of Startjob.
  EXPECT_EQ(j.skiplines, 0);
  EXPECT_FALSE(j.startjob);
  EXPECT_EQ(j.command.keepmacroflag, 1);  // (NONE) applies the empty value
  EXPECT_EQ(j.command.ncopies, 4);
  // The unit is written behind the number here, and 2.54 cm is one inch, so the result is the same
  // 1000000 that -p1 gives.
  EXPECT_EQ(j.command.xoffset, 1000000);
  // An empty value is applied to an ordinary option and gives 0, unlike in [Global], where an
  // empty value creates no variable.
  EXPECT_EQ(j.command.yoffset, 0);
  EXPECT_EQ(j.command.currency.parentheses, "[]");
  // The backslash form is a decimal character code: 35 is '#', as with the switch -apcc\35.
  EXPECT_EQ(j.command.prefixchar, '#');
  EXPECT_EQ(j.mainpreamblefile, "pre.dat");
  EXPECT_EQ(Var(kScopeGlobal, "company"), "Orvex");
  // Differs from the command line, where -advname stores a user variable with an empty value.
  EXPECT_EQ(Var(kScopeGlobal, "Empty"), "<none>");
  EXPECT_EQ(Var(kScopeGlobal, "<varname>"), "<none>");
  EXPECT_EQ(Var(kScopeUser, "UserVar"), "u1");
  EXPECT_EQ(j.Winspool, 0);  // [Windows] is not read
}

// A bad INI value is reported and remembered, and every other key still applies.
TEST_F(ApplyOptionTest, IniErrorsAreRememberedAfterAllSections) {
  // Two values are bad and each is followed by a good key, Brightness in the same section and
  // Copies in the next, to show that reading goes on past both.
  UseIni("[Options]\nMode=Sideways\n[GreyScale]\nContrast=500\nBrightness=40\n[Printer]\nCopies=2\n");
  InitJobState();
  // The -215 is the code the contrast gives on the command line for 101. The other complaint, 199,
  // does not show in the result and is looked up among the reported messages.
  EXPECT_EQ(ReadIniOptions(Job().command), -215);
  EXPECT_TRUE(Reported(199));
  EXPECT_EQ(Job().command.greyscale.brightness, 40);
  EXPECT_EQ(Job().command.ncopies, 2);
}

// These two options write to JobState, not to the layer passed in, so the layer only decides
// whether they count. With the job layer the call gives 0 and sets nothing. With the command layer
// the first preamble stays, so b.dat does not replace a.dat.
TEST_F(ApplyOptionTest, PreambleOnlyForTheCommandLayer) {
  EXPECT_EQ(ApplyOption(kOptPreambleFile, "a.dat", Job().job), 0);
  EXPECT_FALSE(Job().mainpreamblefile);
  EXPECT_EQ(ApplyOption(kOptPreambleFile, "a.dat", Job().command), 0);
  EXPECT_EQ(ApplyOption(kOptPreambleFile, "b.dat", Job().command), 0);
  EXPECT_EQ(Job().mainpreamblefile, "a.dat");
  EXPECT_EQ(ApplyOption(kOptStandardInput, "", Job().job), 0);
  EXPECT_FALSE(Job().maindatafile);
}

TEST_F(ApplyOptionTest, TraysAndDuplexGoToTheDriver) {
  EXPECT_EQ(ParseCommandLine({"-adulong", "-atiupper", "-atolower"}), 0);
  // These switches go to the driver as calls, and the trace holds them in the order of the command
  // line, so the test also fixes that order.
  EXPECT_EQ(driver_.Trace(),
            "SetDuplexOption(long)\nSetInputTrayOption(upper)\nSetOutputTrayOption(lower)\n");
  SetFirstParseFlag(true);
  // The driver's answer is scripted to show that its failure code comes back unchanged as the
  // result of the parse.
  driver_.SetResult("SetDuplexOption", -99);
  EXPECT_EQ(ParseCommandLine({"-adubad"}), -99);
}

}  // namespace
