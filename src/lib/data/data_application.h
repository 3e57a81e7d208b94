// qvDataApplication: hands out the data ids of a program's data objects (1, 2, 3 ... never
// reused), finds nodes and files again by id or name, and owns the data files and blobs
// registered with it. Not copyable: each file and blob has one owner.
//
// qvDataObjReg: the prototypes through which archived nodes are made again by type id
// (sections, forms, data sets, records, unknown commands, fields, comments, and the
// globals, symbol sets, job cards, prefixes, reformat and fax commands that every archive
// of an opened file holds); one static instance lives while the library is loaded. Page
// markers are not registered. Notes and OLE objects join with them.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/ptr_array.h"
#include "lib/data/data_registry.h"

class qvBlob;
class qvDataFile;
class qvDataNode;
class qvDataSect;
class qvDataTrans;

class qvDataApplication {
 public:
  qvDataApplication();
  qvDataApplication(const qvDataApplication&) = delete;
  qvDataApplication& operator=(const qvDataApplication&) = delete;
  // Deletes every listed file, the last first, then every listed blob once.
  // Virtual: programs derive their own application and delete it through this class.
  virtual ~qvDataApplication();

  virtual void Flush(int) {}
  virtual int ApplicationDataFile(qvDataFile*) { return 0; }

  uint32_t NewDataId() { return nextId_++; }
  qvDataNode* DataNodeFromId(uint32_t id);
  qvDataNode* SectionFromId(uint32_t id) { return DataNodeFromId(id); }
  qvDataTrans* DataRecordFromId(uint32_t id);
  qvDataFile* DataFileFromId(uint32_t id) const;
  uint32_t DataFilesCount() const { return files_.Count(); }
  qvDataFile* DataFileAt(uint32_t index) const { return files_[index]; }
  int32_t DataFilePosition(qvDataFile* file) const;
  qvDataFile* FindDataFile(const qvString& name) const;
  qvDataFile* FindDataFile(qvDataNode* node) const;
  void AddDataFile(qvDataFile* file);
  void RemoveDataFile(qvDataFile* file);
  void AddBlob(qvBlob* blob) { blobs_.Append(blob); }
  void RemoveBlob(qvBlob* blob);
  qvDataRegistry* DataRegistry() { return &registry_; }

 private:
  uint32_t nextId_ = 1;
  qvPtrArray<qvDataFile*> files_;
  qvPtrArray<qvBlob*> blobs_;
  qvDataRegistry registry_;
};

class qvDataObjReg {
 public:
  qvDataObjReg();
  ~qvDataObjReg();
  qvDataObjReg(const qvDataObjReg&) = delete;
  qvDataObjReg& operator=(const qvDataObjReg&) = delete;

 private:
  std::unique_ptr<qvDataNode> prototypes_[15];
};
