// The test model with prototypes: elements of the core classes become prototype-using nodes
// carrying their class name, "htmlText" a rich text node, "proto" a proto node and texts
// text nodes; every other element stays a plain "node". Loading resolves the prototypes,
// as a real model does after its load.
#pragma once

#include "lib/forms/proto.h"
#include "lib/forms/testing/test_model.h"

class qvStreamFile;

class KivoProtoTestNodeImpl : public KivoProtoableNodeImpl {
 public:
  KivoProtoTestNodeImpl(KivoNodeImpl* parent, const qvDomNode& peer, KivoModelImpl* model, const qvString& className)
      : KivoProtoableNodeImpl(parent, peer, model), className_(className) {}
  const qvString& getClassName() const override { return className_; }

 private:
  qvString className_;
};

// The core registry, "proto" (a class without attributes or child relations), and free-text
// defaults for the core attributes that have none ("id", "presence", "weight", "posture",
// "underline", "underlinePeriod", "fileType").
class KivoProtoTestSchema final : public KivoSchema {
 public:
  static const KivoProtoTestSchema& instance();

 private:
  template <class Registry>
  friend const Registry& KivoRegistryOnce();
  KivoProtoTestSchema();
};

class KivoProtoTestModelImpl : public KivoTestModelImpl {
 public:
  using KivoTestModelImpl::KivoTestModelImpl;

  const KivoSchema& getSchema() const override { return KivoProtoTestSchema::instance(); }

  void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& generator) override;
  KivoNode createNode(const qvString& className, const qvString& name) override;
};

// Parses the input, declares "id", loads the document element as the model's one child and
// resolves the prototypes.
KivoModel KivoLoadProtoTestModel(qvStreamFile& input);
KivoModel KivoLoadProtoTestModel(const qvString& fileName);
