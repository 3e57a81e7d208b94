// A client of the document model that includes its umbrella header alone.
#include "lib/dom/qvdom.h"

int DomClientNames() {
  qvDomDocument document;
  const qvDomElement root = document.getDocumentElement();
  const qvDomNodeList children = root.getChildNodes();
  return static_cast<int>(sizeof document + sizeof children);
}
