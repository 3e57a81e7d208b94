/*
 * Gives reference-counted objects their text form and their end of life, and converts between
 * strings and the generic object wrapper, raising an exception for a wrapped object of another
 * type.
 */
#include <cstdio>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvobjimpl.h"

qvString qvObjImpl::toString() const {
  qvFormat f(qvString(u"%d@%s"));
  f << static_cast<int>(Type());
  qvString address;
  // The address in full: a 64-bit pointer does not fit the 32-bit numbers of Number().
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(hashcode()));
  address = digits;
  f << address;
  return f.GetString();
}

void qvObjImpl::removeRef(qvObjImpl* p, int release) {
  if (!p) return;
  // With release 0 the count drops but the object stays. The guard set below makes a nested
  // removeRef return here, should unreferenced() take and drop references.
  if (--p->count_ != 0 || !release || p->guard_) return;
  const int drop = p->doDelete();
  p->setGuard();
  p->unreferenced();
  if (drop) {
    p->clearGuard();
    delete p;
  }
}

void qvObjWrap::ThrowNull() { QvExThrow(16986); }

qvStr::qvStr(const qvObjWrap& w) {
  if (w.isNull()) return;
  if (!w.IsDerivedFrom(qvStrWrapperImpl::kTypeId)) QvExThrow(16985);
  text_ = static_cast<const qvStrWrapperImpl*>(w.getObj())->Text();
}

qvStr::operator qvObjWrap() const { return qvObjWrap(new qvStrWrapperImpl(text_)); }
