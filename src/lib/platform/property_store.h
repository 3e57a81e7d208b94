// The property set of a compound file: the element named by the format id's text form,
// held as a table of raw typed values that the set reads and writes one at a time and
// writes back, whole, on Commit (changes not committed are dropped, as with a transacted
// storage).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "lib/platform/property_set.h"

class CompoundDocument;
struct CompoundNode;

// The parsed stream of one set.
struct PropertyTable {
  std::map<uint32_t, std::vector<unsigned char>> values;  // id -> type word and data
  std::map<uint32_t, qvString> names;                     // the dictionary
};

// Reads a property set stream; 0 when the stream is damaged.
int ParsePropertySet(const std::vector<unsigned char>& stream, const GUID& format, PropertyTable& table);
std::vector<unsigned char> WritePropertySet(const PropertyTable& table, const GUID& format);

class qvMsPropertySetImpl : public qvPropertySetImpl {
 public:
  qvMsPropertySetImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> dir, const qvUniqueId& id,
                      const qvFileMode& mode);
  void Get(const qvPropertyId& id, qvPropertyValue& value) override;
  int Set(const qvPropertyId& id, const qvPropertyValue& value) override;
  int Delete(const qvPropertyId& id) override;
  int Commit(const qvPropertyId& id) override;

 private:
  [[noreturn]] void Fail(uint16_t error, const qvPropertyId& id) const;

  std::shared_ptr<CompoundDocument> doc_;
  std::shared_ptr<CompoundNode> dir_;
  qvUniqueId id_;
  int writable_;
  PropertyTable table_;
};

qvPropertySetImpl* qvNewCompoundPropertySet(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> dir,
                                            const qvUniqueId& id, const qvFileMode& mode);
