// Streamed writing: a large element is written piecewise while it is built; each flush
// writes the children it holds and drops them, so memory stays bounded.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/dom/stream_write.h"
#include "lib/platform/stream_file.h"

void qvDocumentImpl::startWrite(qvElementImpl* element, qvStreamFile* documentStream, const qvString& entityName,
                                qvStreamFile* contentStream, qvNodeDisplayFmt fmt) {
  // A second start would silently drop the first write's end tags.
  if (stream_) QvExThrow(30410);
  if (!element || element->getOwnerDocument() != this) QvExThrow(30212);
  auto st = std::make_unique<qvStreamWriteState>();
  st->element = element;
  st->content = contentStream;
  st->document = documentStream;
  st->entityName = entityName;
  st->fmt = fmt;
  if (fmt == kPretty) {
    long depth = 0;
    for (qvNodeImpl* n = element; n && n != this; n = n->getParentNode()) ++depth;
    st->contentLevel = documentStream ? 0 : depth;
  } else {
    st->contentLevel = static_cast<long>(fmt) - 2;
  }
  stream_ = std::move(st);
}

void qvDocumentImpl::checkStreamGuard(const qvNodeImpl* node) const {
  if (!stream_) return;
  for (const qvNodeImpl* n = node; n; n = n->getParentNode()) {
    if (n == stream_->element) return;
    if (n == this) QvExThrow(30410);
  }
}

void qvDocumentImpl::flushWrite() {
  if (!stream_ || !stream_->content) return;
  qvStreamWriteState& st = *stream_;
  if (st.documentPending) {
    st.documentPending = 0;
    saveAs(st.document ? *st.document : *st.content, nullptr, st.fmt, 0);
  }
  // The children are written with the streamed element as the root of the declarations.
  holder_ = std::make_unique<qvNameSpaceHolder>();
  struct Drop {
    std::unique_ptr<qvNameSpaceHolder>& h;
    ~Drop() { h.reset(); }
  } drop{holder_};
  qvElementImpl* e = st.element;
  while (qvNodeImpl* c = e->getFirstChild()) {
    c->saveToStream(*st.content, st.contentLevel);
    e->unlink(c);
    deleteIfDetached(c);
  }
}

void qvDocumentImpl::finishStreamWrite() {
  flushWrite();
  qvStreamWriteState& st = *stream_;
  if (!st.document && st.content) {
    long level = st.contentLevel;
    for (qvNodeImpl* n = st.element; n && n != this; n = n->getParentNode()) {
      if (level > 0) --level;
      qvStreamFile& c = *st.content;
      qvDomWriteIndent(c, level);
      c.Write(qvString(u"</") + n->nodeName() + qvString(u">"), 0);
      for (qvNodeImpl* s = n->getNextSibling(); s; s = s->getNextSibling()) s->saveToStream(c, level);
    }
  }
  if (st.content) st.content->Flush();
  if (st.document) st.document->Flush();
  stream_.reset();
}

void qvDocumentImpl::stopWrite() {
  if (!stream_) return;
  struct Drop {
    std::unique_ptr<qvStreamWriteState>& s;
    ~Drop() { s.reset(); }
  } drop{stream_};
  finishStreamWrite();
}
