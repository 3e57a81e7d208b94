// The preference kinds: yes/no, numbers, unit codes, texts, lengths and binary data, with
// their text forms.
#include <limits>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefhandler.h"

namespace {

// The FirstResId by which qvPrefBin::SetPrefString tells undecodable text from other failures.
constexpr uint16_t kBadBase64 = 16777;

// The base rule and, when both are of one kind, equal values.
template <class P>
int SameKindAnd(const qvPreference* self, const qvPreference* other, auto&& equalValues) {
  // The qualified name forces the base rule. A virtual call would come back to the caller's own
  // IsEquivalent and recurse without end. A null other is also rejected here.
  if (!self->qvPreference::IsEquivalent(other)) return 0;
  // An equal id does not prove an equal kind, so a failed cast means not equivalent.
  const P* o = dynamic_cast<const P*>(other);
  return o && equalValues(*o);
}

// Stores v and marks p changed, when v differs from the value held.
template <class V>
void StoreChange(qvPreference& p, V& value, const V& v) {
  // Storing an equal value leaves the changed flag as it was, which avoids a needless save.
  if (v == value) return;
  value = v;
  p.ChangedSinceLastSave(1);
}

}  // namespace

void qvPrefBool::GetPrefString(qvString& out) const { out = value_ ? u"yes" : u"no"; }

void qvPrefBool::SetPrefString(const qvString& text) {
  if (text.IsEmpty()) {
    // Empty text restores the default directly, without marking a change. Text of blanks only does
    // not come here and ends as no.
    value_ = default_;
    return;
  }
  qvString t(text);
  t.Trim();
  t.TrimStart();
  static const qvThreadSafeString kYes(u"yes");
  // Any beginning of "yes" counts as yes: "y" and " ye " give 1, while "no" and "yesterday" give
  // 0. The length test comes before Substring, so no more is asked for than kYes holds.
  Pref(!t.IsEmpty() && t.Length() <= kYes.Length() && kYes.Substring(0, t.Length()) == t);
}

void qvPrefBool::Pref(int v) { StoreChange(*this, value_, v); }

int qvPrefBool::IsEquivalent(const qvPreference* other) const {
  return SameKindAnd<qvPrefBool>(this, other, [&](const qvPrefBool& o) { return o.value_ == value_; });
}

void qvPrefBool::Update(const qvPreference* other) {
  if (auto* o = dynamic_cast<const qvPrefBool*>(other)) Pref(o->value_);
}

void qvPrefNum::GetPrefString(qvString& out) const { out.Number(value_); }

void qvPrefNum::SetPrefString(const qvString& text) {
  if (text.IsEmpty()) {
    value_ = default_;
    return;
  }
  int32_t v = 0;
  text.Number(&v, 10);
  // With suppressMinus_ a value of -5 becomes 5. The smallest 32-bit number has no positive
  // counterpart, and negating it would overflow, so it becomes 2147483647.
  if (suppressMinus_ && v < 0) v = v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
  Pref(v);
}

void qvPrefNum::Pref(int32_t v) { StoreChange(*this, value_, v); }

int qvPrefNum::IsEquivalent(const qvPreference* other) const {
  return SameKindAnd<qvPrefNum>(this, other, [&](const qvPrefNum& o) { return o.value_ == value_; });
}

void qvPrefNum::Update(const qvPreference* other) {
  if (auto* o = dynamic_cast<const qvPrefNum*>(other)) Pref(o->value_);
}

void qvPrefUnitCode::SetPrefString(const qvString& text) {
  value_ = text.IsEmpty() ? default_ : qvUnitSpan::StringToUnit(text, default_);
}

void qvPrefUnitCode::Pref(qvUnitSpan::UnitCode u) { StoreChange(*this, value_, u); }

int qvPrefUnitCode::IsEquivalent(const qvPreference* other) const {
  return SameKindAnd<qvPrefUnitCode>(this, other, [&](const qvPrefUnitCode& o) { return o.value_ == value_; });
}

void qvPrefUnitCode::Update(const qvPreference* other) {
  if (auto* o = dynamic_cast<const qvPrefUnitCode*>(other)) Pref(o->value_);
}

void qvPrefString::GetPrefString(qvString& out) const {
  // Under respectEmpty_ a single space is the stored form of a text left empty on purpose, so it
  // is given out as empty.
  if (respectEmpty_ && value_.Equals(u" ")) out.Empty();
  else out = value_;
}

void qvPrefString::SetPrefString(const qvString& text) {
  if (text.Equals(value_)) return;
  // Save deletes the key of an empty value, which would lose a deliberate empty choice. The space
  // is not empty, so it gets written.
  if (respectEmpty_ && text.IsEmpty()) value_ = u" ";
  else value_ = text;
  ChangedSinceLastSave(1);
}

// Reads straight into value_ with default_ as the fallback. SetPrefString is bypassed, so loading
// does not mark a change and a stored space stays a space.
void qvPrefString::Load(qvPrefHandler& h, const qvString& section) { LoadStringValue(h, section, default_, value_); }

void qvPrefString::Save(qvPrefHandler& h, const qvString& section) const {
  // An empty value removes the key instead of writing an empty entry.
  if (value_.IsEmpty()) h.Delete(section, Name());
  else SaveStringValue(h, section, value_);
}

int qvPrefString::IsEquivalent(const qvPreference* other) const {
  return SameKindAnd<qvPrefString>(this, other, [&](const qvPrefString& o) { return o.value_ == value_; });
}

void qvPrefString::Update(const qvPreference* other) {
  if (auto* o = dynamic_cast<const qvPrefString*>(other)) SetPrefString(o->value_);
}

// Comparing spans can throw, and this wrapper lets Pref and IsEquivalent ask without handling that
// themselves.
bool qvPrefUnitSpan::Same(const qvUnitSpan& a, const qvUnitSpan& b) {
  try {
    return a == b;
  } catch (const qvExFull&) {
    return false;  // a bare number and a length are never the same
  }
}

void qvPrefUnitSpan::SetPrefString(const qvString& text) {
  if (text.IsEmpty()) {
    value_ = default_;
    return;
  }
  try {
    value_ = text;
  } catch (const qvExFull& e) {
    // Only a unit error means the text is no usable length and falls back to the default. Other
    // failures go on to the caller.
    if (e.FirstResId() != qvUnitSpan::kUnitError) throw;
    value_ = default_;
  }
}

void qvPrefUnitSpan::Pref(const qvUnitSpan& s) {
  // Equality is not enough: an equal length in another unit is still stored and marked as changed,
  // so the chosen unit is kept.
  if (Same(s, value_) && s.Units() == value_.Units()) return;
  value_ = s;
  ChangedSinceLastSave(1);
}

int qvPrefUnitSpan::IsEquivalent(const qvPreference* other) const {
  // Units are left out here, so equal lengths in different units are equivalent although Pref
  // treats them as a change.
  return SameKindAnd<qvPrefUnitSpan>(this, other, [&](const qvPrefUnitSpan& o) { return Same(o.value_, value_); });
}

void qvPrefUnitSpan::Update(const qvPreference* other) {
  if (auto* o = dynamic_cast<const qvPrefUnitSpan*>(other)) Pref(o->value_);
}

qvPrefBinValue& qvPrefBinValue::operator=(const qvPrefBinValue& o) {
  // Data frees the old block before it copies, so assigning a value to itself would read freed
  // memory.
  if (this != &o) Data(o.data_, o.size_);
  return *this;
}

// Copies n bytes from p, which must not point into the block held now, because that is freed
// first. Null or a length of 0 leaves the value empty.
void qvPrefBinValue::Data(const void* p, uint32_t n) {
  delete[] data_;
  data_ = nullptr;
  // Pointer and size are reset before the allocation, so if new throws, the value is empty and the
  // destructor does not meet a dangling pointer.
  size_ = 0;
  if (!p || n == 0) return;
  data_ = new unsigned char[n];
  std::copy_n(static_cast<const unsigned char*>(p), n, data_);
  size_ = n;
}

void qvPrefBinValue::Base64(const qvString& text) {
  uint32_t n = 0;
  // Decoding comes first: if it throws, the old data is still whole.
  unsigned char* bytes = Base64Decode(n, text);
  delete[] data_;
  // The decoded array is taken over, not copied. For a length of 0 it is freed below instead, so
  // data_ is null exactly when size_ is 0.
  data_ = n ? bytes : nullptr;
  size_ = n;
  if (!n) delete[] bytes;
}

void qvPrefBin::SetPrefString(const qvString& text) {
  try {
    value_.Base64(text);
  } catch (const qvExFull& e) {
    if (e.FirstResId() != kBadBase64) throw;
    // Undecodable text leaves no data, but text_ below still keeps the text as it was given.
    value_.Data(nullptr, 0);
  }
  text_ = text;
}

// Goes through the text form, so other may be of another kind but must not be null. SetPrefString
// does not mark a change here, so this method does, even for equal data.
void qvPrefBin::Update(const qvPreference* other) {
  qvString text;
  other->GetPrefString(text);
  SetPrefString(text);
  ChangedSinceLastSave(1);
}

void qvPrefBin::Data(const void* p, uint32_t n) {
  value_.Data(p, n);
  // Text and bytes must describe the same data, so both are renewed together. p is read a second
  // time here and must still be valid after value_ has been replaced.
  text_ = Base64Encode(p, n, 1);
  ChangedSinceLastSave(1);
}
