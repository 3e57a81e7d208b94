// Random bytes loaded as a document, whole and element by element: either a numbered error
// or a document, which saved and loaded again loads without error.
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/platform/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  qvDomDocument doc;
  try {
    qvFixedMemoryStreamFile in(bytes, static_cast<uint32_t>(size));
    doc = qvDomDocument::load(in, 0);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != 30308) __builtin_trap();
  }
  if (!doc.isNull()) {
    // What the writer wrote must read back.
    qvMemoryStreamFile saved;
    doc.saveAs(saved, qvDomNode(), qvDomDocument::kRaw);
    saved.Position(qvFilePosition(0, qvFilePosition::kStart));
    try {
      qvDomDocument again = qvDomDocument::load(saved, 0);
    } catch (const qvExFull&) {
      __builtin_trap();
    }
  }
  try {
    qvFixedMemoryStreamFile in(bytes, static_cast<uint32_t>(size));
    qvDomDocument doc = qvDomDocument::createDocument(in);
    for (qvDomElement e = doc.loadToNextElement(nullptr); !e.isNull(); e = doc.loadToNextElement(nullptr)) {
      qvDomNode parent = e.getParentNode();
      if (!parent.isNull() && parent.getNodeType() == qvDomNode::ELEMENT_NODE) parent.removeChild(e);
    }
  } catch (const qvExFull&) {
  }
  return 0;
}
