// Counted implementations behind value handles. A handle (qvObjWrap and its typed kinds)
// holds one reference on its implementation; when the last reference goes the
// implementation is told (unreferenced) and deleted unless doDelete() asks it to stay. The
// guard is set while unreferenced() runs, so references taken and dropped inside it do
// not recurse; an implementation kept by doDelete() stays guarded until its owner clears it.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

class qvObjImpl : public qvObj {
 public:
  qvObjImpl() = default;
  // A copy is a new object: nobody holds it yet.
  qvObjImpl(const qvObjImpl& o) : qvObj(o) {}
  // Assignment copies the value, not who holds it.
  qvObjImpl& operator=(const qvObjImpl&) { return *this; }

  qvObj* NewInstance() const override { return nullptr; }
  virtual void referenced() {}
  virtual void unreferenced() {}
  // The decimal type id, "@", then the address as a signed decimal number.
  virtual qvString toString() const;
  virtual int doDelete() { return 1; }

  // Inline: every handle made for a step from node to node takes its object's first
  // reference here.
  static void addRef(qvObjImpl* p) {
    if (!p) return;
    if (p->count_++ == 0 && !p->guard_) p->referenced();
  }
  static void removeRef(qvObjImpl* p, int release);
  // addRef and removeRef(p, 1) with their common case inline: an object that others hold
  // too only changes its count (handles are copied and dropped in every loop).
  static void takeRef(qvObjImpl* p) {
    if (p && p->count_ != 0) ++p->count_;
    else addRef(p);
  }
  // A null handle (a leaf's list of children, the empty slots of a handle block) costs
  // no call either.
  static void dropRef(qvObjImpl* p) {
    if (!p) return;
    if (p->count_ > 1) --p->count_;
    else removeRef(p, 1);
  }
  int32_t refCount() const { return count_; }

 protected:
  int isGuarded() const { return guard_ != 0; }
  void setGuard() { guard_ = 1; }
  void clearGuard() { guard_ = 0; }

 private:
  int32_t count_ = 0;
  int16_t guard_ = 0;
};

// Stands for the null handle in construction, assignment and comparison.
class qvNullObj {};
inline constexpr const qvNullObj* qvNull = nullptr;

class qvObjWrap {
 public:
  qvObjWrap() = default;
  qvObjWrap(const qvNullObj*) {}  // NOLINT: the null handle converts implicitly
  qvObjWrap(const qvObjImpl* p) : impl_(const_cast<qvObjImpl*>(p)) { init(); }  // NOLINT
  qvObjWrap(const qvObjWrap& o) : impl_(o.impl_) { init(); }
  // Inline: handles are made and dropped for every step from node to node, and most only
  // lower a count that others share.
  virtual ~qvObjWrap() { release(); }

  qvObjWrap& operator=(const qvObjImpl* p) {
    if (p != impl_) {
      qvObjImpl* old = impl_;
      impl_ = const_cast<qvObjImpl*>(p);
      init();
      qvObjImpl::dropRef(old);  // after taking the new one: old may own p
    }
    return *this;
  }
  qvObjWrap& operator=(const qvObjWrap& o) { return *this = o.impl_; }
  qvObjWrap& operator=(const qvNullObj*) {
    release();
    return *this;
  }
  void setNull() { release(); }

  // The implementation; 16986 for a null handle.
  qvObjImpl* getObj() {
    if (!impl_) ThrowNull();
    return impl_;
  }
  const qvObjImpl* getObj() const {
    if (!impl_) ThrowNull();
    return impl_;
  }
  qvObjImpl* getObjPtr() const { return impl_; }
  int isNull() const { return impl_ == nullptr; }

  int IsDerivedFrom(uint16_t t) const { return getObj()->IsDerivedFrom(t); }
  uint16_t Type() const { return getObj()->Type(); }
  qvString toString() const { return getObj()->toString(); }

 protected:
  // For the constructors of derived handles, while the handle holds nothing: takes the
  // reference on p (which may be null) that assignment would, without its release of the
  // object held before.
  void holdFirst(const qvObjImpl* p) {
    impl_ = const_cast<qvObjImpl*>(p);
    init();
  }
  // Exchanges what two handles hold, neither count changing: how a handle block moves its
  // handles when it grows or shifts. Only the block may: it exchanges handles of its one
  // element type, where anyone else could leave a typed handle on an object of another type.
  void swapHeld(qvObjWrap& o) noexcept {
    qvObjImpl* mine = impl_;
    impl_ = o.impl_;
    o.impl_ = mine;
  }
  template <class>
  friend class qvStorage;

 private:
  void init() { qvObjImpl::takeRef(impl_); }
  void release() {
    qvObjImpl* old = impl_;
    impl_ = nullptr;
    qvObjImpl::dropRef(old);
  }
  [[noreturn]] static void ThrowNull();

  qvObjImpl* impl_ = nullptr;
};

inline bool operator==(const qvObjWrap& a, const qvObjWrap& b) { return a.getObjPtr() == b.getObjPtr(); }
inline bool operator!=(const qvObjWrap& a, const qvObjWrap& b) { return !(a == b); }
inline bool operator==(const qvObjWrap& a, const qvNullObj*) { return a.isNull(); }
inline bool operator!=(const qvObjWrap& a, const qvNullObj*) { return !a.isNull(); }

// A string boxed into a handle.
class qvStrWrapperImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 16694;
  explicit qvStrWrapperImpl(const qvString& s) : text_(s) {}
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  const qvString& Text() const { return text_; }

 private:
  qvString text_;
};

class qvStrWrapper : public qvObjWrap {
 public:
  using qvObjWrap::qvObjWrap;
};

class qvStr {
 public:
  qvStr(const qvString& s) : text_(s) {}  // NOLINT
  qvStr(const qvStr&) = default;
  // Null for a null handle; 16985 for a handle on anything but a boxed string.
  explicit qvStr(const qvObjWrap& w);
  operator qvObjWrap() const;
  const qvString& String() const { return text_; }

 private:
  qvString text_;
};
