// A model for the log set-up tests: "log" elements are nodes of the vocabulary's "log"
// class, texts are text nodes and every other element is a plain node, as the
// configuration model makes them for the parts the log set-up reads.
#pragma once

#include <string>

#include "lib/dom/qvdom.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/testing/test_model.h"

// The core registry and "log", a class without attributes or child relations of its own.
class KivoLogTestSchema : public KivoSchema {
 public:
  static const KivoLogTestSchema& instance();

 private:
  KivoLogTestSchema();
};

class KivoLogTestModelImpl : public KivoTestModelImpl {
 public:
  using KivoTestModelImpl::KivoTestModelImpl;
  const KivoSchema& getSchema() const override { return KivoLogTestSchema::instance(); }
  void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& generator) override;
};

// The model of an XML text or of a document; its first node is the document element.
KivoModel KivoLoadLogTestModel(const std::string& xml);
KivoModel KivoLoadLogTestModel(const qvDomDocument& doc);
