// Character data, texts, comments, processing instructions, fragments and attribute values.
#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"

namespace {

// The names every text, section and comment carries: one string each for all of them.
const qvString& TextName() {
  static const qvThreadSafeString name(u"#text");
  return name;
}
const qvString& CDataName() {
  static const qvThreadSafeString name(u"#cdata-section");
  return name;
}
const qvString& CommentName() {
  static const qvThreadSafeString name(u"#comment");
  return name;
}

}  // namespace

qvNodeImpl* qvCharacterDataImpl::cloneNode(int) const {
  auto* c = new qvCharacterDataImpl(owner_, nodeType(), nullptr, name_, value_);
  c->flags_ = flags_ & ((31u << kTypeShift) | kTransient);
  return c;
}

qvString qvCharacterDataImpl::substringData(unsigned offset, unsigned count) const {
  if (offset >= value_.Length()) QvExThrow(30209);
  return value_.Substring(offset, std::min(count, value_.Length() - offset));
}

void qvCharacterDataImpl::appendData(const qvString& text) {
  checkWritable();
  value_ += text;
}

void qvCharacterDataImpl::insertData(unsigned offset, const qvString& text) {
  checkWritable();
  if (offset > value_.Length()) QvExThrow(30209);
  value_ = value_.Substring(0, offset) + text + value_.Substring(offset, value_.Length() - offset);
}

void qvCharacterDataImpl::deleteData(unsigned offset, unsigned count) {
  checkWritable();
  if (offset >= value_.Length()) QvExThrow(30209);
  const unsigned n = std::min(count, value_.Length() - offset);
  value_ = value_.Substring(0, offset) + value_.Substring(offset + n, value_.Length() - offset - n);
}

void qvCharacterDataImpl::replaceData(unsigned offset, unsigned count, const qvString& text) {
  checkWritable();
  deleteData(offset, count);
  insertData(offset, text);
}

qvTextImpl::qvTextImpl(qvDocumentImpl* owner, const qvString& text, NodeType type)
    : qvCharacterDataImpl(owner, type, nullptr, type == kCData ? CDataName() : TextName(), text) {}

// A text (and a fake entity reference) clones to a plain text, deep or not.
qvNodeImpl* qvTextImpl::cloneNode(int) const {
  auto* t = new qvTextImpl(owner_, value_);
  t->setFlag(kTransient, flag(kTransient));
  return t;
}

qvTextImpl* qvTextImpl::splitText(unsigned offset) {
  checkWritable();
  if (offset >= value_.Length()) QvExThrow(30209);
  qvTextImpl* rest = document()->createTextNode(value_.Substring(offset, value_.Length() - offset));
  if (parent_) parent_->insertBefore(rest, next_);
  value_.Truncate(offset);
  return rest;
}

qvFakeEntityReferenceImpl::qvFakeEntityReferenceImpl(qvDocumentImpl* owner, const qvString& name)
    : qvTextImpl(owner, qvString(u"&") + name + qvString(u";")) {}

qvCommentImpl::qvCommentImpl(qvDocumentImpl* owner, const qvString& text)
    : qvCharacterDataImpl(owner, kComment, nullptr, CommentName(), text) {}

qvProcessingInstructionImpl::qvProcessingInstructionImpl(qvDocumentImpl* owner, const qvString& target,
                                                         const qvString& data)
    : qvNodeImpl(owner, kProcessingInstruction, nullptr, target, data) {}

qvDocumentFragmentImpl::qvDocumentFragmentImpl(qvDocumentImpl* owner)
    : qvNodeImpl(owner, kFragment, nullptr, qvString(u"#document-fragment"), qvString()) {}

void qvDocumentFragmentImpl::setNodeValue(const qvString&) { QvExThrow(30215); }

// ---- attributes keep their value as children

qvAttrImpl::qvAttrImpl(qvDocumentImpl* owner, const qvString* nsUri, const qvString& name)
    : qvNodeImpl(owner, kAttribute, nsUri, name, qvString()) {}

qvAttrImpl::qvAttrImpl(const qvAttrImpl& o, int deep) : qvNodeImpl(o, deep), specified_(0) {
  appendClonedChildren(o, deep);
}

qvNodeImpl* qvAttrImpl::attachedTo() const { return element_; }

qvString qvAttrImpl::getNodeValue() const {
  if (first_ && !first_->next_) return first_->value_;
  qvString v;
  for (qvNodeImpl* c = first_; c; c = c->next_) v += c->value_;
  return v;
}

void qvAttrImpl::setNodeValue(const qvString& value) {
  checkWritable();
  while (qvNodeImpl* c = first_) {
    unlink(c);
    if (c->refCount() == 0) deleteIfDetached(c);
  }
  if (!value.IsNull() && !value.IsEmpty()) linkBefore(document()->createTextNode(value), nullptr);
  specified_ = 1;
}
