#include "printagent/render/field_pictures.h"

#include <string>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/render/date_pictures.h"
#include "printagent/render/number_pictures.h"
#include "printagent/render/text_pictures.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

// The detail record of the current field of the current form page, or null.
const FieldDetail* CurrentFieldDetail() {
  const JobState& j = Job();
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return nullptr;
  const FormPage& page = j.formpages[static_cast<std::size_t>(j.curpage)];
  if (j.curfield < 0 || static_cast<std::size_t>(j.curfield) >= page.details.size()) return nullptr;
  return &page.details[static_cast<std::size_t>(j.curfield)];
}

// A number mask or currency picture, with an optional currency set name in front.
// False when the picture does not fit the value.
bool FormatNumeric(std::string& value, std::string_view picture, int length) {
  std::string work = value.substr(0, kMaxPictureNumber);
  const CurrencySettings* set = &Job().active.currency;
  if (!picture.empty() && picture[0] == '[') {
    const std::size_t close = picture.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view name = picture.substr(1, close - 1);
    if (name.empty() || name.size() > kMaxCurrencyName) return false;
    const CurrencySettings* named = FindCurrencySet(name);
    if (named == nullptr && LoadCurrencySet(name) == 0) named = FindCurrencySet(name);
    if (named != nullptr) set = named;
    picture = picture.substr(close + 1);
    length -= static_cast<int>(name.size()) + 2;
  }
  CurrencySettings prepared;
  PrepareCurrencySettings(*set, prepared);
  double number = 0;
  if (!ParsePictureNumber(work, number, prepared)) return false;
  std::string out;
  if (!picture.empty() && picture[0] == '@')
    FormatCurrencyPicture(number, out, picture.substr(1), prepared, length);
  else
    FormatNumberMask(number, out, picture, prepared, length);
  value = std::move(out);
  return true;
}

// Clauses separated by '|': the first that fits formats the value.
void FormatClauses(std::string& value, std::string_view picture) {
  std::string work = value;
  bool done = false;
  bool textClauseFailed = false;  // the last clause tried was a text clause that failed
  std::size_t start = 0;
  while (!done && start <= picture.size()) {
    std::size_t bar = picture.find('|', start);
    if (bar == std::string_view::npos) bar = picture.size();
    const std::string_view clause = picture.substr(start, bar - start);
    start = bar + 1;
    if (clause.empty()) continue;
    std::string attempt = work;
    if (FormatDateTimePicture(attempt, clause) == 0) {
      work = std::move(attempt);
      done = true;
    } else if (StrStartsNoCase(clause, "date") || StrStartsNoCase(clause, "time")) {
      ReportPictureError();
      textClauseFailed = false;
    } else {
      // The stripping stays in the work text for the clauses after this one.
      StripPictureLiterals(work, clause);
      if (!work.empty() && ApplyTextPicture(work, clause) == 0) done = true;
      textClauseFailed = !done;
    }
  }
  if (done)
    value = std::move(work);
  else if (textClauseFailed)
    ReportPictureError();
}

}  // namespace

void ReportPictureError() {
  const std::string page = std::to_string(Job().curpage + 1);
  MsgReportStr2(-156, "<unknown>", page.c_str());
}

int FormatByPicture(TextHolder& holder, std::string_view picture, int length, int kind) {
  std::string value = holder.value_or(std::string());
  if (StrStartsNoCase(picture, "num")) {
    if (!FormatNumeric(value, picture.substr(3), length)) {
      ReportPictureError();
      return 0;
    }
  } else if (StrStartsNoCase(picture, "sap") || kind == kPictureKindSap) {
    value.resize(std::min(value.size(), kMaxPictureNumber));
    FormatSapPicture(value, length);
  } else if (kind == kPictureKindNumeric) {
    if (!FormatNumeric(value, picture, length)) {
      ReportPictureError();
      return 0;
    }
  } else {
    FormatClauses(value, picture);
  }
  holder = std::move(value);
  return 0;
}

int FormatFieldWithPicture(TextHolder& value) {
  if (Job().active.bFieldPictures != 1) return 0;
  const FieldDetail* detail = CurrentFieldDetail();
  if (detail == nullptr || detail->texts[1].empty()) return 0;
  TextHolder picture = detail->texts[1].substr(0, kMaxFieldPicture);
  const bool numeric = detail->type == kPictureKindNumeric;
  if (int r = SubstituteVars(picture); r != 0) return r;
  const std::string& p = picture.value_or(std::string());
  if (numeric) return FormatByPicture(value, p, static_cast<int>(p.size()), kPictureKindNumeric);
  return FormatByPicture(value, p, -1, kPictureKindClauses);
}
