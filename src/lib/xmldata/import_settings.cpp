/*
 * Turns configuration texts, looked up by path, into typed settings and builds the job object from
 * them. The constructor fills in the text defaults, Load applies the non-empty values its source
 * supplies, and MakeJob works from what Load stored. Switches, line ends, the order and code pages
 * accept fixed spellings and throw on others, while the copy count is read leniently. Load stores
 * each setting as it goes, so an exception leaves the earlier ones in place.
 */
#include "lib/xmldata/import_settings.h"

#include <cstdio>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/xmldata/dat_job.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

// "\n." (an in-line new line command) and a line feed: the default paragraph and line end.
const char16_t kItcNewLineCr[] = u"\\n.\n";

struct CodePageRow {
  const char16_t* name;       // as the setting names it, compared without case
  const char16_t* symbolSet;  // the ^symbolset line's name
  const char16_t* converter;  // the Windows code page of that symbol set
};

constexpr CodePageRow kCodePages[] = {
    {u"ISO-8859-1", u"WINLATIN1", u"ACP_1252"}, {u"ISO-8859-2", u"Latin2", u"ACP_1250"},
    {u"Shift-JIS", u"SHIFT-JIS", u"ACP_932"},   {u"KSC-5601", u"HANGEUL", u"ACP_949"},
    {u"Big-Five", u"BIGFIVE", u"ACP_950"},      {u"GB2312", u"GB2312", u"ACP_936"},
    {u"UTF-8", u"UTF8", u"UTF-8"},
};

// Being noreturn, it lets ReadSwitch and EndText finish on a call to it without a return value.
[[noreturn]] void BadValue(const char* keyword, const qvString& value) {
  throw qvExFull(qvFormatPos(qvXMLDataMsg::kBadSetting) << qvString(keyword) << value);
}

// A switch: exactly "1" or "0".
int ReadSwitch(const char* keyword, const qvString& value) {
  if (value.Equals(u"1")) return 1;
  if (value.Equals(u"0")) return 0;
  BadValue(keyword, value);
}

// The result points to static text, so it stays valid after the call.
const char16_t* EndText(const char* keyword, const qvString& value) {
  if (value.Equals(u"itc")) return u"\\n.";
  if (value.Equals(u"itccr")) return kItcNewLineCr;
  if (value.Equals(u"crcr")) return u"\n\n";
  if (value.Equals(u"cr")) return u"\n";
  BadValue(keyword, value);
}

// The leading decimal digits of text; 0 when none leads. Saturates rather than wrapping.
uint32_t LeadingNumber(const qvString& text) {
  uint64_t n = 0;
  for (uint32_t i = 0; i < text.Length() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // n is at most UINT32_MAX before this step, so the 64-bit product cannot wrap. "12ab" gives
    // 12, and "4294967296" gives UINT32_MAX.
    n = n * 10 + static_cast<uint64_t>(text[i] - u'0');
    if (n > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(n);
}

}  // namespace

qvXMLImportSettings::qvXMLImportSettings() { Init(); }

// Sets the text defaults only; switches and job fields are not touched here.
void qvXMLImportSettings::Init() {
  startGroupPrefix_ = u"G_";
  endGroupPrefix_ = u"G_END_";
  outputCodePage_ = u"UTF8";
  symbolSetName_ = u"UTF8";
  converterName_ = u"UTF-8";
  paragraphEnd_ = kItcNewLineCr;
  lineEnd_ = kItcNewLineCr;
}

void qvXMLImportSettings::SetCodepage(const qvString& name) {
  for (const CodePageRow& row : kCodePages) {
    if (name.CompareNoCase(qvString(row.name)) != 0) continue;
    // A listed page that the converter has no name for ends in the same error as an unlisted one.
    // The three fields change together after both checks, so a throw leaves the previous set
    // intact. "iso-8859-2" stores that spelling with Latin2 and ACP_1250.
    if (qvCharConverter::Default()->CodePageName(name).IsEmpty()) break;
    outputCodePage_ = name;
    symbolSetName_ = row.symbolSet;
    converterName_ = row.converter;
    return;
  }
  throw qvExFull(qvFormatPos(qvXMLDataMsg::kUnknownCodePage) << name);
}

void qvXMLImportSettings::Load(const qvXMLSettingSource& source) {
  // The value of a setting that is present and not empty, else nothing.
  auto read = [&](const char* path, qvString& value) {
    // value is overwritten even when the answer is false, so v counts only in the branch its own
    // read guards.
    value = source(path);
    return !value.IsNull() && !value.IsEmpty();
  };
  qvString v;
  if (read("config.quillex.enhancedRichText", v)) enhancedRichText_ = ReadSwitch("enhancedRichText", v);
  if (read("config.quillex.enhancedRichTextPreamble", v)) enhancedRichTextPreamble_ = v;
  if (read("config.quillex.lineHeightCommand", v)) lineHeightCommand_ = v;
  if (read("config.quillex.supportsStrike", v)) supportsStrike_ = ReadSwitch("supportsStrike", v);
  if (read("config.quillex.paragraphEnd", v)) paragraphEnd_ = EndText("paragraphEnd", v);
  if (read("config.quillex.lineEnd", v)) lineEnd_ = EndText("lineEnd", v);
  if (read("config.quillex.richTextSpanPushPop", v)) richTextSpanPushPop_ = ReadSwitch("richTextSpanPushPop", v);
  if (read("config.quillex.suppressBanner", v)) suppressBanner_ = ReadSwitch("suppressBanner", v);
  // Has to follow the read of suppressBanner, which can silence it. A bad setting further down
  // still throws after the banner is out.
  if (!banner_.IsEmpty() && !suppressBanner_) {
    std::fprintf(stderr, "%s\n\n", static_cast<const char*>(banner_));
    std::fflush(stderr);
  }
  if (read("config.quillex.rsp.uri", v)) rspFile_ = v;
  // Only the presence of either setting is kept, not its text. Unlike the settings around it, this
  // one is assigned on every Load, so it falls back to false when both are absent.
  recordChosen_ = read("config.quillex.common.data.record", v) || read("config.quillex.common.data.startNode", v);
  if (read("config.quillex.endGroupPrefix", v)) endGroupPrefix_ = v;
  if (read("config.quillex.startGroupPrefix", v)) startGroupPrefix_ = v;
  if (read("config.quillex.useEndGroup", v)) useEndGroup_ = ReadSwitch("useEndGroup", v);
  if (read("config.quillex.useDataGroup", v)) useDataGroup_ = ReadSwitch("useDataGroup", v);
  if (read("config.quillex.order", v)) {
    if (v.Equals(u"document"))
      orderIsDocument_ = 1;
    else if (v.Equals(u"dataValuesFirst"))
      orderIsDocument_ = 0;
    else
      BadValue("order", v);
  }
  if (read("config.quillex.useFormCommand", v)) useFormCommand_ = ReadSwitch("useFormCommand", v);
  if (read("config.quillex.codepage", v)) SetCodepage(v);
  if (read("config.quillex.output.uri", v)) outputFile_ = v;
  // The template decides whether there is a job: without it, copies, job output and legacy
  // parameters are not even read. A copy count without leading digits becomes 0 and is passed on
  // as such.
  if (read("config.tp.kpr.uri", v)) {
    hasJob_ = 1;
    template_ = v;
    if (read("config.pa.copies", v)) copies_ = LeadingNumber(v);
    if (read("config.pa.output.uri", v)) jobOutput_ = v;
    if (read("config.quillex.legacyParms", v)) legacyParms_ = v;
  }
}

// Null means no template was loaded. Otherwise each call builds a separate job that the caller
// owns.
std::unique_ptr<qvDatJob> qvXMLImportSettings::MakeJob() const {
  if (!hasJob_) return nullptr;
  auto job = std::make_unique<qvDatJob>(template_);
  job->copies(copies_);
  job->outputName(jobOutput_);
  job->legacyParms(legacyParms_);
  return job;
}
