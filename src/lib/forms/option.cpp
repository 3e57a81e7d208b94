// KivoOption: matching a value text against the format's alternatives, locks, and the
// option arrays of factories and services.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/classic_numbers.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/message_ids.h"

// The text is null while the option holds no string; empty() restores that state whenever a string
// is dropped.
KivoOption::KivoOption(const qvString& name, const qvString& format) : name_(name), format_(format) {
  string_.SetNull(1);
}

KivoOption::KivoOption(const KivoOption& other) {
  string_.SetNull(1);
  *this = other;
}

KivoOption& KivoOption::operator=(const KivoOption& other) {
  // Without this test, assigning an option to itself would empty it before its value could be
  // copied.
  if (this == &other) return *this;
  empty();
  kind_ = other.kind_;
  number_ = other.number_;
  string_ = other.string_;
  name_ = other.name_;
  format_ = other.format_;
  matchingIndex_ = other.matchingIndex_;
  lock_ = other.lock_;
  return *this;
}

// Drops the value but keeps name, format and lock. number_ may keep its old content, which the
// getters do not give out because they check kind_ first.
void KivoOption::empty() {
  matchingIndex_ = -1;
  if (kind_ == kString) {
    string_ = qvString();
    string_.SetNull(1);
  }
  kind_ = kEmpty;
}

void KivoOption::reset() {
  empty();
  lock_ = 0;
}

// The typed setters do not look at lock_, and they leave matchingIndex_ at -1; only setValue deals
// with both.
void KivoOption::setBool(int b) {
  empty();
  kind_ = kBool;
  number_.integer = b;
}

void KivoOption::setInteger(int i) {
  empty();
  kind_ = kInteger;
  number_.integer = i;
}

void KivoOption::setDouble(double d) {
  empty();
  kind_ = kDouble;
  number_.real = d;
}

void KivoOption::setString(const qvString& s) {
  empty();
  kind_ = kString;
  string_ = s;
}

// Alternatives are tried from left to right and the first fit wins, so their order in the format
// matters. With "auto|%d|%s", "auto" gives the word at index 0, "12" the integer at 1 and "left"
// the string at 2; were "%s" first, it would take all three.
int KivoOption::matchAlternatives(const qvString& value) {
  static const qvThreadSafeString kBar(u"|"), kInteger(u"%d"), kDouble(u"%lf"), kText(u"%s"), kFlag(u"%b");
  qvString alternative;
  uint32_t pos = 0;
  for (int index = 0; format_.GetToken(kBar, alternative, pos); ++index) {
    // A number outside int32_t is not a "%d" value (the conversion reports it as unused).
    int32_t whole = 0;
    if (alternative == kInteger && value.Number(&whole, 10)) {
      setInteger(whole);
      return index;
    }
    if (alternative == kDouble) {
      const KivoClassicNumbers classic;
      double real = 0;
      if (value.Number(&real)) {
        setDouble(real);
        return index;
      }
    }
    if (alternative == kText) {
      setString(value);
      return index;
    }
    // Only the single characters 1 and 0 are flags; a value such as "true" goes on to the next
    // alternative.
    if (alternative == kFlag && value.Length() == 1 && (value.Char(0) == u'1' || value.Char(0) == u'0')) {
      setBool(value.Char(0) == u'1');
      return index;
    }
    // A literal word keeps only its position.
    if (alternative == value) {
      empty();
      kind_ = kWord;
      return index;
    }
  }
  return -1;
}

// On a locked option a call without `lock` is ignored silently, while one with `lock` must give
// the value already held. With format "%d" locked at 5, "5" passes and "6" raises kOptionLocked.
void KivoOption::setValue(const qvString& value, int lock) {
  if (lock_) {
    if (!lock) return;
    KivoOption trial(*this);
    // The copy has to be unlocked, or its setValue would take this same branch and recurse without
    // end. Working on a copy also leaves this option as it was when the text fits no alternative.
    trial.lock_ = 0;
    trial.setValue(value, 1);
    if (trial != *this) throw qvExFull(qvFormatPos(KivoMsg::kOptionLocked, name_));
    return;
  }
  empty();
  lock_ = lock;
  const int index = matchAlternatives(value);
  if (index < 0) {
    // A refused value leaves the option empty and unlocked; the value it had before is not brought
    // back.
    empty();
    lock_ = 0;
    throw qvExFull(qvFormatPos(KivoMsg::kOptionValue, name_) << value);
  }
  // Set after the match, because the setters used there go through empty(), which puts the index
  // back to -1.
  matchingIndex_ = index;
}

namespace {

// Being noreturn, it lets getDouble end without a return statement.
[[noreturn]] void optionOfKind(const qvString& name) { throw qvExFull(qvFormatPos(KivoMsg::kOptionKind, name)); }

}  // namespace

int KivoOption::getBool() const {
  if (kind_ != kBool) optionOfKind(name_);
  return number_.integer;
}

int KivoOption::getInteger() const {
  if (kind_ != kInteger) optionOfKind(name_);
  return number_.integer;
}

double KivoOption::getDouble() const {
  if (kind_ == kDouble) return number_.real;
  // An integer widens, so with "%d|%lf" the text "3" is stored as an integer and still read here
  // as 3.0. The other getters accept their own kind only.
  if (kind_ == kInteger) return number_.integer;
  optionOfKind(name_);
}

const qvString& KivoOption::getString() const {
  if (kind_ != kString) optionOfKind(name_);
  return string_;
}

// Kinds must agree first: integer 3 and double 3.0 differ. Words compare by position, which means
// something only between options of the same format, as with the trial copy in setValue. Name,
// format and lock do not count.
int KivoOption::operator==(const KivoOption& other) const {
  if (kind_ != other.kind_) return 0;
  switch (kind_) {
    case kEmpty: return 1;
    case kBool:
    case kInteger: return number_.integer == other.number_.integer;
    case kDouble: return number_.real == other.number_.real;
    case kString: return string_ == other.string_;
    case kWord: return matchingIndex_ == other.matchingIndex_;
  }
  return 0;
}

// `options` must end with a null pointer, which stops both loops. An empty name resets the whole
// array, locks included, and returns -1; otherwise the result is the index of the option set.
int KivoOption::setOptionByArray(const qvString& rootName, KivoOption** options, const qvString& name,
                                 const qvString& value, int lock) {
  if (name.IsEmpty()) {
    for (KivoOption** o = options; *o; ++o) (*o)->reset();
    return -1;
  }
  qvString optionName = name;
  uint32_t underscore = 0;
  if (name.CharInString(u'_', underscore, 0)) {
    // An underscore marks a prefix that must equal rootName. With root "img", "img_size" has it at
    // 3, so "img" is compared and "size" is looked up; "_size" is refused for its empty prefix.
    if (underscore == 0 || name.Substring(0, underscore) != rootName)
      throw qvExFull(qvFormatPos(KivoMsg::kBadOptionPrefix, name));
    optionName = name.Substring(underscore + 1, UINT32_MAX);
  }
  for (int i = 0; options[i]; ++i) {
    if (options[i]->getName() == optionName) {
      options[i]->setValue(value, lock);
      return i;
    }
  }
  throw qvExFull(qvFormatPos(KivoMsg::kNoSuchOption, name));
}
