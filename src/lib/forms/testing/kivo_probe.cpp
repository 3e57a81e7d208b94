// kivo_probe: the library's vocabulary and values seen from a process of its own.
//   kivo_probe vocab                one line per name accessor in fill order (accessor, text,
//                                   section), then one per relation (accessor, name,
//                                   occurrence, maximum), tab-separated
//   kivo_probe attr CLASS TEXT      the value's text, or "error " and the message id
//   kivo_probe measure TEXT         getUnits, then getValueAsUnit for in, mm, pt, cm, mp
//   kivo_probe tree FILE            FILE loaded into the test model with prototypes: one line
//                                   per node in document order (its path, its class), then
//                                   "error" and the id of each entry of the model's error list
//   kivo_probe resolve FILE EXPR    the path of each node EXPR designates from the document
//                                   element's node, in order, or "error" and the message id
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/testing/som_paths.h"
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

int printTree(const char* file) {
  try {
    const KivoModel model = KivoLoadProtoTestModel(qvString(file));
    // Document order without recursion: children pushed last to first.
    std::vector<KivoNode> pending;
    for (unsigned i = model.getNodes().length(); i >= 1; --i) pending.push_back(model[i]);
    while (!pending.empty()) {
      const KivoNode node = pending.back();
      pending.pop_back();
      std::printf("%s\t%s\n", kivoNodePath(node).c_str(), static_cast<const char*>(node.getClassName()));
      for (unsigned i = node.getNodes().length(); i >= 1; --i) pending.push_back(node[i]);
    }
    const qvStorage<qvExFull>& errors = model.getErrorList();
    for (uint32_t i = 0; i < errors.Count(); ++i) std::printf("error %u\n", errors[i].FirstResId());
  } catch (const qvExFull& e) {
    std::printf("error %u\n", e.FirstResId());
  }
  return 0;
}

int printResolve(const char* file, const char* expression) {
  try {
    const KivoModel model = KivoLoadProtoTestModel(qvString(file));
    const KivoNodeList found = model[1].resolveAll(qvString(expression));
    for (unsigned i = 1; i <= found.length(); ++i) std::printf("%s\n", kivoNodePath(found.item(i)).c_str());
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
  if (argc == 3 && std::strcmp(argv[1], "tree") == 0) return printTree(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "resolve") == 0) return printResolve(argv[2], argv[3]);
  std::fprintf(stderr, "usage: kivo_probe vocab | attr CLASS TEXT | measure TEXT | tree FILE | resolve FILE EXPR\n");
  return 2;
}
