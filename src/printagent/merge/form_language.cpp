/*
 * Holds a job to the printer language of its first printing form and names languages for the
 * message. The job state keeps that form's language number and path, and later forms are compared
 * with them by family.
 */
#include "printagent/merge/form_language.h"

#include "printagent/drivers/output_languages.h"
#include "printagent/merge/jobstate.h"
#include "runtime/log.h"

namespace {

constexpr int kLangNoOutput = 88;

int Family(int language) {
  if (language == 20) return 6;
  if (language == 90) return kLangZPLStored;
  return language;
}

}  // namespace

std::string PrinterLanguageName(int language) {
  struct Name {
    int language;
    const char* name;
  } static const kNames[] = {
      {0, "PCL 5"},         {1, "PostScript"},      {2, "CSI page language"}, {4, "ESC [ page language"},
      {5, "character printer"}, {6, "Windows printer"}, {9, "PRESCRIBE"},   {13, "PCL XL"},
      {14, "ZPL"},          {15, "EPL"},            {16, "ESC/Page"},         {20, "Windows printer"},
      {21, "XML"},          {88, "no output"},      {90, "ZPL"},              {91, "DPL"},
      {92, "MPCL"},         {93, "IPL"},            {94, "TPCL"},             {98, "PDF"},
      {99, "Metacode"},
  };
  for (const Name& n : kNames)
    if (n.language == language) return n.name;
  return "language " + std::to_string(language);
}

int CheckFormLanguage(const std::string& path, int language) {
  // Leaving before the record is made means that a form with 88 loaded first does not fix the
  // job's language; the next printing form does.
  if (language == kLangNoOutput) return 0;
  JobState& j = Job();
  if (j.jobLanguage < 0) {
    j.jobLanguage = language;
    j.jobLanguageForm = path;
    return 0;
  }
  // With 6 recorded, a form of 20 maps to 6 and passes, while a form of 1 is refused with -7 and
  // the record stays as it was.
  if (Family(language) == Family(j.jobLanguage)) return 0;
  const std::string form = path + " (" + PrinterLanguageName(language) + ")";
  const std::string first = j.jobLanguageForm + " (" + PrinterLanguageName(j.jobLanguage) + ")";
  MsgReportStr2(297, form.c_str(), first.c_str());
  return -7;
}
