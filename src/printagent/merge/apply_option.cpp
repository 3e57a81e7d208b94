// The option applier. Each code's effect is one case below; yes/no values go through
// ParseYesNo, numbers through ParseInt or ParseReal, and character options take the first
// character after backslash escapes are decoded.
#include "printagent/merge/apply_option.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "printagent/drivers/driver_services.h"
#include "printagent/render/dates.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_codes.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

// Empty parts are kept: "a,,b" gives three parts, a separator at the end adds an empty last one,
// and an empty text gives one empty part. The result therefore has at least one element, and
// callers can read a field's meaning from its position.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The whole text is decoded before its first character is taken, so an escape sequence counts as
// the character it stands for and the rest is dropped. An empty text gives '\0'. The value must
// not be null, since a std::string is built from it.
char EscapedChar(const char* value) {
  std::string v(value);
  DecodeEscapes(v);
  return v.empty() ? '\0' : v[0];
}

// An option named without a value counts as switched on here and as switched off in YesNoOrZero.
// Cases that call ParseYesNo directly leave the meaning of an empty value to that parser.
int YesNoOrOne(std::string_view v) { return v.empty() ? 1 : ParseYesNo(v); }
int YesNoOrZero(std::string_view v) { return v.empty() ? 0 : ParseYesNo(v); }

// NaN needs its own test because both comparisons are false for it, and converting NaN or an
// out-of-range double to int is undefined behaviour. What reaches the cast loses its fraction
// towards zero.
int ClampToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

int ClampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// The field is written only after the range check, so a rejected number leaves the earlier
// percentage in place. The message number doubles as the error status; 0 and 100 are both
// accepted.
int PercentOption(std::string_view v, int& field, int message) {
  int n = ParseInt(v);
  if (n < 0 || n > 100) {
    std::string t(v);
    MsgReportStr(message, t.c_str());
    return message;
  }
  field = n;
  return 0;
}

// Code 17: [scope:]name[=text].
int DefineVariable(std::string_view v) {
  // Only the first "=" separates, so "a=b=c" defines a with the text "b=c". Without any "=" the
  // whole value is the name and the text is empty.
  std::size_t eq = v.find('=');
  std::string namePart(v.substr(0, eq));
  std::string text = eq == std::string_view::npos ? std::string() : std::string(v.substr(eq + 1));
  int scope = kScopeUser;
  std::string name = namePart;
  // The colon is looked for in the name part alone, so one inside the text, as in "dir=c:x", does
  // not start a scope. Without a colon the variable goes to the user scope.
  if (std::size_t colon = namePart.find(':'); colon != std::string::npos) {
    std::string scopeName = namePart.substr(0, colon);
    name = namePart.substr(colon + 1);
    scope = VarScopeFromName(scopeName.c_str());
    // Both refusals, an unknown scope name and the environment scope, return before SetVar, so
    // nothing is defined in either case.
    if (scope < 0) {
      MsgReportStr(-181, scopeName.c_str());
      return -181;
    }
    if (scope == kScopeEnv) {
      MsgReportStr(-180, scopeName.c_str());
      return -180;
    }
  }
  if (SetVar(scope, name, text.c_str()) != 0) {
    MsgReport(-4);
    return -4;
  }
  return 0;
}

// Code 51: the starting macro number and its storage letter.
void StartingMacro(std::string_view v, MergeOptions& layer) {
  // The number starts at -1, which is also what an empty value leaves behind, together with the
  // letter 'T'.
  layer.macronum = -1;
  if (v.empty()) {
    layer.macrotype = 'T';
    return;
  }
  // Zero marks the letter as not given. The last line of the function tests for it, so the mark
  // must be set before the parse or a letter from an earlier option would survive.
  layer.macrotype = 0;
  ParseMacroNumber(v, layer.macrotype, layer.macronum);
  if (layer.macronum > 9999) layer.macronum = 9999;
  // Everything below -1 is folded into -2, the number the data-only option stores as well; -1
  // itself passes unchanged.
  if (layer.macronum < -1) layer.macronum = -2;
  // The default letter is chosen after the limits are applied: a parsed 12000 without a letter
  // becomes 9999 and gets 'P', while 1, 0 and the negative numbers get 'T'.
  if (layer.macrotype == 0) layer.macrotype = layer.macronum > 1 ? 'P' : 'T';
}

// Code 66: [unit letter]x,y.
void PageOffsets(std::string_view v, MergeOptions& layer) {
  // Inches-style 'i' applies unless the value starts with a letter, which is lowercased and cut
  // off so that the x number begins at the first remaining character. The casts to unsigned char
  // keep the character functions defined for bytes above 127.
  char unit = 'i';
  if (!v.empty() && std::isalpha(static_cast<unsigned char>(v[0]))) {
    unit = static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
    v.remove_prefix(1);
  }
  const double factor = LengthUnitFactor(unit);
  // Both offsets are written every time: a missing or empty part counts as 0, so a value with only
  // x resets an earlier y offset.
  std::size_t comma = v.find(',');
  std::string_view xs = v.substr(0, comma);
  std::string_view ys = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
  double x = xs.empty() ? 0.0 : ParseReal(xs);
  double y = ys.empty() ? 0.0 : ParseReal(ys);
  // Adding 0.5 before truncation rounds a positive product to the nearest whole number: 10.6
  // becomes 11.1 and then 11. The clamp handles products too large for an int.
  layer.xoffset = ClampToInt(std::trunc(x * factor + 0.5));
  layer.yoffset = ClampToInt(std::trunc(y * factor + 0.5));
}

// Code 100: the target switch, five comma-separated parts.
void TargetOption(std::string_view v) {
  JobState& j = Job();
  // All five fields are cleared first, so parts left off the end do not keep values from an
  // earlier target. This includes RetryMax and RetryDelay, which have options of their own: a
  // target applied after those options replaces their numbers.
  j.targetTexts[0].reset();
  j.targetTexts[1].reset();
  j.OutputFileName.reset();
  j.RetryMax = 0;
  j.RetryDelay = 0;
  std::vector<std::string> parts = Split(v, ',');
  // An empty part between commas sets an empty text, whereas a part that is absent leaves the
  // field unset. Parts after the fifth are ignored.
  if (parts.size() > 0) j.targetTexts[0] = parts[0];
  if (parts.size() > 1) j.targetTexts[1] = parts[1];
  if (parts.size() > 2) j.OutputFileName = parts[2];
  if (parts.size() > 3) j.RetryMax = ParseInt(parts[3]);
  if (parts.size() > 4) j.RetryDelay = ParseInt(parts[4]);
}

// Code 104: F and V letters move the variable-leading mode.
void VariableLeading(std::string_view v) {
  for (char c : v) {
    // The mode is read again for each letter because every step depends on the one before. With
    // the stored mode read back, "VV" moves 0 to 2 and then to 1, and a following "F" moves 1 to
    // 2. Other characters are skipped.
    int mode = GetVariableLeadingMode();
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'F':
        SetVariableLeadingMode(mode == 1 ? 2 : 0);
        break;
      case 'V':
        SetVariableLeadingMode(mode != 0 ? 1 : 2);
        break;
      default:
        break;
    }
  }
}

// Code 123: tray number pairs "from/to", comma-separated.
void TrayMapping(std::string_view v) {
  std::vector<TrayPair>& map = Job().trayMapping;
  // The new list replaces the old one rather than adding to it.
  map.clear();
  for (const std::string& part : Split(v, ',')) {
    // Pairs past the limit are dropped without a message. Only stored pairs count towards it, so
    // skipped entries take no room.
    if (map.size() >= kMaxTrayPairs) break;
    auto [from, to] = ParseNumberPair(part, 0, 0);
    // A source tray of 0 drops the entry, and a target of 0 maps the tray to itself: 2 and 0 are
    // stored as 2 to 2.
    if (from != 0) map.push_back(TrayPair{from, to == 0 ? from : to});
  }
}

// Code 133: baud rate, data bits, parity word, stop bits.
void CommPort(std::string_view v, CommPortSettings& s) {
  std::vector<std::string> parts = Split(v, ',');
  // Only the parts present are written, so "9600,8" changes the baud rate and data bits and leaves
  // parity and stop bits as they were.
  if (parts.size() > 0) s.baudRate = ParseInt(parts[0]);
  if (parts.size() > 1) s.dataBits = ParseInt(parts[1]);
  if (parts.size() > 2) {
    // A copy is trimmed so that blanks around the word do not matter. A word that is none of the
    // three leaves the parity unchanged and gives no message.
    std::string p = parts[2];
    StrTrim(p);
    if (StrEqualNoCase(p, "None"))
      s.parity = 0;
    else if (StrEqualNoCase(p, "Odd"))
      s.parity = 1;
    else if (StrEqualNoCase(p, "Even"))
      s.parity = 2;
  }
  if (parts.size() > 3) s.stopBits = ParseInt(parts[3]);
}

// Looks the value up in a small word table without regard to case. The field changes only on a
// match; any other text, the empty one included, is reported and gives -199.
int WordOption(std::string_view v, std::initializer_list<std::pair<const char*, int>> words, int& field) {
  for (const auto& [word, n] : words)
    if (StrEqualNoCase(v, word)) {
      field = n;
      return 0;
    }
  // The view need not end in a zero byte, so a std::string copy supplies the C string for the
  // message.
  std::string t(v);
  MsgReportStr(-199, t.c_str());
  return -199;
}

// Keeps "not set" apart from "set to an empty text": an empty value clears the option here, while
// SetOptionText stores an empty text that counts as set.
OptText TextOrNone(std::string_view v) {
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

}  // namespace

int SetOptionText(OptText& text, const char* value) {
  // The copy is complete before the assignment, so value may point into text itself. Null is
  // stored as an empty text.
  text = std::string(value != nullptr ? value : "");
  return 0;
}

int SetMonthNameList(int language, int full, const char* list) {
  std::vector<std::string> names = Split(list != nullptr ? list : "", ',');
  // All twelve months are visited whatever the list's length: "Jan,,Mar" names months 1 and 3 and
  // passes null for month 2 and for 4 to 12. Entries after the twelfth are ignored.
  for (int month = 1; month <= 12; ++month) {
    const std::size_t i = static_cast<std::size_t>(month - 1);
    std::string name = i < names.size() ? names[i] : std::string();
    StrTrim(name);
    int r = SetMonthName(language, month, full != 0, name.empty() ? nullptr : name.c_str());
    // A failure stops the loop, and the months already set keep their new names.
    if (r != 0) return r;
  }
  return 0;
}

// Cases that end in break give 0, even some that have reported a message; only those with a return
// of their own pass on an error. Most settings go to the given layer, but those written through j
// are shared by the whole job, whichever layer the option came from.
int ApplyOption(int code, const char* value, MergeOptions& layer) {
  JobState& j = Job();
  const std::string_view v = value != nullptr ? value : "";
  const bool empty = v.empty();
  switch (code) {
    case kOptPrintAllPages:
      layer.bPrintAllPages = ParseYesNo(v);
      break;
    case kOptLineModeCarriageControl:
      // An empty value stores -1 as the line count. Data mode 3 with carriage control 1 is the
      // same pair that the mode word "OverlayCarriageControl" sets.
      layer.overlaylpp = empty ? -1 : ParseInt(v);
      layer.datamode = 3;
      layer.carriagecontrol = 1;
      break;
    case kOptMaxRecordSize:
      if (empty) {
        layer.buflen = 6145;
      } else {
        // The buffer is 4 larger than the record size given, and the sum is made in 64 bits so
        // that it cannot overflow. 19996 gives 20000 and is accepted; 19997 gives 20001, which is
        // reported and stores -1, though the call still returns 0.
        const int64_t n = static_cast<int64_t>(ParseInt(v)) + 4;
        if (n <= 0 || n > 20000) {
          MsgReportStr(-126, value);
          layer.buflen = -1;
        } else {
          layer.buflen = static_cast<int>(n);
        }
      }
      break;
    case kOptCenturySplit:
      // Only the result -99 is reported, and the option still returns 0.
      if (SetCenturySplit(value) == -99) MsgReportStr(-228, value);
      break;
    case kOptCommaDelimited:
      // The quote is taken as written, without decoding escapes, unlike the separate quote option
      // further down.
      layer.quote = empty ? '"' : v[0];
      layer.datamode = 1;
      break;
    case kOptCurrencyComma:
    case kOptCurrencyCredit:
    case kOptCurrencyDebit:
    case kOptCurrencyDot:
    case kOptCurrencyLocation:
    case kOptCurrencyParenthesis:
    case kOptCurrencySymbol:
    case kOptCurrencyInDot:
    case kOptCurrencyInComma: {
      std::string t(v);
      // A parenthesis pair of fewer than three characters is taken as written, so "\(" or
      // "\)" stay two characters.
      if (code != kOptCurrencyParenthesis || t.size() >= 3) DecodeEscapes(t);
      SetCurrencyOption(code, t.c_str(), layer.currency);
      break;
    }
    case kOptDataOnly:
      j.bPrintDataOnly = YesNoOrOne(v);
      // Switching data-only on also overwrites the layer's macro number and letter. Switching it
      // off does not bring them back, and a starting macro applied later to the same layer
      // replaces them again.
      if (j.bPrintDataOnly == 1) {
        layer.macronum = -2;
        layer.macrotype = 'T';
      }
      break;
    case kOptDataPath:
      return SetOptionText(layer.zDataFilePath, value);
    case kOptDefineVariable:
      return DefineVariable(v);
    case kOptDictionaryNameSeparator:
      layer.DictVarPrefixChar = EscapedChar(value);
      break;
    case kOptDocVarSymbolSet:
      layer.docvarsymbolset = ParseInt(v);
      break;
    case kOptRenumberFirstPage:
      if (!empty) {
        // The number is stored one lower, so 5 becomes 4 and 0 becomes -1; a negative number
        // stores 0. An empty value changes nothing.
        int n = ParseInt(v);
        layer.dollarpagenum = n >= 0 ? n - 1 : 0;
      }
      break;
    case kOptDownloadForms:
      layer.downloadmacros = YesNoOrZero(v);
      break;
    case kOptDuplex:
      return SetDuplexOption(value, layer);
    case kOptEncoding:
      // A value that does not begin with a digit, such as a word or a negative number, is ignored
      // and the earlier encoding stays.
      if (!empty && std::isdigit(static_cast<unsigned char>(v[0]))) layer.encode = ParseInt(v);
      break;
    case kOptEventNameSeparator:
      layer.EventNamePrefixChar = EscapedChar(value);
      break;
    case kOptEventTraceLevel:
      layer.eventtrace = empty ? 0 : ParseInt(v);
      break;
    case kOptExecPreambleAtHatForm:
      layer.bExecPreambleAtHatForm = ParseYesNo(v);
      break;
    case kOptExecPreambleAtStart:
      j.bExecPreambleAtStart = ParseYesNo(v);
      break;
    case kOptExtendedBarcode:
      layer.ExtendedBarcode = ParseYesNo(v);
      break;
    case kOptDataWithoutFile:
      layer.datamode = 4;
      break;
    case kOptDiscardUnknownFields:
      layer.bExactFieldNameMatching = ParseYesNo(v);
      break;
    case kOptPictureFormatting:
      layer.bFieldPictures = ParseYesNo(v);
      break;
    case kOptFieldChar:
      layer.fieldchar = EscapedChar(value);
      break;
    case kOptFieldSymbolSet: {
      int n = ParseInt(v);
      // 1 is stored as 2; other numbers are kept as given.
      layer.inputsymbolset = n == 1 ? 2 : n;
      break;
    }
    case kOptFormPath:
      return SetOptionText(layer.zFormFilePath, value);
    case kOptIniSymSet:
      j.IniSymSet = empty ? 2 : ParseInt(v);
      break;
    case kOptGlobalVariable: {
      // Split at the first "=" as in DefineVariable, but there are no scopes here: in "a:b=c" the
      // colon stays part of the name.
      std::size_t eq = v.find('=');
      std::string name(v.substr(0, eq));
      std::string text = eq == std::string_view::npos ? std::string() : std::string(v.substr(eq + 1));
      if (SetGlobalVar(name, text.c_str()) != 0) {
        MsgReport(-4);
        return -4;
      }
      break;
    }
    case kOptSkipToPage:
      j.skiptopage = ParseInt(v) - 1;
      break;
    case kOptInputTray:
      return SetInputTrayOption(value, layer);
    case kOptInlineTextControl:
      layer.ITCReformat = ParseYesNo(v);
      break;
    case kOptITCPrefixChar:
      layer.ITCPrefixChar = EscapedChar(value);
      break;
    case kOptKeepMacros:
      layer.keepmacroflag = YesNoOrOne(v);
      break;
    case kOptFixedDisk:
      layer.macrotype = 'H';
      // The storage letter changes for any value, but the format flag is raised only by a leading
      // F and is not lowered by other values. Flash memory below follows the same rule.
      if (!empty && (v[0] == 'F' || v[0] == 'f')) layer.fixeddiskformat = 1;
      break;
    case kOptFlashMemory:
      layer.macrotype = 'R';
      if (!empty && (v[0] == 'F' || v[0] == 'f')) layer.flashmemformat = 1;
      break;
    case kOptIoMemory:
      j.io_memory = ParseInt(v);
      break;
    case kOptLogoPath:
      return SetOptionText(layer.zLogoFilePath, value);
    case kOptStartingMacro:
      StartingMacro(v, layer);
      break;
    case kOptMonthNamesLanguage1Full:
      return SetMonthNameList(1, 1, value);
    case kOptMonthNamesLanguage2Full:
      return SetMonthNameList(2, 1, value);
    case kOptMonthNamesLanguage1Abbreviated:
      return SetMonthNameList(1, 0, value);
    case kOptMonthNamesLanguage2Abbreviated:
      return SetMonthNameList(2, 0, value);
    case kOptLoadDataIntoMemory:
      // Data uses bit value 2 and the MDF bit value 1 of the same number, so each option leaves
      // the other's bit alone: from 1, data "yes" gives 3, and MDF "no" then gives 2. The I/O
      // memory option replaces the whole number, so the order of these options matters.
      j.io_memory = ParseYesNo(v) ? (j.io_memory | 2) : (j.io_memory & ~2);
      break;
    case kOptLoadMDFIntoMemory:
      j.io_memory = ParseYesNo(v) ? (j.io_memory | 1) : (j.io_memory & ~1);
      break;
    case kOptFormName:
      return SetOptionText(j.mdfname, value);
    case kOptManagedMemoryQuota:
      if (!empty) layer.macroquota = ParseInt(v);
      break;
    case kOptMode:
      // The two overlay words set carriage control as well; the other two leave it as it was. An
      // unknown word changes nothing and returns an error.
      if (StrEqualNoCase(v, "FieldNominated")) {
        layer.datamode = 0;
      } else if (StrEqualNoCase(v, "Overlay")) {
        layer.datamode = 3;
        layer.carriagecontrol = 0;
      } else if (StrEqualNoCase(v, "OverlayCarriageControl")) {
        layer.datamode = 3;
        layer.carriagecontrol = 1;
      } else if (StrEqualNoCase(v, "CommaDelimited")) {
        layer.datamode = 1;
      } else {
        MsgReportStr(-199, value);
        return -199;
      }
      break;
    case kOptMacroStatusTable:
      if (!empty) return SetOptionText(layer.outmst, value);
      break;
    case kOptFieldFormattingReset:
      layer.ITCNewFieldReset = ParseYesNo(v);
      break;
    case kOptNewlineChar:
      layer.newlinechar = EscapedChar(value);
      break;
    case kOptBanner:
      // The field holds the opposite of the option, so "yes" stores 0. An empty value switches the
      // banner off.
      j.nobanner = empty ? 1 : 1 - ParseYesNo(v);
      break;
    case kOptCopies:
      layer.ncopies = ParseInt(v);
      break;
    case kOptPageOffsets:
      PageOffsets(v, layer);
      break;
    case kOptOutputLocation:
      if (!empty) return SetOptionText(layer.outloc, value);
      break;
    case kOptOutputTray:
      return SetOutputTrayOption(value, layer);
    case kOptOverlayMode:
      // Unlike the line mode option with carriage control, this one leaves the carriage control
      // flag as it was.
      layer.overlaylpp = empty ? -1 : ParseInt(v);
      layer.datamode = 3;
      break;
    case kOptLinesPerPage:
      layer.overlaylpp = ParseInt(v);
      break;
    case kOptLinesPerInch:
      // Kept in thousandths, rounded to the nearest: 7.5 lines per inch is stored as 7500.
      layer.overlayspacing = ClampToInt(std::trunc(ParseReal(v) * 1000 + 0.5));
      break;
    case kOptOverlayFont:
      layer.overlayfont = ParseInt(v);
      break;
    case kOptPreambleFile:
      // The layer is recognised by its address: only the command layer may name the preamble file,
      // and the first name given wins because a later one finds the text already set.
      if (&layer == &j.command && !empty && IsUnsetText(j.mainpreamblefile))
        return SetOptionText(j.mainpreamblefile, value);
      break;
    case kOptPrefixChar:
      layer.prefixchar = EscapedChar(value);
      break;
    case kOptQueueOptions:
      return SetOptionText(j.QueueOptions, value);
    case kOptQuiet:
      layer.quiet = YesNoOrOne(v);
      break;
    case kOptQuoteChar:
      layer.quote = EscapedChar(value);
      break;
    case kOptRecordFormat:
      layer.RecordFormat = ParseInt(v);
      break;
    case kOptReformat: {
      // Only the first letter counts. An empty value becomes '\0' and reaches the default case,
      // where a message is reported, the earlier setting stays and the call still returns 0.
      const char c = empty ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
      switch (c) {
        case 'B':
          layer.reformat = 6;
          break;
        case 'C':
          layer.reformat = 2;
          break;
        case 'F':
          layer.reformat = 3;
          break;
        case 'N':
          layer.reformat = 1;
          break;
        case 'O':
          layer.reformat = 0;
          break;
        case 'T':
          layer.reformat = 5;
          break;
        case 'Y':
          layer.reformat = 4;
          break;
        default:
          MsgReportStr(-157, value);
          break;
      }
      break;
    }
    case kOptReformatGlobals:
      layer.reformatGlobals = ParseYesNo(v);
      break;
    case kOptReplaceChars:
      if (!empty) layer.ReplaceChars = ParseYesNo(v);
      break;
    case kOptRetryDelay:
      if (!empty) j.RetryDelay = ParseInt(v);
      break;
    case kOptRetryMax:
      if (!empty) j.RetryMax = ParseInt(v);
      break;
    case kOptSkipCharacters:
      j.skipchars = empty ? 0 : ParseInt(v);
      break;
    case kOptSkipLines:
      j.skiplines = empty ? 0 : ParseInt(v);
      break;
    case kOptTranslationTable:
      return SetOptionText(layer.SSTranslationINIFilename, value);
    case kOptTraceCommandFile:
      if (!empty) return SetTraceFile(value);
      break;
    case kOptStartJob:
      j.startjob = TextOrNone(v);
      break;
    case kOptStandardInput:
      // The marker name takes the place of a data file name, and only when the option is applied
      // to the command layer. The value itself is not looked at.
      if (&layer == &j.command) j.maindatafile = std::string("-STDIN-");
      break;
    case kOptTarget:
      // The empty value is stopped here because TargetOption would clear all the target fields
      // before reading it.
      if (!empty) TargetOption(v);
      break;
    case kOptTempPrefix:
      // At most two characters are kept, so "abc" is stored as "ab".
      if (!empty) layer.TempPrefix = std::string(v.substr(0, 2));
      break;
    case kOptXMargin:
      // Margins write the same two offsets as the page offsets option, so the one applied last to
      // a layer wins. An empty value is measured as "0".
      layer.xoffset = ClampToInt(ParseLength(empty ? "0" : v));
      break;
    case kOptYMargin:
      layer.yoffset = ClampToInt(ParseLength(empty ? "0" : v));
      break;
    case kOptVariableLeading:
      VariableLeading(v);
      break;
    case kOptVariableSubstitution:
      layer.VariableSubstAllowed = ParseYesNo(v);
      break;
    case kOptSubstitutionPrefixChar:
      layer.VarPrefixChar = EscapedChar(value);
      break;
    case kOptVerbosity: {
      const int n = empty ? 0 : ParseInt(v);
      // A level of 40 or more also hides the banner for the whole job, and a lower level later
      // does not show it again. The log takes the new level at once, whichever layer the option is
      // for.
      if (n >= 40) j.nobanner = 1;
      layer.verbose = n;
      LogSetVerbosity(n);
      break;
    }
    case kOptHardDiskVolumeNumber:
      if (!empty && std::isdigit(static_cast<unsigned char>(v[0])))
        layer.fixeddiskVolumeNumber = std::string(1, v[0]);
      break;
    case kOptRamVolumeNumber:
      if (!empty && std::isdigit(static_cast<unsigned char>(v[0])))
        layer.flashmemVolumeNumber = std::string(1, v[0]);
      break;
    case kOptSpooler:
      j.Winspool = YesNoOrOne(v);
      break;
    case kOptGreyScaleMethod:
      return WordOption(v, {{"Threshold", 1}, {"Dither", 2}, {"BlueNoise", 3}}, layer.greyscale.method);
    case kOptGreyScaleContrast:
      return PercentOption(v, layer.greyscale.contrast, -215);
    case kOptGreyScaleBrightness:
      return PercentOption(v, layer.greyscale.brightness, -216);
    case kOptGreyScaleThreshold:
      return PercentOption(v, layer.greyscale.threshold, -291);
    case kOptUseOldFontBaseline:
      layer.UseOldFontBaseline = YesNoOrOne(v);
      break;
    case kOptUseAssociateTable:
      j.bUseAssociateTable = YesNoOrOne(v);
      break;
    case kOptSecurityLevel:
      if (!empty) j.SecurityLevel = ParseInt(v);
      break;
    case kOptGenerateOS2Metafile:
      // Any other word, or none, quietly stores 0; the fax mode below does the same with 2.
      layer.GenerateOS2MetaFile = StrEqualNoCase(v, "Always") ? 1 : StrEqualNoCase(v, "Once") ? 2 : 0;
      break;
    case kOptPassThrough:
      j.passthrough = YesNoOrOne(v);
      break;
    case kOptPostProcLblGraph: {
      const int on = ParseYesNo(v);
      // The command layer gets the same value as the given layer, so the setting also holds for
      // code that reads the command layer.
      layer.bPostProcLblGraph = on;
      j.command.bPostProcLblGraph = on;
      break;
    }
    case kOptPrintFaxMode:
      layer.PrintFaxMode = StrEqualNoCase(v, "Print") ? 0 : StrEqualNoCase(v, "Fax") ? 1 : 2;
      break;
    case kOptTrayMapping:
      if (!empty) TrayMapping(v);
      break;
    case kOptEnableHatJob:
      j.bEnableHatJob = YesNoOrOne(v);
      break;
    case kOptOutputFileType:
      j.binaryOutput = !empty && (v[0] == 'B' || v[0] == 'b') ? 1 : 0;
      break;
    case kOptLibraryMember: {
      std::string t(v);
      StrTrim(t);
      layer.zLibraryMember = std::move(t);
      break;
    }
    case kOptPdfBookmarkK:
      return SetOptionText(layer.zPdfBMK, value);
    case kOptPdfBookmarkS:
      return SetOptionText(layer.zPdfBMS, value);
    case kOptCPLock:
      layer.CPLOCK = YesNoOrOne(v);
      break;
    case kOptPatch23465:
      // Stored inverted: "yes" clears the flag.
      if (!empty) j.patchFlag = 1 - ParseYesNo(v);
      break;
    case kOptCommPortSettings:
      if (!empty) CommPort(v, layer.commPortSettings);
      break;
    case kOptCommPortSetup:
      if (!empty) layer.CommPortSetup = ParseYesNo(v);
      break;
    case kOptMaximumPagesToPrint:
      if (!empty) j.MaximumPagesToPrint = ParseInt(v);
      break;
    case kOptZebraHexControlChar:
      layer.ZebraHexControlChar = empty ? '\0' : EscapedChar(value);
      break;
    case kOptIgnoreFieldGlobalFlag:
      if (!empty) layer.IgnoreFieldGlobalFlag = ParseYesNo(v);
      break;
    case kOptAllowFieldGlobalData:
      if (!empty) j.AllowFieldGlobalData = ParseYesNo(v);
      break;
    case kOptAllowFieldGlobalFlagData:
      if (!empty) j.AllowFieldGlobalFlagData = ParseYesNo(v);
      break;
    case kOptAllowFieldGlobalEvents:
      if (!empty) j.AllowFieldGlobalEvents = ParseYesNo(v);
      break;
    case kOptUseOldPageLength:
      if (!empty) layer.UseOldPageLength = ParseYesNo(v);
      break;
    case kOptTruncFirstLine:
      if (!empty) layer.TruncFirstLine = ParseYesNo(v);
      break;
    case kOptUseVorlaneTRayIDs:
      layer.UseVorlaneTRayIDs = ParseYesNo(v);
      break;
    case kOptInlineMacros:
      layer.InlineMacros = ParseYesNo(v);
      break;
    case kOptSuppressTransparency:
      layer.SuppressTransparency = ParseYesNo(v);
      break;
    case kOptAutFld:
      if (!empty) {
        const int n = ParseInt(v);
        // Any negative number is stored as 999999.
        layer.autfld = n < 0 ? 999999 : n;
      }
      break;
    case kOptJustInTimeFonts:
      j.JustInTimeFonts = YesNoOrOne(v);
      break;
    case kOptJustInTimeMacros:
      j.JustInTimeMacros = YesNoOrOne(v);
      break;
    case kOptUnicodeWindowsPrinting:
      j.UnicodeWindowsPrinting = YesNoOrOne(v);
      break;
    case kOptAutoFontSymbolSet:
      j.AutoFontSymbolSet = YesNoOrOne(v);
      break;
    case kOptGroup53Compatability:
      j.Group53Compatability = YesNoOrZero(v);
      break;
    case kOptSuppressGroupSubDetail:
      j.SuppressGroupSubDetail = YesNoOrZero(v);
      break;
    case kOptXmlUseDataGroup:
      j.xml.UseDataGroup = empty ? 0 : ParseYesNoDefault(v, 0);
      break;
    case kOptXmlUseEndGroup:
      j.xml.UseEndGroup = empty ? 0 : ParseYesNoDefault(v, 0);
      break;
    case kOptXmlUseFormCommand:
      j.xml.UseFormCommand = empty ? 0 : ParseYesNoDefault(v, 0);
      break;
    case kOptXmlFlatten:
      // The parser is given 1 as its default here and for incremental loading, where the three
      // options above give 0. An empty value stores 0 in all five.
      j.xml.Flatten = empty ? 0 : ParseYesNoDefault(v, 1);
      break;
    case kOptXmlIncrementalLoad:
      j.xml.IncrementalLoad = empty ? 0 : ParseYesNoDefault(v, 1);
      break;
    case kOptXmlStartGroupPrefix:
      j.xml.StartGroupPrefix = TextOrNone(v);
      break;
    case kOptXmlEndGroupPrefix:
      j.xml.EndGroupPrefix = TextOrNone(v);
      break;
    case kOptXmlOrder:
      j.xml.Order = TextOrNone(v);
      break;
    case kOptXmlAttributes:
      j.xml.Attributes = TextOrNone(v);
      break;
    case kOptXmlStartNode:
      j.xml.StartNode = TextOrNone(v);
      break;
    case kOptXmlRecord:
      j.xml.Record = TextOrNone(v);
      break;
    case kOptXmlExclude:
      j.xml.Exclude = TextOrNone(v);
      break;
    case kOptXmlXsl:
      j.xml.XSL = TextOrNone(v);
      break;
    case kOptXmlCodePage:
      j.xml.CodePage = TextOrNone(v);
      break;
    case kOptUTF8TextConvert:
      j.UTF8TextConvert = YesNoOrOne(v);
      break;
    case kOptPDF417BackComp53:
      if (!empty) layer.PDF417BackComp53 = ParseYesNo(v);
      break;
    case kOptPDF417Convert:
      if (!empty) layer.PDF417Convert = ParseYesNo(v);
      break;
    case kOptPDF417EOL:
    case kOptQRCodeEOL: {
      // The whole decoded text is kept, not just its first character, so an end-of-line mark may
      // be several characters long. An empty value stores an empty text.
      std::string t(v);
      DecodeEscapes(t);
      (code == kOptPDF417EOL ? layer.PDF417EOL : layer.QRCODEEOL) = std::move(t);
      break;
    }
    default:
      break;
  }
  return 0;
}
