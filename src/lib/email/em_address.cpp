// Addresses, address lists, address-book lists and the name list splitter and joiner.
#include "lib/email/em_address.h"

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"

namespace {

// The default separator, the library's one constant.
const qvThreadSafeString& DefaultSeparator() {
  // Built at first use and kept until the program ends, because parsers hold a pointer to it.
  static const qvThreadSafeString separator(u";");
  return separator;
}

}  // namespace

// The object must come from new, and the caller must not touch it afterwards.
void qvComEmObject::COMEmDelete() { delete this; }

qvEmAddr& qvEmAddr::operator=(const qvEmAddr& o) {
  if (this != &o) {
    env_ = o.env_;
    name_ = o.name_;
  }
  return *this;
}

int qvEmAddr::operator==(const qvEmAddr& o) const { return env_ == o.env_ && name_ == o.name_; }

// Tests only the shape: exactly one @, neither first nor last. "a@b" passes; "@b", "a@", "a@b@c"
// and an empty name do not.
int qvEmAddr::ResolveInternetAddress(qvEmPropCode) const {
  const qvString name = Name();
  uint32_t at = 0, count = 0;
  for (uint32_t i = 0; i < name.Length(); ++i)
    if (name[i] == u'@') ++count, at = i;
  return count == 1 && at != 0 && at + 1 != name.Length();
}

qvEmAddrList::qvEmAddrList(const qvEmAddrList& o)
    : qvDependencySubject(o), qvComEmObject(o), env_(o.env_) {
  *this = o;
}

qvEmAddrList& qvEmAddrList::operator=(const qvEmAddrList& o) {
  // Without this test RemoveAll() would empty the source as well. The list keeps its own env_;
  // only the addresses are cloned.
  if (this == &o) return *this;
  RemoveAll();
  for (unsigned i = 0; i < o.addrs_.Count(); ++i) Add(o.addrs_[i]);
  return *this;
}

qvEmAddrList::~qvEmAddrList() { RemoveAll(); }

void qvEmAddrList::Names(const qvString& text, const qvString* separator) {
  RemoveAll();
  Add(text, separator);
}

qvString qvEmAddrList::Names(const qvString* separator) const {
  qvEmParse joined(separator);
  for (unsigned i = 0; i < addrs_.Count(); ++i) joined.Add(addrs_[i]->Name());
  return joined.Names();
}

void qvEmAddrList::Add(const qvEmAddrList& other) {
  for (unsigned i = 0; i < other.addrs_.Count(); ++i) Add(other.addrs_[i]);
}

// Stores a clone, so the caller keeps ownership of its address; null is ignored.
void qvEmAddrList::Add(const qvEmAddr* addr) {
  if (addr) addrs_.Append(addr->Clone());
}

void qvEmAddrList::Add(const qvString& text, const qvString* separator) {
  qvEmParse items(text, separator);
  qvString item;
  while (items.Next(item)) {
    // A temporary: Add() clones it, so it is deleted on both the normal and the throwing path.
    qvEmAddr* fresh = env_->NewAddr();
    try {
      fresh->Name(item);
      Add(fresh);
    } catch (...) {
      fresh->COMEmDelete();
      throw;
    }
    fresh->COMEmDelete();
  }
}

void qvEmAddrList::Remove(const qvEmAddr* addr) {
  if (!addr) return;
  // Runs backwards so that removing an entry does not shift those still to be visited; all equal
  // entries go, not just the first.
  for (unsigned i = addrs_.Count(); i-- > 0;) {
    qvEmAddr* held = addrs_[i];
    if (held->operator==(*addr)) {
      addrs_.RemoveAt(i);
      held->COMEmDelete();
    }
  }
}

void qvEmAddrList::Remove(const qvString& name) {
  for (unsigned i = addrs_.Count(); i-- > 0;) {
    qvEmAddr* held = addrs_[i];
    if (held->Name() == name) {
      addrs_.RemoveAt(i);
      held->COMEmDelete();
    }
  }
}

void qvEmAddrList::RemoveAll() {
  while (addrs_.Count()) {
    qvEmAddr* held = addrs_[0u];
    addrs_.RemoveAt(0u);
    held->COMEmDelete();
  }
}

// Compares by value and reports the first match; index may be null and is left alone when nothing
// matches.
int qvEmAddrList::Find(const qvEmAddr* addr, unsigned* index) const {
  if (!addr) return 0;
  for (unsigned i = 0; i < addrs_.Count(); ++i) {
    if (addr->operator==(*addrs_[i])) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

int qvEmAddrList::UserEdit(qvEmPropCode) { QvExThrow(kEmNotSupported); }

// Matches by pointer, not by value, and does not delete: the address passes out of the list's
// ownership.
void qvEmAddrList::Detach(qvEmAddr* addr) {
  for (unsigned i = addrs_.Count(); i-- > 0;)
    if (addrs_[i] == addr) addrs_.RemoveAt(i);
}

// Order counts: the same addresses in a different order make unequal lists.
int qvEmAddrList::operator==(const qvEmAddrList& o) const {
  if (addrs_.Count() != o.addrs_.Count()) return 0;
  for (unsigned i = 0; i < addrs_.Count(); ++i)
    if (*addrs_[i] != *o.addrs_[i]) return 0;
  return 1;
}

// The list owns its books.
qvEmAddrBookList::~qvEmAddrBookList() {
  for (unsigned i = 0; i < books_.Count(); ++i) delete books_[i];
}

int qvEmAddrBookList::Find(const qvString& name, unsigned* index) const {
  for (unsigned i = 0; i < books_.Count(); ++i) {
    if (books_[i]->Name() == name) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

// Keeps a pointer to the separator, not a copy, so a caller's string must outlive the parser.
qvEmParse::qvEmParse(const qvString* separator) : separator_(separator ? separator : &DefaultSeparator()) {}

qvEmParse::qvEmParse(const qvString& names, const qvString* separator) : qvEmParse(separator) { names_ = names; }

void qvEmParse::Add(const qvString& item) {
  // Skipping empty items avoids doubled separators: "a", "" and "b" join to "a;b".
  if (item.IsEmpty()) return;
  if (!names_.IsEmpty()) names_ += *separator_;
  names_ += item;
}

int qvEmParse::Next(qvString& item) {
  // Blank items are passed over: "a; ;b" gives "a", then "b". position_ carries the place from
  // call to call, and item is emptied at the end.
  while (names_.GetToken(*separator_, item, position_)) {
    item.TrimStart();
    item.Trim();
    if (!item.IsEmpty()) return 1;
  }
  item.Empty();
  return 0;
}
