// qvDataFieldNode: one named value of a record, the "field" command and the value lines
// after it, with the state form filling keeps per field; qvDataGlobal: a field of the
// whole record (the "global" command), which carries only a name and a value.
//
// A field's group of command lines, as read and (type 2) written:
//
//   ^field NAME           the name, legalized unless names are kept as read
//   value lines ...
//   ^comment TEXT         optional; "^graph TEXT" makes the value instead
//   ^fieldflags T T ...   the flag tokens (type 2 only)
//
// Archive record of a field: { [type id] | node record | value | 12 signed flags |
// lock, kind (unsigned) | protect set, invisible set, validation override (signed) |
// 1 and the foreign node's record, or 0 }. A global: { [type id] | field record |
// version 1 | value }.
#pragma once

#include "lib/data/data_node.h"

class qvDataFieldNode : public qvDataNode {
 public:
  qvDataFieldNode() = default;
  explicit qvDataFieldNode(const qvString& name) : qvDataNode(nullptr, name) {}
  explicit qvDataFieldNode(const qvRegObj&);
  // Copies every member but the comment and the name as read; the foreign node is cloned.
  qvDataFieldNode(const qvDataFieldNode& o);
  qvDataFieldNode& operator=(const qvDataFieldNode& o);
  ~qvDataFieldNode() override;

  qvObj* NewInstance() const override { return new qvDataFieldNode(); }
  int IsDerivedFrom(uint16_t type) const override { return type == qvDataType::kField || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return qvDataType::kField; }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  int EnumFields(int (*fn)(qvDataFieldNode*, void*), void* context) override { return fn(this, context); }
  qvDataFieldNode* lookupField(const qvString& name, uint32_t hash, int32_t& n) override;
  qvDataNode* Clone() const override { return new qvDataFieldNode(*this); }
  int IsField() const override { return 1; }
  void AddTokens(qvPtrArray<qvHTMLToken*>& tokens) override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  virtual int32_t OccurrenceNumber() const { return 0; }

  static qvDataNode* CmdField(qvDataStreamFile& stream, const qvString& word);
  static qvDataNode* CmdInline(qvDataStreamFile& stream, const qvString& word);
  // A flag line that follows no field (one after a field is read by CmdField): refused.
  [[noreturn]] static qvDataNode* CmdStrayFlags(qvDataStreamFile& stream, const qvString& word);
  static qvDataNode* CmdGlobal(qvDataStreamFile& stream, const qvString& word);

  // The name as read while names are kept as read, else the stored name.
  const qvString& FieldName() const;
  void FieldName(const qvString& name);
  const qvString& OriginalFieldName() const;
  int FieldNameModified() const { return nameModified_; }
  // The name as the data have it: stored legalized (unless original names are kept), and
  // marked modified with the name read kept when legalizing changed it.
  void NameAsRead(const qvString& asRead);
  void FieldNameModified(int v);
  const qvString& FieldData() const { return value_; }
  void FieldData(const qvString& v);
  const qvString& Comment() const { return comment_; }
  void Comment(const qvString& c) { comment_ = c; }
  qvDataNode* FieldForeignNode() const { return foreign_; }
  // Takes the node; the old one goes.
  void FieldForeignNode(qvDataNode* node);

  int FieldProtect() const { return protect_; }
  void FieldProtect(int v) { protect_ = v, protectSet_ = 1; }
  int FieldProtectedSet() const { return protectSet_; }
  int FieldInvisible() const { return invisible_; }
  void FieldInvisible(int v) { invisible_ = v, invisibleSet_ = 1; }
  void FieldInvisibleState(int v) { invisible_ = v; }
  int FieldInvisibleSet() const { return invisibleSet_; }
  int FieldCalcOverride() const { return calcOverride_; }
  void FieldCalcOverride(int v);
  int FieldCalcOverridden() const { return calcOverridden_; }
  void FieldCalcOverridden(int v);
  int FieldMandatory() const { return mandatory_; }
  void FieldMandatory(int v);
  int FieldMandOverride() const { return mandOverride_; }
  void FieldMandOverride(int v);
  int FieldMandOverridden() const { return mandOverridden_; }
  void FieldMandOverridden(int v);
  int FieldValidOverride() const { return validOverride_; }
  void FieldValidOverride(int v);
  int FieldValidOverridden() const { return validOverridden_; }
  void FieldValidOverridden(int v);
  int FieldModify() const { return modify_; }
  void FieldModify(int v) { modify_ = v; }
  int FieldAllowFontChanges() const { return fontChanges_; }
  void FieldAllowFontChanges(int v) { fontChanges_ = v; }
  int FieldTemporary() const { return temporary_; }
  void FieldTemporary(int v) { temporary_ = v; }
  int FieldDefCalcExec() const { return defCalc_; }
  void FieldDefCalcExec(int v) { defCalc_ = v; }
  uint32_t FieldLock() const { return lock_; }
  void FieldLock(uint32_t v) { lock_ = v; }
  uint32_t FieldFldType() const { return kind_; }
  void FieldFldType(uint32_t v) { kind_ = v; }
  int IsXMLAttribute() const { return xmlAttribute_; }
  void IsXMLAttribute(int v) { xmlAttribute_ = v; }

  // The flag tokens that apply, in their written order.
  qvString FlagTokens() const;
  // Applies a blank-separated list of flag tokens.
  void ApplyFlagTokens(const qvString& list);

 protected:
  qvDataFieldNode(qvIntDataNode* parent, const qvString& name) : qvDataNode(parent, name) {}
  // The field's own archive record (what Serialize writes), for the global's record.
  void SaveField(qvStreamFile* f, unsigned long flags) const;
  void ReadField(qvStreamFile* f);

 private:
  void CopyFrom(const qvDataFieldNode& o);
  void WriteValue(qvDataStreamFile& stream, qvDataFileType type) const;

  qvDataNode* foreign_ = nullptr;
  qvString value_{u""};
  qvString comment_{u""};
  int protect_ = 0;
  int protectSet_ = 0;
  int invisible_ = 0;
  int invisibleSet_ = 0;
  int calcOverride_ = 0;
  int calcOverridden_ = 0;
  int mandatory_ = 0;
  int mandOverride_ = 0;
  int mandOverridden_ = 0;
  int validOverride_ = 0;
  int validOverridden_ = 0;
  int modify_ = 1;
  int fontChanges_ = 0;
  int temporary_ = 0;
  int defCalc_ = 1;
  uint32_t lock_ = 0;
  uint32_t kind_ = 7;
  int nameModified_ = 0;
  int xmlAttribute_ = 0;
  mutable qvString original_{u""};
  mutable uint32_t originalHash_ = 0;
  // The name as it stood in the data, kept beside the legalized one so that the original
  // comes back exactly whatever it held.
  qvString readName_{u""};
};

class qvDataGlobal : public qvDataFieldNode {
 public:
  qvDataGlobal() = default;
  explicit qvDataGlobal(const qvString& name) : qvDataFieldNode(name) {}
  qvDataGlobal(const qvDataGlobal& o) = default;
  qvDataGlobal& operator=(const qvDataGlobal& o) = default;

  qvObj* NewInstance() const override { return new qvDataGlobal(); }
  uint16_t Type() const override { return qvDataType::kGlobal; }
  void Deserialize(qvStreamFile* f) override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  qvDataNode* Clone() const override { return new qvDataGlobal(*this); }
  int IsGlobal() const override { return 1; }
  void PostProcess() override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
};
