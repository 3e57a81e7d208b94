#include "printagent/drivers/subform_device.h"

#include <cstdlib>
#include <string>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/page_end.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace drivers {

int FindFormPageByName(const char* name) {
  if (name == nullptr) return 0;
  const auto& pages = Job().formpages;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (StrEqualNoCase(pages[i].name, name)) return static_cast<int>(i) + 1;
  return 0;
}

int PlaceSubformOnDevice(const char* reference, int& page) {
  JobState& j = Job();
  int keptX = 0, keptY = 0;
  GetCurrentPositionDots(keptX, keptY);
  const std::string ref = reference != nullptr ? reference : "";
  const std::size_t end = ref.find_first_of(" \t\n");
  const std::string word = ref.substr(0, end);
  int n = std::atoi(word.c_str());
  if (n == 0) n = FindFormPageByName(word.c_str());
  if (n == 0) {
    MsgReportStr(-401, ref.c_str());
    return -99;
  }
  if ((j.formstream || j.loadedForm.inMemory) && (n < 1 || n > static_cast<int>(j.formpages.size()))) {
    MsgReportInt(-107, n);
    return -99;
  }
  if (int g = PrintPageGlobalFields(); g < 0) return g;
  SetCurrentPositionDots(keptX, keptY);
  const int x = keptX, y = keptY;
  std::string cmd;
  switch (j.OutputLanguage) {
    case kLangPDF:
      cmd = "q \r\n 1 0 0 1 ";
      AppendInt(cmd, x);
      cmd += ' ';
      AppendInt(cmd, y);
      cmd += " cm\r\n";
      WriteOutputText(cmd);
      break;
    case kLangMetacode: {
      const bool portrait = j.curpage >= 0 && static_cast<std::size_t>(j.curpage) < j.formpages.size() &&
                            j.formpages[static_cast<std::size_t>(j.curpage)].orientation == 0;
      cmd = "![SUBF][C P:";
      AppendIntPadded(cmd, n, 4, true);
      cmd += " S:";
      AppendIntPadded(cmd, portrait ? x : y, 5, !portrait);
      cmd += " D:";
      AppendIntPadded(cmd, portrait ? -y : x, 5, !portrait);
      cmd += ']';
      WriteOutputText(cmd);
      break;
    }
    case kLangZPL:
    case kLangDPL:
    case kLangIPL:
      break;
    default:
      EmitCursorMove(x, y, j.currentFont);
      if (j.OutputLanguage == kLangPostScript) {
        cmd = "gsave\r\n";
        AppendInt(cmd, x);
        cmd += " un ";
        AppendInt(cmd, y);
        cmd += " un neg translate\r\n";
        WriteOutputText(cmd);
      }
      break;
  }
  SaveCurrentPosition();
  Drivers().subformX = x;
  Drivers().subformY = y;
  page = n;
  return 0;
}

}  // namespace drivers
