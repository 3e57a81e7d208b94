// The data node tree: qvDataObj (data id, reference count, owning application), the node
// base qvDataNode (name and hash, parent, change, match and lock state, the place it is
// loaded from, archive record) and the interior node qvIntDataNode (ordered children that
// it owns, the generic parse loop, lookups, two-pass output, character-delimited export),
// and qvDataNodeIter, which loads the children it passes.
//
// Archive records (variable-length numbers, strings as string records):
//
//   node:           { [type id, 2 bytes] | version 0 (signed) | name | change count (signed) }
//   interior node:  { [type id] | node record | child count (signed) | each child with its type }
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/data/data_ids.h"
#include "lib/platform/file.h"

class qvDataApplication;
class qvDataFieldNode;
class qvDataSet;
class qvDataStreamFile;
class qvHTMLToken;
class qvIntDataNode;
class qvDataNode;
class qvStreamFile;

// The data file types every Output takes.
enum qvDataFileType : int {
  kDataFileImplicit = 1,      // records not opened by "transaction", separated by "eject"
  kDataFileExplicit = 2,      // "transaction" ... "endsection", "Draft" and the symbol set first
  kDataFileArchive = 3,       // the data set as archive records
  kDataFileGroups = 4,        // job card line first, "group" sections, records separated by "page 1"
  kDataFileLikeImplicit = 5,  // written as types 1 and 4 are
  kDataFileXML = 6,           // XML data package
  kDataFileXMLOneSubform = 7  // XML data package, one subform a record
};

// A node read from its archive record by the type id it starts with; a type that is no
// data node is refused with a message.
qvDataNode* qvDataReadNodeByType(qvStreamFile* f);

// Sum of (i + 1) times the code of the lower-cased character i over the first 64.
uint32_t HashName(const qvString& name);

class qvDataObj : public qvDependencySubject {
 public:
  qvDataObj() = default;
  qvDataObj(const qvDataObj&) = default;
  qvDataObj& operator=(const qvDataObj&) = default;
  ~qvDataObj() override = default;

  virtual qvDataApplication* DataApplication() const { return application_; }
  // Stores the application and takes a new data id from it.
  virtual void DataApplication(qvDataApplication* app);

  uint32_t Id() const { return id_; }
  void Id(uint32_t id) { id_ = id, refs_ = 0; }
  uint32_t RefCount() const { return refs_; }
  uint32_t RefInc() { return ++refs_; }
  uint32_t RefDec() { return refs_ > 0 ? --refs_ : refs_; }

 private:
  uint32_t id_ = 0;
  uint32_t refs_ = 1;
  qvDataApplication* application_ = nullptr;
};

class qvDataNode : public qvArchObj, public qvDataObj {
 public:
  ~qvDataNode() override;

  qvObj* NewInstance() const override = 0;
  int IsDerivedFrom(uint16_t type) const override { return qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return qvDataType::kNode; }
  void Deserialize(qvStreamFile* f) override { FileRead(f); }
  void Serialize(qvStreamFile* f, unsigned long flags) const override { FileSave(f, flags); }
  virtual int EnumFields(int (*fn)(qvDataFieldNode*, void*), void* context);
  virtual int EnumNodes(uint16_t type, int (*fn)(qvDataNode*, void*), void* context);
  virtual qvDataNode* lookupType(uint16_t type, int32_t& n);
  virtual qvDataFieldNode* lookupField(const qvString& name, uint32_t hash, int32_t& n);
  virtual qvDataNode* Clone() const { return nullptr; }
  // This node as an interior node, or null for a leaf: what a dynamic_cast would give, at
  // the cost of a call (the tree's walks ask it of every node).
  virtual qvIntDataNode* AsInterior() { return nullptr; }
  virtual int IsField() const { return 0; }
  virtual int IsGlobal() const { return 0; }
  virtual int IsTransaction() const { return 0; }
  virtual qvDataNode* SampleAppObj() const { return nullptr; }
  virtual void PostProcess() {}
  virtual void AddTokens(qvPtrArray<qvHTMLToken*>&) {}
  virtual int CheckName(const qvString& name, uint32_t hash) const;
  virtual int Matched() const { return matched_; }
  virtual void Matched(int m) { matched_ = m; }
  virtual void ResetChanged() { changes_ = 0; }
  virtual void Load(qvDataStreamFile&, const qvFilePosition&) {}
  virtual void UnLoad(qvDataStreamFile&) {}
  virtual void Output(qvDataStreamFile& stream, qvDataFileType type) const = 0;
  virtual void OutputCD(qvStreamFile&, char16_t, char16_t, int32_t, qvCollection<qvString>&) const {}
  virtual void FileRead(qvStreamFile* f);
  virtual void FileSave(qvStreamFile* f, unsigned long flags) const;

  const qvString& Name() const { return name_; }
  void Name(const qvString& name);
  qvIntDataNode* Parent() const { return parent_; }
  qvIntDataNode* Parent(qvIntDataNode* p);
  qvDataSet* DataSet();
  const qvDataSet* DataSet() const;
  uint32_t Position() const;
  void moveNode(qvIntDataNode* newParent);
  void Changed();
  int32_t ChangedVal() const { return changes_; }
  int HasChanged() const { return changes_ > 0; }
  int IsLoaded() const { return loaded_; }
  void IsLoaded(int on) { loaded_ = on; }
  qvDataStreamFile* DataFile() const { return stream_; }
  void SetDataFile(qvDataStreamFile& s);
  void SetDataFilePos(qvDataStreamFile& s, const qvFilePosition& p);
  const qvFilePosition& FilePosition() const { return position_; }
  void Load();
  void Lock();
  void UnLock();
  int IsLocked() const { return locks_ > 0; }
  int VersionRecorded() const { return versioned_; }
  void VersionRecorded(int on) { versioned_ = on; }

 protected:
  qvDataNode() = default;
  qvDataNode(qvIntDataNode* parent, const qvString& name);
  // Copies every field, the parent pointer included.
  qvDataNode(const qvDataNode& o) = default;
  // Copies the name; matched, change and lock counts become 0.
  qvDataNode& operator=(const qvDataNode& o);
  uint32_t HashValue() const { return hash_; }
  void SetChangeCount(int32_t n) { changes_ = n; }

 private:
  qvIntDataNode* parent_ = nullptr;
  qvString name_;
  uint32_t hash_ = 0;
  int matched_ = 0;
  int32_t changes_ = 0;
  int32_t locks_ = 0;
  qvDataStreamFile* stream_ = nullptr;
  qvFilePosition position_;
  int loaded_ = 1;
  int versioned_ = 1;
};

using qvDataNodeList = qvPtrArray<qvDataNode*>;

class qvIntDataNode : public qvDataNode {
 public:
  // Deletes every child.
  ~qvIntDataNode() override;

  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  int EnumFields(int (*fn)(qvDataFieldNode*, void*), void* context) override;
  int EnumNodes(uint16_t type, int (*fn)(qvDataNode*, void*), void* context) override;
  qvDataNode* lookupType(uint16_t type, int32_t& n) override;
  qvDataFieldNode* lookupField(const qvString& name, uint32_t hash, int32_t& n) override;
  qvIntDataNode* AsInterior() override { return this; }
  void PostProcess() override;
  void Matched(int m) override;
  using qvDataNode::Matched;
  void ResetChanged() override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void OutputCD(qvStreamFile& out, char16_t delimiter, char16_t quote, int32_t maxLength,
                qvCollection<qvString>& warnings) const override;

  virtual int32_t TransactionNumber() const { return 0; }
  virtual void Parse(qvDataStreamFile& stream);
  virtual int Terminator(const qvString&, qvDataStreamFile&) const { return 0; }
  virtual void OutputStartOfCommand(qvDataStreamFile&, qvDataFileType) const {}
  virtual void OutputEndOfCommand(qvDataStreamFile&, qvDataFileType) const {}
  virtual void SerializeStartOfCommand(qvStreamFile*) const {}
  virtual void SerializeEndOfCommand(qvStreamFile*) const {}

  void appendNode(qvDataNode* n);
  void insertBeforeNode(uint32_t index, qvDataNode* n);
  void addAfterNode(uint32_t index, qvDataNode* n);
  void removeNode(qvDataNode* n);
  qvDataNode* LookupNode(uint32_t index);
  qvDataNode* LookupType(uint16_t type, int32_t n);
  qvDataFieldNode* LookupField(const qvString& name, int32_t n);
  void Changed(int32_t delta);
  using qvDataNode::Changed;
  int FirstInSet() const { return firstInSet_; }
  void FirstInSet(int on) { firstInSet_ = on; }
  qvDataNodeList& Children() { return children_; }
  const qvDataNodeList& Children() const { return children_; }
  // Writes the children: in list order when flattened, else the non-sections first.
  void OutputChildren(qvDataStreamFile& stream, qvDataFileType type) const;

 protected:
  qvIntDataNode() = default;
  qvIntDataNode(qvIntDataNode* parent, const qvString& name) : qvDataNode(parent, name) {}
  // Interior nodes are not copied as a whole: a copy would share the children. Node
  // classes that can be copied copy their children deeply.
  qvIntDataNode(const qvIntDataNode&) = delete;
  qvIntDataNode& operator=(const qvIntDataNode&) = delete;
  // The node part of o copied as the node assignment does, with the flag.
  void CopyNodePart(const qvIntDataNode& o);

  void DeleteChildren();
  uint32_t NumberOfChildren() const { return children_.Count(); }
  qvDataNode* CurrentChild() const { return current_; }
  qvDataNode* CurrentChild(qvDataNode* n);

 private:
  void Adopt(qvDataNode* n);
  void MakeRoom();

  qvDataNodeList children_;
  qvDataNode* current_ = nullptr;
  int firstInSet_ = 0;
};

// Walks an interior node's children, loading each unloaded child it steps on.
class qvDataNodeIter {
 public:
  explicit qvDataNodeIter(qvIntDataNode* node);
  qvDataNodeIter(qvDataNodeList* list, qvIntDataNode* node);
  qvDataNodeIter(const qvDataNodeIter& o);
  qvDataNodeIter& operator=(const qvDataNodeIter& o);
  ~qvDataNodeIter() = default;

  qvDataNode* First();
  qvDataNode* Next();
  qvDataNode* Previous();
  qvDataNode* Last();

 private:
  qvDataNode* Loaded(void* p);

  qvCollectionIter<void*> iter_;
  qvIntDataNode* node_;
  qvDataStreamFile* stream_;
};
