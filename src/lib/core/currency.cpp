// qvCurrencyOpt: stripping formatted amounts, reading and writing them, and the archive
// record:
//
//   field                    form
//   version                  compact number, 1
//   dot, comma               string records
//   location                 4 bytes, signed
//   symbol, credit, debit    string records
//   left, right parenthesis  2 bytes each
#include "lib/core/qvcurrency.h"

#include "lib/core/charconv.h"

#include <string>

#include "lib/platform/stream_file.h"

namespace {

// Removes the first occurrence of what (in case or not); false when there is none.
bool RemoveFirst(qvString& text, const qvString& what) {
  uint32_t at = 0;
  if (what.IsEmpty() || !text.FindNoCase(what, at)) return false;
  text.Swallow(at, what.Length());
  return true;
}

// Removes what until none is left, in one pass: each character is kept, and where the
// kept text then ends in what (in case or not), that is taken off again, which leaves what
// removing the first occurrence over and over leaves.
void RemoveAll(qvString& text, const qvString& what) {
  const uint32_t m = what.Length();
  if (m == 0 || text.Length() < m) return;
  std::u16string kept;
  kept.reserve(text.Length());
  for (uint32_t i = 0; i < text.Length(); ++i) {
    kept.push_back(text[i]);
    if (kept.size() < m || qvCharConverter::ToLower(kept.back()) != qvCharConverter::ToLower(what[m - 1])) continue;
    const qvString tail(kept.data() + kept.size() - m, m);
    if (tail.CompareNoCase(what) == 0) kept.resize(kept.size() - m);
  }
  if (kept.size() != text.Length()) text = qvString(kept.data(), static_cast<uint32_t>(kept.size()));
}

bool Contains(const qvString& text, const qvString& what) {
  uint32_t at = 0;
  return !what.IsEmpty() && text.FindNoCase(what, at);
}

qvString OneChar(char16_t c) {
  qvString s;
  s = c;
  return s;
}

// Registered while the library loads. The library holds no qvRegistryMgr of its own: the
// registry's life stays with the libraries and plug-ins that hold one, so that the last of
// them to unload still ends it.
const qvCurrencyOpt g_prototype{qvRegObj::Sample()};

}  // namespace

qvCurrencyOpt::qvCurrencyOpt()
    : dot_(qvString::SystemDecimal()), comma_(qvString::SystemSeparator()), symbol_("$"), credit_("CR"), debit_("DB") {}

qvCurrencyOpt::qvCurrencyOpt(const qvRegObj&) : qvCurrencyOpt() { qvObj::Register(this); }

qvString qvCurrencyOpt::Value(double amount, unsigned digits, int trim) const {
  qvString text;
  text.Number(amount, digits, trim);
  const qvString& system = qvString::SystemDecimal();
  if (!dot_.Equals(system)) {
    uint32_t at = 0;
    if (text.FindCase(system, at)) text.Replace(dot_, at, system.Length());
  }
  return text;
}

qvString qvCurrencyOpt::RemoveFormatting(qvString text) const {
  text.TrimStart();
  text.Trim();
  RemoveFirst(text, symbol_);
  RemoveAll(text, comma_);
  if (RemoveFirst(text, OneChar(left_))) RemoveFirst(text, OneChar(right_));
  RemoveFirst(text, credit_);
  RemoveFirst(text, debit_);
  RemoveAll(text, qvString(u"-"));
  return text;
}

qvString qvCurrencyOpt::Value(const qvString& text, unsigned& negatives) const {
  negatives = 0;
  if (Contains(text, OneChar(left_))) ++negatives;
  if (Contains(text, credit_)) ++negatives;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (text[i] == u'-') ++negatives;
  }
  return RemoveFormatting(text);
}

int qvCurrencyOpt::Value(const qvString& text, double& amount) const {
  unsigned negatives = 0;
  qvString stripped = Value(text, negatives);
  const qvString system(qvString::SystemDecimal());
  bool refused = false;
  if (!dot_.Equals(system)) {
    // The system's separator is no decimal point of this setting: the text is not its.
    refused = Contains(stripped, system) && !system.Equals(comma_) && !system.Equals(symbol_);
    uint32_t at = 0;
    if (!dot_.IsEmpty() && stripped.FindCase(dot_, at)) stripped.Replace(system, at, dot_.Length());
  }
  amount = 0;
  const int read = stripped.Number(&amount);
  if (negatives % 2 == 1 && amount != 0) amount = -amount;
  return refused ? 0 : read;
}

void qvCurrencyOpt::Serialize(qvStreamFile* s, unsigned long) const {
  s->BeginSerialize();
  s->WriteNum(uint32_t{1});
  StringFileSave(dot_, s, 0);
  StringFileSave(comma_, s, 0);
  *s << location_;
  StringFileSave(symbol_, s, 0);
  StringFileSave(credit_, s, 0);
  StringFileSave(debit_, s, 0);
  *s << static_cast<uint16_t>(left_) << static_cast<uint16_t>(right_);
  s->EndSerialize();
}

void qvCurrencyOpt::Deserialize(qvStreamFile* s) {
  s->BeginDeserialize();
  uint16_t version = 0;
  s->ReadNum(&version);
  StringFileRead(dot_, s);
  StringFileRead(comma_, s);
  int32_t location = 0;
  *s >> location;
  location_ = location != 0 ? 1 : 0;
  StringFileRead(symbol_, s);
  StringFileRead(credit_, s);
  StringFileRead(debit_, s);
  uint16_t left = 0, right = 0;
  *s >> left >> right;
  left_ = left;
  right_ = right;
  s->EndDeserialize();
}
