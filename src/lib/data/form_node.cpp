// The form command: the form (or form set) a data file is merged with, and what it does to
// later "form" commands of the same stream: after "formset" each starts a section (a form
// of the set), after "form" each starts a record.
#include "lib/data/command_nodes.h"
#include "lib/data/data_registry.h"
#include "lib/data/data_sect.h"
#include "lib/data/data_set.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_trans.h"
#include "lib/data/data_words.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

qvDataForm::qvDataForm(const qvRegObj&) { qvObj::Register(this); }

// Leaves the copying to the assignment, so a new member has to be added in one place only.
qvDataForm::qvDataForm(const qvDataForm& o) : qvDataNode() { *this = o; }

qvDataForm& qvDataForm::operator=(const qvDataForm& o) {
  qvDataNode::operator=(o);
  formName_ = o.formName_;
  originalName_ = o.originalName_;
  saveName_ = o.saveName_;
  inOriginalFile_ = o.inOriginalFile_;
  return *this;
}

qvDataNode* qvDataForm::CmdForm(qvDataStreamFile& stream, const qvString& word) {
  auto* form = new qvDataForm();
  form->LoadFromData(stream, word);
  return form;
}

// The registration changes the stream's registry, not this node, so it governs the form commands
// that come after this one. originalName_ keeps the text as read, while formName_ holds the user
// name derived from it.
void qvDataForm::LoadFromData(qvDataStreamFile& stream, const qvString& word) {
  stream.Read(originalName_);
  if (word == qvDataWords::FormSet())
    stream.Registry()->RegisterDataCommand(qvDataWords::Form(), qvDataSect::CmdDataSect);
  else
    stream.Registry()->RegisterDataCommand(qvDataWords::Form(), qvDataTrans::CmdDataTrans);
  formName_ = qvFileId(originalName_).UserName();
  // Turns a null name into an empty one, so formName_ is not null after loading.
  if (formName_.IsNull()) formName_ = qvString(u"");
  // The data named it: type 4, which keeps the data's commands, writes it again.
  inOriginalFile_ = 1;
}

// Moves a form that was read inside a transaction up to the data set, since Output writes several
// types only for a form directly under the set. It is taken out and its parent cleared before it
// is appended, so it does not stand in two lists.
void qvDataForm::PostProcess() {
  qvDataSet* set = DataSet();
  if (set && set->FileType() == kDataFileGroups) inOriginalFile_ = 1;
  qvIntDataNode* parent = Parent();
  if (parent && parent->IsTransaction() && set) {
    parent->removeNode(this);
    Parent(nullptr);
    set->appendNode(this);
  }
}

void qvDataForm::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  // The groups type goes by whether the data named the form; the other types go by saveName_.
  if (type == kDataFileGroups ? !inOriginalFile_ : !saveName_) return;
  qvFileId id(formName_);
  const qvString ext = id.Extension();
  // A "vtp" or "mdf" extension is dropped, so "order.mdf" is written as "order"; other extensions
  // stay.
  if (ext == qvString(u"vtp") || ext == qvString(u"mdf")) id.Extension(qvString(u""));
  const qvString name = id.UserName();
  if (type == kDataFileImplicit || type == kDataFileGroups || type == kDataFileLikeImplicit) {
    if (!Parent() || Parent()->Type() != qvDataType::kSet) return;
    const qvDataSet* set = DataSet();
    if (set && set->RefExternalTemplate()) {
      // name was taken earlier and is not affected: with an external template the same "order" is
      // written as "order.FST" after the formset word.
      id.Extension(qvString(u"FST"));
      stream.WriteCommandName(qvDataWords::FormSet() + qvString(u" "));
      stream.WriteNL(id.UserName());
    } else {
      stream.WriteCommandName(qvDataWords::Form());
      stream.WriteNL(qvString(u" ") + name);
    }
    return;
  }
  stream.WriteCommandName(qvDataWords::Form() + qvString(u" "));
  stream.WriteNL(name);
}

// Only formName_ is archived, after a version of 0. The original name and the two output flags are
// not, so Deserialize leaves them as they stand.
void qvDataForm::Serialize(qvStreamFile* f, unsigned long flags) const {
  f->BeginSerialize();
  qvArchObj::Serialize(f, flags);
  f->WriteNum(uint32_t{0});
  StringFileSave(formName_, f, 0);
  f->EndSerialize();
}

void qvDataForm::Deserialize(qvStreamFile* f) {
  f->BeginDeserialize();
  uint32_t version = 0;
  // Read to reach the name behind it; the value does not change how the rest is read.
  f->ReadNum(&version);
  StringFileRead(formName_, f);
  f->EndDeserialize();
}
