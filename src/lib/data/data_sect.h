// qvDataSect: a page, group or section of a record (the "section", "page" and "group"
// commands), and a form of a form set with its pages as sub-sections. Written per file
// type:
//
//   type 2        ^section NAME ... ^endsection
//   types 1, 5    ^page NAME (none for the first page of a record or a flattened one)
//   type 4        ^group [G_]NAME
//   form section  ^form NAME, in every type but 2
#pragma once

#include "lib/data/data_node.h"

class qvDataTrans;

class qvDataSect : public qvIntDataNode {
 public:
  qvDataSect() = default;
  explicit qvDataSect(const qvString& name) : qvIntDataNode(nullptr, name) {}
  qvDataSect(qvIntDataNode* parent, const qvString& name) : qvIntDataNode(parent, name) {}
  explicit qvDataSect(const qvRegObj&);
  // A deep copy: every child cloned.
  qvDataSect(const qvDataSect& other);
  qvDataSect& operator=(const qvDataSect&) = delete;

  qvObj* NewInstance() const override { return new qvDataSect(); }
  int IsDerivedFrom(uint16_t type) const override { return type == qvDataType::kSect || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return qvDataType::kSect; }
  qvDataNode* Clone() const override { return new qvDataSect(*this); }
  void PostProcess() override;
  void AddTokens(qvPtrArray<qvHTMLToken*>& tokens) override;
  int CheckName(const qvString& name, uint32_t hash) const override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  int32_t TransactionNumber() const override;
  int Terminator(const qvString& word, qvDataStreamFile& stream) const override;
  void OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const override;
  void OutputEndOfCommand(qvDataStreamFile& stream, qvDataFileType type) const override;

  static qvDataNode* CmdDataSect(qvDataStreamFile& stream, const qvString& word);

  int FormSection() const { return formSection_; }
  void FormSection(int on);
  int G_Prefix() const { return groupPrefix_; }
  void G_Prefix(int on) { groupPrefix_ = on; }
  int WriteOut() const { return writeOut_; }
  void WriteOut(int on) { writeOut_ = on; }
  // A section the record made for the fields that open it, under no command of the data:
  // written in type 4 without one.
  int Implicit() const { return implicit_; }
  void Implicit(int on) { implicit_ = on; }
  int UseDataGroupCommand() const { return dataGroup_; }
  void UseDataGroupCommand(int on) { dataGroup_ = on; }
  void NewParent(qvDataSect* p) { newParent_ = p; }

  void Append(qvDataNode* n) { appendNode(n); }
  void Remove(qvDataNode* n) { removeNode(n); }
  void InsertBefore(uint32_t index, qvDataNode* n) { insertBeforeNode(index, n); }
  void AddAfter(uint32_t index, qvDataNode* n) { addAfterNode(index, n); }
  void Move(qvIntDataNode* newParent) { moveNode(newParent); }
  uint32_t Occurrence();

  uint32_t NumberOfSubSections();
  uint32_t NumberOfFields() const;
  int32_t NodeIndex(qvDataNode* n) const;
  qvDataSect* SectionAt(uint32_t i) const;
  qvDataFieldNode* FieldAt(uint32_t i) const;
  int32_t FieldIndex(qvDataFieldNode* f) const;
  uint32_t FieldOccurrence(qvDataFieldNode* f) const;
  qvDataFieldNode* FindField(const qvString& name, uint32_t n) const;
  int32_t SectionIndex(qvDataSect* s) { return qvDataSectionIndex(*this, s); }
  uint32_t SectionOccurrence(qvDataSect* s) { return qvDataSectionOccurrence(*this, s); }
  qvDataSect* FindSection(const qvString& name, uint32_t n) { return qvDataFindSection(*this, name, n); }
  qvDataSect* LookupSubSection(const qvString& name, int32_t n, uint32_t hash);
  qvDataNode* LookupDataNode(uint32_t id) const { return qvDataLookupNode(*this, id); }

  // The lookups that sections and records share, over a node's section children.
  static uint32_t qvDataSectionCount(qvIntDataNode& node);
  static int32_t qvDataSectionIndex(qvIntDataNode& node, qvDataSect* s);
  static uint32_t qvDataSectionOccurrence(qvIntDataNode& node, qvDataSect* s);
  static qvDataSect* qvDataFindSection(qvIntDataNode& node, const qvString& name, uint32_t n);
  static qvDataSect* qvDataSectionAt(qvIntDataNode& node, uint32_t i);
  static qvDataSect* qvDataLookupSection(qvIntDataNode& node, const qvString& name, int32_t& n, uint32_t hash);
  static qvDataNode* qvDataLookupNode(const qvIntDataNode& node, uint32_t id);

 private:
  int formSection_ = 0;
  int groupPrefix_ = 1;
  qvDataSect* newParent_ = nullptr;
  int writeOut_ = 1;
  int dataGroup_ = 0;
  int implicit_ = 0;
};
