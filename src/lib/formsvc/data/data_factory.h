// The data schema (the three data classes, their node schemas, prototypes and the "id"
// default) and the data model factory: it recognises the data root, creates data models
// under its six load options and makes the empty data skeleton.
#pragma once

#include <cstdint>

#include "lib/core/objlist.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/kivoschema.h"
#include "lib/formsvc/data/data_model.h"

class KivoDataSchema final : public KivoSchema {
 public:
  static const KivoDataSchema& getDataSchema();
  static const KivoNodeSchema& getKivoDataValueSchema();
  static const KivoNodeSchema& getKivoDataGroupSchema();
  static const KivoNodeSchema& getKivoDataModelSchema();
  // "dataGroup", "dataModel", "dataValue" as boxed strings, in class-table order.
  static qvObjArrayList getDataClassNames();
  // A node of the class from its prototype; with `flag` bound to a new element named after
  // the class, else unbound. 29203 for another class.
  static KivoNode getInstance(const qvString& className, const KivoDataModel& model, int flag);

 private:
  KivoDataSchema();
};

class KivoDataModelFactoryImpl : public KivoModelFactoryImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7007;
  enum : int { kAttributes = 0, kRecord = 1, kStartNode = 2, kFlatten = 3, kExcludeNS = 4, kWindow = 5, kOptions = 6 };

  KivoDataModelFactoryImpl();
  explicit KivoDataModelFactoryImpl(const qvMessenger& messenger);
  ~KivoDataModelFactoryImpl() override = default;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || KivoModelFactoryImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  int isRootNode(const qvDomNode& node) const override;
  KivoModelImpl* newModel(KivoNode& parent, qvDomNode& node) override;
  qvDomNode createDOM(qvDomNode& parent) override;
  int isRootName(const qvString& text) const override;
  void setOption(const qvString& name, const qvString& value, int flag) override;

  KivoOption& option(int index) { return options_[index]; }
  uint32_t windowBefore() const { return before_; }
  uint32_t windowAfter() const { return after_; }

 private:
  void parseWindow(const qvString& name, const qvString& value);
  KivoOption options_[kOptions];
  uint32_t before_ = 0;
  uint32_t after_ = 0;
};

class KivoDataModelFactory : public KivoModelFactory {
 public:
  KivoDataModelFactory();
  explicit KivoDataModelFactory(const qvMessenger& messenger);
  KivoDataModelFactory(const KivoDataModelFactory&) = default;
  KivoDataModelFactory& operator=(const KivoDataModelFactory&) = default;
  ~KivoDataModelFactory() override = default;

  int attributesAreValues() const;
  void attributesAreValues(int flag) const;
  KivoDataModelFactoryImpl* dataFactoryImpl() const { return static_cast<KivoDataModelFactoryImpl*>(factoryImpl()); }
};
