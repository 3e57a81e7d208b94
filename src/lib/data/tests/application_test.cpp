// The data application: data ids, finding files, records and nodes again, the lists it owns,
// and the prototypes that the library registers.
#include <gtest/gtest.h>

#include <memory>

#include "lib/core/blob.h"
#include "lib/data/tests/data_test_support.h"

namespace {

TEST(DataApplication, IdsFilesAndNodes) {
  qvDataApplication app;
  EXPECT_EQ(app.NewDataId(), 1u);
  EXPECT_EQ(app.NewDataId(), 2u);
  EXPECT_EQ(app.NewDataId(), 3u);

  TempDir dir;
  const std::string path = dir.File("a.dat");
  WriteBytes(path, "^field a\n1\n^eject\n^field b\n2\n");
  auto* file = new qvDataFile(&app);
  file->Open(qvFileId(U(path)));
  app.AddDataFile(file);
  app.AddDataFile(file);
  EXPECT_EQ(app.DataFilesCount(), 1u);
  EXPECT_EQ(app.DataFilePosition(file), 0);
  EXPECT_EQ(app.FindDataFile(U(path)), file);
  EXPECT_EQ(app.FindDataFile(U(dir.File("none.dat"))), nullptr);
  EXPECT_GT(file->Id(), 3u);
  EXPECT_EQ(app.DataFileFromId(file->Id()), file);

  qvDataFile other(&app);
  EXPECT_EQ(app.DataFilePosition(&other), -1);
  EXPECT_NE(other.Id(), file->Id());

  qvDataTrans* second = file->DataSet()->FindTransaction(1);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->Id(), 0u);
  EXPECT_EQ(app.DataRecordFromId(second->Id()), second);
  EXPECT_EQ(app.FindDataFile(second), file);
  qvDataFieldNode* field = second->SectionAt(0)->LookupField(U("b"), 1);
  ASSERT_NE(field, nullptr);
  field->DataApplication(&app);
  ASSERT_NE(field->Id(), 0u);
  EXPECT_EQ(app.DataRecordFromId(field->Id()), nullptr);
  EXPECT_EQ(app.SectionFromId(field->Id()), field);
  EXPECT_EQ(app.DataNodeFromId(99999), nullptr);

  app.RemoveDataFile(file);
  EXPECT_EQ(app.DataFilesCount(), 0u);
  app.AddDataFile(file);  // the application deletes it
}

TEST(DataApplication, BlobsListedTwiceAreDeletedOnce) {
  auto app = std::make_unique<qvDataApplication>();
  auto* blob = new qvBlob();
  auto* kept = new qvBlob();
  app->AddBlob(blob);
  app->AddBlob(blob);
  app->AddBlob(kept);
  app->RemoveBlob(kept);
  app.reset();
  delete kept;  // removed, so not deleted by the application
}

TEST(DataApplication, RegisteredPrototypes) {
  // The library's own qvDataObjReg registered these when it was loaded.
  for (uint16_t type : {qvDataType::kSect, qvDataType::kForm, qvDataType::kSet, qvDataType::kTrans,
                        qvDataType::kField, qvDataType::kGlobal, qvDataType::kSymbolSet, qvDataType::kJobCard})
    EXPECT_NE(qvObj::RegistryLookup(type), nullptr) << std::hex << type;
  // No prototype for pages: an archived page cannot be made.
  EXPECT_EQ(qvObj::RegistryLookup(0x5016), nullptr);
}

}  // namespace
