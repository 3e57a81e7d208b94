// kivo_probe: the library's vocabulary and values seen from a process of its own.
//   kivo_probe vocab                one line per name accessor in fill order (accessor, text,
//                                   section), then one per relation (accessor, name,
//                                   occurrence, maximum), tab-separated
//   kivo_probe attr CLASS TEXT      the value's text, or "error " and the message id
//   kivo_probe measure TEXT         getUnits, then getValueAsUnit for in, mm, pt, cm, mp
#include <cstdio>
#include <cstring>
#include <functional>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/platform/startup.h"

namespace {

void printName(const char* accessor, const qvString& text, const char* section) {
  std::printf("%s\t%s\t%s\n", accessor, static_cast<const char*>(text), section);
}

int printVocabulary() {
#define KIVO_NAME(accessor, text, section)                           \
  printName(#accessor, Kivo::accessor(), #section);                  \
  if (std::strcmp(#accessor, "dataTag") == 0) printName("data", Kivo::data(), #section);
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME
#define KIVO_RELN(accessor, name, occurrence, max)                                                     \
  std::printf("%s\t%s\t%d\t%ld\n", #accessor, static_cast<const char*>(Kivo::accessor().getName()),   \
              static_cast<int>(Kivo::accessor().getOccurrence()), Kivo::accessor().getMax());
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN
  return 0;
}

struct ValueClass {
  const char* name;
  std::function<KivoAttribute(const qvString&)> make;
};

const ValueClass kValueClasses[] = {
    {"KivoBool", [](const qvString& t) { return KivoAttribute(KivoBool(t)); }},
    {"KivoInt", [](const qvString& t) { return KivoAttribute(KivoInt(t)); }},
    {"KivoDouble", [](const qvString& t) { return KivoDouble(0.0, 0).newAttribute(t); }},
    {"KivoMeasurement", [](const qvString& t) { return KivoAttribute(KivoMeasurement(t)); }},
    {"KivoString", [](const qvString& t) { return KivoAttribute(KivoString(t)); }},
    {"KivoPitchEnum", [](const qvString& t) { return KivoAttribute(KivoPitchEnum(t)); }},
    {"KivoSelectEnum", [](const qvString& t) { return KivoAttribute(KivoSelectEnum(t)); }},
    {"KivoUnitEnum", [](const qvString& t) { return KivoAttribute(KivoUnitEnum(t)); }},
    {"KivoUseTypeEnum", [](const qvString& t) { return KivoAttribute(KivoUseTypeEnum(t)); }},
};

int printAttribute(const char* className, const char* text) {
  for (const ValueClass& c : kValueClasses) {
    if (std::strcmp(c.name, className) != 0) continue;
    try {
      std::printf("%s\n", static_cast<const char*>(qvString(c.make(qvString(text)))));
    } catch (const qvExFull& e) {
      std::printf("error %u\n", e.FirstResId());
    }
    return 0;
  }
  std::fprintf(stderr, "kivo_probe: no value class %s\n", className);
  return 2;
}

int printMeasure(const char* text) {
  try {
    const KivoMeasurement m{qvString(text)};
    std::printf("%s", static_cast<const char*>(qvString(m.getUnits())));
    for (const KivoUnitEnum* u : {&KivoUnitEnum::INCH, &KivoUnitEnum::MILLIMETER, &KivoUnitEnum::POINT,
                                  &KivoUnitEnum::CENTIMETER, &KivoUnitEnum::MILLIPOINT})
      std::printf("\t%.9g", m.getValueAsUnit(*u));
    std::printf("\n");
  } catch (const qvExFull& e) {
    std::printf("error %u\n", e.FirstResId());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const qvUtilityInit utility(kQvUtilityVersion, 1);
  if (argc == 2 && std::strcmp(argv[1], "vocab") == 0) return printVocabulary();
  if (argc == 4 && std::strcmp(argv[1], "attr") == 0) return printAttribute(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "measure") == 0) return printMeasure(argv[2]);
  std::fprintf(stderr, "usage: kivo_probe vocab | attr CLASS TEXT | measure TEXT\n");
  return 2;
}
