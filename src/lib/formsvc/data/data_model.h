// The data model: the forms model whose tree holds the merge data of a form as data groups
// and data values, loaded from a data document whole or record by record (see data_load.cpp
// and record_loader.cpp), navigated through its record window and saved as a plain data
// document or as a package (data_save.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/forms/kivomodel.h"
#include "lib/formsvc/data/data_nodes.h"
#include "lib/formsvc/data/data_window.h"

class KivoAppModel;
class KivoDataRecordLoader;

class KivoDataModelImpl : public KivoModelImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7000;
  // Deeper data is refused with a message rather than walked.
  static constexpr int32_t kMaxDepth = 2000;

  KivoDataModelImpl(KivoNodeImpl* parent, const qvDomNode& node);
  ~KivoDataModelImpl() override;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoModelImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  KivoArg getScriptProperty(const qvString& name) override;
  void setScriptProperty(const qvString& name, const KivoArg& value) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  void insertNode(KivoNode& node, const KivoNode& before) override;
  void appendNode(KivoNode& node, int validate) override;
  void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& name) override;
  void loadChildren(qvDomNode& node, const qvString& name) override;
  void preSave() override;
  KivoNode createNode(const qvString& className, const qvString& name) override;
  KivoStringList getClassNames() override;
  qvString getNS() override;
  int isCompatibleNS(const qvString& uri) const override;
  const KivoSchema& getSchema() const override;
  const qvString& getDefaultLeafClassName(int isLast, const qvString& name) const override;

  // Load options, set by the factory right after construction.
  void setStartNode(const qvString& path) { startNode_ = path; }
  void setRecord(int32_t level, const qvString& name) {
    recordLevel_ = level;
    recordName_ = name;
  }
  void setExcludeNS(const qvString& list) { excludeNS_ = list; }
  void setFlatten(int flag) { flatten_ = flag; }
  void setAttributeMode(int32_t mode) { attributeMode_ = mode; }
  int32_t attributeMode() const { return attributeMode_; }
  void setWindow(uint32_t before, uint32_t after) {
    before_ = before;
    after_ = after;
    windowSet_ = 1;
  }

  KivoDataWindow getDataWindow() const { return window_; }
  uint32_t getSaveFormat() const { return saveFormat_; }
  void setSaveFormat(uint32_t format);
  // The first child named "data" in an accepted namespace, or the null group.
  KivoDataGroup dataRootGroup();
  int isExcludedNS(const qvString& uri) const;

 private:
  friend class KivoDataWindowImpl;
  friend class KivoDataRecordLoader;
  int loadNextRecord();
  void loadOne(KivoNodeImpl* parent, qvDomNode& node, const qvString& name);
  void loadTransparent(KivoNodeImpl* parent, qvDomNode& node, const qvString& name);
  KivoNodeImpl* makeNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& name);
  // singleText: the element's one child, a text node, when loadOne found it so (null: not
  // looked at).
  void loadNewNode(KivoNodeImpl* made, KivoNodeImpl* parent, qvDomNode& node, const qvString& name, int richText,
                   const qvDomNode* singleText);
  // Loads a child element of a group that holds one text node and nothing else, has no
  // attributes and is in no namespace of the data, as loadNode would, in fewer steps: 1
  // then, else 0 and nothing done. atDepth: whether the group's children are at the
  // record depth, -1 until it was asked (then set).
  int loadPlainValue(KivoNodeImpl* group, const qvDomNode& node, int8_t& atDepth);
  KivoDataGroupImpl* implicitDataRoot();
  void aliasDataRoot();
  int atRecordDepth(const qvDomNode& node) const;
  void flattenRecord(qvDomNode& record);
  qvDomNode resolveStartNode(const qvDomNode& from) const;

  qvString startNode_;
  int32_t recordLevel_ = 1;
  qvString recordName_;
  qvString excludeNS_;
  int32_t flatten_ = 0;
  int32_t attributeMode_ = 0;
  uint32_t before_ = 0;
  uint32_t after_ = 0;
  int32_t windowSet_ = 0;
  std::unique_ptr<KivoDataRecordLoader> loader_;
  KivoDataWindow window_;
  uint32_t saveFormat_ = 0;
  int32_t nesting_ = 0;
  // While a load runs (depthKept_), the tree changes only where the loader changes it
  // (flattening, a record's transformation), so atRecordDepth keeps its last parent and
  // that parent's ancestors, counted no further than one past the record depth: the
  // values of one group then cost one count.
  class DepthKeeping;
  int32_t depthKept_ = 0;
  mutable qvDomNode depthParent_;
  mutable uint32_t depthParentAbove_ = 0;
  mutable uint32_t depthCounted_ = 0;
  // The children of the record loaded last: the records of a file hold alike many, so in
  // a load record by record the next record's list is made that long at once rather than
  // grown a step at a time.
  uint32_t recordChildren_ = 0;
};

class KivoDataModel : public KivoModel {
 public:
  enum KivoXMLFormat : int32_t { kPlain = 0, kPackage = 1 };

  KivoDataModel() = default;
  KivoDataModel(const KivoDataModel&) = default;
  KivoDataModel& operator=(const KivoDataModel&) = default;
  // A null wrapper gives the null model; anything but a data model raises 16985.
  explicit KivoDataModel(const qvObjWrap& object);
  explicit KivoDataModel(KivoDataModelImpl* impl) : KivoModel(impl) {}
  ~KivoDataModel() override = default;
  KivoObject getInstance(KivoModelImpl* model, qvDomNode& node) override;
  bool operator==(const KivoDataModel& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoDataModel& o) const { return getObjPtr() != o.getObjPtr(); }

  // The data model of an application model; with `create`, a new empty one when it has none.
  static KivoDataModel getDataModel(const KivoAppModel& application, int create);
  static const qvString& dataNS();

  KivoDataWindow getDataWindow() const { return dataImpl()->getDataWindow(); }
  KivoXMLFormat getSaveFormat() const { return static_cast<KivoXMLFormat>(dataImpl()->getSaveFormat()); }
  void setSaveFormat(KivoXMLFormat format) const { dataImpl()->setSaveFormat(static_cast<uint32_t>(format)); }
  KivoDataModelImpl* dataImpl() const { return static_cast<KivoDataModelImpl*>(nodeImpl()); }
};
