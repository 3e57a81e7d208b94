/*
 * Maps switch names and INI section and key pairs to option codes by binary search in two tables
 * that are put in order at compile time. Both tables use one set of codes, so a setting has the
 * same number whether it comes from a switch or from the INI file: "V" and the Verbosity key are
 * both 107. Several spellings may share a code, as "ACUCC=" and "ACUCURRENCYCOMMA=" share 8. The
 * sort, the duplicate check and the searches all rest on CompareNoCase; changing the order in one
 * of them without the others would make lookups miss entries.
 */
#include "printagent/merge/option_tables.h"

#include <algorithm>
#include <array>

#include "printagent/merge/nocase.h"

namespace {

// clang-format off
// The switches as listed: 150 entries.
constexpr std::array<SwitchEntry, 150> kSwitchesListed = {{
    {"-", 99},          {"?", 37},           {"AAFGD", 138},      {"AAFGE", 140},
    {"AAFGFD", 139},    {"AAGMF=", 118},     {"AAP", 2},          {"AAT", 116},
    {"ABMK", 130},      {"ABMS", 141},       {"ACOMMPORTSETTINGS", 133},
    {"ACOMMPORTSETUP", 134},                 {"ACPLOCK", 131},    {"ACS", 5},
    {"ACUCC=", 8},      {"ACUCD=", 11},      {"ACUCIC=", 129},    {"ACUCID=", 128},
    {"ACUCL=", 12},     {"ACUCP=", 13},      {"ACUCR=", 9},       {"ACUCS=", 14},
    {"ACUCURRENCYCOMMA=", 8},                {"ACUCURRENCYCR=", 9},
    {"ACUCURRENCYDB=", 10},                  {"ACUCURRENCYDOT=", 11},
    {"ACUCURRENCYINCOMMA=", 129},            {"ACUCURRENCYINDOT=", 128},
    {"ACUCURRENCYLOCATION=", 12},            {"ACUCURRENCYPARENTHESIS=", 13},
    {"ACUCURRENCYSYMBOL=", 14},              {"ACUDB=", 10},
    {"ADATAONLY", 15},  {"ADP", 16},         {"ADU", 22},         {"ADV", 17},
    {"AEB", 29},        {"AEP23465", 132},   {"AFD", 46},         {"AFM", 47},
    {"AFO", 72},        {"AFP", 36},         {"AFR", 62},         {"AFT", 126},
    {"AFX", 31},        {"AGR53", 152},      {"AGRSD", 153},      {"AGSB", 113},
    {"AGSC", 112},      {"AGSM", 111},       {"AGST", 114},       {"AGV", 40},
    {"AIFGF", 137},     {"AIP", 41},         {"AITC", 43},        {"AJB", 119},
    {"AJITF", 148},     {"AJITM", 149},      {"AJUTF", 148},      {"AJUTM", 149},
    {"ALI", 71},        {"ALP", 50},         {"AMAXPAGESTOPRINT", 135},
    {"AMQ", 59},        {"AMS", 61},         {"ANF", 33},         {"ANL", 63},
    {"AOB", 115},       {"AOPL", 142},       {"APCC", 74},        {"APCD", 18},
    {"APCE", 25},       {"APCI", 44},        {"APCV", 106},       {"APDF417BC53", 169},
    {"APDF417CONV", 170},                    {"APDF417EOL=", 171},
    {"APDFM", 145},     {"APDFST", 146},     {"APF", 32},         {"APG", 123},
    {"APM", 122},       {"APR", 73},         {"AQRCODEEOL=", 172},
    {"ARC", 81},        {"ARD", 82},         {"AREC", 78},        {"ARG", 80},
    {"ARM", 83},        {"ART", 143},        {"ASC", 84},         {"ASD", 19},
    {"ASJ", 98},        {"ASL", 85},         {"ASP", 127},        {"ASS", 34},
    {"ATF", 87},        {"ATI", 42},         {"ATJ", 144},        {"ATO", 68},
    {"ATP", 101},       {"ATT", 86},         {"AUTF8", 168},      {"AUTFLD", 147},
    {"AUTFSS", 151},    {"AUWP", 150},       {"AVL", 104},        {"AVNH", 108},
    {"AVNR", 109},      {"AVS", 105},        {"AXATTRIBUTES=", 162},
    {"AXAXSL=", 166},   {"AXCODEPAGE=", 167},                     {"AXENDGROUPPREFIX=", 157},
    {"AXEXCLUDE=", 165},                     {"AXFLATTEN=", 159},
    {"AXINCREMENTALLOAD=", 160},             {"AXORDER=", 161},
    {"AXPF", 27},       {"AXPS", 28},        {"AXRECORD=", 164},
    {"AXSTARTGROUPPREFIX=", 156},            {"AXSTARTNODE=", 163},
    {"AXUSEDATAGROUP=", 154},                {"AXUSEENDGROUP=", 155},
    {"AXUSEFORMCOMMAND=", 158},              {"AZC", 136},
    {"B", 3},   {"C", 65},  {"D", 6},   {"E", 24},  {"F", 58},  {"I", 4},   {"J", 64},
    {"K", 45},  {"L", 21},  {"M", 51},  {"N", 26},  {"O", 69},  {"P", 66},  {"Q", 76},
    {"R", 79},  {"S", 20},  {"T", 100}, {"U", 30},  {"V", 107}, {"W", 75},  {"X", 48},
    {"Y", 110}, {"Z", 67},
}};

// 131 keys.
constexpr std::array<IniKeyEntry, 131> kIniKeysListed = {{
    {"Vorlane", "Verbosity", 107},
    {"Vorlane", "EventTraceLevel", 26},
    {"Vorlane", "SecurityLevel", 117},
    {"Vorlane", "MaximumPagesToPrint", 135},
    {"Vorlane", "TraceCommandFile", 87},
    {"Vorlane", "IniSymSet", 39},
    {"Paths", "FormPath", 36},
    {"Paths", "LogoPath", 50},
    {"Paths", "DataPath", 16},
    {"Paths", "PreambleFile", 73},
    {"Options", "Mode", 60},
    {"Options", "PrintAllPages", 2},
    {"Options", "MaxRecordSize", 4},
    {"Options", "Banner", 64},
    {"Options", "RenumberFirstPage", 20},
    {"Options", "RecordFormat", 78},
    {"Options", "SkipToPage", 41},
    {"Options", "SkipLines", 85},
    {"Options", "SkipCharacters", 84},
    {"Options", "InlineTextControl", 43},
    {"Options", "VariableSubstitution", 105},
    {"Options", "VariableLeading", 104},
    {"Options", "FieldFormattingReset", 62},
    {"Options", "LoadMDFIntoMemory", 57},
    {"Options", "LoadDataIntoMemory", 56},
    {"Options", "Encoding", 24},
    {"Options", "Startjob", 98},
    {"Options", "ExecPreambleAtHatForm", 27},
    {"Options", "ExecPreambleAtStart", 28},
    {"Options", "UseOldFontBaseline", 115},
    {"Options", "QueueOptions", 75},
    {"Options", "PostProcLblGraph", 120},
    {"Options", "CenturySplit", 5},
    {"Options", "GenerateOS2Metafile", 118},
    {"Options", "PrintFaxMode", 122},
    {"Options", "EnableHatJob", 125},
    {"Options", "TempPrefix", 101},
    {"Options", "Patch23465", 132},
    {"Options", "CommPortSettings", 133},
    {"Options", "CommPortSetup", 134},
    {"Options", "ZebraHexControlChar", 136},
    {"Options", "IgnoreFieldGlobalFlag", 137},
    {"Options", "AllowFieldGlobalData", 138},
    {"Options", "AllowFieldGlobalFlagData", 139},
    {"Options", "AllowFieldGlobalEvents", 140},
    {"Options", "UseOldPageLength", 142},
    {"Options", "UseVorlaneTRayIDs", 144},
    {"Options", "TruncFirstLine", 143},
    {"Options", "JustInTimeFonts", 148},
    {"Options", "JustInTimeMacros", 149},
    {"Options", "Group53Compatability", 152},
    {"Options", "SuppressGroupSubDetail", 153},
    {"Options", "ReplaceChars", 81},
    {"Field", "DiscardUnknownFields", 31},
    {"Field", "PictureFormatting", 32},
    {"Field", "Reformat", 79},
    {"Field", "ReformatGlobals", 80},
    {"Overlay", "LinesPerPage", 70},
    {"Overlay", "LinesPerInch", 71},
    {"Overlay", "Font", 72},
    {"Special", "FieldSymbolSet", 34},
    {"Special", "DocVarSymbolSet", 19},
    {"Special", "TranslationTable", 86},
    {"Special", "ExtendedBarCode", 29},
    {"Special", "FieldChar", 33},
    {"Special", "NewlineChar", 63},
    {"Special", "PrefixChar", 74},
    {"Special", "ITCPrefixChar", 44},
    {"Special", "SubstitutionPrefixChar", 106},
    {"Special", "QuoteChar", 77},
    {"Special", "DictionaryNameSeparator", 18},
    {"Special", "EventNameSeparator", 25},
    {"Special", "CurrencyComma", 8},
    {"Special", "CurrencyCR", 9},
    {"Special", "CurrencyDB", 10},
    {"Special", "CurrencyDot", 11},
    {"Special", "CurrencyLocation", 12},
    {"Special", "CurrencyParenthesis", 13},
    {"Special", "CurrencyParentheses", 13},
    {"Special", "CurrencySymbol", 14},
    {"Special", "CurrencyInComma", 129},
    {"Special", "CurrencyInDot", 128},
    {"Special", "UTF8TextConvert", 168},
    {"Special", "UnicodeWindowsPrinting", 150},
    {"Special", "AutoFontSymbolSet", 151},
    {"Special", "PDF417BackComp53", 169},
    {"Special", "PDF417Convert", 170},
    {"Special", "PDF417EOL", 171},
    {"Special", "QRCODEEOL", 172},
    {"MonthNames", "Language1Abbreviated", 54},
    {"MonthNames", "Language1Full", 52},
    {"MonthNames", "Language2Abbreviated", 55},
    {"MonthNames", "Language2Full", 53},
    {"Printer", "OutputFileType", 126},
    {"Printer", "MacroStatusTable", 61},
    {"Printer", "ManagedMemoryQuota", 59},
    {"Printer", "InputTray", 42},
    {"Printer", "OutputTray", 68},
    {"Printer", "Copies", 65},
    {"Printer", "DownLoadForms", 21},
    {"Printer", "StartingMacro", 51},
    {"Printer", "KeepMacros", 45},
    {"Printer", "Duplex", 22},
    {"Printer", "XMargin", 102},
    {"Printer", "YMargin", 103},
    {"Printer", "RetryMax", 83},
    {"Printer", "RetryDelay", 82},
    {"Printer", "UseAssociateTable", 116},
    {"Printer", "HardDiskVolumeNumber", 108},
    {"Printer", "RamVolumeNumber", 109},
    {"GreyScale", "Method", 111},
    {"GreyScale", "Contrast", 112},
    {"GreyScale", "Brightness", 113},
    {"GreyScale", "Threshold", 114},
    {"Windows", "Spooler", 110},
    {"PDFPrep", "InlineMacros", 145},
    {"PDFPrep", "SuppressTransparency", 146},
    {"XMLOptions", "UseDataGroup", 154},
    {"XMLOptions", "UseEndGroup", 155},
    {"XMLOptions", "UseFormCommand", 158},
    {"XMLOptions", "IncrementalLoad", 160},
    {"XMLOptions", "Order", 161},
    {"XMLOptions", "Attributes", 162},
    {"XMLOptions", "Flatten", 159},
    {"XMLOptions", "StartNode", 163},
    {"XMLOptions", "Record", 164},
    {"XMLOptions", "Exclude", 165},
    {"XMLOptions", "XSL", 166},
    {"XMLOptions", "CodePage", 167},
    {"XMLOptions", "StartGroupPrefix", 156},
    {"XMLOptions", "EndGroupPrefix", 157},
}};

// clang-format on

constexpr bool SwitchBefore(const SwitchEntry& a, const SwitchEntry& b) { return CompareNoCase(a.name, b.name) < 0; }

// The section decides first, and the key counts only when the sections are equal. "Reformat" and
// "ReformatGlobals" under "Field" tie on the section, and the shorter key comes first. The result
// is negative, zero or positive, as from CompareNoCase.
constexpr int CompareIniEntry(const IniKeyEntry& e, std::string_view section, std::string_view key) {
  int r = CompareNoCase(e.section, section);
  return r != 0 ? r : CompareNoCase(e.key, key);
}

// Goes through the same comparison as FindIniOption, so the order the table is sorted in is the
// order the search expects.
constexpr bool IniKeyBefore(const IniKeyEntry& a, const IniKeyEntry& b) {
  return CompareIniEntry(a, b.section, b.key) < 0;
}

// Both tables are sorted by the compiler, so that a program pays for no sort when it
// starts (the print agent starts once per job); no two entries compare equal, which the
// binary searches below rely on.
template <typename Entry, std::size_t N, typename Before>
constexpr std::array<Entry, N> Sorted(std::array<Entry, N> table, Before before) {
  // The table was passed by value, so this sorts a copy and the listed table keeps its readable
  // grouping. std::sort can run in a constant expression from C++20 on.
  std::sort(table.begin(), table.end(), before);
  return table;
}

// Looking at neighbours is enough once the table is sorted, because equal names then stand side by
// side. The test is strict: for two equal entries the first is not before the second, so the
// answer is false.
template <typename Entry, std::size_t N, typename Before>
constexpr bool StrictlyOrdered(const std::array<Entry, N>& table, Before before) {
  for (std::size_t i = 1; i < N; ++i)
    if (!before(table[i - 1], table[i])) return false;
  return true;
}

// A new switch needs the size raised here as well as on the listed table, because Sorted keeps the
// length and arrays of different lengths do not convert. The place of the new entry in the list
// does not matter.
constexpr std::array<SwitchEntry, 150> kSwitches = Sorted(kSwitchesListed, SwitchBefore);
// The same holds for the INI keys: both sizes change together, and the sections may be listed in
// any order.
constexpr std::array<IniKeyEntry, 131> kIniKeys = Sorted(kIniKeysListed, IniKeyBefore);
// Names that differ only in case count as the same and stop the build. This check does not notice
// a name that begins another one, and FindSwitch needs that not to happen: with both "AT" and
// "ATF" in the table, "-atfx" could match either, depending on which one the search met first.
static_assert(StrictlyOrdered(kSwitches, SwitchBefore), "two switches of the same name");
// The same key name may appear in two sections, since the pair is what must be unique. Two keys of
// one section may share a code, as CurrencyParenthesis and CurrencyParentheses do.
static_assert(StrictlyOrdered(kIniKeys, IniKeyBefore), "two INI keys of the same section and name");

}  // namespace

// Gives 0 for an argument that is null or has no leading dash, 1 for a switch that is not in the
// table, and otherwise the code. The value is written only on a match, so a caller that wants a
// default must set it beforehand, as ParseOptionArgs does with an empty text. It points into the
// argument itself and lasts no longer than that.
int FindSwitch(const char* argument, const char** value) {
  if (argument == nullptr || argument[0] != '-') return 0;
  // The dash is not part of the table names. A lone "-" leaves an empty text, which sorts before
  // all entries and ends as 1, whereas "--" matches the entry named "-".
  std::string_view text(argument + 1);
  // The text is compared with an entry over the entry's length only, so the entry the
  // text begins with compares equal; with no name the beginning of another this is a
  // consistent order for the binary search.
  std::size_t lo = 0, hi = kSwitches.size();
  // The range from lo up to but not including hi is where a match can still be. It shrinks on each
  // pass, so 150 entries take at most eight comparisons.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    std::string_view name(kSwitches[mid].name);
    // For "-C2" the entry "AVS" is compared with "C2" and sends the search up, "Z" is compared
    // with "C" and sends it down, and "C" compares equal. A text shorter than the name is compared
    // whole and sorts before a name it begins, so "-at" does not match "ATF".
    int r = CompareNoCase(text.substr(0, std::min(text.size(), name.size())), name);
    if (r == 0) {
      // Whatever follows the name is the value, with nothing skipped: "-zout.prn" gives 67 and
      // "out.prn". Where the name ends in "=", that sign belongs to the name, so "-acucc=," gives
      // 8 and ",", while "-acucc," is unknown.
      if (value != nullptr) *value = argument + 1 + name.size();
      return kSwitches[mid].code;
    }
    if (r < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return 1;
}

// Section and key must both match in full, apart from case; unlike a switch, a key is not matched
// by its beginning. "paths" with "formpath" gives 36, and "Copies" is found under "Printer" but
// not under "Options".
int FindIniOption(std::string_view section, std::string_view key) {
  // The 0 is a placeholder that lower_bound requires and the lambda ignores; what is searched for
  // comes in through the captured section and key.
  auto it = std::lower_bound(kIniKeys.begin(), kIniKeys.end(), 0,
                             [&](const IniKeyEntry& e, int) { return CompareIniEntry(e, section, key) < 0; });
  // lower_bound stops at the first entry that is not before the pair, which may be a different one
  // or the end of the table, so equality has to be tested, and the end ruled out before the entry
  // is read.
  if (it != kIniKeys.end() && CompareIniEntry(*it, section, key) == 0) return it->code;
  // The same number as for an unknown switch; ReadIniSection passes over such a key without a
  // message.
  return 1;
}

// The view is of the sorted table, not of the order it is listed in. Nothing is copied, and the
// table lasts as long as the program, so a caller may keep the span.
std::span<const SwitchEntry> SwitchTable() {
  return kSwitches;
}

// Sorted by section and then by key, so the entries of one section stand together. The view stays
// valid for the whole run.
std::span<const IniKeyEntry> IniKeyTable() {
  return kIniKeys;
}
