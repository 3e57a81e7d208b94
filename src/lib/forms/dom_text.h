// What the loaders of forms documents count as text in the DOM: text and CDATA nodes both
// carry a value, and text of XML white space alone (blank, tab, line feed, carriage
// return) is the layout between elements rather than content.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom.h"

inline int KivoIsTextNode(const qvDomNode& n) {
  const auto t = n.getNodeType();
  return t == qvDomNode::TEXT_NODE || t == qvDomNode::CDATA_SECTION_NODE;
}

inline int KivoIsXmlSpace(const qvString& text) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return 0;
  }
  return 1;
}
