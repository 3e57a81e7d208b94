// One markup token: its parts, its attributes (sorted by name, case ignored, each name
// once) and the markup rebuilt from them.
#include <algorithm>

#include "lib/data/html.h"

qvHTMLToken::qvHTMLToken() { Reset(); }

qvHTMLToken::qvHTMLToken(const qvHTMLToken& o)
    : updated_(o.updated_), empty_(o.empty_), terminated_(o.terminated_), tagName_(o.tagName_), text_(o.text_),
      pi_(o.pi_), type_(o.type_), tagCase_(o.tagCase_) {
  CopyAttributes(o.attrs_);
}

qvHTMLToken& qvHTMLToken::operator=(const qvHTMLToken& o) {
  if (this == &o) return *this;
  updated_ = o.updated_;
  empty_ = o.empty_;
  terminated_ = o.terminated_;
  tagName_ = o.tagName_;
  text_ = o.text_;
  pi_ = o.pi_;
  type_ = o.type_;
  tagCase_ = o.tagCase_;
  CopyAttributes(o.attrs_);
  return *this;
}

void qvHTMLToken::CopyAttributes(const qvHTMLAttrMap& from) {
  attrs_.Clear();
  // The items come sorted, each going at the end: room for all of them at once.
  attrs_.SetGrowBy(std::max<uint32_t>(4, from.Count()));
  for (uint32_t i = 0; i < from.Count(); ++i) attrs_.Insert(from[i]->key, from[i]->value);
  attrs_.DefaultItem() = const_cast<qvHTMLAttrMap&>(from).DefaultItem();
}

void qvHTMLToken::SetAttrNameValuePairs(qvHTMLAttrMap& pairs) { CopyAttributes(pairs); }

int qvHTMLToken::SetAttribute(const qvString& name, const qvString& value) {
  if (name.IsEmpty()) return 0;
  RemoveAttribute(name);
  attrs_.Insert(name, value);
  return 1;
}

void qvHTMLToken::SetAttributes(std::vector<qvMapItem<qvString, qvString>>& pairs) {
  if (attrs_.Count()) {
    for (const auto& p : pairs) SetAttribute(p.key, p.value);
    return;
  }
  // Sorted by name (case ignored), a name's pairs in the order given: the last of each run
  // is the one SetAttribute would keep, and it goes at the end of the sorted map.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  attrs_.SetGrowBy(std::max<uint32_t>(4, static_cast<uint32_t>(pairs.size())));
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].key.IsEmpty()) continue;
    if (i + 1 < pairs.size() && !(pairs[i].key < pairs[i + 1].key)) continue;
    attrs_.Insert(pairs[i].key, pairs[i].value);
  }
}

const qvString& qvHTMLToken::GetAttributeValue(const qvString& name) const {
  if (name.IsEmpty()) return const_cast<qvHTMLAttrMap&>(attrs_).DefaultItem().value;
  return attrs_.Lookup(name)->value;
}

int qvHTMLToken::FindAttribute(const qvString& name, qvString& value) {
  for (uint32_t i = 0; i < attrs_.Count(); ++i)
    if (attrs_[i]->key == name && attrs_[i]->value == value) return 1;
  return 0;
}

int qvHTMLToken::RemoveAttribute(const qvString& name) {
  for (uint32_t i = attrs_.Count(); i-- > 0;) {
    if (attrs_[i]->key == name) {
      delete attrs_[i];
      attrs_.RemoveAt(i);
    }
  }
  return 1;
}

void qvHTMLToken::Reset() {
  empty_ = 1;
  tagName_ = qvString(u"");
  text_ = qvString(u"");
  pi_ = qvString(u"");
  type_ = 0;
  tagCase_ = 0;
  attrs_.Clear();
}

const qvString& qvHTMLToken::GetText() {
  if (type_ == 4) {
    text_ = qvString(u"</") + tagName_;
    if (terminated_) text_ += u'/';
    text_ += u'>';
  } else if (type_ == 3 || type_ == 5) {
    qvString t(u"<");
    if (type_ == 5) t += u'?';
    t += tagName_;
    // A processing instruction with data of its own writes the data, not its attributes.
    const uint32_t attributes = type_ == 5 && !pi_.IsEmpty() ? 0 : attrs_.Count();
    for (uint32_t i = 0; i < attributes; ++i) {
      const qvString& name = attrs_[i]->key;
      const qvString& value = attrs_[i]->value;
      t += u' ';
      t += name;
      if (name == qvString(u"value") || !value.IsEmpty()) {
        const char16_t quote = value.Char(0) == u'"' ? u'\'' : u'"';
        t += u'=';
        t += quote;
        t += value;
        t += quote;
      }
    }
    if (type_ == 5) {
      if (!pi_.IsEmpty()) t += qvString(u" ") + pi_;
      t += qvString(u"?>");
    } else {
      if (terminated_) t += u'/';
      t += u'>';
    }
    text_ = t;
  }
  return text_;
}

qvString qvHTMLToken::Comment() const {
  if (type_ != 1) return qvString(u"");
  const auto dashOrBlank = [&](uint32_t i) { return text_.Char(i) == u' ' || text_.Char(i) == u'-'; };
  uint32_t start = 2;
  while (start < text_.Length() && dashOrBlank(start)) ++start;
  if (text_.Length() < 2) return qvString(u"");
  uint32_t end = text_.Length() - 1;  // the closing '>'
  while (end > start && dashOrBlank(end - 1)) --end;
  return end > start ? text_.Substring(start, end - start) : qvString(u"");
}
