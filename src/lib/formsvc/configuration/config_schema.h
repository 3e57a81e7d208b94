// KivoConfigurationSchema: the grammar singleton of configuration documents (see
// config_grammar.cpp for the tables). Elements registered at run time (unknown elements
// under validate="0") are kept apart from the core grammar; a name is registered once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "lib/core/objlist.h"
#include "lib/core/qvstring.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivonode.h"
#include "lib/forms/kivoschema.h"
#include "lib/formsvc/configuration/config_element.h"

class KivoConfigurationModel;

class KivoConfigurationSchema : public KivoSchema {
 public:
  KivoConfigurationSchema(const KivoConfigurationSchema&) = delete;
  KivoConfigurationSchema& operator=(const KivoConfigurationSchema&) = delete;

  static KivoConfigurationSchema& getConfigurationSchema();
  // The names of the core grammar, "#text" and "proto", sorted without regard to case.
  static qvObjArrayList getConfigurationClassNames();
  static const KivoNodeSchema& getNodeSchema(const qvString& className);
  // A new node of a class of the grammar ("#text" and "proto" included), or of a class
  // registered at run time once prototypes are being resolved; the null node for any other
  // name. With `createDom` the node gets a new DOM node of its own, else none.
  static KivoNode getInstance(const qvString& className, KivoConfigurationModel model, int createDom);
  // Registers the class as a key or a value when needed and makes a node of it.
  static KivoNode getElemInstance(const qvString& className, uint32_t nodeType, KivoConfigurationModel model,
                                  int createDom);
  static KivoAttribute newAttribute(const qvString& name, const qvString& text);
  static KivoAttribute defaultAttribute(const qvString& name);
  static const KivoNodeSchema& getKivoProtoSchema();
  // Registers an element the grammar does not know, as a key or a value; a name already
  // registered is left as it is.
  static void addNewNodeElement(const qvString& className, uint32_t nodeType);
  static int isValidAttr(const qvString& name);
  // Case-sensitive, whereas getDefaultValue's table ignores case; null text for no default.
  static int hasDefaultValue(const qvString& name);
  static qvString getDefaultValue(const qvString& name);
  static void setResolveProtos(int on);
  static int getResolveProtos();

  const KivoNodeSchema& private_getNodeSchema(const qvString& className) const override;
  KivoAttribute private_newAttribute(const qvString& name, const qvString& text) const override;
  KivoAttribute private_defaultAttribute(const qvString& name) const override;

  // The grammar entries: the core ones in creation order, then those registered since.
  std::vector<KivoConfigurationElement> coreGrammar() const { return core_; }
  std::vector<KivoConfigurationElement> addedGrammar() const;

 private:
  KivoConfigurationSchema() = default;
  ~KivoConfigurationSchema() = default;
  void initCoreSchema();
  void initSchema();
  const KivoAttribute* findAttribute(const qvString& name) const;
  // The node prototype of a class, from the class table or the added one.
  KivoObject* findPrototype(const qvString& className, int added) const;
  static KivoNode makeNode(KivoObject& prototype, const qvString& className, KivoConfigurationModel& model,
                           int createDom);
  static const KivoNodeSchema& valueSchema();
  static const KivoNodeSchema& addedKeySchema();

  std::atomic<int> done_{0};
  std::vector<KivoConfigurationElement> core_;
  // The core entries' node schemas by the character block of their class name.
  std::unordered_map<intptr_t, const KivoNodeSchema*> coreBlocks_;
  std::vector<std::unique_ptr<KivoNodeSchema>> schemas_;
  std::vector<std::pair<qvString, KivoAttribute>> attributes_;  // sorted by name, ignoring case
  std::vector<KivoConfigurationElement> added_;
  std::atomic<uint32_t> addedCount_{0};
  // Class name to node prototype, sorted by name without regard to case.
  using ClassTable = std::vector<std::pair<qvString, std::unique_ptr<KivoObject>>>;
  ClassTable classes_;
  ClassTable addedClasses_;
  std::atomic<int> resolveProtos_{0};
};
