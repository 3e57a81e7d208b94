// Bytes loaded as a configuration document and merged over the XML data import's built-in
// configuration; the merged document saved. Only the forms libraries' messages and the
// document model's are acceptable answers: anything else, a crash or a hang is a finding.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/platform/memory_stream.h"

namespace {

int acceptable(uint16_t id) {
  return (id >= 29184 && id <= 29227) || (id >= 30200 && id <= 30420) || id == 16985 || id == 16986;
}

const std::string& builtInText() {
  static const std::string text = [] {
    std::ifstream in(KCI_IMPORT_BUILTIN, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

KivoConfigurationModel load(KivoAppModel& app, const std::string& bytes) {
  qvFixedMemoryStreamFile in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  qvDomDocument doc = qvDomDocument::load(in, 0);
  app.addFactory(KivoConfigurationModelFactory());
  qvDomNode top = doc.getDocumentElement();
  if (top.isNull()) return KivoConfigurationModel();
  app.getImpl()->loadChildren(top, qvString());
  return KivoConfigurationModel::getConfigurationModel(app);
}

void fuzzOne(const uint8_t* data, size_t size) {
  KivoAppModel baseApp;
  KivoConfigurationModel base = load(baseApp, builtInText());
  if (base.isNull() || base.getErrorList().Count() != 0) std::abort();
  KivoAppModel overApp;
  KivoConfigurationModel over = load(overApp, std::string(reinterpret_cast<const char*>(data), size));
  base.mergeModel(over);
  qvMemoryStreamFile out;
  qvDomDocument saved = base.getImpl()->domDocument();
  saved.saveAs(out, saved, qvDomDocument::kRaw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    fuzzOne(data, size);
  } catch (const qvExFull& e) {
    if (!acceptable(e.FirstResId())) std::abort();
  }
  return 0;
}
