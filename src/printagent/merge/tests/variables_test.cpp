#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "printagent/merge/agent_state.h"
#include "printagent/merge/commands.h"
#include "printagent/merge/nocase.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/system_vars.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class VariablesTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ResetSubstitutionSettings();
    Job().active = Job().def;
  }
  std::string Sub(const std::string& text, int mode = 0) {
    TextHolder h = text;
    const int r = mode == 0 ? SubstituteVars(h) : mode == 1 ? SubstituteVarsQuiet(h) : SubstituteVarsQuietKeep(h);
    return r == 0 ? *h : "error " + std::to_string(r);
  }
};

TEST_F(VariablesTest, Substitution) {
  SetGlobalVar("name", "Ann");
  SetGlobalVar("total", "12");
  SetVar(kScopeGroup, "Invoice!OnEntry", "\\i.");
  SetGlobalVar("loop", "@loop.");
  // References inside values: expanded in turn, each one read as any other.
  SetVar(kScopeUser, "x", "inner");
  SetVar(kScopeUser, "y", "<@USER:x.>");
  SetGlobalVar("ping", "p@pong.");
  SetGlobalVar("pong", "q@ping.");
  SetGlobalVar("envref", "[@ENV:PATH.]");
  SetGlobalVar("mail", "a@At.b.c");
  for (int i = 0; i < 20; ++i) SetGlobalVar(("d" + std::to_string(i)).c_str(), ("@d" + std::to_string(i + 1) + ".").c_str());
  SetGlobalVar("d20", "end");
  SetGlobalVar("d5b", "@d10.");
  struct Case {
    std::string text;
    int mode;  // 0 keep with messages, 1 quiet, 2 quiet keep
    std::string want;
    int message;
  } cases[] = {
      {"x@x.y", 0, "x@x.y", -179},
      {"x@x.y", 1, "xy", 0},
      {"x@x.y", 2, "x@x.y", 0},
      {"a@ b", 0, "a b", 0},
      {"a@.b", 0, "ab", 0},
      {"@name, hi", 0, "Ann, hi", 0},
      {"@name.s", 0, "Anns", 0},
      {"@GROUP:Invoice!OnEntry.", 0, "\\i.", 0},
      {"@(@total. * 2)", 0, "24", 0},
      {"@(10/4)", 0, "2.5", 0},
      {"@(4/2)", 0, "2", 0},
      {"@(1+(2)", 0, "@(1+(2)", -417},
      // A variable met again inside its own value stays as written.
      {"@loop.", 0, "@loop.", -207},
      {"@USER:y.", 0, "<inner>", 0},
      {"(@USER:y. @USER:y.)", 0, "(<inner> <inner>)", 0},
      {"@ping.", 0, "pq@ping.", -207},
      {"@envref.", 0, "[]", -259},
      {"@mail.", 0, "a@b.c", 0},
      // Sixteen deep at most: the seventeenth is left as written.
      {"@d0.", 0, "@d16.", -428},
      {"@d5b.", 0, "end", 0},
      {"@At.x", 0, "@x", 0},
      {"@NOSCOPE:v.", 1, "", 0},
      {"@ENV:PATH.", 0, "", -259},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    ResetSubstitutionSettings();
    EXPECT_EQ(Sub(cases[i].text, cases[i].mode), cases[i].want) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_TRUE(Reported(-cases[i].message)) << "case " << i;
    } else if (cases[i].mode == 1) {
      EXPECT_FALSE(Reported(179)) << "case " << i;
    }
  }
}

TEST_F(VariablesTest, DecimalMarkAndPrecision) {
  Job().active.currency.decimalPoint = ",";
  EXPECT_EQ(Sub("@([2]10/4)."), "2,50");  // the default mark is the currency decimal point
  UseIni("[Special]\nCalcDot=.\n");
  ResetSubstitutionSettings();
  EXPECT_EQ(Sub("@([2]10/4)."), "2.50");
}

TEST_F(VariablesTest, DoublingDefinitionsStopTheJob) {
  // Each definition doubles the one before it; the cap ends the chain with -427.
  int r = DispatchCommand(kCmdDefine, "v0 0123456789abcdef");
  for (int i = 1; i < 40 && r == 0; ++i) {
    const std::string p = "@USER:v" + std::to_string(i - 1) + ".";
    r = DispatchCommand(kCmdDefine, ("v" + std::to_string(i) + " " + p + p).c_str());
  }
  EXPECT_EQ(r, kSubstitutionTooLong);
  EXPECT_TRUE(Reported(-kSubstitutionTooLong));
}

TEST_F(VariablesTest, ScopesAndCommands) {
  Job().SecurityLevel = 0;
  char a0[] = "qvmerge", a1[] = "x", a2[] = "y";
  char* argv[] = {a0, a1, a2, nullptr};
  Job().argv = argv;
  Job().argc = 3;
  EXPECT_EQ(Sub("@ENV:$#."), "3");
  EXPECT_EQ(Sub("@ENV:$1."), "x");
  EXPECT_EQ(Sub("@ENV:$9."), "");
  EXPECT_TRUE(Reported(184));

  UseIni("[Paths]\nFormPath=/forms\n[User]\nColour=red\n");
  ResetSubstitutionSettings();
  EXPECT_EQ(Sub("@INI:FormPath!Paths. @INI:Colour."), "/forms red");
  // An INI file outside the trusted directories (here: the INI file's own) is not read.
  std::filesystem::current_path("/tmp");
  EXPECT_EQ(Sub("@INI:k!s!secret."), "");
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(Reported(616));

  EXPECT_EQ(DispatchCommand(kCmdDefine, "ENV:x 1"), -180);
  EXPECT_EQ(DispatchCommand(kCmdDefine, "RESOLVE greet hello  "), 0);
  EXPECT_EQ(Job().defineresolve, 1);
  std::string v;
  EXPECT_EQ(GetVar(kScopeUser, "GREET", v), 0);
  EXPECT_EQ(v, "hello");
  SetVar(kScopeUser, "empty", "");
  EXPECT_EQ(FindVar(kScopeUser, "empty", false), 0);
  EXPECT_EQ(GetVar(kScopeUser, "empty", v), 0);
  EXPECT_EQ(v, "");

  SetGlobalVar("mine", "1");
  EXPECT_EQ(DispatchCommand(kCmdUndefine, "GLOBAL"), 0);
  EXPECT_EQ(FindGlobalVar("mine"), -137);
  EXPECT_EQ(GetGlobalVar("at", v), 0);  // the special characters are back
  EXPECT_EQ(v, "@");
}

// Many names in one scope: each is found in any case, a name never added is not, and a
// cleared scope holds none of them.
TEST_F(VariablesTest, ManyNamesAreFoundInAnyCase) {
  ASSERT_EQ(ClearVarScope(kScopeUser), 0);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(SetVar(kScopeUser, "field" + std::to_string(i), "v"), 0);
  std::string v;
  for (int i = 0; i < 400; ++i) {
    EXPECT_GE(FindVar(kScopeUser, "FIELD" + std::to_string(i), false), 0) << i;
    EXPECT_EQ(GetVar(kScopeUser, "Field" + std::to_string(i), v), 0) << i;
  }
  for (const char* absent : {"field400", "field", "fiel1", "xfield1", ""})
    EXPECT_EQ(FindVar(kScopeUser, absent, false), -137) << absent;
  ASSERT_EQ(ClearVarScope(kScopeUser), 0);
  EXPECT_EQ(FindVar(kScopeUser, "field1", false), -137);
}

// The filter in front of the search takes a name a word at a time and folds its case
// in all bytes of a word together: every letter at every place of names of every length
// up to three words is found in the other case, and bytes next to the letters ('@', '[',
// '`', '{') or over 127 keep their case, so those names are not found.
TEST_F(VariablesTest, NamesOfEveryLengthAreFoundInTheOtherCase) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t size = 1; size <= 24; ++size)
    for (std::size_t first = 0; first < letters.size(); first += 5) {
      std::string lower;
      for (std::size_t k = 0; k < size; ++k) lower += letters[(first + k) % letters.size()];
      std::string upper = lower, mixed = lower;
      for (std::size_t k = 0; k < size; ++k) {
        upper[k] = static_cast<char>(lower[k] - 'a' + 'A');
        if (k % 2 == 1) mixed[k] = upper[k];
      }
      ASSERT_EQ(ClearVarScope(kScopeUser), 0);
      ASSERT_EQ(SetVar(kScopeUser, mixed, "v"), 0);
      for (const std::string& name : {lower, upper, mixed})
        EXPECT_GE(FindVar(kScopeUser, name, false), 0) << name;
    }
  struct Case {
    std::string stored, asked;
    bool found;
  } cases[] = {
      {"x@y", "x`y", false},
      {"x[y", "x{y", false},
      {"name\xc4", "NAME\xe4", false},
      {"long name @ [ `", "LONG NAME @ [ `", true},
      {"long name [", "LONG NAME {", false},
      {"\xc1\xc2\xc3\xc4\xc5x", "\xc1\xc2\xc3\xc4\xc5X", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(ClearVarScope(kScopeUser), 0);
    ASSERT_EQ(SetVar(kScopeUser, cases[i].stored, "v"), 0);
    EXPECT_EQ(FindVar(kScopeUser, cases[i].asked, false) >= 0, cases[i].found) << "case " << i;
  }
}

// The answers kept by pool id follow FindGlobalVar through each change that can turn
// them: a name added (in another case) after the field was asked about, a value set on a
// name GLOBAL has, GLOBAL cleared, other scopes gaining the name, and the pool freed with
// its ids given to other texts. Ids that name no text, and the empty text, are no names.
TEST_F(VariablesTest, GlobalPoolNamesFollowTheVariables) {
  StrPoolFree();
  ASSERT_EQ(ClearVarScope(kScopeGlobal), 0);
  struct Step {
    const char* set;       // a GLOBAL name set first, or none
    int scope;             // the scope it is set in
    bool clearGlobal;      // GLOBAL cleared first
    bool newPool;          // the pool freed and filled again in the other order
    bool total, name;      // what the fields "Total" and "Name" are then
  } steps[] = {
      {nullptr, 0, false, false, false, false},
      {"TOTAL", kScopeGlobal, false, false, true, false},
      {"total", kScopeGlobal, false, false, true, false},
      {"name", kScopeUser, false, false, true, false},
      {nullptr, 0, false, true, true, false},
      {"nAmE", kScopeGlobal, false, false, true, true},
      {nullptr, 0, true, false, false, false},
      {"Name", kScopeGlobal, false, true, false, true},
  };
  bool totalFirst = true;
  int total = StrPoolIntern("Total"), name = StrPoolIntern("Name");
  const int empty = StrPoolIntern("");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (s.clearGlobal) {
      ASSERT_EQ(ClearVarScope(kScopeGlobal), 0);
    }
    if (s.newPool) {
      StrPoolFree();
      totalFirst = !totalFirst;
      if (totalFirst) {
        total = StrPoolIntern("Total");
        name = StrPoolIntern("Name");
      } else {
        name = StrPoolIntern("Name");
        total = StrPoolIntern("Total");
      }
    }
    if (s.set != nullptr) {
      ASSERT_EQ(SetVar(s.scope, s.set, "v"), 0);
    }
    for (int ask = 0; ask < 2; ++ask) {  // the first answer made, the second kept
      EXPECT_EQ(IsGlobalPoolName(total), s.total) << "step " << i;
      EXPECT_EQ(IsGlobalPoolName(name), s.name) << "step " << i;
      EXPECT_EQ(IsGlobalPoolName(total), FindGlobalVar(StrPoolGet(total)) >= 0) << "step " << i;
      for (int none : {-1, 0, empty, 1 << 20}) EXPECT_FALSE(IsGlobalPoolName(none)) << "step " << i << " id " << none;
    }
  }
  StrPoolFree();
  ASSERT_EQ(ClearVarScope(kScopeGlobal), 0);
}

// Every clearing of GLOBAL leaves it as the first one did, whatever the job did to it in
// between: its own names gone, the special characters back, the system variables there,
// and the entry written last the one the definitions wrote last.
TEST_F(VariablesTest, ClearedGlobalsAreTheSystemVariablesEachTime) {
  ASSERT_EQ(InitVarScopes(), 0);
  const int count = VarScopeCount(kScopeGlobal);
  ASSERT_GT(count, 50);
  std::string v;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(SetGlobalVar("tb", "changed"), 0);
    ASSERT_EQ(SetGlobalVar("Mine", "1"), 0);
    ASSERT_EQ(round == 0 ? InitVarScopes() : ClearVarScope(kScopeGlobal), 0);
    EXPECT_EQ(VarScopeCount(kScopeGlobal), count) << "round " << round;
    EXPECT_EQ(FindGlobalVar("mine"), -137) << "round " << round;
    EXPECT_GE(FindGlobalVar("$printablebottomy"), 0) << "round " << round;
    ASSERT_EQ(GetGlobalVar("TB", v), 0);
    EXPECT_EQ(v, "\t") << "round " << round;
    ASSERT_EQ(AppendVarLine(kScopeGlobal, "x"), 0);
    ASSERT_EQ(GetGlobalVar("at", v), 0);
    EXPECT_EQ(v, "@\nx") << "round " << round;
  }
}

// The system variables are stored in one sort at the first job start: each is found, in
// any case, at the place the binary search expects it (the indices follow the names'
// order without case), and GLOBAL holds them and nothing else.
TEST_F(VariablesTest, SystemVariablesAreStoredInNameOrder) {
  ASSERT_EQ(InitVarScopes(), 0);
  std::vector<std::string> names = {"$DATE", "$TIME", "$PAGE", "$FILE", "$FFILE", "$FIELDX", "$FIELDY",
                                    "$CURRENTX", "$CURRENTY", "$DUPLEXSURFACE", "$PRINTABLELEFTX",
                                    "$PRINTABLETOPY", "$PRINTABLERIGHTX", "$PRINTABLEBOTTOMY",
                                    "tb", "sm", "lf", "cr", "qu", "at"};
  for (int n = 0; n < 28; ++n) names.push_back("$DATE" + std::to_string(n));
  for (int n = 1; n < 8; ++n) names.push_back("$TIME" + std::to_string(n));
  ASSERT_EQ(VarScopeCount(kScopeGlobal), static_cast<int>(names.size()));
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string lower = names[i];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindGlobalVar(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_EQ(FindGlobalVar(lower), static_cast<int>(i)) << names[i];
  }
  std::string v;
  ASSERT_EQ(GetGlobalVar("QU", v), 0);
  EXPECT_EQ(v, "\"");
  ASSERT_EQ(GetGlobalVar("Lf", v), 0);
  EXPECT_EQ(v, "\n");
}

TEST_F(VariablesTest, SystemVariablesAndAgentState) {
  JobState& j = Job();
  j.printedpagenum = 7;
  j.maindatafile = "/data/in/orders.dat";
  std::string v;
  struct Case {
    std::string name;
    std::string want;
  } sys[] = {{"$PAGE", "7"}, {"$FILE", "orders"}, {"$FIELDX", "0"}, {"$DUPLEXSURFACE", "SIMPLEX"}};
  for (std::size_t i = 0; i < std::size(sys); ++i) {
    EXPECT_EQ(GetGlobalVar(sys[i].name, v), 0) << "case " << i;
    EXPECT_EQ(v, sys[i].want) << "case " << i;
  }
  j.duplexmode = 1;
  j.numdpxpagesprinted = 1;
  EXPECT_EQ(SysVarValue("$DUPLEXSURFACE", v), 0);
  EXPECT_EQ(v, "DUPLEXFRONT");
  j.numdpxpagesprinted = 2;
  EXPECT_EQ(SysVarValue("$DUPLEXSURFACE", v), 0);
  EXPECT_EQ(v, "DUPLEXBACK");
  EXPECT_EQ(FindGlobalVar("$DATE28"), -137);
  // Dates and times are the job's, taken once at job start, in the numbered layouts.
  j.today = {101, 11, 25};
  j.now = {14, 5, 9};
  j.active.date = 20;
  struct Stamp {
    std::string name;
    std::string want;
  } stamps[] = {{"$DATE", "12/25/2001"}, {"$DATE2", "12/25/01"}, {"$DATE24", ""}, {"$TIME2", "14:05:09"}};
  for (std::size_t i = 0; i < std::size(stamps); ++i) {
    EXPECT_EQ(SysVarValue(stamps[i].name, v), 0) << "case " << i;
    EXPECT_EQ(v, stamps[i].want) << "case " << i;
  }
  j.active.ITCReformat = 1;
  j.active.ITCPrefixChar = '#';
  j.maindatafile = "/d/a#b.dat";
  EXPECT_EQ(SysVarValue("$FILE", v), 0);
  EXPECT_EQ(v, "a##b");

  j.active.ncopies = 4;
  j.mdf.prefixchar = '\x01';
  j.active.greyscale.method = 2;
  struct State {
    std::string path;
    std::string want;
  } states[] = {{"active!ncopies", "4"},       {"ACTIVE!NCOPIES", "4"},          {"mdf!prefixchar", "\\001"},
                {"active!greyscale!method", "GREY_DITHER"}, {"nosuch", ""},    {"active!nosuch", ""},
                {"QueueOptions", "(NULL)"},   {"def!prefixchar", "^"}};
  for (std::size_t i = 0; i < std::size(states); ++i)
    EXPECT_EQ(JobStateText(states[i].path), states[i].want) << "case " << i;
  EXPECT_EQ(Sub("@D:active!ncopies."), "4");
}

}  // namespace

namespace {

// A variable defined by the data with a reference to one defined after it prints the
// value the other has when it is used.
TEST_F(VariablesTest, AReferenceInADefinedValueIsExpandedWhenUsed) {
  ASSERT_EQ(DispatchCommand(kCmdDefine, "y <@USER:x.>"), 0);
  ASSERT_EQ(DispatchCommand(kCmdDefine, "x inner"), 0);
  EXPECT_EQ(Sub("@USER:y."), "<inner>");
  ASSERT_EQ(DispatchCommand(kCmdDefine, "x other"), 0);
  EXPECT_EQ(Sub("@USER:y."), "<other>");
  // Defined to refer to itself: left as written, with -207.
  ASSERT_EQ(DispatchCommand(kCmdDefine, "self a@USER:self.b"), 0);
  EXPECT_EQ(Sub("@USER:self."), "a@USER:self.b");
  EXPECT_TRUE(Reported(207));
}

}  // namespace
