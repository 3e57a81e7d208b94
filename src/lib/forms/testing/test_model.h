// A model over the core registry for the tests, the fuzz targets and the probe. Its
// document declares "id" as the ID attribute, so prototypes are found by id. Elements whose
// name is a core class of the registry (font, fill, metrics ...) become KivoTestNodeImpl
// nodes carrying that class name; every other element, and text, is a plain "node".
#pragma once

#include "lib/forms/kivomodel.h"
#include "lib/forms/kivoschema.h"

class qvStreamFile;

// A test registry, built on first use and kept for the process. `Registry` is
// default-constructible by this function.
template <class Registry>
const Registry& KivoRegistryOnce();

// The core registry.
class KivoTestSchema final : public KivoSchema {
 public:
  static const KivoTestSchema& instance();

 private:
  template <class Registry>
  friend const Registry& KivoRegistryOnce();
  KivoTestSchema();
};

#include "lib/forms/testing/registry_once.h"

// A node whose class is any vocabulary name.
class KivoTestNodeImpl : public KivoNodeImpl {
 public:
  KivoTestNodeImpl(KivoNodeImpl* parent, const qvDomNode& peer, KivoModelImpl* model, const qvString& className)
      : KivoNodeImpl(parent, peer, model), className_(className) {}
  const qvString& getClassName() const override { return className_; }

 private:
  qvString className_;
};

class KivoTestModelImpl : public KivoModelImpl {
 public:
  // A model bound to `document`'s document element (or, without one, to the document).
  explicit KivoTestModelImpl(const qvDomDocument& document);

  void loadNode(KivoNodeImpl* parent, qvDomNode& node, const qvString& generator) override;
  KivoNode createNode(const qvString& className, const qvString& name) override;
  const KivoSchema& getSchema() const override { return KivoTestSchema::instance(); }
  const qvString& getDefaultLeafClassName(int isLast, const qvString& name) const override;

  // The vocabulary constant of a core class with that text, or null.
  static const qvString* coreClassNamed(const qvString& text);
  // The node made for one DOM node: a core class node, a plain node, or none for
  // comments and instructions.
  KivoNodeImpl* makeNode(KivoNodeImpl* parent, const qvDomNode& node);
};

// Parses `input`, declares "id" and loads the document element as the model's one child.
KivoModel KivoLoadTestModel(qvStreamFile& input);
KivoModel KivoLoadTestModel(const qvString& fileName);
