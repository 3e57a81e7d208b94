// The locale map and the C-library locales of its identifiers.
#include "lib/core/lc_locale_map.h"

#include <algorithm>
#include <iterator>

namespace lc_map {
namespace {

// Entry 0 is the fallback (the user's default locale, 0x400). Identifier 0: no locale of
// the operating system stands behind the name. The two "sr" entries both belong here; a
// search lands on the second.
constexpr Entry kMap[] = {
    {"", 0x400},          {"af", 0x436},       {"ar-ae", 0x3801},  {"ar-bh", 0x3c01},  {"ar-dz", 0x1401},
    {"ar-eg", 0xc01},     {"ar-iq", 0x801},    {"ar-jo", 0x2c01},  {"ar-kw", 0x3401},  {"ar-lb", 0x3001},
    {"ar-ly", 0x1001},    {"ar-ma", 0x1801},   {"ar-om", 0x2001},  {"ar-qa", 0x4001},  {"ar-sa", 0x401},
    {"ar-sy", 0x2801},    {"ar-tn", 0x1c01},   {"ar-ye", 0x2401},  {"be", 0x423},      {"be-by", 0x423},
    {"bg", 0x402},        {"bg-bg", 0x402},    {"ca", 0x403},      {"cs", 0x405},      {"cs-cz", 0x405},
    {"da", 0x406},        {"da-dk", 0x406},    {"de", 0x407},      {"de-at", 0xc07},   {"de-ch", 0x807},
    {"de-de", 0x407},     {"de-li", 0x1407},   {"de-lu", 0x1007},  {"el", 0x408},      {"el-gr", 0x408},
    {"en", 0x409},        {"en-au", 0xc09},    {"en-bz", 0x2809},  {"en-ca", 0x1009},  {"en-gb", 0x809},
    {"en-ie", 0x1809},    {"en-jm", 0x2009},   {"en-nz", 0x1409},  {"en-tt", 0x2c09},  {"en-us", 0x409},
    {"en-za", 0x1c09},    {"es", 0x40a},       {"es-ar", 0x2c0a},  {"es-bo", 0x400a},  {"es-cl", 0x340a},
    {"es-co", 0x240a},    {"es-cr", 0x140a},   {"es-do", 0x1c0a},  {"es-ec", 0x300a},  {"es-es", 0x40a},
    {"es-gt", 0x100a},    {"es-hn", 0x480a},   {"es-mx", 0x80a},   {"es-ni", 0x4c0a},  {"es-pa", 0x180a},
    {"es-pe", 0x280a},    {"es-pr", 0x500a},   {"es-py", 0x3c0a},  {"es-sv", 0x440a},  {"es-uy", 0x380a},
    {"es-ve", 0x200a},    {"et", 0x425},       {"et-et", 0x425},   {"eu", 0x42d},      {"fa", 0x429},
    {"fi", 0x40b},        {"fi-fi", 0x40b},    {"fo", 0x438},      {"fr", 0x40c},      {"fr-be", 0x80c},
    {"fr-ca", 0xc0c},     {"fr-ch", 0x100c},   {"fr-fr", 0x40c},   {"fr-lu", 0x140c},  {"gd", 0x0},
    {"gd-ie", 0x0},       {"he", 0x40d},       {"he-il", 0x40d},   {"hi", 0x439},      {"hr", 0x41a},
    {"hu", 0x40e},        {"hu-hu", 0x40e},    {"in", 0x421},      {"is", 0x40f},      {"it", 0x410},
    {"it-ch", 0x810},     {"it-it", 0x410},    {"ja", 0x411},      {"ja-ja", 0x411},   {"ji", 0x0},
    {"ko", 0x412},        {"lt", 0x427},       {"lv", 0x426},      {"mk", 0x42f},      {"ms", 0x43e},
    {"mt", 0x0},          {"nl", 0x413},       {"nl-be", 0x813},   {"no", 0x414},      {"no-no", 0x814},
    {"pl", 0x415},        {"pt", 0x816},       {"pt-br", 0x416},   {"pt-pt", 0x816},   {"rm", 0x0},
    {"ro", 0x418},        {"ro-mo", 0x18},     {"ru", 0x419},      {"ru-mo", 0x19},    {"ru-ru", 0x419},
    {"sb", 0x0},          {"sk", 0x41b},       {"sl", 0x424},      {"sq", 0x41c},      {"sr", 0xc1a},
    {"sr", 0x81a},        {"sv", 0x41d},       {"sv-fi", 0x81d},   {"sv-se", 0x41d},   {"sx", 0x0},
    {"sz", 0x0},          {"th", 0x41e},       {"tn", 0x0},        {"tr", 0x41f},      {"tr-tr", 0x41f},
    {"ts", 0x0},          {"uk", 0x422},       {"ur", 0x420},      {"ve", 0x0},        {"vi", 0x42a},
    {"xh", 0x0},          {"zh-cn", 0x804},    {"zh-hk", 0xc04},   {"zh-sg", 0x1004},  {"zh-tw", 0x404},
    {"zu", 0x0},
};
// Ties the table to kEntries, which also bounds At and sizes the name cache, so a new entry needs
// the constant raised too. Only the count is checked, not the order: LcLocale::searchMap halves
// entries 1 to 140 by name, and a misplaced row could become unfindable. Looking for "en", it
// tries entry 70 ("fi"), then entry 35 and stops. Order also decides what getLocale reports, since
// it scans from the end: for 0x409 it meets "en-us" before "en".
static_assert(std::size(kMap) == kEntries);

// Kept apart from Entry because several names share one identifier: "de" and "de-de" are both
// 0x407, and both reach the single row "de_DE.UTF-8".
struct LibraryLocale {
  // The search key: rows must ascend by its numeric value, so 0x81a belongs between 0x816 and
  // 0x81d, away from 0x41a. A row out of order can make the search miss it or its neighbours.
  uint32_t id;
  // Handed to newlocale as it stands, so it has to be spelt the way the C library expects,
  // including a modifier such as "@latin", which separates 0x81a from 0xc1a.
  const char* name;
};

// Sorted by identifier for the search below.
constexpr LibraryLocale kLibrary[] = {
    {0x18, "ro_MD.UTF-8"},    {0x19, "ru_MD.UTF-8"},    {0x401, "ar_SA.UTF-8"},   {0x402, "bg_BG.UTF-8"},
    {0x403, "ca_ES.UTF-8"},   {0x404, "zh_TW.UTF-8"},   {0x405, "cs_CZ.UTF-8"},   {0x406, "da_DK.UTF-8"},
    {0x407, "de_DE.UTF-8"},   {0x408, "el_GR.UTF-8"},   {0x409, "en_US.UTF-8"},   {0x40a, "es_ES.UTF-8"},
    {0x40b, "fi_FI.UTF-8"},   {0x40c, "fr_FR.UTF-8"},   {0x40d, "he_IL.UTF-8"},   {0x40e, "hu_HU.UTF-8"},
    {0x40f, "is_IS.UTF-8"},   {0x410, "it_IT.UTF-8"},   {0x411, "ja_JP.UTF-8"},   {0x412, "ko_KR.UTF-8"},
    {0x413, "nl_NL.UTF-8"},   {0x414, "nb_NO.UTF-8"},   {0x415, "pl_PL.UTF-8"},   {0x416, "pt_BR.UTF-8"},
    {0x418, "ro_RO.UTF-8"},   {0x419, "ru_RU.UTF-8"},   {0x41a, "hr_HR.UTF-8"},   {0x41b, "sk_SK.UTF-8"},
    {0x41c, "sq_AL.UTF-8"},   {0x41d, "sv_SE.UTF-8"},   {0x41e, "th_TH.UTF-8"},   {0x41f, "tr_TR.UTF-8"},
    {0x420, "ur_PK.UTF-8"},   {0x421, "id_ID.UTF-8"},   {0x422, "uk_UA.UTF-8"},   {0x423, "be_BY.UTF-8"},
    {0x424, "sl_SI.UTF-8"},   {0x425, "et_EE.UTF-8"},   {0x426, "lv_LV.UTF-8"},   {0x427, "lt_LT.UTF-8"},
    {0x429, "fa_IR.UTF-8"},   {0x42a, "vi_VN.UTF-8"},   {0x42d, "eu_ES.UTF-8"},   {0x42f, "mk_MK.UTF-8"},
    {0x436, "af_ZA.UTF-8"},   {0x438, "fo_FO.UTF-8"},   {0x439, "hi_IN.UTF-8"},   {0x43e, "ms_MY.UTF-8"},
    {0x801, "ar_IQ.UTF-8"},   {0x804, "zh_CN.UTF-8"},   {0x807, "de_CH.UTF-8"},   {0x809, "en_GB.UTF-8"},
    {0x80a, "es_MX.UTF-8"},   {0x80c, "fr_BE.UTF-8"},   {0x810, "it_CH.UTF-8"},   {0x813, "nl_BE.UTF-8"},
    {0x814, "nn_NO.UTF-8"},   {0x816, "pt_PT.UTF-8"},   {0x81a, "sr_RS.UTF-8@latin"}, {0x81d, "sv_FI.UTF-8"},
    {0xc01, "ar_EG.UTF-8"},   {0xc04, "zh_HK.UTF-8"},   {0xc07, "de_AT.UTF-8"},   {0xc09, "en_AU.UTF-8"},
    {0xc0c, "fr_CA.UTF-8"},   {0xc1a, "sr_RS.UTF-8"},   {0x1001, "ar_LY.UTF-8"},  {0x1004, "zh_SG.UTF-8"},
    {0x1007, "de_LU.UTF-8"},  {0x1009, "en_CA.UTF-8"},  {0x100a, "es_GT.UTF-8"},  {0x100c, "fr_CH.UTF-8"},
    {0x1401, "ar_DZ.UTF-8"},  {0x1407, "de_LI.UTF-8"},  {0x1409, "en_NZ.UTF-8"},  {0x140a, "es_CR.UTF-8"},
    {0x140c, "fr_LU.UTF-8"},  {0x1801, "ar_MA.UTF-8"},  {0x1809, "en_IE.UTF-8"},  {0x180a, "es_PA.UTF-8"},
    {0x1c01, "ar_TN.UTF-8"},  {0x1c09, "en_ZA.UTF-8"},  {0x1c0a, "es_DO.UTF-8"},  {0x2001, "ar_OM.UTF-8"},
    {0x2009, "en_JM.UTF-8"},  {0x200a, "es_VE.UTF-8"},  {0x2401, "ar_YE.UTF-8"},  {0x240a, "es_CO.UTF-8"},
    {0x2801, "ar_SY.UTF-8"},  {0x2809, "en_BZ.UTF-8"},  {0x280a, "es_PE.UTF-8"},  {0x2c01, "ar_JO.UTF-8"},
    {0x2c09, "en_TT.UTF-8"},  {0x2c0a, "es_AR.UTF-8"},  {0x3001, "ar_LB.UTF-8"},  {0x300a, "es_EC.UTF-8"},
    {0x3401, "ar_KW.UTF-8"},  {0x340a, "es_CL.UTF-8"},  {0x3801, "ar_AE.UTF-8"},  {0x380a, "es_UY.UTF-8"},
    {0x3c01, "ar_BH.UTF-8"},  {0x3c0a, "es_PY.UTF-8"},  {0x4001, "ar_QA.UTF-8"},  {0x400a, "es_BO.UTF-8"},
    {0x440a, "es_SV.UTF-8"},  {0x480a, "es_HN.UTF-8"},  {0x4c0a, "es_NI.UTF-8"},  {0x500a, "es_PR.UTF-8"},
};

}  // namespace

// An index past the table gives entry 0 instead of reading outside it: 140 is "zu", 141 is the
// fallback. The reference points into a constant table, so it stays valid and callers may keep the
// name pointer.
const Entry& At(uint32_t index) { return kMap[index < kEntries ? index : 0]; }

// The result is never null, which LocaleObjects::Get needs because it compares the name with
// strcmp. Identifier 0 (such as "gd") and the fallback's 0x400 have no row, so both give "C"; Get
// then reports the locale as not installed.
const char* LibraryName(uint32_t id) {
  const auto* end = std::end(kLibrary);
  // Finds the first row whose identifier is not below id, which need not be a match: 0x40c stops
  // at its own row, while 0x400 stops at 0x401.
  const auto* at = std::lower_bound(std::begin(kLibrary), end, id,
                                    [](const LibraryLocale& l, uint32_t v) { return l.id < v; });
  // The end test must come first, since an id above 0x500a leaves no row to read. The equality
  // test then turns a near miss into "C"; without it 0x400 would yield "ar_SA.UTF-8".
  return at != end && at->id == id ? at->name : "C";
}

}  // namespace lc_map
