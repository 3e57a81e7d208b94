#include "printagent/merge/agent_state.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "runtime/strutil.h"

namespace {

constexpr std::size_t kMaxPath = 99;

std::string CharText(unsigned char c) {
  if (std::isalnum(c) || std::ispunct(c) || c == ' ') return std::string(1, static_cast<char>(c));
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\%03o", c);
  return buf;
}

std::string TextText(const std::string* t) {
  if (t == nullptr) return "(NULL)";
  std::string out;
  out.reserve(t->size() * 4 + 1);
  for (unsigned char c : *t) out += CharText(c);
  return out;
}
std::string TextText(const OptText& t) { return t ? TextText(&*t) : "(NULL)"; }
std::string Num(long n) { return std::to_string(n); }

std::string CurrencyText(const CurrencySettings& c, std::string_view sub) {
  if (StrEqualNoCase(sub, "dot")) return TextText(&c.decimalPoint);
  if (StrEqualNoCase(sub, "comma")) return TextText(&c.thousandsSeparator);
  if (StrEqualNoCase(sub, "location")) return Num(c.symbolPosition);
  if (StrEqualNoCase(sub, "symbol")) return TextText(&c.symbol);
  if (StrEqualNoCase(sub, "cr")) return TextText(&c.credit);
  if (StrEqualNoCase(sub, "db")) return TextText(&c.debit);
  if (StrEqualNoCase(sub, "paren")) return TextText(&c.parentheses);
  if (StrEqualNoCase(sub, "indot")) {
    std::fputs("Formatdm: In dot\n", stdout);
    return TextText(&c.inputDecimalPoint);
  }
  if (StrEqualNoCase(sub, "incomma")) {
    std::fputs("Formatdm: In comma\n", stdout);
    return TextText(&c.inputThousandsSeparator);
  }
  return {};
}

std::string GreyText(const GreyScaleSettings& g, std::string_view sub) {
  if (StrEqualNoCase(sub, "method")) {
    static const char* kMethods[] = {"GREY_NOTINIT", "GREY_THRESHOLD", "GREY_DITHER", "GREY_BLUENOISE"};
    return g.method >= 0 && g.method <= 3 ? kMethods[g.method] : Num(g.method);
  }
  if (StrEqualNoCase(sub, "contrast")) return Num(g.contrast);
  if (StrEqualNoCase(sub, "brightness")) return Num(g.brightness);
  if (StrEqualNoCase(sub, "threshold")) return Num(g.threshold);
  return {};
}

using LayerField = std::function<std::string(const MergeOptions&)>;
struct NamedField {
  const char* name;
  LayerField text;
};

#define QV_NUM(f) {#f, [](const MergeOptions& o) { return Num(o.f); }}
#define QV_CHR(f) {#f, [](const MergeOptions& o) { return CharText(static_cast<unsigned char>(o.f)); }}
#define QV_TXT(f) {#f, [](const MergeOptions& o) { return TextText(o.f); }}
#define QV_STR(f) {#f, [](const MergeOptions& o) { return TextText(&o.f); }}

const std::vector<NamedField>& LayerFields() {
  static const std::vector<NamedField> fields = {
      QV_NUM(overlaylpp), QV_NUM(overlayspacing), QV_NUM(carriagecontrol), QV_NUM(overlayfont), QV_NUM(ncopies),
      QV_NUM(encode), QV_NUM(multi), QV_NUM(date), QV_NUM(time), QV_NUM(docvarsymbolset), QV_NUM(fieldsymbolset),
      QV_TXT(SSTranslationINIFilename), QV_NUM(datamode), QV_NUM(macronum), QV_CHR(macrotype), QV_NUM(macroquota),
      QV_NUM(downloadfonts), QV_NUM(downloadmacros), QV_NUM(quiet), QV_NUM(keepmacroflag), QV_NUM(verbose),
      QV_NUM(eventtrace), QV_NUM(reformat), QV_NUM(ITCReformat), QV_NUM(reformatGlobals), QV_NUM(ITCNewFieldReset),
      QV_NUM(dollarpagenum), QV_NUM(buflen), QV_TXT(outloc), QV_TXT(outmst), QV_NUM(xoffset), QV_NUM(yoffset),
      QV_CHR(prefixchar), QV_CHR(ITCPrefixChar), QV_CHR(VarPrefixChar), QV_CHR(DictVarPrefixChar),
      QV_CHR(EventNamePrefixChar), QV_NUM(VariableSubstAllowed), QV_CHR(newlinechar), QV_CHR(fieldchar),
      QV_CHR(comma), QV_CHR(quote), {"legal", nullptr}, QV_NUM(bPrintAllPages), QV_TXT(zFormFilePath),
      QV_TXT(zLogoFilePath), QV_TXT(zDataFilePath), QV_NUM(bFieldPictures), {"currency", nullptr},
      QV_NUM(bExactFieldNameMatching), QV_TXT(zSTrayIn), QV_TXT(zSTrayOut), QV_TXT(zSDuplexOption),
      QV_NUM(flashmemformat), QV_STR(flashmemVolumeNumber), QV_NUM(fixeddiskformat), QV_STR(fixeddiskVolumeNumber),
      QV_NUM(ExtendedBarcode), QV_NUM(bExecPreambleAtHatForm), {"greyscale", nullptr}, QV_NUM(GenerateOS2MetaFile),
      QV_NUM(bPostProcLblGraph)};
  return fields;
}

#undef QV_NUM
#undef QV_CHR
#undef QV_TXT
#undef QV_STR

// The parts of a path, empty parts skipped.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path.substr(0, kMaxPath)) {
    if (c == '!') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

std::string OptionFieldText(const MergeOptions& layer, const std::vector<std::string>& parts) {
  if (parts.size() < 2) return {};
  for (const NamedField& f : LayerFields()) {
    if (!StrEqualNoCase(f.name, parts[1])) continue;
    if (f.text) return f.text(layer);
    // "legal" has no setting in this agent's layers: nothing to show.
    if (parts.size() < 3) return {};
    if (StrEqualNoCase(f.name, "currency")) return CurrencyText(layer.currency, parts[2]);
    if (StrEqualNoCase(f.name, "greyscale")) return GreyText(layer.greyscale, parts[2]);
    return {};
  }
  return {};
}

}  // namespace

std::string JobStateText(std::string_view path) {
  const std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return {};
  const JobState& j = Job();
  const std::string& item = parts[0];
  auto is = [&](const char* n) { return StrEqualNoCase(item, n); };
  if (is("io_memory")) return Num(j.io_memory);
  if (is("Winspool")) return Num(j.Winspool);
  if (is("mdfname")) return TextText(j.mdfname);
  if (is("maindatafile")) return TextText(j.maindatafile);
  if (is("mainpreamblefile")) return TextText(j.mainpreamblefile);
  if (is("maindatapath")) return TextText(j.maindatapath);
  if (is("command")) return OptionFieldText(j.command, parts);
  if (is("form")) return OptionFieldText(j.form, parts);
  if (is("job")) return OptionFieldText(j.job, parts);
  if (is("mdf")) return OptionFieldText(j.mdf, parts);
  if (is("def")) return OptionFieldText(j.def, parts);
  if (is("active")) return OptionFieldText(j.active, parts);
  if (is("nobanner")) return Num(j.nobanner);
  if (is("QueueOptions")) return TextText(j.QueueOptions);
  if (is("skiplines")) return Num(j.skiplines);
  if (is("skipchars")) return Num(j.skipchars);
  if (is("timestamp")) {
    // The form's 12-character timestamp, kept as three words of four bytes.
    std::string t;
    for (int32_t w : j.timestamp)
      for (int k = 0; k < 4; ++k) t.push_back(static_cast<char>((static_cast<uint32_t>(w) >> (8 * k)) & 0xFF));
    while (!t.empty() && t.back() == '\0') t.pop_back();
    return TextText(&t);
  }
  if (is("startjob")) return TextText(j.startjob);
  if (is("bExecPreambleAtStart")) return Num(j.bExecPreambleAtStart);
  if (is("numpagesprinted")) return Num(j.numpagesprinted);
  if (is("numdpxpagesprinted")) return Num(j.numdpxpagesprinted);
  if (is("duplexmode")) return Num(j.duplexmode);
  if (is("bUseAssociateTable")) return Num(j.bUseAssociateTable);
  if (is("bPrintDataOnly")) return Num(j.bPrintDataOnly);
  if (is("bEnableHatJob")) return Num(j.bEnableHatJob);
  if (is("IcfName")) return TextText(j.IcfName);
  if (is("xdpi")) return Num(j.xdpi);
  if (is("ydpi")) return Num(j.ydpi);
  return {};
}
