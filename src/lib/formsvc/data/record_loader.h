// The state of a load record by record: the pending entries from the root down to the
// record being loaded, the record depth, and the per-record stylesheet (compiled once for
// the whole load) with the XSLT-debug file it reports to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/dom/qvdom_handles.h"
#include "lib/dom/xslt.h"
#include "lib/platform/stream_file.h"

class KivoDataModelImpl;
class KivoNodeImpl;

class KivoDataRecordLoader {
 public:
  struct Entry {
    KivoNodeImpl* parent;
    qvDomNode node;
  };

  KivoDataRecordLoader(KivoDataModelImpl* model, const qvDomNode& root, const qvString& name);
  // Closes the stylesheet and completes the XSLT-debug document.
  ~KivoDataRecordLoader();
  KivoDataRecordLoader(const KivoDataRecordLoader&) = delete;
  KivoDataRecordLoader& operator=(const KivoDataRecordLoader&) = delete;

  // Opens the stylesheet and the debug file the document names, if any.
  void openTransformation();
  int hasStylesheet() const { return translator_ != nullptr; }
  // The record element transformed; 30221 (after the debug entry) when that fails.
  qvDomElement transform(const qvDomElement& record);
  // Parses on until an element at the record depth below the root has been read; 0 at the
  // end. The record loaded next is then parsed to its end, so flattening or transforming it
  // cannot free an element the parser has found but not yet handed out. An element at that
  // depth outside the root (before a start node) starts no record and must not count: it
  // would leave the parse one record behind the load.
  int readToRecordDepth();

  int32_t nesting = 0;
  qvString name;
  qvDomNode root;
  qvDomDocument document;
  std::vector<Entry> stack;
  int32_t complete = 0;
  uint32_t depth = 0;

 private:
  void writeDebugResult(const qvDomNode& node);
  int isBelowRoot(const qvDomNode& element) const;

  std::unique_ptr<qvStreamFile> stylesheet_;
  std::unique_ptr<qvXSLTranslator> translator_;
  std::unique_ptr<qvStreamFile> debug_;
};
