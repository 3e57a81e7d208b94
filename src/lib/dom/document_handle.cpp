// The document handle: factories, loading, saving and the XSLT clone of an element.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/local_path.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/dom/xslt.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_file.h"

// Document handles cast their pointer to qvDocumentImpl and forward, wrapping each returned node
// in a handle at once. Two jobs do more. Saving under a file name writes a temporary file beside
// the target and renames it when complete, so a failed save leaves the old file in place. The XSLT
// clone writes an element to memory, transforms it, and parses the result back into nodes of the
// same document.
qvDocumentImpl* qvDomDocument::doc() const { return static_cast<qvDocumentImpl*>(getImpl()); }

qvDomDocument qvDomDocument::createDocument() { return qvDomDocument(new qvDocumentImpl()); }
qvDomDocument qvDomDocument::createDocument(qvStreamFile& input) {
  return qvDomDocument(qvDocumentImpl::createIncremental(input));
}
qvDomDocument qvDomDocument::load(qvString fileName, int applyStylesheet) {
  return qvDomDocument(qvDocumentImpl::load(fileName, applyStylesheet));
}
qvDomDocument qvDomDocument::load(qvStreamFile& input, int applyStylesheet) {
  return qvDomDocument(qvDocumentImpl::load(input, applyStylesheet));
}
qvDomElement qvDomDocument::loadToNextElement(unsigned* depth) { return qvDomElement(doc()->loadToNextElement(depth)); }
qvDomElement qvDomDocument::loadToNextElementAt(unsigned depth) {
  return qvDomElement(doc()->loadToNextElementAt(depth));
}
int qvDomDocument::isIncrementalLoad() const { return doc()->isIncrementalLoad(); }
qvDomElement qvDomDocument::getDocumentElement() const { return qvDomElement(doc()->getDocumentElement()); }
qvDomElement qvDomDocument::createElementNS(const qvString& ns, const qvString& qualifiedName) {
  return qvDomElement(doc()->createElementNS(ns, qualifiedName));
}
qvDomElement qvDomDocument::createElementNS(const char16_t* ns, const char16_t* qualifiedName) {
  // Null pointers become empty strings, so a null ns means no namespace, and a null name reaches
  // the name check as an empty one.
  return createElementNS(ns ? qvString(ns) : qvString(), qualifiedName ? qvString(qualifiedName) : qvString());
}
qvDomDocumentFragment qvDomDocument::createDocumentFragment() {
  return qvDomDocumentFragment(doc()->createDocumentFragment());
}
qvDomText qvDomDocument::createTextNode(const qvString& text) { return qvDomText(doc()->createTextNode(text)); }
qvDomComment qvDomDocument::createComment(const qvString& text) { return qvDomComment(doc()->createComment(text)); }
qvDomCDATASection qvDomDocument::createCDATASection(const qvString& text) {
  return qvDomCDATASection(doc()->createCDATASection(text));
}
qvDomProcessingInstruction qvDomDocument::createProcessingInstruction(const qvString& target, const qvString& data) {
  return qvDomProcessingInstruction(doc()->createProcessingInstruction(target, data));
}
qvDomAttr qvDomDocument::createAttributeNS(const qvString& ns, const qvString& qualifiedName) {
  return qvDomAttr(doc()->createAttributeNS(ns, qualifiedName));
}
qvDomNodeList qvDomDocument::getElementsByTagNameNS(const qvString& ns, const qvString& local) const {
  return qvDomNodeList(doc()->getElementsByTagNameNS(ns, local));
}
// An unknown id gives a handle around null.
qvDomElement qvDomDocument::getElementById(const qvString& id) const { return qvDomElement(doc()->getElementById(id)); }
void qvDomDocument::addId(const qvString& elementName, const qvString& attributeName) {
  doc()->addId(elementName, attributeName);
}
qvDomNode qvDomDocument::importNode(const qvDomNode& node, int deep) {
  return qvDomNode(doc()->importNode(node.getImpl(), deep));
}

void qvDomDocument::saveAs(qvStreamFile& stream, qvDomNode node, qvNodeDisplayFmt fmt) {
  if (doc()->isStreamWriting()) QvExThrow(30410);
  // The handle's format enum is cast by number, so its values must match those in qvDocumentImpl.
  // A null node handle is passed on as a null pointer.
  doc()->saveAs(stream, node.isNull() ? nullptr : node.getImpl(), static_cast<qvDocumentImpl::qvNodeDisplayFmt>(fmt), 0);
}

namespace {

const qvFileMode kWriteText(qvFileMode::kWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);

// A temporary file beside the target; removed unless it was renamed over the target.
struct Beside {
  std::string path;
  // Set after a successful rename; until then the destructor deletes the file, also when an
  // exception unwinds.
  int renamed = 0;
  explicit Beside(const std::string& target) {
    const std::filesystem::path t(target);
    // The file lies in the target's own directory, because a rename cannot cross file systems. For
    // /data/a.xml the pattern is /data/.a.xml.XXXXXX.
    std::string pattern = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file and writes the chosen name over the six X's, so the pattern has to
    // be a writable buffer.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) QvExThrow(qvFormat(30412) << qvDomFromUtf8(target));
    ::close(fd);
    // Only the name is kept; the stream opens the file again through it.
    path = pattern;
  }
  ~Beside() {
    if (!renamed) std::remove(path.c_str());
  }
};

}  // namespace

void qvDomDocument::saveAs(const qvString& fileName, const qvString& encodingName, qvDomNode node, qvNodeDisplayFmt fmt) {
  // Checked here too, so a refused save creates no temporary file.
  if (doc()->isStreamWriting()) QvExThrow(30410);
  // Declared before the streams, so the converter is destroyed after the streams that were given
  // its pointer.
  std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(encodingName));
  const std::string target = qvDomLocalPath(qvDomUtf8(fileName), qvDomDirectoryOf(qvString()));
  if (target.empty()) {
    // A URL: the file layer sends it when it closes.
    qvStreamFile out;
    out.Open(fileName, kWriteText);
    out.CharConverter(conv.get());
    saveAs(out, node, fmt);
    out.Close();
    return;
  }
  Beside temp(target);
  const qvString tempName = qvDomFromUtf8(temp.path);
  // The block closes and destroys the stream before the rename. Close() is inside the try, so an
  // error raised while closing also keeps the old target.
  try {
    qvStreamFile out;
    out.Open(tempName, kWriteText);
    out.CharConverter(conv.get());
    saveAs(out, node, fmt);
    out.Close();
  } catch (const qvExFull& e) {
    // The caller never saw the temporary name, so it is passed along with the requested one for
    // the error to name the right file.
    ThrowNamingTarget(e, tempName, fileName);
  }
  std::error_code ec;
  // On POSIX the rename replaces the target in one step: a reader finds either the old file or the
  // complete new one. The error_code form reports failure without throwing, so message 30412 can
  // name the file.
  std::filesystem::rename(temp.path, target, ec);
  if (ec) QvExThrow(qvFormat(30412) << fileName);
  temp.renamed = 1;
}

void qvDomDocument::startWriteInternal(const qvDomElement& element, qvStreamFile* stream, qvNodeDisplayFmt fmt) {
  // A null document stream and an empty entity name mark the form that has a single stream.
  doc()->startWrite(static_cast<qvElementImpl*>(element.getImpl()), nullptr, qvString(), stream,
                    static_cast<qvDocumentImpl::qvNodeDisplayFmt>(fmt));
}

void qvDomDocument::startWriteExternal(const qvDomElement& element, qvStreamFile* documentStream,
                                       const qvString& entityName, qvStreamFile* contentStream, qvNodeDisplayFmt fmt) {
  doc()->startWrite(static_cast<qvElementImpl*>(element.getImpl()), documentStream, entityName, contentStream,
                    static_cast<qvDocumentImpl::qvNodeDisplayFmt>(fmt));
}

void qvDomDocument::flushWrite() { doc()->flushWrite(); }
void qvDomDocument::stopWrite() { doc()->stopWrite(); }

// ---- the XSLT clone

qvDomElement qvDomElement::cloneNodeViaXSL(const qvString& stylesheetFile) {
  qvStreamFile sheet;
  sheet.Open(stylesheetFile, qvFileMode(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist,
                                        qvFileMode::kPermanent));
  // The sheet has to stay open until this returns, since the translator reads from it.
  qvDomElement e = cloneNodeViaXSL(sheet);
  sheet.Close();
  return e;
}

qvDomElement qvDomElement::cloneNodeViaXSL(qvStreamFile& stylesheet) {
  auto* self = static_cast<qvElementImpl*>(getImpl());
  qvDocumentImpl* d = self->document();
  qvMemoryStreamFile memory;
  // The same UTF-8 converter the parser uses, so the text is encoded alike on both ways.
  memory.CharConverter(qvDomParseHandler::gpoExpatConverter());
  d->saveAs(memory, self, qvDocumentImpl::kSimple, 0);
  qvMemoryStreamFile output;
  {
    qvXSLTranslator translator(stylesheet, qvString());
    translator.process(memory, output);
  }
  // The output's top-level nodes need not form a document: they are read inside a wrapper
  // put just after the XML declaration (which keeps telling the encoding).
  std::string bytes(static_cast<const char*>(output), output.Length());
  size_t at = 0;
  // An XML declaration is only allowed at the very start, so the wrapper goes behind it. With a
  // 21-byte declaration, "?>" is found at 19 and at becomes 21; without one it stays 0. The blank
  // after "xml" keeps an xml-stylesheet instruction from matching.
  if (bytes.rfind("<?xml ", 0) == 0) at = bytes.find("?>") == std::string::npos ? 0 : bytes.find("?>") + 2;
  bytes.insert(at, "<qvdom-output>");
  bytes += "</qvdom-output>";
  qvFixedMemoryStreamFile wrapped(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The parser needs an element of this document to build under. This one is never linked into the
  // tree, so the document itself does not change.
  qvElementImpl* dummy = d->createElementNS(qvString(), qvString(u"dummy"));
  qvDetachedHold holdDummy(dummy);
  {
    qvDomParseHandler handler(dummy, wrapped, 0, 0);
    handler.Parse();
  }
  qvNodeImpl* wrapper = dummy->getFirstChild();
  qvNodeImpl* kept = nullptr;
  // Only the first element of the output is kept; text, comments and further elements beside it
  // are left behind under the dummy.
  for (qvNodeImpl* c = wrapper ? wrapper->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (c->nodeType() == qvNodeImpl::kElement) {
      kept = c;
      break;
    }
  // Output without an element gives a null handle.
  if (!kept) return qvDomElement();
  // The handle is taken before removeChild(), so the node has a holder when it loses its parent.
  // It must leave the wrapper before holdDummy lets go of the rest.
  qvDomElement answer(kept);
  wrapper->removeChild(kept);
  return answer;
}
