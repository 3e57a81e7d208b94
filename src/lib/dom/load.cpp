// Loading: a whole file or stream, the xml-stylesheet re-run through XSLT, and incremental
// loading element by element.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/dom/document_impl.h"
#include "lib/dom/dom_prefs.h"
#include "lib/dom/incremental.h"
#include "lib/dom/local_path.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/xslt.h"
#include "lib/platform/environment.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_file.h"

// Builds a document in one pass or element by element. A whole load tries loadOnce first; if
// stylesheets are wanted and it throws 30409, the exception's first argument is the stylesheet's
// href, and the input goes through XSLT into memory for a second loadOnce. An incremental load
// keeps its parse handler inside the document, and a request for an element calls Parse only when
// nothing already found answers it.
qvDocumentImpl::~qvDocumentImpl() = default;

namespace {

const qvFileMode kReadText(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent);

// A new document nothing holds yet; destroyed with what it has unless handed out.
struct NewDocument {
  qvDocumentImpl* doc = new qvDocumentImpl();
  ~NewDocument() { qvNodeImpl::deleteIfDetached(doc); }
  qvDocumentImpl* release() {
    qvDocumentImpl* d = doc;
    doc = nullptr;
    return d;
  }
};

// The stylesheet an xml-stylesheet instruction names, as a local file inside the document's
// directory or the stylesheet directory of the preferences.
std::string StylesheetPath(const qvString& href, const qvString& documentName) {
  const std::string dir = qvDomDirectoryOf(documentName);
  const std::string path = qvDomLocalPath(qvDomUtf8(href), dir);
  const qvString extra = qvEnvironment::DefaultPrefString(kPrefDomStylesheetDirectory);
  if (qvDomInside(path, dir) || (!extra.IsEmpty() && qvDomInside(path, qvDomLocalPath(qvDomUtf8(extra), dir))))
    return path;
  qvFormat f(30408);
  f << 1 << (qvString(u"the stylesheet ") + href + qvString(u" lies outside the document's directory"));
  QvExThrow(f);
}

}  // namespace

qvDocumentImpl* qvDocumentImpl::load(const qvString& fileName, int applyStylesheet) {
  qvStreamFile in;
  in.Open(fileName, kReadText);
  qvDocumentImpl* doc = load(in, applyStylesheet);
  in.Close();
  return doc;
}

qvDocumentImpl* qvDocumentImpl::load(qvStreamFile& input, int applyStylesheet) {
  try {
    return loadOnce(input, applyStylesheet);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != 30409 || !applyStylesheet) throw;
    qvString href = e[0].Text();
    href.Trim();
    return loadThroughStylesheet(input, href);
  }
}

qvDocumentImpl* qvDocumentImpl::loadOnce(qvStreamFile& input, int applyStylesheet) {
  NewDocument made;
  {
    // The inner block ends the handler before the document is handed out; when Parse throws, the
    // handler still goes first and made then destroys the half-built tree.
    qvDomParseHandler handler(made.doc, input, applyStylesheet, 0);
    handler.setFileBase();
    handler.Parse();
  }
  return made.release();
}

qvDocumentImpl* qvDocumentImpl::loadThroughStylesheet(qvStreamFile& input, const qvString& href) {
  const std::string path = StylesheetPath(href, input.OpenFileName());
  qvMemoryStreamFile memory;
  {
    qvStreamFile sheet;
    sheet.Open(qvDomFromUtf8(path), kReadText);
    qvXSLTranslator translator(sheet, qvString());
    translator.process(input, memory);
    sheet.Close();
  }
  memory.Position(qvFilePosition(0, qvFilePosition::kStart));
  // Calling loadOnce rather than load means a 30409 from the result reaches the caller instead of
  // starting another transformation.
  return loadOnce(memory, 0);
}

qvDocumentImpl* qvDocumentImpl::createIncremental(qvStreamFile& input) {
  NewDocument made;
  auto inc = std::make_unique<Incremental>();
  // Parse is not called here: later requests for elements read the input, so it must stay open
  // until they are done.
  inc->handler = std::make_unique<qvDomParseHandler>(made.doc, input, 0, 1);
  inc->handler->setFileBase();
  made.doc->incremental_ = std::move(inc);
  return made.release();
}

qvElementImpl* qvDocumentImpl::loadToNextElement(unsigned* depth) {
  if (!incremental_ || !incremental_->handler) return nullptr;
  if (qvElementImpl* e = incremental_->handler->loadToNextElement(depth)) return e;
  if (!incremental_->moreInput) return nullptr;
  incremental_->moreInput = incremental_->handler->Parse();
  // Asked again even when Parse returned 0, since the last input may have completed an element.
  return incremental_->handler->loadToNextElement(depth);
}

qvElementImpl* qvDocumentImpl::loadToNextElementAt(unsigned depth) {
  if (!incremental_ || !incremental_->handler) return nullptr;
  for (;;) {
    // Looking before testing moreInput lets elements found by the final Parse still be answered.
    if (qvElementImpl* e = incremental_->handler->loadToNextElementAt(depth)) return e;
    if (!incremental_->moreInput) return nullptr;
    incremental_->moreInput = incremental_->handler->Parse();
  }
}
