// The exceptions of every class library. qvExFull carries a list of numbered message ids,
// each with its text, which is loaded from the message catalogue only when asked
// (Resolve). QvExThrow is the one way to raise a numbered error. Exceptions are thrown by
// value and caught by reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <type_traits>

#include "lib/core/qvformat.h"
#include "lib/core/qvstring.h"
#include "lib/core/storage.h"

class qvExErrItem {
 public:
  qvExErrItem() = default;
  explicit qvExErrItem(uint16_t id) : id_(id) {}
  qvExErrItem(uint16_t id, const qvString& text) : id_(id), text_(text), resolved_(1) {}

  uint16_t ResId() const { return id_; }
  void ResId(uint16_t id) { id_ = id; }
  const qvString& Text() const { return text_; }
  void Text(const qvString& t) {
    text_ = t;
    resolved_ = 1;
  }
  int Resolved() const { return resolved_; }
  // Loads the text when missing; a failed load is tried again next time.
  void Resolve();

  bool operator==(const qvExErrItem& o) const;
  bool operator!=(const qvExErrItem& o) const { return !(*this == o); }

 private:
  uint16_t id_ = 0;
  qvString text_;
  int resolved_ = 0;
};

class qvException {
 public:
  qvException() = default;
  explicit qvException(int reported) : reported_(reported) {}
  qvException(const qvException&) = default;
  qvException& operator=(const qvException&) = default;
  virtual ~qvException() = default;

  virtual void Resolve() = 0;
  virtual uint32_t Count() const = 0;
  virtual const qvExErrItem& operator[](uint32_t i) const = 0;

  int WasReported() const { return reported_; }
  void WasReported(int r) { reported_ = r; }

 private:
  int reported_ = 0;
};

class qvExFull : public qvException {
 public:
  qvExFull() = default;
  explicit qvExFull(uint16_t id, int reported = 0);
  qvExFull(uint16_t id, const qvString& text, int reported = 0);
  explicit qvExFull(const qvFormat& f, int reported = 0);
  explicit qvExFull(const qvFormatPos& f, int reported = 0);

  void Resolve() override;
  uint32_t Count() const override { return items_.Count(); }
  // No range check: callers stay below Count().
  const qvExErrItem& operator[](uint32_t i) const override { return items_[i]; }

  int HasResId(uint16_t id) const;
  uint16_t FirstResId() const { return GetResId(0); }
  uint16_t GetResId(uint32_t i) const { return i < items_.Count() ? items_[i].ResId() : 0; }
  // Every item's text followed by a line feed (resolving them first); a new string the
  // caller deletes, none without items.
  qvString* String();
  // Copies the other's items in: appended in order, or each put at the front in turn.
  void Insert(const qvExFull& other, int atEnd);

 private:
  qvStorage<qvExErrItem> items_;
};

// Allocation failure. Derived from std::bad_alloc too: a new-handler may throw only that.
class qvExMemory : public qvException, public std::bad_alloc {
 public:
  qvExMemory() = default;
  void Resolve() override {}
  uint32_t Count() const override { return 1; }
  const qvExErrItem& operator[](uint32_t i) const override;
  const char* what() const noexcept override { return "qvExMemory"; }
};

[[noreturn]] void QvExThrow(uint16_t id, int reported = 0);
[[noreturn]] void QvExThrow(const qvFormat& f, int reported = 0);

// Keeps a small clean-up functor that deletes a half-built object when an exception passes.
// Functors derive from qvExDeleterFunctionBase and are placed into Memory(); Hold() does
// that and refuses (at compile time) functors larger than the storage.
class qvExDeleterFunctionHolder;

class qvExDeleterFunctionBase {
 public:
  virtual ~qvExDeleterFunctionBase() = default;
  virtual void CopyInto(qvExDeleterFunctionHolder& to) const = 0;
  virtual void Run() const = 0;
};

class qvExDeleterFunctionHolder {
 public:
  static constexpr std::size_t kSize = 128;

  qvExDeleterFunctionHolder() = default;
  qvExDeleterFunctionHolder(const qvExDeleterFunctionHolder& o) {
    if (o.held_) o.held_->CopyInto(*this);
  }
  qvExDeleterFunctionHolder& operator=(const qvExDeleterFunctionHolder& o);
  ~qvExDeleterFunctionHolder() { Clear(); }

  void* Memory() { return storage_; }
  // Places a functor of type F, built from args, into the storage.
  template <class F, class... Args>
  F* Hold(Args&&... args) {
    static_assert(std::is_base_of_v<qvExDeleterFunctionBase, F>, "a deleter derives from qvExDeleterFunctionBase");
    static_assert(sizeof(F) <= kSize && alignof(F) <= alignof(std::max_align_t), "a deleter must fit the holder");
    Clear();
    F* f = new (storage_) F(static_cast<Args&&>(args)...);
    held_ = f;
    return f;
  }
  // Runs the functor; whatever it throws is dropped, so clean-up never replaces the
  // exception on its way.
  void Delete() const;
  void Clear();

 private:
  alignas(std::max_align_t) unsigned char storage_[kSize];
  qvExDeleterFunctionBase* held_ = nullptr;
};

// Functors that call one method of an object, with no argument or with one argument kept
// by value: releasing an item, lowering a suppression count, restoring an array's count.
template <class T, class R = void>
class qvExDeleterMethod0 final : public qvExDeleterFunctionBase {
 public:
  qvExDeleterMethod0(T* object, R (T::*method)()) : object_(object), method_(method) {}
  void CopyInto(qvExDeleterFunctionHolder& to) const override { to.Hold<qvExDeleterMethod0>(*this); }
  void Run() const override { (object_->*method_)(); }

 private:
  T* object_;
  R (T::*method_)();
};

template <class T, class A, class R = void>
class qvExDeleterMethod1 final : public qvExDeleterFunctionBase {
 public:
  qvExDeleterMethod1(T* object, R (T::*method)(A), A argument)
      : object_(object), method_(method), argument_(argument) {}
  void CopyInto(qvExDeleterFunctionHolder& to) const override { to.Hold<qvExDeleterMethod1>(*this); }
  void Run() const override { (object_->*method_)(argument_); }

 private:
  T* object_;
  R (T::*method_)(A);
  A argument_;
};

// A scoped clean-up: the functor runs when the scope is left by an exception, or when
// Delete() asks for it (once; what it throws is dropped); Release() discards it.
class qvExDeleter {
 public:
  template <class F>
  explicit qvExDeleter(const F& functor) : exceptions_(std::uncaught_exceptions()) {
    holder_.template Hold<F>(functor);
  }
  qvExDeleter(const qvExDeleter&) = delete;
  qvExDeleter& operator=(const qvExDeleter&) = delete;
  ~qvExDeleter() {
    if (std::uncaught_exceptions() > exceptions_) holder_.Delete();
  }
  void Delete() {
    holder_.Delete();
    holder_.Clear();
  }
  void Release() { holder_.Clear(); }

 private:
  qvExDeleterFunctionHolder holder_;
  int exceptions_;
};

// The C runtime's new-handler for as long as the object lives; the previous one comes back.
class qvNewHandler {
 public:
  explicit qvNewHandler(std::new_handler handler) : previous_(std::set_new_handler(handler)) {}
  ~qvNewHandler() { std::set_new_handler(previous_); }
  qvNewHandler(const qvNewHandler&) = delete;
  qvNewHandler& operator=(const qvNewHandler&) = delete;

 private:
  std::new_handler previous_;
};
