// The record loader's streams: the per-record stylesheet and the XSLT-debug document.
//
// The XSLT-debug document (UTF-8, lines ended by CR LF as the binary file writes them):
//
// | part | content |
// |---|---|
// | head | `<?xml version="1.0" encoding="UTF-8"` LF `?>` then `<kivo:xsltDebug xmlns:kivo="`XSLT-debug namespace`"` LF `>` |
// | entry, one per transformed record | `<kivo:xsltResult>` CR LF, the produced element (pretty, no declaration) or, after a failure, the raw output as CDATA, then `</kivo:xsltResult>` CR LF |
// | tail, when the load ends | `</kivo:xsltDebug` LF `>` |
//
// Raw output holding "]]>" is split over several CDATA sections, so the file stays
// well-formed whatever the stylesheet wrote.
#include "lib/formsvc/data/record_loader.h"

#include <string>

#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/parse_handler.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_ns.h"
#include "lib/platform/memory_stream.h"

KivoDataRecordLoader::KivoDataRecordLoader(KivoDataModelImpl* model, const qvDomNode& rootNode, const qvString& loadName)
    : name(loadName), root(rootNode) {
  document = rootNode.getNodeType() == qvDomNode::DOCUMENT_NODE ? qvDomDocument(rootNode) : rootNode.getOwnerDocument();
  stack.push_back({model, rootNode});
}

KivoDataRecordLoader::~KivoDataRecordLoader() {
  translator_.reset();
  if (stylesheet_) {
    try {
      stylesheet_->Close();
    } catch (const qvExFull&) {
    }
  }
  if (debug_) {
    try {
      debug_->Write(qvString(u"</kivo:xsltDebug\n>"), 0);
      debug_->Close();
    } catch (const qvExFull&) {
      // The load is over; a debug file that cannot be completed is no reason to fail it.
    }
  }
}

void KivoDataRecordLoader::openTransformation() {
  qvDocumentImpl* doc = static_cast<qvDocumentImpl*>(document.getImpl());
  const qvString& sheet = doc->getStylesheetLocation();
  if (sheet.IsEmpty()) return;
  stylesheet_ = std::make_unique<qvStreamFile>();
  stylesheet_->Open(sheet, qvFileMode(qvFileMode::kRead, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  // Compiled once: every record goes through the same translator.
  translator_ = std::make_unique<qvXSLTranslator>(*stylesheet_, qvString());
  const qvString& debugFile = doc->getXSLTDebugLocation();
  if (debugFile.IsEmpty()) return;
  debug_ = std::make_unique<qvStreamFile>();
  debug_->Open(debugFile, qvFileMode(qvFileMode::kWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  debug_->CharConverter(qvDomParseHandler::gpoExpatConverter());
  debug_->Write(qvString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"\n?>"), 0);
  debug_->Write(qvString(u"<kivo:xsltDebug xmlns:kivo=\"") + KivoDataNS::xsltDebug() + qvString(u"\"\n>"), 0);
}

int KivoDataRecordLoader::readToRecordDepth() {
  for (;;) {
    qvDomElement e = document.loadToNextElementAt(depth);
    if (e.isNull()) return 0;
    if (isBelowRoot(e)) return 1;
  }
}

int KivoDataRecordLoader::isBelowRoot(const qvDomNode& element) const {
  for (qvDomNode n = element; !n.isNull(); n = n.getParentNode())
    if (n == root) return 1;
  return 0;
}

void KivoDataRecordLoader::writeDebugResult(const qvDomNode& node) {
  debug_->Write(qvString(u"<kivo:xsltResult>"), 1);
  static_cast<qvDocumentImpl*>(document.getImpl())->saveAs(*debug_, node.getImpl(), qvDocumentImpl::kPretty, 1);
  debug_->Write(qvString(u"</kivo:xsltResult>"), 1);
}

namespace {

// The raw output as CDATA sections: each "]]>" ends one section after "]]" and the next
// begins with ">".
qvString rawOutputAsCData(const qvString& raw) {
  static const qvString end(u"]]>");
  qvString out;
  uint32_t from = 0;
  uint32_t at = 0;
  while (raw.FindCase(end, at, from)) {
    out += qvString(u"<![CDATA[") + raw.Substring(from, at + 2 - from) + end;
    from = at + 2;
  }
  out += qvString(u"<![CDATA[") + raw.Substring(from, raw.Length() - from) + end;
  return out;
}

}  // namespace

qvDomElement KivoDataRecordLoader::transform(const qvDomElement& record) {
  qvMemoryStreamFile saved;
  saved.CharConverter(qvDomParseHandler::gpoExpatConverter());
  static_cast<qvDocumentImpl*>(document.getImpl())->saveAs(saved, record.getImpl(), qvDocumentImpl::kSimple, 0);
  std::string input(static_cast<const char*>(saved), saved.Length());
  qvMemoryStreamFile output;
  qvDomElement made;
  qvExFull failure(KivoDataMsg::kTransformFailed);
  int failed = 0;
  try {
    qvFixedMemoryStreamFile in(input.data(), static_cast<uint32_t>(input.size()));
    translator_->process(in, output);
    std::string bytes(static_cast<const char*>(output), output.Length());
    qvFixedMemoryStreamFile result(bytes.data(), static_cast<uint32_t>(bytes.size()));
    qvDomDocument parsed = qvDomDocument::load(result, 0);
    qvDomElement top = parsed.getDocumentElement();
    if (top.isNull()) QvExThrow(KivoDataMsg::kTransformFailed);
    made = qvDomElement(static_cast<const qvObjWrap&>(document.importNode(top, 1)));
  } catch (const qvExFull& e) {
    failure.Insert(e, 1);
    failed = 1;
  }
  if (debug_) {
    if (failed) {
      std::string bytes(static_cast<const char*>(output), output.Length());
      while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
      qvString raw(bytes.data(), static_cast<uint32_t>(bytes.size()), qvDomParseHandler::gpoExpatConverter());
      debug_->Write(qvString(u"<kivo:xsltResult>"), 1);
      debug_->Write(rawOutputAsCData(raw), 1);
      debug_->Write(qvString(u"</kivo:xsltResult>"), 1);
    } else {
      writeDebugResult(made);
    }
  }
  if (failed) throw failure;
  return made;
}
