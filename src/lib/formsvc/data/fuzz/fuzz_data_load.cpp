// Bytes parsed whole or record by record and loaded under options taken from the first
// bytes (record level or name, flatten, attributes, window, start node); the window walked
// to the end; then saved as a package and as a plain document. Only the data library's
// messages and the document model's are acceptable answers: anything else, a crash or a
// hang is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/platform/memory_stream.h"

namespace {

int acceptable(uint16_t id) {
  return (id >= 29184 && id <= 29227) || id == 30221 || (id >= 30200 && id <= 30420) || id == 16985 || id == 16986;
}

void fuzzOne(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const uint8_t flags = data[0], level = data[1], window = data[2], start = data[3];
  const std::string xml(reinterpret_cast<const char*>(data + 4), size - 4);
  KivoDataModelFactory factory;
  static const char* const names[] = {"rec", "item", "a", "invoice"};
  if (flags & 1) factory.setOption(qvString(u"record"), qvString(names[level & 3]), 0);
  else factory.setOption(qvString(u"record"), qvString(std::to_string(level % 5).c_str()), 0);
  if (flags & 2) factory.setOption(qvString(u"flatten"), qvString(u"1"), 0);
  static const char16_t* const modes[] = {u"delegate", u"ignore", u"preserve", u"preserve"};
  factory.setOption(qvString(u"attributes"), qvString(modes[(flags >> 2) & 3]), 0);
  if (flags & 16) {
    const std::string w = std::to_string(window >> 4) + "," + std::to_string(window & 15);
    factory.setOption(qvString(u"window"), qvString(w.c_str()), 0);
  }
  if (flags & 32) {
    static const char* const paths[] = {"kivosom(all.rec[2])", "kivosom(all)", "kivosom(root.items[x])", "kivosom(a.b.c)"};
    factory.setOption(qvString(u"startNode"), qvString(paths[start & 3]), 0);
  }
  const int incremental = (flags & 64) != 0;
  qvFixedMemoryStreamFile in(xml.data(), static_cast<uint32_t>(xml.size()));
  qvDomDocument doc = incremental ? qvDomDocument::createDocument(in) : qvDomDocument::load(in, 0);
  if (incremental) doc.loadToNextElement(nullptr);
  qvDomNode top = doc.getDocumentElement();
  if (top.isNull()) return;
  KivoNode none;
  KivoDataModel model(factory.newModel(none, top));
  model.getImpl()->loadChildren(top, qvString());
  KivoDataWindow w = model.getDataWindow();
  while (w.isDefined()) {
    KivoDataGroup r = w.record(0);
    for (unsigned i = 1; i <= r.getNodes().length(); ++i) {
      KivoNode n = r[i];
      if (n.getObjPtr()->IsDerivedFrom(KivoDataValueImpl::kTypeId))
        (void)KivoDataValue(static_cast<const qvObjWrap&>(n)).getValue();
    }
    w.moveCurrentRecord(1);
  }
  for (int format : {1, 0}) {
    model.setSaveFormat(static_cast<KivoDataModel::KivoXMLFormat>(format));
    model.getImpl()->preSave();
    qvMemoryStreamFile out;
    qvDomDocument saved = model.getImpl()->domDocument();
    saved.saveAs(out, saved, qvDomDocument::kRaw);
  }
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
