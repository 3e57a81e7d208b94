/*
 * Turns a duplex, input tray or output bin setting into the command text of the job's output
 * language and stores it in the given options layer. The Set functions are the entry: with a form
 * loaded they decode at once, otherwise they keep the raw text and set the option's Kind to 1.
 * Decoding picks a format by language and hands it with the setting to BuildDeviceCommand, which
 * first maps input trays through the form's tray table. Duplex also keeps the job's duplexmode and
 * duplex page counter in step; the tray settings change the layer alone.
 */
#include "printagent/drivers/page_options.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/overlay_data.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

// Limit in characters on the list of alternate trays; a longer list is cut there, even inside a
// word.
constexpr std::size_t kAlternatesMax = 1000;

// The operator runs only where statusdict has it. If it fails, stopped catches the error and the
// extra end takes statusdict off the dictionary stack, where the failed run left it.
constexpr const char* kPSDuplexOff =
    "statusdict /setduplexmode known{{statusdict begin false setduplexmode end}stopped{end}if}if\r\n";
constexpr const char* kPSDuplexOn =
    "statusdict /setduplexmode known{{statusdict begin true setduplexmode end}stopped{end}if}if\r\n";
constexpr const char* kPSTumbleOff =
    "statusdict /settumble known{{statusdict begin false settumble end}stopped{end}if}if\r\n";
constexpr const char* kPSTumbleOn =
    "statusdict /settumble known{{statusdict begin true settumble end}stopped{end}if}if\r\n";

bool FormLoadedForSetting() {
  const JobState& j = Job();
  return static_cast<bool>(j.formstream) || j.loadedForm.inMemory;
}

// Windows printers with form fonts behave as the Windows printer here.
int SetupLanguage() {
  const int lang = Job().OutputLanguage;
  return lang == kLangWindowsFormFonts ? kLangWindows : lang;
}

bool SettingStartsWithDigit(std::string_view s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

std::string_view SkipSettingBlanks(std::string_view s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\n')) s.remove_prefix(1);
  return s;
}

// The duplex words: 0 off, 1 long edge, 2 short edge; nothing for another text.
std::optional<int> DuplexValue(std::string_view s) {
  for (const char* w : {"off", "0"})
    if (StrEqualNoCase(s, w)) return 0;
  // The empty text counts as long edge, so a bare "duplex" or a null setting turns duplex on.
  for (const char* w : {"", "1", "on", "left", "long"})
    if (StrEqualNoCase(s, w)) return 1;
  for (const char* w : {"2", "top", "short"})
    if (StrEqualNoCase(s, w)) return 2;
  return std::nullopt;
}

// Turning duplex off also restarts the count of duplex pages, so that a later switch back on
// counts from zero.
void SetDuplexMode(int mode) {
  JobState& j = Job();
  j.duplexmode = mode;
  if (mode < 1) j.numdpxpagesprinted = 0;
}

bool UseVorlaneTrayIds(const MergeOptions& layer) { return layer.UseVorlaneTRayIDs != 0; }

std::string InputTrayFormat() {
  const JobState& j = Job();
  switch (SetupLanguage()) {
    case kLangPCL: return "\x1b&l%dH";
    case kLangPostScript:
      if (j.deviceFlags & kFlagPSStructuredOverlay) return PSHeaderTrayFormat();
      // A failing setpapertray leaves its operand on the stack; mark and cleartomark remove it.
      return "mark statusdict /setpapertray known{{statusdict begin %d setpapertray end}stopped{end}if}if "
             "cleartomark\r\n";
    case kLangPrescribe: return "CASS %d;";
    case kLangPCLXL: return "%d";
    case kLangMetacode: return "![DJDE]FEED=%d,;";
    default: return {};
  }
}

std::string OutputTrayFormat() {
  switch (SetupLanguage()) {
    case kLangPCL: return "\x1b&l%dG";
    case kLangPostScript:
      // Copies the attributes of the wanted bin, adds the bin as output priority and sets the
      // result as page device. A bin that is not known, or whose entry is null, changes nothing.
      if (Job().deviceFlags & kFlag4000)
        return "currentpagedevice /OutputAttributes get dup %d known {%d get dup null eq {pop} {dup length 1 add dict "
               "copy dup /OutputAttributes 1 dict dup /Priority [%d] put put setpagedevice} ifelse} {pop} ifelse\r\n";
      return "statusdict /setoutputtray known{{statusdict begin %d setoutputtray end}stopped{end}if}if\r\n";
    case kLangPrescribe: return "STAK %d;";
    case kLangPCLXL: return "%d";
    default: return {};
  }
}

}  // namespace

int MapInputTray(const MergeOptions& layer, const std::string& setting) {
  const std::vector<TrayAssignment>& trays = Job().loadedForm.trays;
  const bool vorlane = UseVorlaneTrayIds(layer);
  // Names are tried before numbers, so a tray whose name is "2" wins over tray number 2. The first
  // match in table order counts.
  for (const TrayAssignment& t : trays)
    if (StrEqualNoCase(t.name, setting)) return vorlane ? t.tray : t.assigned;
  if (!vorlane || !SettingStartsWithDigit(setting)) return kNoTray;
  const int n = std::atoi(setting.c_str());
  for (const TrayAssignment& t : trays)
    if (t.tray == n) return t.assigned;
  return kNoTray;
}

std::string BuildDeviceCommand(const MergeOptions& layer, const std::string& settingIn, const std::string& format,
                               bool isInputTray) {
  const JobState& j = Job();
  std::string setting = settingIn;
  if (setting.empty()) return {};
  // Windows takes the setting as it stands: no tray mapping, no '+' or '*' handling and no format.
  if (SetupLanguage() == kLangWindows) return setting;
  if (isInputTray) {
    int mapped = MapInputTray(layer, setting);
    // A numbered tray missing from the form's table may have substitutes in the profile: for
    // setting "3" the entry InputTrayAlternates_3 with "5 7" tries 5, then 7, and stops at the
    // first one that maps.
    if (mapped == kNoTray && UseVorlaneTrayIds(layer) && SettingStartsWithDigit(setting)) {
      std::string alternates =
          ProfileGetString("InputTrays", "InputTrayAlternates_" + std::to_string(std::atoi(setting.c_str())), "");
      if (alternates.size() > kAlternatesMax) alternates.resize(kAlternatesMax);
      std::size_t at = 0;
      while (mapped == kNoTray && at < alternates.size()) {
        const std::size_t end = alternates.find_first_of(" \t\r\n", at);
        const std::string word = alternates.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) mapped = MapInputTray(layer, word);
        at = end == std::string::npos ? alternates.size() : end + 1;
      }
    }
    // Without a mapping the setting stays as it was: a number still goes into the format below,
    // while an unknown name ends as no command.
    if (mapped != kNoTray) setting = std::to_string(mapped);
  }
  // '+' marks a literal command with escapes to decode; '*' marks one sent exactly as written.
  // Neither goes through the format.
  if (setting[0] == '+') {
    std::string literal = setting.substr(1);
    DecodeEscapes(literal);
    return SetupLanguage() == kLangPostScript ? literal + "\r\n" : literal;
  }
  if (setting[0] == '*') return setting.substr(1);
  // An empty format means the language has no such command. A negative mapped tray also ends here,
  // as its text starts with '-'.
  if (!SettingStartsWithDigit(setting) || format.empty()) return {};
  const int n = std::atoi(setting.c_str());
  const bool thrice = (j.deviceFlags & kFlag4000) && !(j.deviceFlags & kFlagPSStructuredOverlay) &&
                      SetupLanguage() == kLangPostScript && !isInputTray;
  const std::optional<std::string> text =
      thrice ? FillFormTemplate(format, {TemplateArg::Int(n), TemplateArg::Int(n), TemplateArg::Int(n)}, "tray format")
             : FillFormTemplate(format, {TemplateArg::Int(n)}, "tray format");
  return text.value_or("");
}

int DecodeDuplex(MergeOptions& layer, const char* settingText) {
  const std::string setting = settingText != nullptr ? settingText : "";
  const bool literal = !setting.empty() && (setting[0] == '*' || setting[0] == '+');
  int value = 0;
  std::string text = setting;
  if (!literal) {
    const std::optional<int> v = DuplexValue(setting);
    if (!v) {
      // A warning: the job goes on with the setting it had.
      MsgReportStr(-153, setting.c_str());
      return 0;
    }
    value = *v;
    text = std::to_string(value);
    SetDuplexMode(value);
  }
  std::string format;
  switch (SetupLanguage()) {
    case kLangPCL:
      format = "\x1b&l%dS";
      // The mode is read from the first digit of a '*' literal: ESC&l1S gives 1. A '+' literal
      // leaves the mode as it was.
      if (literal && setting[0] == '*')
        for (char c : setting)
          if (std::isdigit(static_cast<unsigned char>(c))) {
            SetDuplexMode(c - '0');
            break;
          }
      break;
    case kLangPostScript:
      if (!literal) {
        layer.zSDuplexOption = value == 0   ? std::string(kPSDuplexOff)
                               : value == 1 ? std::string(kPSDuplexOn) + kPSTumbleOff
                                            : std::string(kPSDuplexOn) + kPSTumbleOn;
        return 0;
      }
      // The effect of a literal PostScript command is not worked out, so the job counts as
      // simplex.
      SetDuplexMode(0);
      break;
    case kLangPrescribe: format = "DUPX %d;"; break;
    case kLangPCLXL: format = "%d"; break;
    case kLangMetacode:
      if (!literal) {
        // Metacode has one duplex form only: short edge (2) also gives YES and is recorded as mode
        // 1.
        layer.zSDuplexOption = std::string(value >= 1 ? "![DJDE]DUPLEX=YES,;" : "![DJDE]DUPLEX=NO,;");
        SetDuplexMode(value >= 1 ? 1 : 0);
        return 0;
      }
      SetDuplexMode(0);
      break;
    default: break;
  }
  // For a language without a duplex format, a duplex word still sets the mode but leaves the
  // command empty.
  layer.zSDuplexOption = BuildDeviceCommand(layer, text, format, false);
  return 0;
}

int DecodeInputTray(MergeOptions& layer, const char* setting) {
  // The layer's text is replaced even when the result is empty, so an unknown tray name clears the
  // earlier command.
  layer.zSTrayIn = BuildDeviceCommand(layer, setting != nullptr ? setting : "", InputTrayFormat(), true);
  return 0;
}

int DecodeOutputTray(MergeOptions& layer, const char* setting) {
  layer.zSTrayOut = BuildDeviceCommand(layer, setting != nullptr ? setting : "", OutputTrayFormat(), false);
  return 0;
}

int SetDuplexOption(const char* textIn, MergeOptions& layer) {
  std::string_view text = SkipSettingBlanks(textIn != nullptr ? textIn : "");
  // "duplex long" and "long" say the same.
  const std::size_t word = text.find_first_of(" \t\n");
  // Only leading blanks are dropped: "duplex top" becomes "top" (2), but "top " with a trailing
  // blank matches no duplex word.
  if (StrEqualNoCase(text.substr(0, word), "duplex")) text = SkipSettingBlanks(word == std::string_view::npos ? "" : text.substr(word));
  const std::string setting(text);
  int r = 0;
  const bool literal = !setting.empty() && (setting[0] == '*' || setting[0] == '+');
  const std::optional<int> value = DuplexValue(setting);
  if (FormLoadedForSetting()) {
    r = drivers::DecodeDuplex(layer, setting.c_str());
    // A refused word returns 0 as well, so the mark is cleared only for a setting that was
    // accepted; otherwise raw text still waiting would pass for a decoded command.
    if (r == 0 && (literal || value)) layer.zSDuplexOptionKind = 0;
  } else if (!literal && !value) {
    // Refused now rather than when the form starts: kept raw, the word would replace the
    // setting in force and then decode to nothing.
    MsgReportStr(-153, setting.c_str());
  } else {
    layer.zSDuplexOption = setting;
    layer.zSDuplexOptionKind = 1;
    // The mode is set ahead of decoding; a literal leaves it alone until then.
    if (value) Job().duplexmode = *value;
  }
  // Needed for the branch above, which sets the mode without SetDuplexMode and so without
  // resetting the counter.
  if (Job().duplexmode < 1) Job().numdpxpagesprinted = 0;
  return r;
}

int SetInputTrayOption(const char* text, MergeOptions& layer) {
  if (FormLoadedForSetting()) {
    layer.zSTrayInKind = 0;
    return drivers::DecodeInputTray(layer, text);
  }
  // Raw tray text is kept unchecked, since names can be looked up only in a loaded form's tray
  // table.
  layer.zSTrayIn = std::string(text != nullptr ? text : "");
  layer.zSTrayInKind = 1;
  return 0;
}

int SetOutputTrayOption(const char* text, MergeOptions& layer) {
  if (FormLoadedForSetting()) {
    // Kind 0 marks the text as a finished command, so that it is not decoded a second time.
    layer.zSTrayOutKind = 0;
    return drivers::DecodeOutputTray(layer, text);
  }
  layer.zSTrayOut = std::string(text != nullptr ? text : "");
  layer.zSTrayOutKind = 1;
  return 0;
}

}  // namespace drivers
