#include "lib/xmldata/dat_words.h"

// Built when the library loads, before any writer runs; shared by every thread.
#define QV_DAT_WORD(accessor, text)                \
  const qvString& qvDatWords::accessor() {         \
    static const qvThreadSafeString word(text);    \
    return word;                                   \
  }

QV_DAT_WORD(group, u"group")
QV_DAT_WORD(dataGroupBegin, u"DataGroup Begin")
QV_DAT_WORD(dataGroupEnd, u"DataGroup End")
QV_DAT_WORD(undefine, u"undefine")
QV_DAT_WORD(prefix, u"prefix")
QV_DAT_WORD(global, u"global")
QV_DAT_WORD(terminator, u"terminator")
QV_DAT_WORD(newField, u"newfield")
QV_DAT_WORD(job, u"job")
QV_DAT_WORD(inlineText, u"inline")
QV_DAT_WORD(on, u"on")
QV_DAT_WORD(tab, u"tab")
QV_DAT_WORD(fieldNameLeadIn, u"\\defineresolveuser:ymqt_fieldname,")
QV_DAT_WORD(plain, u"\\plain.")
QV_DAT_WORD(freset, u"\\freset.")

#undef QV_DAT_WORD

namespace {

// Touches every word at load time, so that none is first built while a caller writes.
const int g_datWordsBuilt = [] {
  qvDatWords::group(), qvDatWords::dataGroupBegin(), qvDatWords::dataGroupEnd(), qvDatWords::undefine();
  qvDatWords::prefix(), qvDatWords::global(), qvDatWords::terminator(), qvDatWords::newField();
  qvDatWords::job(), qvDatWords::inlineText(), qvDatWords::on(), qvDatWords::tab();
  qvDatWords::fieldNameLeadIn(), qvDatWords::plain(), qvDatWords::freset();
  return 1;
}();

}  // namespace
