// Lists of nodes and texts, and the filters that decide which nodes of a subtree a list
// collects. A node list is either the live view of one node's children (it shares the
// node's child array, and adding or removing goes through that node with its checks and
// DOM updates) or a free list that only holds handles. Both kinds, and string lists, are
// scriptable: "length"/"Count", "item", "clone", "namedItem", "append", "remove", "insert".
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivoobject.h"

class KivoArg;

// What a subtree walk collects; the base collects everything and descends everywhere.
class KivoNodeListFilter {
 public:
  virtual int accept(KivoNode& node) const;
  virtual int checkChildren(KivoNode& node) const;
  virtual int checkFinished() const;
  virtual void init();

 protected:
  KivoNodeListFilter() = default;
  KivoNodeListFilter(const KivoNodeListFilter&) = default;
  KivoNodeListFilter& operator=(const KivoNodeListFilter&) = default;
  ~KivoNodeListFilter() = default;
};

// Collects the nodes whose class is the tag name: the same vocabulary string, not an equal
// text built elsewhere.
class KivoTagnameFilter : public KivoNodeListFilter {
 public:
  KivoTagnameFilter() = default;
  explicit KivoTagnameFilter(const qvString& tag) : tag_(tag) {}
  KivoTagnameFilter(const KivoTagnameFilter&) = default;
  KivoTagnameFilter& operator=(const KivoTagnameFilter&) = default;
  virtual ~KivoTagnameFilter() = default;

  int accept(KivoNode& node) const override;
  void setTagname(const qvString& tag) { tag_ = tag; }

 private:
  qvString tag_;
};

class KivoNodeListImpl : public KivoObjectImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7086;

  KivoNodeListImpl(const qvObjArrayList& nodes, const KivoNode& owner);

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoObjectImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap, qvPeer::eEventType, const qvString&, qvObjWrap) override {}
  KivoArg getScriptProperty(const qvString& name) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  const qvString& getClassName() const override;

  qvObjArrayList& nodes() { return nodes_; }
  KivoNode& owner() { return owner_; }

 private:
  qvObjArrayList nodes_;
  KivoNode owner_;
  const KivoNodeListFilter* filter_ = nullptr;

  friend class KivoNodeList;
};

class KivoNodeList : public KivoObject {
 public:
  // A new, empty free list.
  KivoNodeList();
  // A free list over that array, shared.
  explicit KivoNodeList(const qvObjArrayList& nodes);
  KivoNodeList(const KivoNodeList&) = default;
  KivoNodeList& operator=(const KivoNodeList&) = default;
  // A null wrapper gives the null handle; anything but a node list raises 16985.
  explicit KivoNodeList(const qvObjWrap& object);
  ~KivoNodeList() override = default;

  unsigned length() const;
  // Node number i counted from 1; 16984 outside.
  KivoNode item(unsigned i) const;
  KivoNode operator[](unsigned i) const { return item(i); }
  KivoNode getNamedItem(const qvString& name) const;
  // A free list over a copy of the array.
  KivoNodeList clone() const;
  void append(KivoNode node);
  void remove(KivoNode node);
  void insert(KivoNode node, const KivoNode& before);
  // Adds the nodes below `start` that the filter accepts, depth first, levels counted from
  // the children of `start`; depth 0 means no limit. 29218 on a node's own list.
  void filterNodes(KivoNodeListFilter* filter, KivoNode& start, long depth);

 protected:
  friend class KivoNodeImpl;
  friend class KivoNodeListImpl;
  explicit KivoNodeList(KivoNodeListImpl* impl) : KivoObject(impl) {}
  // The live list of a node's children.
  static KivoNodeList ownedBy(KivoNodeImpl* owner);
  qvObjArrayList childNodes() const;
  KivoNodeListImpl* listImpl() const { return static_cast<KivoNodeListImpl*>(impl()); }
};

class KivoStringListImpl : public KivoObjectImpl {
 public:
  static constexpr uint16_t kTypeId = 0x708a;

  explicit KivoStringListImpl(const qvObjArrayList& items) : items_(items) {}

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoObjectImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap, qvPeer::eEventType, const qvString&, qvObjWrap) override {}
  KivoArg getScriptProperty(const qvString& name) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  const qvString& getClassName() const override;

  qvObjArrayList& items() { return items_; }

 private:
  qvObjArrayList items_;
};

// Texts for script callers: entries are boxed strings (qvStr).
class KivoStringList : public KivoObject {
 public:
  // The null handle: no list.
  KivoStringList() = default;
  // A list over that array, shared.
  explicit KivoStringList(const qvObjArrayList& items);
  KivoStringList(const KivoStringList&) = default;
  KivoStringList& operator=(const KivoStringList&) = default;
  // A null wrapper gives the null handle; anything but a string list raises 16985.
  explicit KivoStringList(const qvObjWrap& object);
  ~KivoStringList() override = default;

  unsigned length() const;
  // Entry number i counted from 1; 16984 outside.
  qvString item(unsigned i) const;
  qvString operator[](unsigned i) const { return item(i); }
  KivoStringList clone() const;

 private:
  KivoStringListImpl* listImpl() const { return static_cast<KivoStringListImpl*>(impl()); }
};
