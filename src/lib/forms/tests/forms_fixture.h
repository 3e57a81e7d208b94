// Documents loaded into the test model from text, and what a document or a subtree saves
// as (raw layout, without the XML declaration).
#pragma once

#include <string>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/testing/test_model.h"
#include "lib/platform/memory_stream.h"

inline KivoModel kivoLoad(const char* xml) {
  qvFixedMemoryStreamFile in(xml);
  return KivoLoadTestModel(in);
}

// The document element's forms node: the test model's one child.
inline KivoNode kivoRoot(const KivoModel& model) { return model[1]; }

inline std::string kivoSaved(const qvDomNode& node) {
  qvMemoryStreamFile out;
  qvDomDocument doc = node.getNodeType() == qvDomNode::DOCUMENT_NODE ? qvDomDocument(node) : node.getOwnerDocument();
  doc.saveAs(out, node, qvDomDocument::kRaw);
  std::string text(static_cast<const char*>(out), out.Length());
  const auto decl = text.find("?>");
  if (decl != std::string::npos) text.erase(0, decl + 2);
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

inline std::string kivoSaved(const KivoNode& node) { return kivoSaved(node.nodeImpl()->getDomPeer()); }

inline qvString kivoQ(const char* text) { return qvString(text, nullptr); }
