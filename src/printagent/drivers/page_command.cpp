/*
 * Carries out page moves with their tray and duplex options, and draws a page of the form as a
 * subform. DoPageCommand reads the first word as a number, a page name or the start of the
 * options, has ParsePageOptions store the options, and moves after that, so the page it starts
 * already has them. PlaceSubform saves the device state where the language needs it, draws through
 * BeginPage and restores the state before it looks at the result.
 */
#include "printagent/drivers/page_command.h"

#include <cctype>
#include <cstdlib>

#include "printagent/drivers/driver_services.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/page_options.h"
#include "printagent/drivers/page_start.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/subform_device.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/field_sequences.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace drivers {

namespace {

bool PageWordBreak(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A form held in memory has no stream, so both have to be tested.
bool PageFormIsOpen() {
  const JobState& j = Job();
  return static_cast<bool>(j.formstream) || j.loadedForm.inMemory;
}

// The order follows the option codes: code 34 less kOptionTrayIn (33) is index 1, the output tray.
// A new code needs its setter in the matching place.
int (*const kSetters[])(const char*, MergeOptions&) = {SetInputTrayOption, SetOutputTrayOption, SetDuplexOption};

// Stored in the job's options as well as the active ones, so the two sets agree on the value.
void ApplyPageOption(int code, const std::string& value) {
  JobState& j = Job();
  int (*set)(const char*, MergeOptions&) = kSetters[code - kOptionTrayIn];
  set(value.c_str(), j.job);
  set(value.c_str(), j.active);
}

int EnsurePageFormStarted(const char* pageName) { return FormSteps().EnsureFormStarted(pageName, 1); }

}  // namespace

int PageOptionCode(std::string_view word) {
  if (StrEqualNoCase(word, "TRAYIN")) return kOptionTrayIn;
  if (StrEqualNoCase(word, "TRAYOUT")) return kOptionTrayOut;
  if (StrEqualNoCase(word, "DUPLEX")) return kOptionDuplex;
  return 0;
}

// Leaves pos just behind the word, so the caller can take the rest of the text from there. At the
// end of the text word keeps its old value. The casts are needed because isspace is undefined for
// negative char values.
bool NextWord(std::string_view text, std::size_t& pos, std::string& word) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos >= text.size()) return false;
  const std::size_t start = pos;
  while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  word.assign(text.substr(start, pos - start));
  return true;
}

// An option is applied when the next option word or the end of the text closes its value. "TRAYIN
// 2 DUPLEX long edge" sets the input tray to "2" and duplex to "long edge"; runs of white space
// inside a value become one space.
int ParsePageOptions(const char* commandName, const char* textIn) {
  const std::string_view text = textIn != nullptr ? textIn : "";
  std::size_t pos = 0;
  std::string word, value;
  int code = 0;
  while (NextWord(text, pos, word)) {
    if (const int c = PageOptionCode(word); c != 0) {
      if (code != 0) ApplyPageOption(code, value);
      code = c;
      value.clear();
    } else if (code != 0) {
      if (!value.empty()) value += ' ';
      value += word;
    } else {
      // A word ahead of the first option belongs to nothing; it is reported and skipped, and the
      // options after it still count.
      MsgReportStr2(-206, word.c_str(), commandName != nullptr ? commandName : "");
    }
  }
  if (code != 0) ApplyPageOption(code, value);
  return 0;
}

// Returns 0 for a page that does not exist or a missing argument in strict mode, after a message;
// negative results come from the page steps.
int DoPageCommand(int /*commandCode*/, const char* argumentsIn, int advance) {
  JobState& j = Job();
  const std::string_view args = argumentsIn != nullptr ? argumentsIn : "";
  const bool strict = j.active.ITCReformat > 0;
  std::string_view options;
  bool hasNumber = false;
  bool startedHere = false;
  int n = 0;
  std::size_t pos = 0;
  std::string first;
  if (NextWord(args, pos, first)) {
    options = args.substr(pos);
    while (!options.empty() && PageWordBreak(options[0])) options.remove_prefix(1);
    // A lone "-" is not a number and is tried as a page name.
    if (std::isdigit(static_cast<unsigned char>(first[0])) || (first[0] == '-' && first.size() > 1)) {
      n = std::atoi(first.c_str());
      hasNumber = true;
    } else {
      // Page names can be looked up only in an open form. Otherwise the form is started at the
      // named page, which replaces the move, so the function returns once the options are read.
      if (!PageFormIsOpen()) {
        if (int r = EnsurePageFormStarted(first.c_str()); r < 0) return r;
        startedHere = true;
      }
      n = ::FindFormPageByName(first.c_str());
      if (n > 0) {
        hasNumber = true;
      } else {
        // The first word is no page name, so it goes back to the options, as in "DUPLEX 1". A page
        // that bears an option's name wins over the option.
        options = args;
        if (strict) {
          MsgReportStr(-205, first.c_str());
          return 0;
        }
      }
    }
  } else if (strict) {
    MsgReportStr(-205, "");
    return 0;
  }
  const std::string optionText(options);
  if (int r = ParsePageOptions("page", optionText.c_str()); r != 0 || startedHere) return r;
  if (hasNumber) {
    if (j.active.bPrintAllPages > 0)
      if (int r = EnsurePageFormStarted(nullptr); r < 0) return r;
    if (PageFormIsOpen()) {
      const int count = static_cast<int>(j.formpages.size());
      // Pages count from 1 here, so 0 is refused; with 4 pages, -4 to 4 without 0 is accepted.
      if (n == 0 || n < -count || n > count) {
        MsgReportInt(-107, n);
        return 0;
      }
    }
    // A negative number moves only when the job is on another page.
    if (n < 0 && -n == j.curpage + 1) return 0;
    // From the 1-based number to a 0-based index: 3 and -3 both go to index 2.
    if (int r = GotoFormPage(std::abs(n) - 1); r < 0) return r;
    return EnsurePageFormStarted(nullptr);
  }
  // With advance 0 a command without a page number just sets options.
  if (!advance) return 0;
  if (int r = EnsurePageFormStarted(nullptr); r < 0) return r;
  return NextFormPage();
}

int PlaceSubform(int commandCode, const char* text) {
  JobState& j = Job();
  if (text == nullptr || *text == '\0') {
    MsgReportStr(-138, "");
    return -99;
  }
  int page = 0;
  // Fills in the 1-based page, hence the page - 1 below.
  if (int r = ::BeginSubformPlacement(text, page); r < 0) {
    MsgReportStr(-138, text);
    return r;
  }
  const int lang = j.OutputLanguage;
  if (lang == kLangWindows || lang == kLangWindowsFormFonts) {
    ::GDISaveState();
  } else if (lang == kLangPCLXL) {
    // The page origin moves to where the subform lands.
    std::string cmd;
    PutByte(cmd, kXLPushGS);
    PutSInt16XY(cmd, Drivers().subformX, Drivers().subformY);
    PutAttr(cmd, kXAPageOrigin);
    PutByte(cmd, kXLSetPageOrigin);
    if (int r = WriteOutputText(cmd); r < 0) return r;
  }
  // The result is kept and tested later, so that a failed drawing still gets its device state
  // restored.
  const int drawn = BeginPage(page - 1, 1);
  if (lang == kLangWindows || lang == kLangWindowsFormFonts) {
    ::GDIRestoreState();
  } else if (lang == kLangPCLXL) {
    std::string cmd;
    PutByte(cmd, kXLPopGS);
    if (int r = WriteOutputText(cmd); r < 0) return r;
  } else if (lang == kLangIPL) {
    // The label home is set to the current print position, measured in dots after the subform is
    // drawn.
    long x = 0, y = 0;
    GetCurrentPositionDots(x, y);
    ::SetLabelHome(static_cast<int>(x), static_cast<int>(y), j.currentFont, page - 1, true);
  }
  if (drawn < 0) {
    MsgReportStr(-138, text);
    return drawn;
  }
  return FieldSeqCommand(commandCode, text);
}

}  // namespace drivers
