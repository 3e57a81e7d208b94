// qvDataSet: the root of a data file's tree. It parses the whole stream (records made
// implicitly for fields, pages, groups, notes and globals outside a record; "draft"
// marks; the job card's code page; one symbol set, first), records which file type the
// stream looked like, and writes the head of the file before the records:
//
//   type 2      ^Draft n ...   symbol set   fax   form   reformat
//   types 1, 5  fax   form   reformat   symbol set
//   type 4      ^job CARD   symbol set   fax   form   reformat
#pragma once

#include <vector>

#include "lib/data/data_node.h"

class qvDataFile;
class qvDataSymbolSet;
class qvDataTrans;

class qvDataSet : public qvIntDataNode {
 public:
  explicit qvDataSet(qvDataFile* file = nullptr) : file_(file) {}
  qvDataSet(const qvString& name, qvDataFile* file) : qvIntDataNode(nullptr, name), file_(file) {}
  explicit qvDataSet(const qvRegObj&);
  qvDataSet(const qvDataSet&) = delete;
  qvDataSet& operator=(const qvDataSet&) = delete;

  qvObj* NewInstance() const override { return new qvDataSet(); }
  uint16_t Type() const override { return qvDataType::kSet; }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void Parse(qvDataStreamFile& stream) override;
  // Parses the stream as Parse does, writing each node of the top level to out in the type
  // as soon as it is read whole and freeing it then, so that the set holds one record at a
  // time: the head of the file is written first, from the set as it stands once the job
  // cards, symbol sets and forms that begin the file are read (they stay in the set). 1
  // when the whole stream went so; 0 when the set holds more than its symbol set, or at
  // the first node that changes what the head is written from (see HeadChanged), out then
  // holding a part to be dropped. With refuseUnheld, what the type cannot hold is refused
  // as RefuseUnheld refuses it.
  int ParseWriting(qvDataStreamFile& in, qvDataStreamFile& out, qvDataFileType type, int refuseUnheld = 0);
  void OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const override;
  // Refuses (20501, naming the line) a command of the data that a file of the type would
  // not hold: a job card line outside type 4; in types 2, 6 and 7 a record's form that is
  // not the set's form, and a reformat; in every type but 2 draft marks. The set's top
  // level node by node, or one node of it.
  void RefuseUnheld(qvDataFileType type);
  void RefuseUnheld(const qvDataNode* node, qvDataFileType type);

  qvDataFile* DataFile() const { return file_; }
  qvDataFileType FileType() const { return fileType_; }
  void FileType(qvDataFileType t) { fileType_ = t; }
  int RefExternalTemplate() const { return externalTemplate_; }
  void RefExternalTemplate(int on) { externalTemplate_ = on; }
  int MultipleForms() const { return multipleForms_; }
  void MultipleForms(int on) { multipleForms_ = on; }
  int Flatten() const { return flatten_; }
  void Flatten(int on) { flatten_ = on; }

  void Draft(qvDataStreamFile& stream, const qvString& word);
  void Draft(int32_t n, int on);
  int Draft(int32_t n) const;
  int32_t Draft() const { return drafts_.empty() ? 0 : drafts_.front() + 1; }
  const std::vector<int32_t>& DraftMarks() const { return drafts_; }

  qvDataSymbolSet* SymbolSet();
  void SymbolSet(qvDataSymbolSet* s);
  qvString CardData();
  qvString UserCardData();
  void CardData(const qvString& text);

  qvDataTrans* LookupTransaction(const qvString& name, int32_t n);
  qvDataTrans* FindTransaction(int32_t n);
  int32_t NumberOfTransactions(int = 0);
  void InsertBefore(uint32_t index, qvDataTrans* t);
  void AddAfter(uint32_t index, qvDataTrans* t);
  void Append(qvDataTrans* t);
  void Remove(qvDataTrans* t);
  qvDataNode* CurrentTransaction() const { return CurrentChild(); }
  void OneSubform();

 private:
  // The child index of the record at record position index; the child count past them.
  uint32_t RecordChildIndex(uint32_t index, int* found);
  // Reads the next node of the top level into the set (a draft line into its marks); 0 at
  // the end of the data.
  int ParseNext(qvDataStreamFile& stream);
  // Whether the head written before the children from from on were read no longer holds:
  // one of them, or a node below one, is a form, symbol set, fax, job card or reformat
  // (the head is written from them), or for type 4 a field QV_USER_CARD or QV_JOB_CARD
  // with a value; the set's symbol set was replaced; the set took draft marks or a form's
  // template (records are then written with their globals moved).
  int HeadChanged(uint32_t from, uint32_t symbolSets, qvDataFileType type);

  qvDataFile* file_;
  qvDataFileType fileType_ = kDataFileExplicit;
  int externalTemplate_ = 0;
  int multipleForms_ = 0;
  std::vector<int32_t> drafts_;
  int flatten_ = 0;
  int oneSubformDone_ = 0;
  // How many symbol sets the set was given, so that a replaced one is seen.
  uint32_t symbolSetsSet_ = 0;
  // Whether the parse has read a record: a plain "form" after one starts a record.
  int recordRead_ = 0;
};
