// qvDataTrans: one record of a data file. It ends at "eject" (consumed), "transaction",
// "page 1" once it has a page, "form" once it has a page, or the end of the data; loose
// fields go into an implicit first page named 1. Written per file type:
//
//   type 2           ^transaction [NAME]
//   types 1, 5       ^eject before every record but the first
//   type 4           ^page 1 before every record but the first
//   a named form     ^form NAME first, in every type but 2
#pragma once

#include "lib/data/data_sect.h"

class qvDataGlobal;
class qvDataSet;

class qvDataTrans : public qvIntDataNode {
 public:
  qvDataTrans() = default;
  explicit qvDataTrans(const qvString& name) : qvIntDataNode(nullptr, name) {}
  qvDataTrans(qvDataSet* parent, const qvString& name);
  // A record read from the stream at its current place.
  explicit qvDataTrans(qvDataStreamFile& stream);
  explicit qvDataTrans(const qvRegObj&);
  qvDataTrans(const qvDataTrans&) = delete;
  qvDataTrans& operator=(const qvDataTrans&) = delete;

  qvObj* NewInstance() const override { return new qvDataTrans(); }
  uint16_t Type() const override { return qvDataType::kTrans; }
  int IsTransaction() const override { return 1; }
  void AddTokens(qvPtrArray<qvHTMLToken*>& tokens) override;
  void Load(qvDataStreamFile& stream, const qvFilePosition& position) override;
  void UnLoad(qvDataStreamFile& stream) override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  int32_t TransactionNumber() const override { return Number(); }
  void Parse(qvDataStreamFile& stream) override;
  int Terminator(const qvString& word, qvDataStreamFile& stream) const override;
  void OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const override;

  static qvDataNode* CmdDataTrans(qvDataStreamFile& stream, const qvString& word);

  // 1-based among the records of its data set; -1 outside one.
  int32_t Number() const;
  const qvString& FormName() const { return formName_; }
  void FormName(const qvString& name) { formName_ = name; }
  qvDataSect* CurrentSection();
  qvDataSect* CurrentSection(qvDataSect* s);
  qvDataTrans* loadTrans();
  qvDataTrans* operator->() { return loadTrans(); }
  qvDataTrans* operator*() { return loadTrans(); }

  void Append(qvDataSect* s) { appendNode(s); }
  void Remove(qvDataSect* s) { removeNode(s); }
  void InsertBefore(uint32_t index, qvDataSect* s) { insertBeforeNode(index, s); }
  void AddAfter(uint32_t index, qvDataSect* s) { addAfterNode(index, s); }
  uint32_t NumberOfSections() { return qvDataSect::qvDataSectionCount(*this); }
  qvDataSect* SectionAt(uint32_t i) { return qvDataSect::qvDataSectionAt(*this, i); }
  int32_t SectionIndex(qvDataSect* s) { return qvDataSect::qvDataSectionIndex(*this, s); }
  uint32_t SectionOccurrence(qvDataSect* s) { return qvDataSect::qvDataSectionOccurrence(*this, s); }
  qvDataSect* FindSection(const qvString& name, uint32_t n) { return qvDataSect::qvDataFindSection(*this, name, n); }
  qvDataNode* LookupDataNode(uint32_t id) const { return qvDataSect::qvDataLookupNode(*this, id); }
  qvDataSect* LookupSection(const qvString& name, int32_t n) {
    return qvDataSect::qvDataLookupSection(*this, name, n, HashName(name));
  }

  uint32_t NumberOfGlobals() const;
  qvDataGlobal* GlobalAt(uint32_t i) const;
  qvDataGlobal* LookupGlobal(const qvString& name, int32_t n) const;
  void RemoveGlobal(qvDataGlobal* g);
  // Among the leading globals, in front of the first section.
  void Append(qvDataGlobal* g);

  // Folds every page into one section named name, each page's nodes behind a page marker.
  void OneSubform(const qvString& name);

 private:
  int HasSection() const;
  int IsFirstOfSet() const;

  qvString formName_;
};
