// The data set: parsing a whole stream, the draft marks, the job card text, the record
// operations that keep the draft marks in step, and one subform a record.
#include "lib/data/data_set.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/data/command_nodes.h"
#include "lib/data/data_field.h"
#include "lib/data/data_ids.h"
#include "lib/data/data_file.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/platform/fileid.h"

namespace {

// The fields whose first non-empty value a type 4 file's job card line is made of.
constexpr char16_t kUserCardField[] = u"QV_USER_CARD";
constexpr char16_t kJobCardField[] = u"QV_JOB_CARD";

int IsRecord(const qvDataNode* n) { return n->Type() == qvDataType::kTrans; }

// The value of the first field of a name whose value is not empty.
qvString FirstFieldValue(qvDataSet& set, const char16_t* name) {
  struct Search {
    qvString name;
    qvString value;
  } search{qvString(name), qvString(u"")};
  set.EnumFields(
      [](qvDataFieldNode* f, void* context) {
        auto* s = static_cast<Search*>(context);
        if (f->FieldName() != s->name || f->FieldData().IsEmpty()) return 1;
        s->value = f->FieldData();
        return 0;
      },
      &search);
  return search.value;
}

}  // namespace

qvDataSet::qvDataSet(const qvRegObj&) : file_(nullptr) { qvObj::Register(this); }

void qvDataSet::Parse(qvDataStreamFile& stream) {
  fileType_ = kDataFileExplicit;
  recordRead_ = 0;
  while (ParseNext(stream)) {
  }
  PostProcess();
}

int qvDataSet::ParseNext(qvDataStreamFile& stream) {
  const qvString word = stream.ReadNextCmd();
  if (word.IsEmpty()) return 0;
  if (word == qvDataWords::Draft()) {
    Draft(stream, word);
    return 1;
  }
  std::unique_ptr<qvDataNode> node;
  if (word == qvDataWords::Page() || word == qvDataWords::Group() || word == qvDataWords::Field() ||
      word == qvDataWords::Note() || word == qvDataWords::Global()) {
    if (word == qvDataWords::Group()) fileType_ = kDataFileGroups;
    else if (fileType_ == kDataFileExplicit) fileType_ = kDataFileImplicit;
    stream.UnReadCmd();
    node.reset(new qvDataTrans(stream));
  } else {
    qvDataFactory factory = stream.Registry()->LookupDataCommand(word);
    // A form named after a record is the form of the record that follows (as every later
    // "form" is): at the head it would move to before the records that print on another.
    if (factory == qvDataForm::CmdForm && recordRead_ && word == qvDataWords::Form()) {
      stream.Registry()->RegisterDataCommand(qvDataWords::Form(), qvDataTrans::CmdDataTrans);
      factory = qvDataTrans::CmdDataTrans;
    }
    node.reset(factory ? factory(stream, word) : new qvDataUnknownCmd(this, stream, word));
  }
  if (word == qvDataWords::FormSet()) {
    appendNode(node.release());
    auto* record = new qvDataTrans(this, qvString(u""));
    node.reset(record);
    record->qvDataObj::DataApplication(stream.DataApplication());
    record->Parse(stream);
  }
  if (!node) return 1;
  recordRead_ |= IsRecord(node.get());
  if (node->Type() == qvDataType::kJobCard) {
    qvString name;
    if (static_cast<qvDataJobCardNode*>(node.get())->CodePage(name)) {
      auto* symbols = new qvDataSymbolSet(name);
      stream.CharConverter(symbols->Converter());
      SymbolSet(symbols);
    }
    appendNode(node.release());
  } else if (node->Type() == qvDataType::kSymbolSet) {
    SymbolSet(static_cast<qvDataSymbolSet*>(node.release()));
  } else {
    appendNode(node.release());
  }
  return 1;
}

namespace {

// Whether node, or a node below it, is one that the head of a file of the type is written
// from (qvDataSet::OutputStartOfCommand).
int FeedsHead(qvDataNode* node, qvDataFileType type) {
  static const qvThreadSafeString userCard(kUserCardField), jobCard(kJobCardField);
  std::vector<qvDataNode*> todo{node};
  while (!todo.empty()) {
    qvDataNode* n = todo.back();
    todo.pop_back();
    const uint16_t t = n->Type();
    if (t == qvDataType::kForm || t == qvDataType::kSymbolSet || t == qvDataType::kFax || t == qvDataType::kJobCard ||
        t == qvDataType::kReformat)
      return 1;
    if (type == kDataFileGroups && n->IsField()) {
      const auto* f = static_cast<const qvDataFieldNode*>(n);
      if (!f->FieldData().IsEmpty() && (f->FieldName() == userCard || f->FieldName() == jobCard)) return 1;
    }
    if (qvIntDataNode* inner = n->AsInterior())
      for (uint32_t i = 0; i < inner->Children().Count(); ++i) todo.push_back(inner->Children()[i]);
  }
  return 0;
}

}  // namespace

int qvDataSet::HeadChanged(uint32_t from, uint32_t symbolSets, qvDataFileType type) {
  if (symbolSetsSet_ != symbolSets || !drafts_.empty() || RefExternalTemplate()) return 1;
  for (uint32_t i = from; i < Children().Count(); ++i)
    if (FeedsHead(Children()[i], type)) return 1;
  return 0;
}

int qvDataSet::ParseWriting(qvDataStreamFile& in, qvDataStreamFile& out, qvDataFileType type, int refuseUnheld) {
  fileType_ = kDataFileExplicit;
  recordRead_ = 0;
  if (Children().Count() != 1 || Children()[0]->Type() != qvDataType::kSymbolSet) return 0;
  // The head: the job cards, symbol sets and forms that begin the file (as every job file
  // begins) are read into the set first, which the head is written from; each command is
  // looked at before it is read, so that nothing else is read before the head is written.
  // An empty word ends the parse, as it ends ParseNext's (the lines after it are not read).
  bool ended = false;
  for (;;) {
    const qvString word = in.ReadNextCmd();
    if (word.IsEmpty()) {
      ended = true;
      break;
    }
    in.UnReadCmd();
    if (!(word == qvDataWords::Job() || word == qvDataWords::Form() || word == qvDataWords::SymbolSet())) break;
    const uint32_t from = Children().Count();
    if (!ParseNext(in)) {
      ended = true;
      break;
    }
    for (uint32_t i = from; i < Children().Count(); ++i) Children()[i]->PostProcess();
  }
  if (!drafts_.empty() || RefExternalTemplate()) return 0;
  for (uint32_t i = 1; i < Children().Count(); ++i) {
    const uint16_t t = Children()[i]->Type();
    if (t != qvDataType::kJobCard && t != qvDataType::kForm) return 0;
  }
  if (refuseUnheld) RefuseUnheld(type);
  // The symbol set the head named writes the whole file, as it does once the tree is read.
  const uint32_t symbolSets = symbolSetsSet_;
  if (qvDataSymbolSet* symbols = SymbolSet()) out.CharConverter(symbols->Converter());
  OutputStartOfCommand(out, type);
  // As Output writes the children the head was not written from.
  for (uint32_t i = 1; i < Children().Count(); ++i)
    if (Children()[i]->Type() != qvDataType::kForm) Children()[i]->Output(out, type);
  int recordWritten = 0;
  while (!ended) {
    const uint32_t from = Children().Count();
    if (!ParseNext(in)) break;
    for (uint32_t i = from; i < Children().Count(); ++i) Children()[i]->PostProcess();
    if (HeadChanged(from, symbolSets, type)) return 0;
    int record = 0;
    for (uint32_t i = from; i < Children().Count(); ++i) {
      if (refuseUnheld) RefuseUnheld(Children()[i], type);
      Children()[i]->Output(out, type);
      record |= IsRecord(Children()[i]);
    }
    while (Children().Count() > from) delete Children().Last();
    // An empty record stands for the first one written, so that every record after it
    // knows that it is not the first (which writes no separator).
    if (record && !recordWritten) {
      recordWritten = 1;
      appendNode(new qvDataTrans(this, qvString(u"")));
    }
  }
  OutputEndOfCommand(out, type);
  return 1;
}

namespace {

[[noreturn]] void RefuseLine(const qvString& word, const qvString& rest, qvDataFileType type) {
  qvString line = qvString(u"^") + word;
  if (!rest.IsEmpty()) line += qvString(u" ") + rest;
  QvExThrow(qvFormat(qvDataMsg::kUnheldCommand) << line << int32_t{type});
}

int IsXmlType(qvDataFileType type) { return type == kDataFileXML || type == kDataFileXMLOneSubform; }

}  // namespace

void qvDataSet::RefuseUnheld(qvDataFileType type) {
  if (type != kDataFileExplicit && !drafts_.empty()) {
    qvString marks(u"");
    for (int32_t m : drafts_) {
      qvString n;
      n.Number(m + 1);
      marks += (marks.IsEmpty() ? qvString(u"") : qvString(u" ")) + n;
    }
    RefuseLine(qvDataWords::Draft(), marks, type);
  }
  for (uint32_t i = 0; i < Children().Count(); ++i) RefuseUnheld(Children()[i], type);
}

void qvDataSet::RefuseUnheld(const qvDataNode* node, qvDataFileType type) {
  if (type == kDataFileArchive) return;  // the archive keeps the tree as it is
  const uint16_t t = node->Type();
  if (t == qvDataType::kJobCard && type != kDataFileGroups)
    RefuseLine(qvDataWords::Job(), static_cast<const qvDataJobCardNode*>(node)->Data(), type);
  if (type != kDataFileExplicit && !IsXmlType(type)) return;
  if (t == qvDataType::kReformat)
    RefuseLine(qvDataWords::Reformat(), static_cast<const qvDataReformat*>(node)->ReformatOption(), type);
  if (t != qvDataType::kTrans) return;
  // One form is held, at the head: a record's own is held where it is that one.
  const qvString& form = static_cast<const qvDataTrans*>(node)->FormName();
  if (form.IsEmpty()) return;
  auto* head = static_cast<qvDataForm*>(const_cast<qvDataSet*>(this)->LookupType(qvDataType::kForm, 1));
  if (!head || qvFileId(head->FormName()).UserName().CompareNoCase(qvFileId(form).UserName()) != 0)
    RefuseLine(qvDataWords::Form(), form, type);
}

void qvDataSet::Draft(qvDataStreamFile& stream, const qvString&) {
  qvString rest;
  stream.Read(rest);
  const qvString delimiters(u" ,;\t");
  qvString token;
  uint32_t pos = 0;
  while (rest.GetToken(delimiters, token, pos)) {
    int32_t n = 0;
    if (token.Number(&n, 10) && n > 0) Draft(n, 1);
  }
}

void qvDataSet::Draft(int32_t n, int on) {
  if (n < 1) return;
  const auto at = std::find(drafts_.begin(), drafts_.end(), n - 1);
  if (on && at == drafts_.end()) drafts_.push_back(n - 1);
  if (!on && at != drafts_.end()) drafts_.erase(at);
}

int qvDataSet::Draft(int32_t n) const { return std::find(drafts_.begin(), drafts_.end(), n - 1) != drafts_.end(); }

qvDataSymbolSet* qvDataSet::SymbolSet() { return static_cast<qvDataSymbolSet*>(LookupType(qvDataType::kSymbolSet, 1)); }

void qvDataSet::SymbolSet(qvDataSymbolSet* s) {
  if (!s) return;
  ++symbolSetsSet_;
  if (qvDataSymbolSet* old = SymbolSet()) {
    if (old->Parent()) old->Parent()->removeNode(old);
    old->Parent(nullptr);
    delete old;
  }
  insertBeforeNode(0, s);
}

qvString qvDataSet::UserCardData() { return FirstFieldValue(*this, kUserCardField); }

qvString qvDataSet::CardData() {
  auto* card = static_cast<qvDataJobCardNode*>(LookupType(qvDataType::kJobCard, 1));
  qvString text = card ? card->Data() : qvString(u"");
  const qvString value = FirstFieldValue(*this, kJobCardField);
  uint32_t at = 0;
  if (!value.IsEmpty() && !text.FindNoCase(value, at, 0)) text += qvString(u" ") + value;
  return text;
}

void qvDataSet::CardData(const qvString& text) {
  if (auto* card = static_cast<qvDataJobCardNode*>(LookupType(qvDataType::kJobCard, 1))) card->Data(text);
  else if (!text.IsEmpty()) appendNode(new qvDataJobCardNode(text));
}

qvDataTrans* qvDataSet::LookupTransaction(const qvString& name, int32_t n) {
  const uint32_t hash = HashName(name);
  qvDataNodeIter it(this);
  for (qvDataNode* c = it.First(); c; c = it.Next())
    if (IsRecord(c) && c->CheckName(name, hash) && --n == 0) return static_cast<qvDataTrans*>(c);
  return nullptr;
}

qvDataTrans* qvDataSet::FindTransaction(int32_t n) {
  if (n < 0) return nullptr;
  qvDataNodeIter it(this);
  for (qvDataNode* c = it.First(); c; c = it.Next())
    if (IsRecord(c) && n-- == 0) return static_cast<qvDataTrans*>(c);
  return nullptr;
}

int32_t qvDataSet::NumberOfTransactions(int) {
  int32_t count = 0;
  qvDataNodeIter it(this);
  for (qvDataNode* c = it.First(); c; c = it.Next()) count += IsRecord(c);
  return count;
}

uint32_t qvDataSet::RecordChildIndex(uint32_t index, int* found) {
  uint32_t records = 0;
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    if (!IsRecord(Children()[i])) continue;
    if (records++ == index) {
      *found = 1;
      return i;
    }
  }
  *found = 0;
  return Children().Count();
}

void qvDataSet::InsertBefore(uint32_t index, qvDataTrans* t) {
  int found = 0;
  const uint32_t at = RecordChildIndex(index, &found);
  if (found) insertBeforeNode(at, t);
  else appendNode(t);
  for (int32_t& m : drafts_)
    if (m >= static_cast<int32_t>(index)) ++m;
}

void qvDataSet::AddAfter(uint32_t index, qvDataTrans* t) {
  int found = 0;
  const uint32_t at = RecordChildIndex(index, &found);
  if (found) addAfterNode(at, t);
  else appendNode(t);
  for (int32_t& m : drafts_)
    if (m >= static_cast<int32_t>(index) + 1) ++m;
}

void qvDataSet::Append(qvDataTrans* t) { appendNode(t); }

void qvDataSet::Remove(qvDataTrans* t) {
  const int32_t k = t->Number() - 1;
  removeNode(t);
  if (k < 0) return;
  drafts_.erase(std::remove(drafts_.begin(), drafts_.end(), k), drafts_.end());
  for (int32_t& m : drafts_)
    if (m > k) --m;
}

void qvDataSet::OutputStartOfCommand(qvDataStreamFile& stream, qvDataFileType type) const {
  auto* self = const_cast<qvDataSet*>(this);
  if (type == kDataFileGroups) {
    const qvString user = self->UserCardData();
    const qvString card = user.IsEmpty() ? self->CardData() : qvString(u"");
    if (!user.IsEmpty()) {
      stream.WriteNL(user);
    } else if (!card.IsEmpty()) {
      stream.WriteCommandName(qvDataWords::Job() + qvString(u" "));
      stream.WriteNL(card);
    }
  }
  std::unique_ptr<qvDataSymbolSet> temporary;
  qvDataSymbolSet* symbols = self->SymbolSet();
  if (!symbols) {
    temporary = std::make_unique<qvDataSymbolSet>();
    symbols = temporary.get();
  }
  if (type == kDataFileExplicit) {
    if (!drafts_.empty()) {
      stream.WriteCommandName(qvString(u"Draft"));
      qvString marks(u"");
      for (int32_t m : drafts_) {
        qvString n;
        n.Number(m + 1);
        marks += qvString(u" ") + n;
      }
      stream.WriteNL(marks);
    }
    symbols->Output(stream, type);
  }
  // Type 4 names the code page right after the card, as job files do: the lines after it
  // (a form's name too) are read in it.
  if (type == kDataFileGroups) symbols->Output(stream, type);
  for (uint32_t i = 0; i < Children().Count(); ++i)
    if (Children()[i]->Type() == qvDataType::kFax) Children()[i]->Output(stream, type);
  if (qvDataNode* form = self->LookupType(qvDataType::kForm, 1)) form->Output(stream, type);
  if (qvDataNode* reformat = self->LookupType(qvDataType::kReformat, 1))
    static_cast<qvDataReformat*>(reformat)->OutputToFile(stream, type);
  if (type != kDataFileExplicit && type != kDataFileGroups) symbols->Output(stream, type);
}

void qvDataSet::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  OutputStartOfCommand(stream, type);
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    const uint16_t t = Children()[i]->Type();
    if (t != qvDataType::kForm && t != qvDataType::kSymbolSet && t != qvDataType::kFax)
      Children()[i]->Output(stream, type);
  }
  OutputEndOfCommand(stream, type);
}

void qvDataSet::OneSubform() {
  if (oneSubformDone_) return;
  qvDataForm* form = file_ ? file_->LookupDataForm() : static_cast<qvDataForm*>(LookupType(qvDataType::kForm, 1));
  qvString name = form ? qvFileId(form->FormName()).FileName() : qvString(u"");
  const qvCharConverter* conv = qvCharConverter::Default();
  while (!name.IsEmpty() && !conv->IsAlpha(name[0])) name.Swallow(0, 1);
  for (uint32_t i = name.Length(); i-- > 0;)
    if (!conv->IsAlnum(name[i]) && name[i] != u'_') name.Swallow(i, 1);
  if (name.IsEmpty()) name = qvDataWords::DefaultSubform();
  for (uint32_t i = 0; i < Children().Count(); ++i)
    if (IsRecord(Children()[i])) static_cast<qvDataTrans*>(Children()[i])->OneSubform(name);
  oneSubformDone_ = 1;
}
