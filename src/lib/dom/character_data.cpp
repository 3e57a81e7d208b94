// Character data, texts, comments, processing instructions, fragments and attribute values.
#include "lib/core/name_epoch.h"
#include "lib/core/qvexception.h"
#include "lib/dom/document_impl.h"

// Nodes that hold their text in one string, and attributes, whose value is the joined text of
// their children. The editing methods call checkWritable() before they touch anything and finish
// with qvNamesChanged(), directly or through the edits they are built from. Offsets count qvString
// units, and an offset out of range throws 30209 with the text unchanged. Names and empty values
// are returned by reference, so they come from static strings that outlive the call.
const qvString& qvNodeImpl::FixedName(NodeType t) {
  // One string each for every node of the kind.
  static const qvThreadSafeString text(u"#text");
  static const qvThreadSafeString section(u"#cdata-section");
  static const qvThreadSafeString comment(u"#comment");
  static const qvThreadSafeString document(u"#document");
  static const qvThreadSafeString fragment(u"#document-fragment");
  switch (t) {
    case kText:
      return text;
    case kCData:
      return section;
    case kComment:
      return comment;
    case kDocument:
      return document;
    case kFragment:
      return fragment;
    default:
      // The other kinds get the shared empty string, since a reference to a temporary would
      // dangle.
      return EmptyValue();
  }
}

const qvString& qvNodeImpl::EmptyValue() {
  static const qvThreadSafeString empty;
  return empty;
}

qvNodeImpl* qvCharacterDataImpl::cloneNode(int) const {
  auto* c = new qvCharacterDataImpl(owner_, nodeType(), nullptr, nodeName(), text_);
  // Only the five type bits and kTransient are carried over; every other flag of the source is
  // cleared in the copy.
  c->flags_ = flags_ & ((31u << kTypeShift) | kTransient);
  return c;
}

// An offset equal to the length throws, so an empty text has no valid offset. A count past the end
// is cut: length 5, offset 3, count 10 gives 2 units.
qvString qvCharacterDataImpl::substringData(unsigned offset, unsigned count) const {
  if (offset >= text_.Length()) QvExThrow(30209);
  return text_.Substring(offset, std::min(count, text_.Length() - offset));
}

void qvCharacterDataImpl::appendData(const qvString& text) {
  checkWritable();
  text_ += text;
  qvNamesChanged();
}

// Unlike in deleteData(), an offset equal to the length is allowed and appends.
void qvCharacterDataImpl::insertData(unsigned offset, const qvString& text) {
  checkWritable();
  if (offset > text_.Length()) QvExThrow(30209);
  text_ = text_.Substring(0, offset) + text + text_.Substring(offset, text_.Length() - offset);
  qvNamesChanged();
}

void qvCharacterDataImpl::deleteData(unsigned offset, unsigned count) {
  checkWritable();
  if (offset >= text_.Length()) QvExThrow(30209);
  // Clamping first keeps offset + n within the length, even for a huge count. With "abcdef",
  // offset 2 and count 3 the rest is "ab" + "f".
  const unsigned n = std::min(count, text_.Length() - offset);
  text_ = text_.Substring(0, offset) + text_.Substring(offset + n, text_.Length() - offset - n);
  qvNamesChanged();
}

// "abcdef" with offset 1, count 2 and "XYZ" becomes "adef", then "aXYZdef". The range check is
// that of deleteData(), so an offset at the very end throws here.
void qvCharacterDataImpl::replaceData(unsigned offset, unsigned count, const qvString& text) {
  checkWritable();
  deleteData(offset, count);
  insertData(offset, text);
}

qvTextImpl::qvTextImpl(qvDocumentImpl* owner, const qvString& text, NodeType type)
    : qvCharacterDataImpl(owner, type, nullptr, qvString(), text) {}

// A text (and a fake entity reference) clones to a plain text, deep or not.
qvNodeImpl* qvTextImpl::cloneNode(int) const {
  auto* t = new qvTextImpl(owner_, text_);
  t->setFlag(kTransient, flag(kTransient));
  return t;
}

qvTextImpl* qvTextImpl::splitText(unsigned offset) {
  checkWritable();
  if (offset >= text_.Length()) QvExThrow(30209);
  // The tail is copied while text_ is still whole; the cut comes last, so a throw from
  // insertBefore() leaves this text as it was.
  qvTextImpl* rest = document()->createTextNode(text_.Substring(offset, text_.Length() - offset));
  // Inserting before next_ puts the tail right behind this node. Without a parent the tail is
  // returned unattached.
  if (parent_) parent_->insertBefore(rest, next_);
  text_.Truncate(offset);
  qvNamesChanged();
  return rest;
}

qvFakeEntityReferenceImpl::qvFakeEntityReferenceImpl(qvDocumentImpl* owner, const qvString& name)
    : qvTextImpl(owner, qvString(u"&") + name + qvString(u";")) {}

qvCommentImpl::qvCommentImpl(qvDocumentImpl* owner, const qvString& text)
    : qvCharacterDataImpl(owner, kComment, nullptr, qvString(), text) {}

qvProcessingInstructionImpl::qvProcessingInstructionImpl(qvDocumentImpl* owner, const qvString& target,
                                                         const qvString& data)
    : qvNodeImpl(owner, kProcessingInstruction, nullptr, target, qvString()), data_(data) {}

qvDocumentFragmentImpl::qvDocumentFragmentImpl(qvDocumentImpl* owner)
    : qvNodeImpl(owner, kFragment, nullptr, qvString(), qvString()) {}

void qvDocumentFragmentImpl::setNodeValue(const qvString&) { QvExThrow(30215); }

// ---- attributes keep their value as children

qvAttrImpl::qvAttrImpl(qvDocumentImpl* owner, const qvString* nsUri, const qvString& name)
    : qvNodeImpl(owner, kAttribute, nsUri, name, qvString()) {}

// The copy starts with specified_ at 0 whatever the source holds; setNodeValue() sets it to 1.
qvAttrImpl::qvAttrImpl(const qvAttrImpl& o, int deep) : qvNodeImpl(o, deep), specified_(0) {
  appendClonedChildren(o, deep);
}

qvNodeImpl* qvAttrImpl::attachedTo() const { return element_; }

qvString qvAttrImpl::getNodeValue() const {
  // A single child, which is all setNodeValue() ever leaves, needs no joining.
  if (first_ && !first_->next_) return first_->valueText();
  qvString v;
  for (qvNodeImpl* c = first_; c; c = c->next_) v += c->valueText();
  return v;
}

void qvAttrImpl::setNodeValue(const qvString& value) {
  checkWritable();
  while (qvNodeImpl* c = first_) {
    unlink(c);
    // A child that somebody still refers to is only unlinked and lives on detached.
    if (c->refCount() == 0) deleteIfDetached(c);
  }
  // A null or empty value leaves the attribute without children, and getNodeValue() then answers
  // an empty string.
  if (!value.IsNull() && !value.IsEmpty()) linkBefore(document()->createTextNode(value), nullptr);
  specified_ = 1;
  qvNamesChanged();
}
