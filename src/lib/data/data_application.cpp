// The data application, and the node prototypes the library registers while it is loaded.
#include "lib/data/data_application.h"

#include <set>

#include "lib/core/blob.h"
#include "lib/core/qvobj.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_file.h"
#include "lib/data/data_note.h"
#include "lib/data/data_ole.h"
#include "lib/data/data_sect.h"
#include "lib/data/data_set.h"
#include "lib/data/data_trans.h"

// Keeps plain lists of data files and blobs and answers every lookup by walking the file list from
// the front, so the first match wins and a miss gives null or -1. A node is found by asking the
// files in turn for its id. The remove methods only unlist; what is still listed when the
// application goes is deleted with it. At load time the static objects at the end build and
// register the node prototypes.
qvDataApplication::qvDataApplication() {
  files_.SetGrowBy(4);
  blobs_.SetGrowBy(4);
}

qvDataApplication::~qvDataApplication() {
  for (uint32_t i = files_.Count(); i-- > 0;) delete files_[i];
  std::set<qvBlob*> deleted;
  // AddBlob does not look for duplicates, so one blob may be listed twice; the set lets only the
  // first insert of a pointer delete it.
  for (uint32_t i = blobs_.Count(); i-- > 0;)
    if (deleted.insert(blobs_[i]).second) delete blobs_[i];
}

qvDataNode* qvDataApplication::DataNodeFromId(uint32_t id) {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (qvDataNode* n = files_[i]->DataNodeFromId(id)) return n;
  return nullptr;
}

qvDataTrans* qvDataApplication::DataRecordFromId(uint32_t id) {
  qvDataNode* n = DataNodeFromId(id);
  return n && n->IsTransaction() ? static_cast<qvDataTrans*>(n) : nullptr;
}

qvDataFile* qvDataApplication::DataFileFromId(uint32_t id) const {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (files_[i]->Id() == id) return files_[i];
  return nullptr;
}

int32_t qvDataApplication::DataFilePosition(qvDataFile* file) const {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (files_[i]->Id() == file->Id()) return static_cast<int32_t>(i);
  return -1;
}

qvDataFile* qvDataApplication::FindDataFile(const qvString& name) const {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (files_[i]->FileName() == name) return files_[i];
  return nullptr;
}

qvDataFile* qvDataApplication::FindDataFile(qvDataNode* node) const {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (files_[i]->DataNodeFromId(node->Id())) return files_[i];
  return nullptr;
}

// A file listed twice would be deleted twice by the destructor, so a repeated add is dropped.
void qvDataApplication::AddDataFile(qvDataFile* file) {
  for (uint32_t i = 0; i < files_.Count(); ++i)
    if (files_[i] == file) return;
  files_.Append(file);
}

void qvDataApplication::RemoveDataFile(qvDataFile* file) {
  for (uint32_t i = 0; i < files_.Count(); ++i) {
    if (files_[i] != file) continue;
    files_.RemoveAt(i);
    return;
  }
}

void qvDataApplication::RemoveBlob(qvBlob* blob) {
  for (uint32_t i = 0; i < blobs_.Count(); ++i) {
    if (blobs_[i] != blob) continue;
    // One entry goes per call: a blob added twice is still listed, and still deleted at the end,
    // after one removal.
    blobs_.RemoveAt(i);
    return;
  }
}

qvDataObjReg::qvDataObjReg() {
  const qvRegObj& tag = qvRegObj::Sample();
  prototypes_[0] = std::make_unique<qvDataSect>(tag);
  prototypes_[1] = std::make_unique<qvDataForm>(tag);
  prototypes_[2] = std::make_unique<qvDataSet>(tag);
  prototypes_[3] = std::make_unique<qvDataTrans>(tag);
  prototypes_[4] = std::make_unique<qvDataUnknownCmd>(tag);
  prototypes_[5] = std::make_unique<qvDataFieldNode>(tag);
  prototypes_[6] = std::make_unique<qvDataComment>(tag);
  prototypes_[7] = std::make_unique<qvDataGlobal>();
  prototypes_[8] = std::make_unique<qvDataSymbolSet>(tag);
  prototypes_[9] = std::make_unique<qvDataJobCardNode>();
  prototypes_[10] = std::make_unique<qvDataPrefix>();
  prototypes_[11] = std::make_unique<qvDataReformat>();
  prototypes_[12] = std::make_unique<qvDataFax>();
  // Entries 7 to 12 are registered here; qvDataFieldNode's tag constructor, by contrast, registers
  // itself. The bounds must follow the array when entries move.
  for (int i = 7; i < 13; ++i) qvObj::Register(prototypes_[i].get());
  prototypes_[13] = std::make_unique<qvDataVorlNote>(tag);
  prototypes_[14] = std::make_unique<qvDataOle>(tag);
}

qvDataObjReg::~qvDataObjReg() = default;

namespace {

// The registry lives while the library is loaded; the prototypes are entered in it.
const qvRegistryMgr g_registry;
// Defined after g_registry, so it is built after it and destroyed before it.
const qvDataObjReg g_prototypes;

}  // namespace
