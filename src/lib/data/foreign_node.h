// Foreign nodes: data nodes that stand for an object of another application (a sticky
// note, an OLE object). A foreign node records which command form gave its geometry, can
// give itself as one binary block and be made again from one (SetBinary), and may be bound
// to the application object that shows it (qvDataForeignAppObj). The two own each other:
// whichever goes first unbinds the other and then deletes it, so each is deleted once.
//
// Archive record of a foreign node (variable-length numbers):
//
//   { [type id, 2 bytes] | node record (data_node.h) | version 0 (signed) | data format (signed) }
//
// Binary block (what GetBinary gives and SetBinary reads), little-endian:
//
//   offset  size  content
//   0       1     0 (current form) | 0x0E (older form: OLE objects only)
//   current form:
//   1       4     block length (not checked)
//   5       4     184 (not checked)
//   9       rest  { type id 0x500e or 0x500b | the node's archive record }
//   older form:
//   1       1     not checked
//   2       rest  an OLE record without version numbers and without the padding
#pragma once

#include <cstdint>

#include "lib/core/dependency.h"
#include "lib/core/qvobj.h"
#include "lib/data/data_node.h"

class qvBlob;
class qvDataForeignAppObj;

// How a foreign node's geometry was given.
enum qvDataFormat : int32_t {
  kDataFormatNone = 0,    // a new node
  kDataFormatFirst = 1,   // the first command form
  kDataFormatSecond = 2,  // the second command form (with the keyword of message 20543)
  kDataFormatBoth = 3
};

class qvDataForeignNode : public qvDataNode {
 public:
  // Breaks every dependency, then deletes the application object.
  ~qvDataForeignNode() override;

  int IsDerivedFrom(uint16_t type) const override {
    return type == qvDataType::kForeignNode || qvDataNode::IsDerivedFrom(type);
  }
  void FileSave(qvStreamFile* f, unsigned long flags) const override;
  void FileRead(qvStreamFile* f) override;
  // The node as one binary block, owned by the caller; none for a node that has none.
  virtual qvBlob* GetBinary() const { return nullptr; }

  qvDataFormat Format() const { return format_; }
  void Format(qvDataFormat f) { format_ = f; }
  // The application object: the first of the node's dependents; none when unbound.
  qvDataForeignAppObj* ForeignAppObj() const;

  // A new node made from a binary block (layout above), owned by the caller and bound to
  // nothing; 20551 for a type that is neither an OLE object nor a note. The blob is
  // unlocked again on every path.
  static qvDataForeignNode* SetBinary(qvBlob* blob);

 protected:
  // Binds app (when given) to the new node.
  explicit qvDataForeignNode(qvDataForeignAppObj* app = nullptr);
  // Copies the node part and the data format; the copy is bound to nothing.
  qvDataForeignNode(const qvDataForeignNode& o);
  qvDataForeignNode& operator=(const qvDataForeignNode& o);
  // Asks the application object, when there is one, to bring the node up to date.
  void UpdateFromApp() const;

 private:
  qvDataFormat format_ = kDataFormatNone;
};

// The object of the application that shows a foreign node. Bound to one node at a time
// (it is one of the node's dependents).
class qvDataForeignAppObj : public qvArchObj, public qvDataObj, public qvSinglyDependent {
 public:
  // Unbinds itself, then deletes the node it was bound to.
  ~qvDataForeignAppObj() override;

  qvObj* NewInstance() const override = 0;
  int IsDerivedFrom(uint16_t type) const override {
    return type == qvDataType::kForeignAppObj || qvArchObj::IsDerivedFrom(type);
  }
  uint16_t Type() const override = 0;
  // The bound node's archive record with its type id; 16464 when bound to none.
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  // A node made by the type id read, which this object is then bound to.
  void Deserialize(qvStreamFile* f) override;
  // The application copies the live state of its object into the node.
  virtual void UpdateForeignNode() = 0;

  int HasSubject() const { return Subject() != nullptr; }
  qvDataForeignNode* DataForeignNode() const;

 protected:
  explicit qvDataForeignAppObj(qvDataForeignNode* node = nullptr);
  // A copy is bound to nothing.
  qvDataForeignAppObj(const qvDataForeignAppObj& o) : qvArchObj(o), qvDataObj(o), qvSinglyDependent(o) {}
  qvDataForeignAppObj& operator=(const qvDataForeignAppObj&) { return *this; }
};
