// The value-like objects of the mail model: the COM base every releasable mail object has,
// addresses and their lists, address books and their lists, and the splitter and joiner
// of separated name lists (default separator ";").
//
// Objects with the COM base are released with COMEmDelete(), never with a plain delete;
// lists own their elements and release them that way.
#pragma once

#include <cstdint>

#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvstring.h"
#include "lib/email/em_env.h"

struct IUnknown;

class qvComEmObject {
 public:
  qvComEmObject() = default;
  qvComEmObject(const qvComEmObject&) {}
  qvComEmObject& operator=(const qvComEmObject&) { return *this; }
  virtual ~qvComEmObject() = default;
  // No COM object stands behind any mail object of this system.
  virtual IUnknown* COMEmGetUnknown() { return nullptr; }
  // Deletes this object (a COM object would be released instead).
  virtual void COMEmDelete();
  virtual void COMEmInitialize(void*) {}
};

class qvEmAddr : public qvDependencySubject, public qvComEmObject {
 public:
  qvEmAddr() = default;
  explicit qvEmAddr(qvEmEnv& env) : env_(&env) {}
  qvEmAddr(const qvString& name, qvEmEnv* env) : env_(env), name_(name) {}
  qvEmAddr(const qvEmAddr& o) : qvDependencySubject(o), qvComEmObject(o), env_(o.env_), name_(o.name_) {}
  qvEmAddr& operator=(const qvEmAddr& o);
  ~qvEmAddr() override = default;

  virtual void Name(const qvString& name) { name_ = name; }
  virtual qvString Name() const { return name_; }
  // The base accepts every address.
  virtual int Resolve(qvEmPropCode) { return 1; }
  virtual qvEmAddr* Clone() const { return new qvEmAddr(*this); }
  // Same environment and equal names (case ignored).
  virtual int operator==(const qvEmAddr& o) const;
  int operator!=(const qvEmAddr& o) const { return !(*this == o); }
  // 1 when the name holds exactly one at sign, neither first nor last.
  int ResolveInternetAddress(qvEmPropCode field) const;

 protected:
  qvEmEnv* Env() const { return env_; }

 private:
  qvEmEnv* env_ = nullptr;
  qvString name_;
};

class qvEmAddrList : public qvDependencySubject, public qvComEmObject {
 public:
  explicit qvEmAddrList(qvEmEnv& env) : env_(&env) {}
  qvEmAddrList(const qvEmAddrList& o);
  qvEmAddrList& operator=(const qvEmAddrList& o);
  ~qvEmAddrList() override;

  virtual void Names(const qvString& text, const qvString* separator);
  virtual qvString Names(const qvString* separator) const;
  virtual void Add(const qvEmAddrList& other);
  // Appends a clone; the caller keeps its own object. Null is ignored.
  virtual void Add(const qvEmAddr* addr);
  virtual void Add(const qvString& text, const qvString* separator);
  virtual void Remove(const qvEmAddr* addr);
  virtual void Remove(const qvString& name);
  virtual void RemoveAll();
  virtual int Find(const qvEmAddr* addr, unsigned* index) const;
  virtual unsigned Size() const { return addrs_.Count(); }
  virtual const qvEmAddr* operator[](unsigned i) const { return addrs_[i]; }
  virtual int UserEdit(qvEmPropCode field);
  virtual int Resolve(qvEmPropCode) { return 1; }
  virtual qvEmAddrList* Clone() const = 0;

  // Takes that very object out of the list without releasing it.
  void Detach(qvEmAddr* addr);
  int operator==(const qvEmAddrList& o) const;
  int operator!=(const qvEmAddrList& o) const { return !(*this == o); }

 protected:
  qvEmEnv* Env() const { return env_; }

 private:
  qvEmEnv* env_;
  qvPtrArray<qvEmAddr*> addrs_;
};

class qvEmAddrBook {
 public:
  virtual ~qvEmAddrBook() = default;
  const qvString& Name() const { return name_; }
  qvEmEnv* Env() const { return env_; }
  // A new list of the entries whose names begin with prefix, at most maxCount (0: all).
  virtual qvEmAddrList* Lookup(const qvString* prefix, int maxCount, void* progress) = 0;

 protected:
  qvEmAddrBook(qvEmEnv& env, const qvString& name) : env_(&env), name_(name) {}
  qvEmAddrBook(const qvEmAddrBook&) = default;
  qvEmAddrBook& operator=(const qvEmAddrBook&) = default;

 private:
  qvEmEnv* env_;
  qvString name_;
};

// Owns its books. A copy refers to no book of the original (books are not copyable, and a
// shared book would be deleted twice): no part of the system copies these lists.
class qvEmAddrBookList {
 public:
  explicit qvEmAddrBookList(qvEmEnv& env) : env_(&env) {}
  qvEmAddrBookList(const qvEmAddrBookList& o) : env_(o.env_) {}
  qvEmAddrBookList& operator=(const qvEmAddrBookList&) = delete;
  virtual ~qvEmAddrBookList();
  void Add(qvEmAddrBook* book) { books_.Append(book); }
  int Find(const qvString& name, unsigned* index) const;
  unsigned Size() const { return books_.Count(); }
  const qvEmAddrBook* operator[](unsigned i) const { return books_[i]; }
  qvEmEnv* Env() const { return env_; }

 private:
  qvEmEnv* env_;
  qvPtrArray<qvEmAddrBook*> books_;
};

// Reads and builds separated name lists: every character of the separator splits, a run
// of separators counts as one, items are trimmed and empty ones skipped; joining puts the
// whole separator text between names. Items are never unquoted.
class qvEmParse {
 public:
  qvEmParse() : qvEmParse(nullptr) {}
  explicit qvEmParse(const qvString* separator);
  qvEmParse(const qvString& names, const qvString* separator);
  qvEmParse(const qvEmParse&) = default;
  qvEmParse& operator=(const qvEmParse&) = default;

  void Add(const qvString& item);
  // The next non-empty trimmed item; 0 when the text is used up.
  int Next(qvString& item);
  const qvString& Names() const { return names_; }

 private:
  qvString names_;
  const qvString* separator_;
  uint32_t position_ = 0;
};
