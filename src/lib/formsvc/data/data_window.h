// The record window: numbers the record groups of a data model, keeps a current record and
// the records available before and after it. Over an incrementally parsed document it
// drives loading: moving forward loads further records, and records that fall out of the
// window leave the tree (and the document), so memory stays bounded by the window.
//
// The window holds the records from the first one not yet released to the last one loaded;
// a released record leaves nothing behind but the count of records released before the
// held ones, so a walk over any number of records keeps the same few.
//
// Arithmetic on the limits saturates: "no limit" is the largest unsigned value, and a sum
// that would wrap stays at that value, so that no limit never releases a record.
#pragma once

#include <cstdint>
#include <deque>

#include "lib/formsvc/data/data_nodes.h"
#include "lib/forms/kivoobject.h"

class KivoDataModelImpl;

class KivoDataWindowImpl : public KivoObjectImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7008;
  static constexpr uint32_t kNoLimit = UINT32_MAX;

  KivoDataWindowImpl() = default;
  ~KivoDataWindowImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoObjectImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString& name, qvObjWrap object) override;
  KivoArg getScriptProperty(const qvString& name) override;
  KivoArg invokeFunction(const qvString& name, const KivoArg* arguments, unsigned count) override;
  const qvString& getClassName() const override;

  uint32_t recordsBefore();
  uint32_t recordsAfter();
  KivoDataGroup record(int32_t offset);
  uint32_t currentRecordNumber();
  void moveCurrentRecord(int32_t delta);
  void gotoRecord(uint32_t number);
  int isRecordGroup(const KivoDataGroup& group) const;
  int isDefined() const { return defined_; }

  // Used by the data model while it loads.
  void setup(KivoDataModelImpl* model, const qvDomNode& dataRoot, int32_t level, const qvString& recordName,
             uint32_t before, uint32_t after);
  void finish();
  void appendRecord(const KivoDataGroup& group);
  void forgetModel() { model_ = nullptr; }
  uint32_t recordDepth() const { return depth_; }
  // Record groups the window holds, which are those still in the tree (for the memory
  // checks of the tests and the probe).
  uint32_t liveRecords() const { return static_cast<uint32_t>(records_.size()); }

  static uint32_t saturatingAdd(uint32_t a, uint32_t b) { return a > kNoLimit - b ? kNoLimit : a + b; }

 private:
  void ensureBuilt(int needDefined);
  void rebuild();
  void resetPosition();
  void loadUpTo(uint32_t target);
  void undefine() { defined_ = 0; }
  void forgetRecords();
  // Records numbered so far, released ones included.
  uint32_t recordCount() const { return released_ + static_cast<uint32_t>(records_.size()); }
  // Whether the record at `index` (from 0) has left the window.
  int isReleased(uint32_t index) const { return index < released_; }

  KivoDataModelImpl* model_ = nullptr;
  qvString recordName_;
  uint32_t depth_ = 0;
  int32_t built_ = 0;
  int32_t incremental_ = 0;
  int32_t defined_ = 0;
  uint32_t beforeLimit_ = 0;
  uint32_t afterLimit_ = 0;
  uint32_t current_ = 0;
  uint32_t before_ = 0;
  uint32_t after_ = 0;
  // The held records: record number released_ + 1 first.
  std::deque<KivoDataGroup> records_;
  uint32_t released_ = 0;
};

class KivoDataWindow : public KivoObject {
 public:
  // A fresh window implementation.
  KivoDataWindow();
  KivoDataWindow(const KivoDataWindow&) = default;
  KivoDataWindow& operator=(const KivoDataWindow&) = default;
  // A null wrapper gives the null window; anything but a window raises 16985.
  explicit KivoDataWindow(const qvObjWrap& object);
  explicit KivoDataWindow(KivoDataWindowImpl* impl) : KivoObject(impl) {}
  ~KivoDataWindow() override = default;
  bool operator==(const KivoDataWindow& o) const { return getObjPtr() == o.getObjPtr(); }
  bool operator!=(const KivoDataWindow& o) const { return getObjPtr() != o.getObjPtr(); }

  static const qvString& getDataWindowName();

  uint32_t recordsBefore() const { return windowImpl()->recordsBefore(); }
  uint32_t recordsAfter() const { return windowImpl()->recordsAfter(); }
  KivoDataGroup record(int32_t offset) const { return windowImpl()->record(offset); }
  uint32_t currentRecordNumber() const { return windowImpl()->currentRecordNumber(); }
  void moveCurrentRecord(int32_t delta) const { windowImpl()->moveCurrentRecord(delta); }
  void gotoRecord(uint32_t number) const { windowImpl()->gotoRecord(number); }
  int isRecordGroup(const KivoDataGroup& group) const { return windowImpl()->isRecordGroup(group); }
  int isDefined() const { return windowImpl()->isDefined(); }
  KivoDataWindowImpl* windowImpl() const { return static_cast<KivoDataWindowImpl*>(impl()); }
};
