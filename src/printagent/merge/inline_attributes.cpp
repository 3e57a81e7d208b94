#include "printagent/merge/inline_attributes.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/inline_field.h"
#include "printagent/merge/jobstate.h"
#include "runtime/ascii.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

constexpr uint32_t kDeviceColour = 0x80;
constexpr int kUnderlineBits = 7;
constexpr int kStrikeBits = 24;
// One twenty-fourth of an inch, as the single-precision value of 1/24.
constexpr double kDefaultOffsetInches = 0.041666668;

int g_deviceColour = -1;

using ascii::IsDigit;

bool DeviceTakesColour() {
  const JobState& j = Job();
  const int lang = j.OutputLanguage;
  return (j.deviceFlags & kDeviceColour) != 0 || lang == kLangPostScript || lang == kLangWindowsFormFonts ||
         lang == kLangWindows;
}

void ReportBad(std::string_view text, const ITCCommand& c) { MsgReportStr(-161, ItcCommandText(text, c).c_str()); }

// The offset of \dn, or -1 after a reported bad argument.
bool OffsetFor(std::string_view text, const ITCCommand& c, int& offset) {
  const std::string_view arg = c.Argument(text);
  const int ydpi = Job().ydpi;
  if (arg.empty()) {
    offset = static_cast<int>(ydpi * kDefaultOffsetInches + 0.5);
  } else if (arg == "0") {
    offset = 0;
  } else if (IsDigit(arg[0])) {
    const double points = std::strtod(std::string(arg).c_str(), nullptr);
    const double dots = points * ydpi * (1.0 / 72.0) + 0.5;
    // An offset must be a number of dots: one past the int range is not a position.
    if (!(dots < static_cast<double>(INT32_MAX))) {
      ReportBad(text, c);
      return false;
    }
    offset = static_cast<int>(dots);
  } else {
    ReportBad(text, c);
    return false;
  }
  return true;
}

}  // namespace

int ColourByNumber(std::string_view text, const ITCCommand& c) {
  const std::string_view arg = c.Argument(text);
  if (arg.empty()) {
    CurrentITCFormat().colour = Job().OutputLanguage == kLangMetacode ? 1 : 0;
    return 0;
  }
  if (!IsDigit(arg[0])) {
    ReportBad(text, c);
    return -99;
  }
  const long n = std::strtol(std::string(arg.substr(0, 12)).c_str(), nullptr, 10);
  if (n < 0 || n >= GetPaletteSize(0)) {
    MsgReportInt(-235, static_cast<int>(std::min<long>(n, INT32_MAX)));
    return -99;
  }
  CurrentITCFormat().colour = static_cast<int>(n);
  return 0;
}

int ColourByName(std::string_view text, const ITCCommand& c) {
  std::vector<std::string> items;
  if (ITCArgSplit(c.Argument(text), items) == 0) {
    MsgReportStr(-168, ItcCommandText(text, c).c_str());
    return -99;
  }
  const std::string& name = items[0];
  const int colour = StrEqualNoCase(name, "default") ? ItcCurrentFieldColour() : FindNamedColour(name);
  if (colour < 0) {
    MsgReportStr(-236, name.c_str());
    return -99;
  }
  CurrentITCFormat().colour = colour;
  return 0;
}

int FieldDefaultColour() { return DeviceTakesColour() ? ItcCurrentFieldColour() : 0; }

int SetFieldDefaultColour() {
  if (ItcCurrentField() == nullptr) {
    CurrentITCFormat().colour = -1;
    return -99;
  }
  CurrentITCFormat().colour = FieldDefaultColour();
  return 0;
}

int SelectColour(int n) {
  if (!DeviceTakesColour()) return 0;
  const int lang = Job().OutputLanguage;
  if (n >= 0 && n < GetPaletteSize(0)) {
    switch (lang) {
      case kLangPCL: case kLangPostScript: case kLangCSI:
        OutputColour(n);
        break;
      case kLangWindows: case kLangWindowsFormFonts: case 90: case 91: case 92: case 93: case kLangMetacode:
        GdiSetTextColour(n);
        break;
      default:
        break;
    }
  }
  g_deviceColour = n;
  return 0;
}

int GetDeviceColour() { return g_deviceColour; }
void ResetDeviceColour() { g_deviceColour = -1; }

int UnderlineCommand(std::string_view text, const ITCCommand& c) {
  const std::string_view arg = c.Argument(text);
  int bits = 0;
  if (arg.empty()) {
    bits = 2;
  } else if (arg == "0") {
    bits = 0;
  } else if (arg[0] == 'W' || arg[0] == 'w') {
    bits = 1;
  } else if (arg[0] == 'D' || arg[0] == 'd') {
    if (arg.size() < 2 || (arg[1] != 'B' && arg[1] != 'b')) {
      MsgReportStr(-171, ItcCommandText(text, c).c_str());
      return 0;
    }
    bits = 4;
  } else {
    ReportBad(text, c);
    return 0;
  }
  ITCFormat& f = CurrentITCFormat();
  f.underline = (f.underline & ~kUnderlineBits) | bits;
  return 0;
}

int StrikeCommand(std::string_view text, const ITCCommand& c) {
  const std::string_view arg = c.Argument(text);
  int bits = 0;
  if (arg.empty()) {
    bits = 8;
  } else if (arg == "0") {
    bits = 0;
  } else if (arg[0] == 'D' || arg[0] == 'd') {
    bits = 16;
  } else {
    ReportBad(text, c);
    return 0;
  }
  ITCFormat& f = CurrentITCFormat();
  f.underline = (f.underline & ~kStrikeBits) | bits;
  return 0;
}

void UnderlineOff() { CurrentITCFormat().underline = 0; }
void SubSuperOff() { CurrentITCFormat().offset = 0; }

int SubscriptCommand(std::string_view text, const ITCCommand& c) {
  int offset = 0;
  if (OffsetFor(text, c, offset)) CurrentITCFormat().offset = offset;
  return 0;
}

int SuperscriptCommand(std::string_view text, const ITCCommand& c) {
  int offset = 0;
  if (OffsetFor(text, c, offset)) CurrentITCFormat().offset = -offset;
  return 0;
}
