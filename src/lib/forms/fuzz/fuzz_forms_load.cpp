// Random bytes parsed by the document model, loaded into the test model with prototypes
// ("use", "useType" and "id" resolved), looked up by a few paths, walked, edited and saved:
// only the document model's parse error and the forms messages may come out, and what was
// saved loads again.
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/proto.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/testing/test_model.h"
#include "lib/platform/memory_stream.h"

namespace {

int isExpected(uint16_t id) {
  return id == 30308 || id == 0x7200 || (id >= 29185 && id <= 29227) || id == 16479 || (id >= 16984 && id <= 16987);
}

// Every node: its name, index and a property read, as the walks of the import would.
void walk(KivoModel& model) {
  KivoNodeList all;
  all.filterNodes(nullptr, model, 0);
  for (unsigned i = 1; i <= all.length(); ++i) {
    KivoNode n = all[i];
    try {
      n.getName();
      n.getIndex();
      n.getProperty(Kivo::sizeTag(), 1);
      if (n.getNodes().length() > 1) {
        KivoNode last = n[n.getNodes().length()];
        n.insertNode(last, n[1]);
      }
    } catch (const qvExFull& e) {
      if (!isExpected(e.FirstResId())) __builtin_trap();
    }
  }
}

// Paths of the kinds the import resolves, from the document element.
void lookups(KivoModel& model) {
  if (model.getNodes().length() == 0) return;
  static const char16_t* const kPaths[] = {u"font", u"a.b", u"item[*]", u"$", u"proto.font[2]", u"x[-1].y[+1]"};
  const KivoNode top = model[1];
  for (const char16_t* path : kPaths) {
    try {
      top.resolveAll(path);
      top.resolve(path);
    } catch (const qvExFull& e) {
      if (!isExpected(e.FirstResId())) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kivo::init();
  // Copies by value stop well inside the fuzzer's memory.
  KivoProtoableNodeImpl::setProtoNodeLimit(20000);
  KivoModel model;
  try {
    qvFixedMemoryStreamFile in(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    model = KivoLoadProtoTestModel(in);
  } catch (const qvExFull& e) {
    if (!isExpected(e.FirstResId())) __builtin_trap();
    return 0;
  }
  lookups(model);
  walk(model);
  qvMemoryStreamFile saved;
  qvDomDocument(model.nodeImpl()->getDomPeer()).saveAs(saved, qvDomNode(), qvDomDocument::kRaw);
  saved.Position(qvFilePosition(0, qvFilePosition::kStart));
  try {
    KivoModel again = KivoLoadTestModel(saved);
  } catch (const qvExFull&) {
    __builtin_trap();
  }
  return 0;
}
