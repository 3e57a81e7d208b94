/*
 * Two sources feed an option layer and end the same way: option_tables turns a name into a code,
 * and ApplyOption puts the code's value text into the layer. Reading the INI file goes on after a
 * failed key and keeps the last error, while an argument vector stops at the first. One
 * process-wide flag, true until an argument vector has been parsed, tells the command line from a
 * job card, so the order of the calls matters. Form and data file names go into the shared job
 * state, not into the layer.
 */
#include "printagent/merge/option_args.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "printagent/merge/apply_option.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_codes.h"
#include "printagent/merge/option_tables.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

bool g_firstParse = true;

constexpr const char* kOptionSections[] = {"Vorlane",   "Paths",      "Options", "Field",
                                           "Overlay",   "Special",    "Printer", "MonthNames",
                                           "GreyScale", "XMLOptions", "PDFPrep"};

// The key names of a section (empty when it has none).
std::vector<std::string> SectionKeys(const char* section) {
  // Asked for no particular key, ProfileGetString lists the key names, each ended by a zero byte,
  // with an empty name as the end: "A\0BC\0\0" gives "A", a step of 2 to "BC", a step of 3, and
  // the loop stops.
  std::vector<std::string> keys;
  std::vector<char> buffer(4096);
  if (ProfileGetString(section, nullptr, "", buffer.data(), buffer.size()) <= 0) return keys;
  for (const char* k = buffer.data(); *k != '\0'; k += std::string_view(k).size() + 1) keys.emplace_back(k);
  return keys;
}

// Why a job card may not apply this switch, or nullptr when it may.
const char* JobCardRefusal(int code, int securityLevel) {
  switch (code) {
    case kOptTraceCommandFile:
      return (securityLevel & kSecurityNoTraceSwitch) ? "trace redirection" : nullptr;
    case kOptOutputLocation:
    case kOptTarget:
      return (securityLevel & kSecurityNoOutputSwitch) ? "output redirection" : nullptr;
    case kOptTranslationTable:
    case kOptMacroStatusTable:
    case kOptFormPath:
    case kOptLogoPath:
    case kOptDataPath:
    case kOptXmlXsl:
      return "path redirection";
    default:
      return nullptr;
  }
}

// ParseOptionArgs returns through here on each path, so the reader is reset and the flag cleared
// even after the usage lines or a failed switch.
int EndParse(int result) {
  ResetRecordReader();
  g_firstParse = false;
  return result;
}

}  // namespace

void SetFirstParseFlag(bool on) { g_firstParse = on; }
bool FirstParseFlag() { return g_firstParse; }

int ReadIniSection(const char* section, MergeOptions& layer) {
  int result = 0;
  for (const std::string& key : SectionKeys(section)) {
    const int code = FindIniOption(section, key);
    if (code == kOptUnknown) continue;
    std::string value = ProfileGetString(section, key, "", 1024);
    // "(DEFAULT)" leaves what the layer already holds, whereas "(NONE)" is applied as an empty
    // text.
    if (StrEqualNoCase(value, "(DEFAULT)")) continue;
    if (StrEqualNoCase(value, "(NONE)")) value.clear();
    if (int r = ApplyOption(code, value.c_str(), layer); r != 0) result = r;
  }
  return result;
}

int ReadIniVariables(const char* section) {
  const int scope = VarScopeFromName(section);
  int result = 0;
  for (const std::string& key : SectionKeys(section)) {
    std::string value = ProfileGetString(section, key, "", 1024);
    // An empty value defines no variable, and "(NONE)" has no special meaning here: it is stored
    // as it stands.
    if (value.empty() || key == "<varname>") continue;
    if (int r = SetVar(scope, key, value.c_str()); r != 0) result = r;
  }
  return result;
}

int ReadIniOptions(MergeOptions& layer) {
  int result = 0;
  for (const char* section : kOptionSections)
    if (int r = ReadIniSection(section, layer); r != 0) result = r;
  for (const char* section : {"Global", "User", "Group"})
    if (int r = ReadIniVariables(section); r != 0) result = r;
  return result;
}

int ParseOptionArgs(int argc, char** argv, MergeOptions& layer) {
  JobState& j = Job();
  // A form name left by an earlier parse must not pass for this one's, since the first positional
  // argument is taken only while the name is unset.
  j.mdfname.reset();
  // Done before the switches are read, so a switch for the same character is applied after it.
  if (const char* p = std::getenv("QVPREFIXCHAR"); p != nullptr && *p != '\0') layer.prefixchar = *p;
  if (argc < 2) return EndParse(0);

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    const char* value = "";
    const int code = FindSwitch(arg, &value);
    if (code == kOptUsage) {
      MsgPrintUsage();
      return EndParse(-213);
    }
    if (code == kOptUnknown) continue;
    if (code == kOptPositional) {
      if (*arg == '\0') continue;
      // With "inv data.txt" on the command line, the form becomes "inv.mdf" and the data file
      // "data.txt"; further names are ignored. The layer is recognised by its address, so a copy
      // of the command layer would not take a data file.
      if (IsUnsetText(j.mdfname)) {
        std::string name(arg);
        PathAddExtension(name, "mdf");
        j.mdfname = std::move(name);
      } else if (&layer == &j.command && IsUnsetText(j.maindatafile)) {
        j.maindatafile = std::string(arg);
      }
      continue;
    }
    if (!g_firstParse) {
      if (const char* why = JobCardRefusal(code, j.SecurityLevel)) {
        MsgReportStr(-259, why);
        continue;
      }
      // Formatting the printer's disk or flash at every form start erases what other
      // jobs keep there: only the INI and the command line may ask for it.
      if ((code == kOptFixedDisk || code == kOptFlashMemory) && (*value == 'F' || *value == 'f')) {
        MsgReportStr(-259, "formatting printer storage");
        continue;
      }
    }
    // Switches before the failing one stay applied, and those after it are not looked at. A
    // refused job card switch, by contrast, leaves the result at 0.
    if (int r = ApplyOption(code, value, layer); r != 0) return EndParse(r);
  }
  return EndParse(0);
}
