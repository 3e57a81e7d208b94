// Arbitrary texts through the value-from-text operation of every value class and through
// the options of the formats the factories use: only the forms messages may come out (a
// length its unit cannot hold among them, as 29194).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivooption.h"

namespace {

void expectFormsMessage(const qvExFull& e) {
  switch (e.FirstResId()) {
    case 29194:
    case 29204:
    case 29205:
    case 29208:
    case 29209:
    case 29210:
    case 29216: return;
    default: std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvString text(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), nullptr);
  const KivoAttribute defaults[] = {
      KivoBool::False,         KivoInt(0),           KivoDouble(0.0, 8),      KivoMeasurement(qvString(u"0pt")),
      KivoString(u"default"), KivoPitchEnum(),       KivoSelectEnum(),        KivoUnitEnum(),
      KivoUseTypeEnum(),
  };
  for (const KivoAttribute& d : defaults) {
    try {
      const KivoAttribute value = d.newAttribute(text);
      (void)qvString(value);
    } catch (const qvExFull& e) {
      expectFormsMessage(e);
    }
  }
  static const char16_t* const kFormats[] = {u"%d|%s", u"%s", u"%b", u"%lf", u"delegate|ignore|preserve",
                                              u"raw|simple|pretty"};
  KivoOption a(u"format", kFormats[0]), b(u"window", kFormats[1]), c(u"flatten", kFormats[2]),
      d(u"scale", kFormats[3]), e(u"namespace", kFormats[4]), f(u"display", kFormats[5]);
  KivoOption* options[] = {&a, &b, &c, &d, &e, &f, nullptr};
  for (KivoOption* o : {&a, &b, &c, &d, &e, &f}) {
    for (int lock : {0, 1, 1}) {
      try {
        o->setValue(text, lock);
      } catch (const qvExFull& ex) {
        expectFormsMessage(ex);
      }
    }
  }
  // The text split at its first "=" as a name and a value for the array.
  uint32_t eq = 0;
  const qvString name = text.CharInString(u'=', eq, 0) ? text.Substring(0, eq) : text;
  const qvString value = eq < text.Length() ? text.Substring(eq + 1, UINT32_MAX) : qvString(u"");
  try {
    KivoOption::setOptionByArray(u"kfd", options, name, value, size & 1);
  } catch (const qvExFull& ex) {
    expectFormsMessage(ex);
  }
  return 0;
}
