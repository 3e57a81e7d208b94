// Node schemas and schema registries. A node schema (KivoNodeSchema) lists the valid
// attribute names and child relations of one element class; a registry (KivoSchema) maps
// class names to node schemas and attribute names to their default values, whose class
// parses the attribute's text. The base registry knows the core classes (character
// widths, fill, font, font file, link, metrics, text and rich text); each model kind
// answers its own registry, which starts from the core table and adds its own classes.
//
// Registries are built once under the one forms schema mutex and published complete;
// lookups take no lock. Class lookups compare the full address of the class name's
// character block, so only vocabulary names (or copies of them) are found.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/core/storage.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoobject.h"

class KivoChildReln;
class KivoModelImpl;
class qvDomNode;
class qvMutex;

// The arrays are static data of the registry, null-terminated; the record does not own them.
class KivoNodeSchema {
 public:
  KivoNodeSchema(const qvString* const* attributes, const KivoChildReln* const* children)
      : attributes_(attributes), children_(children) {}
  const qvString* const* getValidAttributes() const { return attributes_; }
  const KivoChildReln* const* getValidChildren() const { return children_; }

 private:
  const qvString* const* attributes_;
  const KivoChildReln* const* children_;
};

class KivoSchema {
 public:
  KivoSchema(const KivoSchema&) = default;
  KivoSchema& operator=(const KivoSchema&) = default;
  ~KivoSchema() = default;

  // The schema of a class; 29223 " (name)" for a class without one.
  virtual const KivoNodeSchema& private_getNodeSchema(const qvString& className) const;
  // A value of the attribute's default class made from the text; 29222 " (name=text)".
  virtual KivoAttribute private_newAttribute(const qvString& name, const qvString& text) const;
  // The shared default value; 29222 " (name)".
  virtual KivoAttribute private_defaultAttribute(const qvString& name) const;

  static const KivoNodeSchema& getKivoCharWidthSchema();
  static const KivoNodeSchema& getKivoFillSchema();
  static const KivoNodeSchema& getKivoFontSchema();
  static const KivoNodeSchema& getKivoFontFileSchema();
  static const KivoNodeSchema& getKivoLinkSchema();
  static const KivoNodeSchema& getKivoMetricsSchema();
  static const KivoNodeSchema& getKivoTextNodeSchema();
  static const KivoNodeSchema& getKivoRichTextNodeSchema();

 protected:
  KivoSchema() = default;
  // Adds the core defaults and classes; takes the schema mutex for the whole fill.
  void initSchema();
  // Entries of derived registries; callers hold the schema mutex while they build.
  void addClass(const qvString& className, const KivoNodeSchema& schema);
  void addDefault(const qvString& name, const KivoAttribute& value);
  // The prototype handle's own implementation bound to that DOM node in that model.
  static KivoObject newInstance(KivoObject& prototype, KivoModelImpl* model, qvDomNode& node);
  static qvMutex* getKivoSchemaMutex();

 private:
  struct ClassEntry {
    uintptr_t key = 0;
    const KivoNodeSchema* schema = nullptr;
  };
  struct DefaultEntry {
    qvString name;
    KivoAttribute value{qvObjWrap()};
  };
  qvStorage<ClassEntry> classes_{4};
  qvStorage<DefaultEntry> defaults_{4};

  // The first default entry of that name (ignoring case), or null.
  const DefaultEntry* findDefault(const qvString& name) const;
};
