// Option texts of the "kivo" instruction: the bytes as the options of a load and as the
// instruction of the loaded document; then the model is saved and the saved text must
// parse again. The storage may open no file: its path check refuses every name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvBase64GZipRead::MaxInflated(1u << 20);
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\0') c = ' ';
  // Instruction data ends at the first "?>": the document carries what it can.
  std::string instruction = text;
  for (size_t at; (at = instruction.find("?>")) != std::string::npos;) instruction[at + 1] = ' ';
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?kivo " + instruction +
                          "?><data><r><a>1</a></r><r><a>2</a></r></data>";
  KivoAppModel app;
  app.addFactory(KivoDataModelFactory());
  KivoXMLStorage storage;
  storage.setPathCheck([](const qvString&) { return 0; });
  qvFixedMemoryStreamFile in(doc.data(), static_cast<uint32_t>(doc.size()));
  try {
    storage.loadModel(app, in, qvString(text.c_str(), static_cast<uint32_t>(text.size()), qvDomParseHandler::gpoExpatConverter()),
                      qvString());
  } catch (const qvExFull&) {
    return 0;
  }
  KivoDataModel model = KivoDataModel::getDataModel(app, 0);
  if (model.isNull()) return 0;
  qvMemoryStreamFile out;
  out.CharConverter(qvDomParseHandler::gpoExpatConverter());
  try {
    storage.saveModelAs(model, out, qvString());
  } catch (const qvExFull&) {
    return 0;
  }
  const std::string saved(static_cast<const char*>(out), out.Length());
  qvFixedMemoryStreamFile again(saved.data(), static_cast<uint32_t>(saved.size()));
  try {
    qvDomDocument::load(again, 0);
  } catch (const qvExFull&) {
    __builtin_trap();  // the storage wrote a document it cannot read back
  }
  return 0;
}
