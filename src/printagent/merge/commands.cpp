#include "printagent/merge/commands.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/jobcard.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/ascii.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"
#include "runtime/word_load.h"

namespace {

struct CommandWord {
  int code;
  std::string_view word;  // its length known, so that most words are passed over unread
};

constexpr CommandWord kCommandWords[] = {
    {1, "Comma"},       {2, "Comment"},     {2, "DataGroup"},     {3, "Continue"},      {4, "Copies"},
    {5, "Data"},        {6, "$Page"},       {7, "Eject"},         {8, "Fd"},            {9, "Field"},
    {10, "File"},       {11, "FontLoad"},   {12, "Form"},         {13, "Job"},          {14, "Keep"},
    {15, "MacroLoad"},  {16, "MacroNumber"}, {17, "NewField"},    {18, "Overlay"},      {19, "Page"},
    {20, "Prefix"},     {21, "Record"},     {22, "Reformat"},     {23, "Simple"},       {24, "Terminator"},
    {25, "Key"},        {26, "Graph"},      {27, "FormSet"},      {28, "Global"},       {29, "Subform"},
    {30, "Macro"},      {31, "Passthru"},   {32, "Position"},     {33, "TrayIn"},       {34, "TrayOut"},
    {35, "Duplex"},     {36, "Gd"},         {38, "Command"},      {39, "Tab"},          {42, "Define"},
    {43, "Inline"},     {44, "Group"},      {45, "Trace"},        {46, "Undefine"},     {47, "SymbolSet"},
    {48, "PushSymbolSet"}, {49, "PopSymbolSet"}, {50, "Shell"},   {51, "Fax"},          {52, "About"},
    {53, "Currency"},   {55, "DefineResolve"}, {56, "Verbosity"}};

// The words by length and first letter: a slot holds the first of the words of one length
// whose first letters agree in their low five bits (so any case, and '$' shares the slot
// of 'd'), and each word the next word of its slot, in the table's order. 16 lengths x 32
// letters = 512 slots; every word is shorter than 16 (static_assert below).
constexpr std::uint8_t kNoWord = 0xFF;
constexpr std::size_t kWordSlots = 16 * 32;
constexpr std::size_t WordSlot(std::size_t length, unsigned char first) {
  return (StrLowerAscii(first) & 31u) * 16 + length;
}
struct CommandWordIndex {
  std::array<std::uint8_t, kWordSlots> first{};
  std::array<std::uint8_t, std::size(kCommandWords)> next{};
};
constexpr CommandWordIndex MakeCommandWordIndex() {
  CommandWordIndex index;
  index.first.fill(kNoWord);
  index.next.fill(kNoWord);
  // From the last word back, so that each slot's chain runs in table order.
  for (std::size_t i = std::size(kCommandWords); i-- > 0;) {
    const std::size_t slot = WordSlot(kCommandWords[i].word.size(), static_cast<unsigned char>(kCommandWords[i].word[0]));
    index.next[i] = index.first[slot];
    index.first[slot] = static_cast<std::uint8_t>(i);
  }
  return index;
}
constexpr bool WordsFitTheIndex() {
  for (const CommandWord& w : kCommandWords)
    if (w.word.empty() || w.word.size() >= 16) return false;
  return std::size(kCommandWords) < kNoWord;
}
static_assert(WordsFitTheIndex());
constexpr CommandWordIndex kCommandWordIndex = MakeCommandWordIndex();

// The bytes a command word ends at: a blank, and the NUL after the record's last byte.
constexpr std::array<bool, 256> kWordEnds = [] {
  std::array<bool, 256> ends{};
  ends['\0'] = ends[' '] = ends['\t'] = true;
  return ends;
}();

// The words in lower case, made by the compiler, so that only the record's letters are
// lowered when they are compared.
struct LowerWord {
  std::array<char, 16> text{};
};
constexpr std::array<LowerWord, std::size(kCommandWords)> MakeLowerWords() {
  std::array<LowerWord, std::size(kCommandWords)> lower{};
  for (std::size_t i = 0; i < std::size(kCommandWords); ++i)
    for (std::size_t k = 0; k < kCommandWords[i].word.size(); ++k)
      lower[i].text[k] = static_cast<char>(StrLowerAscii(static_cast<unsigned char>(kCommandWords[i].word[k])));
  return lower;
}
constexpr std::array<LowerWord, std::size(kCommandWords)> kLowerWords = MakeLowerWords();

// Whether word is lower, in any case; lower holds at least word.size() letters.
bool EqualsLowered(std::string_view word, const LowerWord& lower) {
  for (std::size_t i = 0; i < word.size(); ++i)
    if (static_cast<char>(StrLowerAscii(static_cast<unsigned char>(word[i]))) != lower.text[i]) return false;
  return true;
}
// EqualsLowered for a word of the record at word, whose bytes may be read up to
// `readable` bytes from word on (the record's and its NUL after it): a word of up to
// eight letters, or of up to sixteen, compared as one or two eight-byte words lowered at
// once (the lowered word's bytes past its end are zeros, as the record's are made).
bool EqualsLoweredWords(const char* word, std::size_t size, std::size_t readable, const LowerWord& lower) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto firstBytes = [](std::uint64_t w, std::size_t n) {
      return n >= 8 ? w : w & ((std::uint64_t{1} << (8 * n)) - 1);
    };
    if (size <= 8 && readable >= 8)
      return firstBytes(StrLowerAsciiWord(LoadWord8(word)), size) == LoadWord8(lower.text.data());
    if (size <= 16 && readable >= 16)
      return StrLowerAsciiWord(LoadWord8(word)) == LoadWord8(lower.text.data()) &&
             firstBytes(StrLowerAsciiWord(LoadWord8(word + 8)), size - 8) == LoadWord8(lower.text.data() + 8);
  }
  return EqualsLowered(std::string_view(word, size), lower);
}

constexpr int kSwitchRefusedInTranslation = -284;
constexpr long kMaxCopies = 99999999;

bool g_pageCommand = false;
std::vector<std::string> g_groupNames;

using ascii::IsBlank;

// The action flags of each code: F outputs the pending field first, S substitutes.
struct Flags {
  bool flush;
  bool substitute;
};
constexpr Flags FlagsOfCode(int code) {
  switch (code) {
    case kCmdComment: case kCmdGraph: case kCmdFormSet: case kCmdCommand: case kCmdFax: case kCmdAbout:
    case kCmdSimple:
      return {false, false};
    case kCmdDefine: case kCmdDefineResolve: case kCmdUndefine: case kCmdVerbosity:
      return {true, false};
    case kCmdComma: case kCmdContinue: case kCmdCopies: case kCmdDollarPage: case kCmdFile: case kCmdFontLoad:
    case kCmdJob: case kCmdKeep: case kCmdMacroLoad: case kCmdMacroNumber: case kCmdNewField: case kCmdOverlay:
    case kCmdTerminator: case kCmdKey: case kCmdDuplex:
      return {false, true};
    default:
      return {true, true};
  }
}
// Looked up for every command: made by the compiler, for the codes 0 to the last; any
// other code is answered as FlagsOfCode answers it.
constexpr int kCodesWithFlags = kCmdVerbosity + 1;
constexpr std::array<Flags, kCodesWithFlags> kFlagsOfCodes = [] {
  std::array<Flags, kCodesWithFlags> flags{};
  for (int code = 0; code < kCodesWithFlags; ++code) flags[static_cast<std::size_t>(code)] = FlagsOfCode(code);
  return flags;
}();
Flags FlagsOf(int code) {
  return code >= 0 && code < kCodesWithFlags ? kFlagsOfCodes[static_cast<std::size_t>(code)] : FlagsOfCode(code);
}

bool FirstIsY(const std::string& a) { return !a.empty() && (a[0] == 'Y' || a[0] == 'y'); }

// ^copies n[,m]
void HatCopies(const std::string& a) {
  JobState& j = Job();
  char* end = nullptr;
  const long n = std::strtol(a.c_str(), &end, 10);
  if (n < 1 || n > kMaxCopies) {
    MsgReportInt(-101, static_cast<int>(n));
    return;
  }
  j.job.ncopies = static_cast<int>(n);
  j.job.nreplicates = 1;
  if (*end == ',') {
    const long m = std::strtol(end + 1, nullptr, 10);
    if (m < 1 || m > kMaxCopies) MsgReportInt(-101, static_cast<int>(m));
    else j.job.nreplicates = static_cast<int>(m);
  }
  if (j.OutputLanguage == 14 || j.OutputLanguage == 15 || j.OutputLanguage == 90) {
    j.active.ncopies = j.job.ncopies;
    j.active.nreplicates = j.job.nreplicates;
  }
}

// ^overlay lines [spacing]
void HatOverlay(const std::string& a) {
  JobState& j = Job();
  char* end = nullptr;
  const long n = std::strtol(a.c_str(), &end, 10);
  if (n >= 1001) {
    MsgReportInt(-103, static_cast<int>(n));
    return;
  }
  if (n <= 0) return;
  j.active.overlaylpp = static_cast<int>(n);
  if (IsBlank(*end)) {
    const double r = std::strtod(end, nullptr);
    if (r > 0 && r <= 32) j.active.overlayspacing = static_cast<int>(r * 1000 + 0.5);
    else MsgReport(-104);
  }
}

void HatReformat(const std::string& a) {
  JobState& j = Job();
  int value = j.active.reformat;
  bool any = false;
  std::size_t pos = 0;
  std::string word;
  while (StrNextToken(a, pos, word)) {
    switch (std::toupper(static_cast<unsigned char>(word[0]))) {
      case 'B': value = 6; break;
      case 'C': value = 2; break;
      case 'F': value = 3; break;
      case 'N': value = 1; break;
      case 'O': value = 0; break;
      case 'T': value = 5; break;
      case 'Y': value = 4; break;
      default: MsgReportStr(-157, word.c_str()); continue;
    }
    any = true;
  }
  if (!any) return;
  j.active.reformat = value;
  j.command.reformat = value;
}

void HatVerbosity(const std::string& a) {
  JobState& j = Job();
  const int n = a.empty() ? 0 : static_cast<int>(std::strtol(a.c_str(), nullptr, 10));
  j.job.verbose = n;
  j.active.verbose = n;
  LogSetVerbosity(n);
  if (n >= 40) j.nobanner = 1;
}

int HatGlobal(const std::string& a) {
  std::string name = a;
  TrimFieldName(name);
  if (SetGlobalVar(name, "") != 0) {
    MsgReport(-4);
    return -4;
  }
  JobState& j = Job();
  j.defining = 1;
  j.definescope = kScopeGlobal;
  return 0;
}

int RunAction(int code, std::string& arg) {
  JobState& j = Job();
  FormStepTable& steps = FormSteps();
  switch (code) {
    case kCmdComma:
      j.active.datamode = 1;
      NullHook();
      return 0;
    case kCmdComment: case kCmdFormSet: case kCmdCommand: case kCmdAbout: case kCmdFax:
      return 0;
    case kCmdContinue: case kCmdData: case kCmdRecord: {
      const int r = steps.FieldSeqCommand(code, arg.c_str());
      j.job.datamode = 2;
      j.active.datamode = 2;
      return r;
    }
    case kCmdCopies:
      HatCopies(arg);
      return 0;
    case kCmdDollarPage: {
      const int n = static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
      j.active.dollarpagenum = n;
      j.printedpagenum = n;
      return 0;
    }
    case kCmdEject: {
      if (!arg.empty())
        if (int r = steps.ParsePageOptions("eject", arg.c_str()); r < 0) return r;
      // A positive page result (6: no page begun, 2: next job) is a job result.
      if (int r = steps.NextFormPage(); r != 0) return r;
      return steps.FieldSeqCommand(code, arg.c_str());
    }
    case kCmdFd: {
      if (int r = steps.SelectFieldNumber(static_cast<int>(std::strtol(arg.c_str(), nullptr, 10))); r < 0) return r;
      j.fieldPosition = {};
      j.fieldlines = 0;
      if (int r = steps.UpdateFieldYOffset(0); r < 0) return r;
      return steps.SetPositionFromField();
    }
    case kCmdField: {
      if (int r = steps.EnsureFormStarted(nullptr, 1); r < 0) return r;
      TrimFieldName(arg);
      return steps.SelectField(arg.c_str()) == -4 ? -4 : 0;
    }
    case kCmdFile:
      return steps.FileCommand(arg.c_str());
    case kCmdFontLoad:
      j.active.downloadfonts = FirstIsY(arg) ? 1 : 0;
      return 0;
    case kCmdForm: {
      g_pageCommand = true;
      if (int r = ProcessHatForm(arg.c_str(), 0); r < 0) return r;
      return steps.FieldSeqCommand(code, arg.c_str());
    }
    case kCmdJob:
      return ProcessJobCommand(arg.c_str());
    case kCmdKeep:
      j.active.keepmacroflag = FirstIsY(arg) ? 1 : 0;
      return 0;
    case kCmdMacroLoad:
      j.active.downloadmacros = FirstIsY(arg) ? 1 : 0;
      return 0;
    case kCmdMacroNumber:
      ParseMacroNumber(arg, j.active.macrotype, j.active.macronum);
      return 0;
    case kCmdNewField:
      if (arg.empty() || arg[0] == j.active.prefixchar) return RefuseSwitch(-102);
      j.active.fieldchar = j.command.fieldchar = arg[0];
      return 0;
    case kCmdOverlay:
      HatOverlay(arg);
      return 0;
    case kCmdPage: {
      g_pageCommand = true;
      if (int r = steps.DoPageCommand(code, arg.c_str(), 1); r != 0) return r;
      return steps.FieldSeqCommand(code, arg.c_str());
    }
    case kCmdPrefix:
      return HatPrefix(arg);
    case kCmdReformat:
      HatReformat(arg);
      return 0;
    case kCmdSimple:
      j.job.datamode = 0;
      j.active.datamode = 0;
      return 0;
    case kCmdTerminator:
      if (arg.empty()) return RefuseSwitch(-106);
      j.active.newlinechar = j.command.newlinechar = arg[0];
      return 0;
    case kCmdKey:
      return steps.FieldSeqCommand(code, arg.c_str());
    case kCmdGraph:
      j.graphMode = 1;
      return 0;
    case kCmdGlobal: case kCmdGd:
      return HatGlobal(arg);
    case kCmdSubform: {
      if (int r = steps.PlaceSubform(code, arg.c_str()); r < 0) return r;
      return steps.FieldSeqCommand(code, arg.c_str());
    }
    case kCmdMacro: {
      if (int r = steps.MoveToCurrentPosition(); r < 0) return r;
      int n = 0;
      ParseMacroNumber(arg, j.active.macrotype, n);
      if (n > 0) return steps.EmitPageStart(n, 0, 0, j.curpage);
      MsgReport(-150);
      return 0;
    }
    case kCmdPassthru:
      if (j.OutputLanguage != 99)
        if (int r = steps.MoveToCurrentPosition(); r < 0) return r;
      return HatPassthru(arg.c_str());
    case kCmdPosition:
      return steps.PositionCommand(arg.c_str());
    case kCmdTrayIn:
      if (int r = SetInputTrayOption(arg.c_str(), j.job); r < 0) return r;
      return SetInputTrayOption(arg.c_str(), j.active) < 0 ? -99 : 0;
    case kCmdTrayOut:
      if (int r = SetOutputTrayOption(arg.c_str(), j.job); r < 0) return r;
      return SetOutputTrayOption(arg.c_str(), j.active) < 0 ? -99 : 0;
    case kCmdDuplex:
      if (int r = SetDuplexOption(arg.c_str(), j.job); r < 0) return r;
      return SetDuplexOption(arg.c_str(), j.active) < 0 ? -99 : 0;
    case kCmdTab:
      if (arg.empty()) {
        MsgReport(-158);
        return 0;
      }
      return steps.HatTabStop(arg.c_str());
    case kCmdDefine: case kCmdDefineResolve:
      return HatDefine(code, arg);
    case kCmdInline:
      return HatInline(arg);
    case kCmdGroup:
      return HatGroup(arg);
    case kCmdTrace:
      TraceWrite(arg.c_str());
      return 0;
    case kCmdUndefine:
      return HatUndefine(arg);
    case kCmdSymbolSet:
      return SymbolSetCommand(code, arg.c_str());
    case kCmdPushSymbolSet:
      return PushSymbolSet();
    case kCmdPopSymbolSet:
      return PopSymbolSet(arg.c_str());
    case kCmdShell:
      return HatShell(arg);
    case kCmdCurrency:
      return HatCurrency(arg.c_str());
    case kCmdVerbosity:
      HatVerbosity(arg);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int RefuseSwitch(int message) {
  MsgReport(message);
  if (!TopInputIsTranslation()) return 0;
  MsgReport(kSwitchRefusedInTranslation);
  return kSwitchRefusedInTranslation;
}

int NullHook() { return 1; }
bool PageCommandFlag() { return g_pageCommand; }
void SetPageCommandFlag(bool on) { g_pageCommand = on; }

void GroupNamePush(const std::string& name) { g_groupNames.push_back(name); }
std::string GroupNamePop() {
  if (g_groupNames.empty()) return "!EMPTY";
  std::string n = std::move(g_groupNames.back());
  g_groupNames.pop_back();
  return n;
}

namespace {

// Whether any byte of a text of four bytes or more is at most a blank, eight bytes at a
// time (the last eight, or a short text's two four-byte halves, read again where they
// overlap the ones before).
bool AnyByteUpToBlank(const char* p, std::size_t n) {
  constexpr unsigned kAboveBlank = ' ' + 1;
  if (n < 8) return BytesBelow(LoadWord4(p) | LoadWord4(p + n - 4) << 32, kAboveBlank) != 0;
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (BytesBelow(LoadWord8(p + i), kAboveBlank) != 0) return true;
  return BytesBelow(LoadWord8(p + n - 8), kAboveBlank) != 0;
}

}  // namespace

void TrimFieldName(std::string& name) {
  // Every space character is at most a blank: most names hold no byte that low, which a
  // few word tests tell; else a name's letters are passed over with one comparison each.
  if (name.size() >= 4 && !AnyByteUpToBlank(name.data(), name.size())) return;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c <= ' ' && IsSpaceChar(c)) {
      name.resize(i);
      return;
    }
  }
}

namespace {

// The code of the command word of the given length and first letter for which equal(i)
// holds of its entry i, or 0: only the words of its slot (mostly one) are compared.
template <typename Equal>
int CodeInSlot(std::size_t length, unsigned char first, Equal equal) {
  for (std::uint8_t i = kCommandWordIndex.first[WordSlot(length, first)]; i != kNoWord; i = kCommandWordIndex.next[i])
    if (kCommandWords[i].word.size() == length && equal(i)) return kCommandWords[i].code;
  return 0;
}

// Where the argument of a command word that ends at end begins: past the blank or tab
// that ends the word and the blanks and tabs after it.
std::size_t ArgumentsAt(const char* text, std::size_t size, std::size_t end) {
  if (end >= size) return end;
  std::size_t at = end + 1;
  while (at < size && IsBlank(text[at])) ++at;
  return at;
}

// FindCommandWord for any word: scanned byte by byte. Out of line, so that the registers
// its scan and comparisons take are not saved for the short words of most records.
[[gnu::noinline]] int FindCommandWordByBytes(const std::string& line, std::size_t& arguments) {
  const std::size_t size = line.size();
  const char* text = line.c_str();
  // The word ends at a blank or at the line's end, where c_str() has its NUL: the scan stops
  // at any of the three without a bound check, and goes on past a NUL within the line.
  std::size_t end = 1;
  for (;;) {
    while (!kWordEnds[static_cast<unsigned char>(text[end])]) ++end;
    if (text[end] != '\0' || end == size) break;
    ++end;
  }
  const std::string_view word = std::string_view(line).substr(1, end - 1);
  arguments = ArgumentsAt(text, size, end);
  if (word.empty() || word.size() >= 16) return 0;
  return CodeInSlot(word.size(), static_cast<unsigned char>(word[0]), [&](std::uint8_t i) {
    return EqualsLoweredWords(word.data(), word.size(), size, kLowerWords[i]);
  });
}

}  // namespace

int FindCommandWord(const std::string& line, std::size_t& arguments) {
  const char prefix = Job().active.prefixchar;
  const std::size_t size = line.size();
  if (size == 0 || prefix == 0 || line[0] != prefix) return 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Most command words are short: in a line of eight bytes or more, the eight after the
    // prefix (the last of them may be the NUL after the line) are read at once. When the
    // first of them at most a blank is a blank, a tab or the line's end, the word is the
    // bytes before it, and those eight bytes, lowered, are compared with each word of its
    // slot as one number. Any other word, one of eight letters or more or with a control
    // byte or a NUL in it, is scanned byte by byte.
    const char* text = line.c_str();
    if (size >= 8) {
      const std::uint64_t bytes = LoadWord8(text + 1);
      if (const std::uint64_t low = BytesBelow(bytes, ' ' + 1); low != 0) {
        const std::size_t length = static_cast<std::size_t>(std::countr_zero(low)) / 8;
        const char ends = text[1 + length];
        if (ends == ' ' || ends == '\t' || 1 + length == size) {
          arguments = ArgumentsAt(text, size, 1 + length);
          if (length == 0) return 0;
          const std::uint64_t word = StrLowerAsciiWord(bytes) & ((std::uint64_t{1} << (8 * length)) - 1);
          return CodeInSlot(length, static_cast<unsigned char>(text[1]),
                            [&](std::uint8_t i) { return LoadWord8(kLowerWords[i].text.data()) == word; });
        }
      }
    }
  }
  return FindCommandWordByBytes(line, arguments);
}

int DispatchCommand(int code, const char* arguments) {
  if (code < 1 || code > 56) return 0;
  JobState& j = Job();
  j.defining = 0;
  j.definescope = -1;
  j.defineresolve = 0;
  j.skipdatalines = 0;

  // The argument is made in the holder that substitution works on, so that it is not
  // copied in and out for each command.
  TextHolder holder(std::in_place);
  const char* a = arguments != nullptr ? arguments : "";
  if (code == kCmdNewField || code == kCmdPrefix || code == kCmdTerminator) {
    if (SymSetConvertAlloc(j.active.fieldsymbolset, j.active.inputsymbolset, a, std::strlen(a), *holder) < 0) *holder = a;
  } else {
    *holder = a;
  }
  const Flags flags = FlagsOf(code);
  if (flags.flush)
    if (int r = FlushPendingField(); r < 0) return r;
  if (flags.substitute)
    if (int r = SubstituteVars(holder); r != 0) return r;
  return RunAction(code, *holder);
}
