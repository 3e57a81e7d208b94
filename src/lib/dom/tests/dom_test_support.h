// Test support: documents from text, saved text, the ids an error carries, outside tools.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/local_path.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/same_text.h"
#include "lib/dom/qvdom.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/tests/command_output.h"

// Turns text into a document and back so that tests can compare plain strings, and runs a callable
// to collect the ids of the qvExFull it throws.
inline std::vector<int> DomRaised(auto&& f) {
  std::vector<int> ids;
  try {
    f();
  } catch (const qvExFull& e) {
    // Ids keep their index order, so a test expecting exactly {30308} also fails on an extra id.
    // No throw leaves the list empty; other exception types pass through.
    for (uint32_t i = 0; i < e.Count(); ++i) ids.push_back(e.GetResId(i));
  }
  return ids;
}

inline qvString U(const char* s) { return qvDomFromUtf8(s); }
inline std::string S(const qvString& s) { return qvDomUtf8(s); }

inline qvDomDocument FromText(const std::string& xml, int applyStylesheet = 0) {
  qvFixedMemoryStreamFile in(xml.data(), static_cast<uint32_t>(xml.size()));
  return qvDomDocument::load(in, applyStylesheet);
}

inline std::string Saved(qvDomDocument doc, qvDomNode node, qvDomDocument::qvNodeDisplayFmt fmt) {
  qvMemoryStreamFile out;
  out.CharConverter(qvDomParseHandler::gpoExpatConverter());
  doc.saveAs(out, node, fmt);
  // The explicit length keeps zero bytes that a C string would stop at.
  return std::string(static_cast<const char*>(out), out.Length());
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that cannot be opened reads as an empty string, just like an empty file.
  s << in.rdbuf();
  return s.str();
}

