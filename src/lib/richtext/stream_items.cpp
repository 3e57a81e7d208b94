// The plain items: text, attribute changes, indents, paragraph marks.
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/markup_out.h"
#include "lib/richtext/stream_item.h"

// Line ends are normalised here: a carriage return directly before a line feed is dropped, a lone
// one stays. "a\r\nb\rc" with 6 characters is kept as "a\nb\rc" with 5, so offsets into the
// argument need not fit the item.
qvTextStrText::qvTextStrText(const qvString& text) {
  const uint32_t n = text.Length();
  text_.ReAlloc(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') continue;
    text_ += c;
  }
}

void qvTextStrText::AppendText(qvString& out, unsigned from, unsigned count, int) const {
  out += text_.Substring(from, count);
}

void qvTextStrText::Markup(qvTextMkOut& out, unsigned from, unsigned count, int, const qvTextAttr*&) const {
  // The whole text goes out directly; only a real part needs a Substring made first.
  if (from == 0 && count >= text_.Length()) out.Text(text_);
  else out.Text(text_.Substring(from, count));
}

// Letter case does not count (qvString equality).
int qvTextStrText::IsEqual(const qvTextStrItem& other) const {
  return text_ == static_cast<const qvTextStrText&>(other).text_;
}

// Builds two new items and leaves this one as it was. Offset 0 gives an empty left item.
void qvTextStrText::Split(unsigned offset, qvTextStrItem*& left, qvTextStrItem*& right) const {
  auto* l = new qvTextStrText();
  l->text_ = text_.Substring(0, offset);
  auto* r = new qvTextStrText();
  r->text_ = text_.Substring(offset, UINT32_MAX);
  left = l, right = r;
}

int qvTextStrText::Merge(qvTextStrItem& next, qvTextUndo*, unsigned) {
  text_ += static_cast<const qvTextStrText&>(next).text_;
  return 0;
}

qvTextStrItem* qvTextStrText::Clone(const qvTextGfxSource&) const {
  auto* c = new qvTextStrText();
  c->text_ = text_;
  return c;
}

qvTextStrItem* qvTextStrText::ClonePart(const qvTextGfxSource&, unsigned from, unsigned count) const {
  auto* c = new qvTextStrText();
  c->text_ = text_.Substring(from, count);
  return c;
}

qvTextStrAttr::qvTextStrAttr(const qvTextAttr& attr, const qvTextGfxSource& source, qvTextAttrStateCode state)
    : state_(state) {
  Hold(attr, source);
}

// Overwrites attr_ without giving back what it held, so a caller first calls Drop or keeps the old
// pointer to release. Either branch leaves one reference for Drop to return.
void qvTextStrAttr::Hold(const qvTextAttr& attr, const qvTextGfxSource& source) {
  if (source.TextAttrPool()) attr_ = source.TextAttrPool()->AddAttr(attr);
  else attr_ = new qvTextAttr(attr, source);
}

void qvTextStrAttr::Drop() {
  if (attr_) attr_->RemoveRef();
  attr_ = nullptr;
}

void qvTextStrAttr::Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*& lastAttr) const {
  if (out.SuppressAttributes() || !attr_) return;
  if (lastAttr) {
    // Works on a copy because a pooled attribute may be shared. Only the difference from lastAttr
    // goes out, but lastAttr then takes the full attribute, so that the next item is compared with
    // everything in force.
    qvTextAttr changed(*attr_);
    changed.DropSame(*lastAttr, 0);
    out.Attr(changed);
  } else {
    out.Attr(*attr_);
  }
  lastAttr = attr_;
}

int qvTextStrAttr::IsEqual(const qvTextStrItem& other) const {
  const qvTextAttr* o = static_cast<const qvTextStrAttr&>(other).attr_;
  if (attr_ == o) return 1;
  if (!attr_ || !o) return 0;
  return *attr_ == *o;
}

// The recording of what a merge changes is the merging pass's (stream_merge.cpp).
int qvTextStrAttr::Merge(qvTextStrItem& next, qvTextUndo*, unsigned) {
  const auto& n = static_cast<const qvTextStrAttr&>(next);
  if (n.attr_) OverrideAttr(*n.attr_);
  // A pending right item makes the result pending; otherwise Restore on the left survives and
  // anything else becomes Normal. So Restore + Normal stays Restore, while Normal + Restore gives
  // Normal.
  if (n.state_ == AttrStatePending) state_ = AttrStatePending;
  else if (state_ != AttrStateRestore) state_ = AttrStateNormal;
  return 0;
}

int qvTextStrAttr::CanMerge(const qvTextStrItem& next) const {
  const auto& n = static_cast<const qvTextStrAttr&>(next);
  if (!attr_ || !n.attr_) return 0;
  // Folding lets the right item's values win, so a pending item followed by a differing Restore
  // stays separate; otherwise the pending values would be overridden.
  return !(state_ == AttrStatePending && n.state_ == AttrStateRestore && !(*attr_ == *n.attr_));
}

qvTextStrItem* qvTextStrAttr::Clone(const qvTextGfxSource& source) const {
  return new qvTextStrAttr(attr_ ? *attr_ : qvTextAttr::DefaultAttr(0, 0), source, state_);
}

void qvTextStrAttr::OverrideAttr(const qvTextAttr& attr) {
  if (!attr_) return;
  qvTextAttr changed(*attr_);
  changed.Override(attr);
  // The source is copied out before Drop, since Drop may free the attribute that holds it.
  const qvTextGfxSource source = attr_->GfxSource();
  Drop();
  Hold(changed, source);
}

void qvTextStrAttr::SetGfxSource(const qvTextGfxSource& source) {
  if (!attr_ || attr_->GfxSource() == source) return;
  const qvTextAttr* old = attr_;
  // Hold reads from the old attribute, so its reference goes back only afterwards.
  Hold(*old, source);
  old->RemoveRef();
}

void qvTextStrIndent::Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const {
  out.Indent(amount_);
}

int qvTextStrIndent::IsEqual(const qvTextStrItem& other) const {
  return amount_ == static_cast<const qvTextStrIndent&>(other).amount_;
}

int qvTextStrIndent::Merge(qvTextStrItem& next, qvTextUndo*, unsigned) {
  amount_ += static_cast<const qvTextStrIndent&>(next).amount_;
  // Nonzero tells the merging pass that the two cancelled and both items must go: 5 and -5 leave
  // 0, 5 and -2 leave an item of 3.
  return amount_ == 0;
}

void qvTextStrPara::Markup(qvTextMkOut& out, unsigned, unsigned, int, const qvTextAttr*&) const { out.Para(); }
