// The leaf nodes of commands that steer the job rather than carry values: form (and form
// set), job card, page marker, prefix, reformat, symbol set, comment, fax and commands the
// library does not know. Each is read whole by its factory and written back by Output:
//
//   ^form NAME | ^formset NAME.FST   ^prefix C          ^reformat OPTION
//   ^symbolset CODEPAGE              ^comment TEXT      ^fax DETAILS
//   ^WORD REST followed by its lines, as read, for an unknown command
//
// Archive records: form { [type id] | 0 | form name }; reformat { [type id] | 1 }; fax
// { node record | details }; unknown command { node record | word | rest | lines }; the
// others the node record only.
#pragma once

#include <memory>

#include "lib/core/charconv.h"
#include "lib/data/data_node.h"

class qvDataForm : public qvDataNode {
 public:
  qvDataForm() = default;
  explicit qvDataForm(const qvString& formName) : formName_(formName) {}
  explicit qvDataForm(const qvRegObj&);
  qvDataForm(const qvDataForm& o);
  qvDataForm& operator=(const qvDataForm& o);

  qvObj* NewInstance() const override { return new qvDataForm(); }
  uint16_t Type() const override { return qvDataType::kForm; }
  void PostProcess() override;
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  static qvDataNode* CmdForm(qvDataStreamFile& stream, const qvString& word);

  const qvString& FormName() const { return formName_; }
  void FormName(const qvString& n) { formName_ = n; }
  const qvString& OriginalName() const { return originalName_.IsEmpty() ? formName_ : originalName_; }
  int SaveName() const { return saveName_; }
  void SaveName(int on) { saveName_ = on; }
  int InOriginalFile() const { return inOriginalFile_; }
  void InOriginalFile(int on) { inOriginalFile_ = on; }

 protected:
  void LoadFromData(qvDataStreamFile& stream, const qvString& word);

 private:
  qvString formName_{u""};
  qvString originalName_{u""};
  int saveName_ = 1;
  int inOriginalFile_ = 0;
};

class qvDataJobCardNode : public qvDataNode {
 public:
  qvDataJobCardNode() = default;
  explicit qvDataJobCardNode(const qvString& text) : text_(text) {}
  qvDataJobCardNode(const qvDataJobCardNode& o) : qvDataNode() { *this = o; }
  qvDataJobCardNode& operator=(const qvDataJobCardNode& o);

  qvObj* NewInstance() const override { return new qvDataJobCardNode(); }
  int IsDerivedFrom(uint16_t type) const override { return type == qvDataType::kJobCard || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return qvDataType::kJobCard; }
  // The data set writes the job card line at the head of the file.
  void Output(qvDataStreamFile&, qvDataFileType) const override {}

  static qvDataNode* CmdCard(qvDataStreamFile& stream, const qvString& word);

  qvString Data() const { return text_; }
  void Data(const qvString& t) { text_ = t; }
  // The code page that the " -ass" option names: 1 and its name; 0 without the option;
  // 16465 for a number the table does not hold.
  int CodePage(qvString& name) const;

 private:
  qvString text_{u""};
};

class qvDataPage : public qvDataNode {
 public:
  qvDataPage() = default;
  explicit qvDataPage(const qvString& name) : qvDataNode(nullptr, name) {}
  // A prototype constructor that registers nothing: archives cannot name page markers.
  explicit qvDataPage(const qvRegObj&) {}
  qvDataPage(const qvDataPage& o) : qvDataNode() { qvDataNode::operator=(o); }
  qvDataPage& operator=(const qvDataPage& o) = default;

  qvObj* NewInstance() const override { return new qvDataPage(); }
  int IsDerivedFrom(uint16_t type) const override { return type == qvDataType::kPage || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return qvDataType::kPage; }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void AddTokens(qvPtrArray<qvHTMLToken*>& tokens) override;
};

class qvDataPrefix : public qvDataNode {
 public:
  qvDataPrefix() = default;
  explicit qvDataPrefix(const char16_t& c) : prefix_(c) {}
  qvDataPrefix(const qvDataPrefix& o) : qvDataNode() { *this = o; }
  qvDataPrefix& operator=(const qvDataPrefix& o) {
    qvDataNode::operator=(o);
    prefix_ = o.prefix_;
    return *this;
  }

  qvObj* NewInstance() const override { return new qvDataPrefix(); }
  uint16_t Type() const override { return qvDataType::kPrefix; }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  const char16_t& Prefix() const { return prefix_; }
  void Prefix(const char16_t& c) { prefix_ = c; }

 private:
  char16_t prefix_ = u'^';
};

class qvDataReformat : public qvDataNode {
 public:
  qvDataReformat() = default;
  explicit qvDataReformat(const qvString& option) : option_(option) {}
  qvDataReformat(const qvDataReformat& o) : qvDataNode() { *this = o; }
  qvDataReformat& operator=(const qvDataReformat& o) {
    qvDataNode::operator=(o);
    option_ = o.option_;
    return *this;
  }

  qvObj* NewInstance() const override { return new qvDataReformat(); }
  uint16_t Type() const override { return qvDataType::kReformat; }
  // The data set writes the option at the head of the file (OutputToFile).
  void Output(qvDataStreamFile&, qvDataFileType) const override {}
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  static qvDataNode* CmdReformat(qvDataStreamFile& stream, const qvString& word);
  void OutputToFile(qvDataStreamFile& stream, qvDataFileType type) const;
  const qvString& ReformatOption() const { return option_; }
  void ReformatOption(const qvString& o) { option_ = o; }

 private:
  qvString option_{u""};
};

class qvDataSymbolSet : public qvDataNode {
 public:
  // The code page of the process's default converter.
  qvDataSymbolSet();
  // 16465 when the converter does not know the name.
  explicit qvDataSymbolSet(const qvString& codePage);
  // The prototype: registered, with no converter of its own until one is set.
  explicit qvDataSymbolSet(const qvRegObj&);
  // A copy has a converter of its own for the same code page.
  qvDataSymbolSet(const qvDataSymbolSet& o);
  qvDataSymbolSet& operator=(const qvDataSymbolSet& o);

  qvObj* NewInstance() const override { return new qvDataSymbolSet(); }
  uint16_t Type() const override { return qvDataType::kSymbolSet; }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;

  static qvDataNode* CmdSymbolSet(qvDataStreamFile& stream, const qvString& word);
  // Replaces the converter; 16465 (and the old converter kept) for an unknown name.
  void CodePage(const qvString& name);
  qvString CodePage() const;
  const qvCharConverter* Converter() const { return converter_.get(); }
  // A set the reader took for data that named none: the data are written in it again, as
  // the bytes they were read from, without a symbol set line, so that every reader reads
  // the file written as it read the one read (the print agent by its own default).
  void Implied(int on) { implied_ = on; }
  int Implied() const { return implied_; }

 private:
  std::unique_ptr<qvCharConverter> converter_;
  int implied_ = 0;
};

class qvDataComment : public qvDataNode {
 public:
  qvDataComment() = default;
  explicit qvDataComment(const qvString& text) : text_(text) {}
  explicit qvDataComment(const qvRegObj&);
  qvDataComment(const qvDataComment& o) : qvDataNode() { *this = o; }
  qvDataComment& operator=(const qvDataComment& o) {
    qvDataNode::operator=(o);
    text_ = o.text_;
    return *this;
  }

  qvObj* NewInstance() const override { return new qvDataComment(); }
  uint16_t Type() const override { return qvDataType::kComment; }
  qvDataNode* Clone() const override { return new qvDataComment(*this); }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void AddTokens(qvPtrArray<qvHTMLToken*>& tokens) override;

  static qvDataNode* CmdComment(qvDataStreamFile& stream, const qvString& word);
  // Writes the comment command with text as the reader reads it back, every line kept
  // (also a comment that follows a field).
  static void WriteCommand(qvDataStreamFile& stream, const qvString& text);
  const qvString& CommentText() const { return text_; }
  void CommentText(const qvString& t) { text_ = t; }

 private:
  qvString text_{u""};
};

class qvDataFax : public qvDataNode {
 public:
  qvDataFax() = default;
  qvDataFax(const qvDataFax& o) : qvDataNode() { *this = o; }
  qvDataFax& operator=(const qvDataFax& o) {
    qvDataNode::operator=(o);
    details_ = o.details_;
    return *this;
  }

  qvObj* NewInstance() const override { return new qvDataFax(); }
  uint16_t Type() const override { return qvDataType::kFax; }
  qvDataNode* Clone() const override { return new qvDataFax(*this); }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  static qvDataNode* CmdFax(qvDataStreamFile& stream, const qvString& word);
  const qvString& FaxDetails() const { return details_; }
  void FaxDetails(const qvString& d) { details_ = d; }

 private:
  qvString details_{u""};
};

class qvDataUnknownCmd : public qvDataNode {
 public:
  qvDataUnknownCmd() = default;
  // Reads the rest of the command line and the lines after it.
  qvDataUnknownCmd(qvIntDataNode* parent, qvDataStreamFile& stream, const qvString& word);
  qvDataUnknownCmd(const qvString& word, const qvString& rest, const qvString& lines)
      : word_(word), rest_(rest), lines_(lines) {}
  explicit qvDataUnknownCmd(const qvRegObj&);
  qvDataUnknownCmd(const qvDataUnknownCmd& o) : qvDataNode() { *this = o; }
  qvDataUnknownCmd& operator=(const qvDataUnknownCmd& o) {
    qvDataNode::operator=(o);
    word_ = o.word_, rest_ = o.rest_, lines_ = o.lines_;
    return *this;
  }

  qvObj* NewInstance() const override { return new qvDataUnknownCmd(); }
  uint16_t Type() const override { return qvDataType::kUnknownCmd; }
  qvDataNode* Clone() const override { return new qvDataUnknownCmd(*this); }
  void Output(qvDataStreamFile& stream, qvDataFileType type) const override;
  void Serialize(qvStreamFile* f, unsigned long flags) const override;
  void Deserialize(qvStreamFile* f) override;

  const qvString& Word() const { return word_; }
  const qvString& Rest() const { return rest_; }
  const qvString& Lines() const { return lines_; }

 private:
  qvString word_{u""};
  qvString rest_{u""};
  qvString lines_{u""};
};
