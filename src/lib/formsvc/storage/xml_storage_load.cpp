// Loading a model from an XML document: whole, record by record, or after a stylesheet has
// transformed the input, with the options of the document's own "kivo" instructions.
//
// The XSLT-debug document of a transformed load (UTF-8, written whole):
//
// | element | content |
// |---|---|
// | `kivo:xsltDebug` (XSLT-debug namespace, declared as "xmlns:kivo") | one `kivo:xsltResult` |
// | `kivo:xsltResult` | the transformed document's children, in order; or, when the output is not a document, one CDATA section holding the raw output, lines joined by line feeds |
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/qvdom.h"
#include "lib/dom/xslt.h"
#include "lib/forms/forms_ns.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

namespace {

const qvString& xsltDebugNamespace() {
  static const qvString uri = KivoNS::currentHost() + qvString(u"/schema/kivo-xslt-debug/1.0/");
  return uri;
}

const qvFileMode kStorageReadBinary(qvFileMode::kRead, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent);
const qvFileMode kStorageReadText(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent);

// The XSLT-debug document of one transformation: the parsed result, or the raw output
// when it could not be parsed.
void writeTransformDebug(const qvString& debugFile, qvDomDocument* parsed, qvMemoryStreamFile& output) {
  qvDomDocument debug = qvDomDocument::createDocument();
  qvDomElement top = debug.createElementNS(xsltDebugNamespace(), qvString(u"kivo:xsltDebug"));
  debug.appendChild(top);
  qvDomElement entry = debug.createElementNS(xsltDebugNamespace(), qvString(u"kivo:xsltResult"));
  top.appendChild(entry);
  if (parsed) {
    for (qvDomNode c = parsed->getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
      // A document type cannot stand inside an element.
      if (c.getNodeType() == qvDomNode::DOCUMENT_TYPE_NODE) continue;
      entry.appendChild(debug.importNode(c, 1));
    }
  } else {
    output.Position(qvFilePosition(0, qvFilePosition::kStart));
    qvString raw;
    output.ReadFile(raw, 0);
    entry.appendChild(debug.createCDATASection(raw));
  }
  debug.saveAs(debugFile, qvString(u"UTF-8"), debug, qvDomDocument::kSimple);
}

}  // namespace

KivoNode KivoXMLStorage::loadModel(KivoModel& model, qvStreamFile& stream, const qvString& options,
                                   const qvString& debugFile) {
  KivoModelImpl* impl = getModelImpl(model);
  setOptions(options, impl, 0);
  const int loadFlag = options_[kProcessXSL].isSet() ? options_[kProcessXSL].getBool() : 1;
  qvDomDocument doc = readDocument(stream, debugFile, loadFlag);

  // The document's own instructions; the next sibling is taken after each, since applying
  // one may merge and remove the instructions that follow it.
  qvDomNode root;
  for (qvDomNode c = doc.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    if (c.getNodeType() == qvDomNode::ELEMENT_NODE) {
      root = c;
      break;
    }
    if (c.getNodeType() == qvDomNode::PROCESSING_INSTRUCTION_NODE && KivoSameName(c.getNodeName(), Kivo::kivoTag()))
      setOptions(qvDomProcessingInstruction(static_cast<const qvObjWrap&>(c)).getData(), impl, 1, &doc);
  }
  if (root.isNull()) return KivoNode();

  const qvString generator = getGenerator();
  if (impl->getDomPeer().isNull()) {
    impl->setDomPeer(root);
    impl->loadChildren(root, generator);
  } else {
    impl->add(root, generator);
  }
  return KivoNode(static_cast<const qvObjWrap&>(model));
}

KivoNode KivoXMLStorage::loadModel(KivoModel& model, const qvString& options, const qvString& debugFile) {
  if (fileName_.IsEmpty()) QvExThrow(kivosvc::kNoFileName);
  checkPath(fileName_);
  auto stream = std::make_unique<qvStreamFile>();
  stream->Open(fileName_, kStorageReadText);
  return loadThroughOwnStream(model, std::move(stream), options, debugFile);
}

qvDomDocument KivoXMLStorage::readDocument(qvStreamFile& stream, const qvString& debugFile, int loadFlag) {
  // An empty stylesheet name names no stylesheet.
  const int transform = options_[kXSL].isSet() && !options_[kXSL].getString().IsEmpty();
  if (options_[kIncrementalLoad].isSet() && options_[kIncrementalLoad].getBool()) {
    qvDomDocument doc = qvDomDocument::createDocument(stream);
    if (transform) {
      // The record loader opens both when the load starts: they are checked here.
      checkPath(options_[kXSL].getString());
      if (!debugFile.IsEmpty()) checkPath(debugFile);
      auto* docImpl = static_cast<qvDocumentImpl*>(doc.getImpl());
      docImpl->setStylesheetLocation(options_[kXSL].getString());
      docImpl->setXSLTDebugLocation(debugFile);
    }
    doc.loadToNextElement(nullptr);
    return doc;
  }
  if (!transform) return qvDomDocument::load(stream, loadFlag);
  return preTransform(stream, debugFile, loadFlag);
}

qvDomDocument KivoXMLStorage::preTransform(qvStreamFile& stream, const qvString& debugFile, int loadFlag) {
  const qvString sheetName = options_[kXSL].getString();
  checkPath(sheetName);
  if (!debugFile.IsEmpty()) checkPath(debugFile);
  qvMemoryStreamFile output;
  {
    qvStreamFile sheet;
    sheet.Open(sheetName, kStorageReadBinary);
    qvXSLTranslator translator(sheet, qvString());
    translator.process(stream, output);
    sheet.Close();
  }
  // The output may not grow past what a compressed input may expand to: a small input and
  // stylesheet must not make a document without bound.
  const uint64_t limit = qvBase64GZipRead::MaxInflated();
  if (output.Length() > limit)
    throw qvExFull(qvFormat(kivosvc::kTransformTooLarge) << static_cast<unsigned long>(limit));

  output.Position(qvFilePosition(0, qvFilePosition::kStart));
  qvDomDocument parsed;
  qvExFull failure(kivosvc::kTransformResult);
  int failed = 0;
  try {
    parsed = qvDomDocument::load(output, loadFlag);
  } catch (const qvExFull& e) {
    failure.Insert(e, 1);
    failed = 1;
  }
  if (!debugFile.IsEmpty()) writeTransformDebug(debugFile, failed ? nullptr : &parsed, output);
  if (failed) throw failure;
  return parsed;
}
