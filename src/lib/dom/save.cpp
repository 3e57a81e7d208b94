// The text the writer puts out for each kind of node, and saveAs.
//
//   format   top level   children            line ends
//   raw      -2          same level          none
//   simple   -1          same level          just before ">", "/>", an end tag's ">" and "?>"
//   pretty   0           level + 1           each element on a new line, three spaces a level;
//                                            an end tag on its own line after an element child
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/dom/same_text.h"
#include "lib/dom/stream_write.h"
#include "lib/platform/stream_file.h"

namespace {

void Put(qvStreamFile& s, const qvString& text) { s.Write(text, 0); }
void LineEnd(qvStreamFile& s) { s.Write(qvString(), 1); }

long ChildLevel(long level) { return level >= 0 ? level + 1 : level; }

// Whether an attribute names the prefix as declared: "xmlns:prefix".
int DeclaresPrefix(const qvElementImpl* e, const qvString& prefix) {
  if (!e->hasAttributes()) return 0;
  qvNamedNodeMapImpl* map = e->getAttributes();
  for (unsigned i = 0; i < map->getLength(); ++i) {
    qvNodeImpl* a = map->item(i);
    if (SameText(a->getPrefix(), qvString(u"xmlns")) && SameText(a->getLocalName(), prefix)) return 1;
  }
  return 0;
}

const qvString kXmlNameSpace(u"http://www.w3.org/XML/1998/namespace");

// The declaration a prefixed element or attribute needs, unless it is in scope already; the
// prefixes xmlns and xml are bound by XML itself.
void WriteNameSpace(qvStreamFile& s, const qvNodeImpl* n, const qvElementImpl* element) {
  const qvString prefix = n->getPrefix();
  if (prefix.IsEmpty() || SameText(prefix, qvString(u"xmlns")) || SameText(prefix, qvString(u"xml")) || !element)
    return;
  qvNameSpaceHolder* holder = n->document()->holder();
  const qvNodeImpl* root = holder ? holder->root : nullptr;
  for (const qvNodeImpl* a = element; a && a != root && a->nodeType() == qvNodeImpl::kElement; a = a->getParentNode()) {
    if (holder)
      for (const auto& d : holder->declared)
        if (d.first == a && SameText(d.second, prefix)) return;
    if (DeclaresPrefix(static_cast<const qvElementImpl*>(a), prefix)) return;
  }
  if (holder) holder->declared.emplace_back(element, prefix);
  const qvString uri = n->getNameSpaceURI().IsEmpty() ? prefix : n->getNameSpaceURI();
  Put(s, qvString(u" xmlns:") + prefix + qvString(u"=\"") + XmlAttributeValue(uri) + qvString(u"\" "));
}

void WriteEndTag(qvStreamFile& s, const qvString& name, long level) {
  Put(s, qvString(u"</") + name);
  if (level == -1) LineEnd(s);
  Put(s, qvString(u">"));
}

}  // namespace

void qvDomWriteIndent(qvStreamFile& s, long level) {
  if (level < 0) return;
  LineEnd(s);
  qvString spaces;
  spaces.Set(static_cast<uint32_t>(level * 3), u' ');
  if (level > 0) Put(s, spaces);
}

int qvAttrImpl::saveToStream(qvStreamFile& s, long) {
  WriteNameSpace(s, this, ownerElement());
  // An attribute of the XML namespace is read without a prefix (no declaration names one);
  // written without one it would fall out of its namespace.
  const qvString* uri = nameSpacePtr();
  const int xml = getPrefix().IsEmpty() && uri && SameText(*uri, kXmlNameSpace);
  Put(s, (xml ? qvString(u"xml:") : qvString()) + text_ + qvString(u"=\"") + XmlAttributeValue(getNodeValue()) +
             qvString(u"\""));
  return 0;
}

int qvNamedNodeMapImpl::saveToStream(qvStreamFile& s, long level) {
  for (qvAttrImpl* a : items_) {
    Put(s, qvString(u" "));
    a->saveToStream(s, level);
  }
  return 0;
}

int qvTextImpl::saveToStream(qvStreamFile& s, long) {
  if (!text_.IsEmpty()) Put(s, XmlTextValue(text_));
  return 0;
}

int qvCDATASectionImpl::saveToStream(qvStreamFile& s, long) {
  Put(s, qvString(u"<![CDATA[") + XmlCDataValue(text_) + qvString(u"]]>"));
  return 0;
}

int qvFakeEntityReferenceImpl::saveToStream(qvStreamFile& s, long) {
  if (!text_.IsEmpty()) Put(s, text_);
  return 0;
}

int qvCommentImpl::saveToStream(qvStreamFile& s, long) {
  Put(s, qvString(u"<!--") + XmlCommentValue(text_) + qvString(u"-->"));
  return 0;
}

int qvProcessingInstructionImpl::saveToStream(qvStreamFile& s, long) {
  Put(s, qvString(u"<?") + text_ + qvString(u" ") + XmlPIData(getData()) + qvString(u"?>"));
  return 0;
}

int qvElementImpl::saveToStream(qvStreamFile& s, long level) {
  qvDomWriteIndent(s, level);
  Put(s, qvString(u"<") + text_);
  WriteNameSpace(s, this, this);
  if (qvNamedNodeMapImpl* attributes = attributeMap()) attributes->saveToStream(s, level);
  qvStreamWriteState* state = document()->streamState();
  if (state && state->element == this) {
    int stop = 0;
    writeStreamedContent(s, level, stop);
    return stop;
  }
  if (!first_) {
    if (level == -1) LineEnd(s);
    Put(s, qvString(u"/>"));
    return 0;
  }
  if (level == -1) LineEnd(s);
  Put(s, qvString(u">"));
  for (qvNodeImpl* c = first_; c; c = c->getNextSibling())
    if (c->saveToStream(s, ChildLevel(level))) return 1;
  if (last_->nodeType() == kElement) qvDomWriteIndent(s, level);
  WriteEndTag(s, text_, level);
  return 0;
}

// The streamed element inside the first flush's saveAs: an internal write puts out what it
// holds and stops everything after it; an external write leaves a reference to the entity
// that holds its content.
void qvElementImpl::writeStreamedContent(qvStreamFile& s, long level, int& stop) {
  qvStreamWriteState* state = document()->streamState();
  if (level == -1) LineEnd(s);
  Put(s, qvString(u">"));
  if (state->document) {
    Put(s, qvString(u"&") + state->entityName + qvString(u";"));
    WriteEndTag(s, text_, level);
    stop = 0;
    return;
  }
  while (qvNodeImpl* c = first_) {
    c->saveToStream(s, state->contentLevel);
    unlink(c);
    deleteIfDetached(c);
  }
  stop = 1;
}

void qvDocumentImpl::saveAs(qvStreamFile& s, qvNodeImpl* node, qvNodeDisplayFmt fmt, int noDeclaration) {
  const long level = static_cast<long>(fmt) - 2;
  const int whole = node == nullptr || node == this;
  qvNodeImpl* start = whole && node == nullptr ? first_ : node;
  // Peers bring what is written up to date: the whole document, or the one node and its
  // descendants (the walk stays inside it, so saving each of many nodes is not quadratic).
  for (qvNodeImpl* n = start; n;) {
    n->notifyPeer(qvPeer::kAboutToSave, qvString(), qvObjWrap());
    if (n->first_) {
      n = n->first_;
      continue;
    }
    while (n && !n->next_ && (whole || n != start)) n = n->parent_;
    if (!whole && n == start) break;
    if (n) n = n->next_;
  }
  if (!noDeclaration) {
    const qvCharConverter* conv = s.CharConverter();
    Put(s, qvString(u"<?xml version=\"1.0\" encoding=\"") + (conv ? conv->ISOCodePage() : qvString(u"UTF-8")) +
               qvString(u"\""));
    if (fmt == kSimple) LineEnd(s);
    Put(s, qvString(u"?>"));
  }
  holder_ = std::make_unique<qvNameSpaceHolder>();
  holder_->root = whole ? nullptr : node->getParentNode();
  struct Drop {
    std::unique_ptr<qvNameSpaceHolder>& h;
    ~Drop() { h.reset(); }
  } drop{holder_};
  if (!noDeclaration && stream_ && stream_->document) {
    qvStreamFile& d = *stream_->document;
    const int f = stream_->fmt != kRaw;
    qvNodeImpl* named = whole ? first_ : node;
    if (f) LineEnd(d);
    Put(d, qvString(u"<!DOCTYPE ") + (named ? named->getLocalName() : qvString()) + qvString(u" ["));
    f ? LineEnd(d) : Put(d, qvString(u" "));
    Put(d, qvString(u"<!ENTITY ") + stream_->entityName + qvString(u" SYSTEM \"") +
               XmlAttributeValue(stream_->content ? stream_->content->OpenFileName() : qvString()) + qvString(u"\">"));
    f ? LineEnd(d) : Put(d, qvString(u" "));
    Put(d, qvString(u"]>"));
    if (f) LineEnd(d);
  }
  if (!whole) {
    node->saveToStream(s, level);
    return;
  }
  for (qvNodeImpl* c = first_; c; c = c->next_)
    if (c->saveToStream(s, level)) return;
}
