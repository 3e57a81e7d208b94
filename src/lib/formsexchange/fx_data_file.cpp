// Reading the mail fields of a form's data file and writing back what sending changes.
#include "lib/formsexchange/fx_data_file.h"

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/security.h"

namespace {

// The conflict id is raised when the field turns up again with a different value. The codes up to
// qvFxMailForm also serve as indexes into the text table of ProcessFieldNode.
struct FieldRow {
  const char16_t* name;
  qvFxFieldCode code;
  uint16_t conflict;
};

// The first row that matches wins.
constexpr FieldRow kFields[] = {
    {u"to", qvFxTo, 24689},           {u"qv_to", qvFxTo, 24689},
    {u"cc", qvFxCc, 24690},           {u"bcc", qvFxBcc, 24691},
    {u"from", qvFxFrom, 24693},       {u"subject", qvFxSubject, 24701},
    {u"attachments", qvFxAttachments, 24694}, {u"track_to", qvFxTrackTo, 24692},
    {u"search_key_1", qvFxSearchKey1, 24695}, {u"search_key_2", qvFxSearchKey2, 24696},
    {u"search_key_3", qvFxSearchKey3, 24697}, {u"search_key_4", qvFxSearchKey4, 24698},
    {u"mail_form", qvFxMailForm, 24699},      {u"send_index", qvFxSendIndex, 24700},
    {u"priority", qvFxPriority, 24702},       {u"save_send", qvFxSaveSend, 24703},
    {u"read_receipt", qvFxReadReceipt, 24704}, {u"text_message", qvFxTextMessage, 24705},
};

const FieldRow* RowOf(const qvString& name) {
  for (const FieldRow& row : kFields)
    if (name == qvString(row.name)) return &row;
  return nullptr;
}

// "yes" cut to the value's length: y, Ye and YES mean yes.
int MeansYes(const qvString& value) {
  const qvString yes(u"yes");
  // For "Ye" the comparison is with "ye"; "yess" is longer than "yes" and means no. An empty value
  // would pass as yes, which is why ProcessFlag drops empty values before calling this.
  return value.Length() <= yes.Length() && value == yes.Substring(0, value.Length());
}

int ProcessOne(qvDataFieldNode* node, void* self) {
  static_cast<qvFxDataFile*>(self)->ProcessFieldNode(node);
  return 1;
}

// The context that UpdateForSend hands to UpdateIndex: the new index as unpadded digits, and
// whether at least one field was rewritten.
struct SendIndexUpdate {
  qvString text;
  int changed = 0;
};

int UpdateIndex(qvDataFieldNode* node, void* context) {
  if (!(node->FieldName() == qvString(u"send_index"))) return 1;
  qvString value = static_cast<SendIndexUpdate*>(context)->text;
  // The old width is a minimum: with index 12, a field holding "0007" becomes "0012", and one
  // holding "7" becomes "12".
  const uint32_t oldWidth = node->FieldData().Length();
  while (value.Length() < oldWidth) value = qvString(u"0") + value;
  // A field that already holds exactly this text is left alone and does not count as a change.
  if (node->FieldData().CompareCase(value) == 0) return 1;
  node->FieldData(value);
  static_cast<SendIndexUpdate*>(context)->changed = 1;
  return 1;
}

}  // namespace

qvFxFieldCode QvFxFieldCodeOf(const qvString& name) {
  const FieldRow* row = RowOf(name);
  return row ? row->code : qvFxNoField;
}

bool qvFxFieldFlags::operator==(const qvFxFieldFlags& o) const {
  for (int i = 0; i < qvFxNoField; ++i)
    if (flags_[i] != o.flags_[i]) return false;
  return true;
}

qvFxDataFile::qvFxDataFile() { Reset(); }

qvFxDataFile::qvFxDataFile(const qvFileId& file) : file_(file) { Reset(); }

// Nothing is saved here, so changes made by UpdateForSend are lost unless Close was called with
// save set. Exceptions are caught because one leaving a destructor would end the program.
qvFxDataFile::~qvFxDataFile() {
  try {
    qvSecurityContext ctx;
    Close(ctx, 0);
  } catch (...) {
    Unload();
  }
}

int qvFxDataFile::ProcessField(const qvString&, const qvString&) { return 0; }

void qvFxDataFile::Reset() {
  for (qvString* s : {&to_, &cc_, &bcc_, &from_, &subject_, &attach_, &track_, &keys_[0], &keys_[1], &keys_[2],
                      &keys_[3], &mailForm_, &template_, &text_})
    s->Empty();
  // -1 means that no index was read. ProcessFieldNode refuses negative numbers, so a field can't
  // produce this value.
  sendIndex_ = -1;
  extended_ = 0;
  priority_ = qvEmPriorityNormal;
  priorityPresent_ = saveSend_ = saveSendPresent_ = readReceipt_ = readReceiptPresent_ = 0;
}

// The tree was built on stream_, so it goes before the stream is closed, and set_ is cleared
// because it points into that tree. A failing close is swallowed, which lets the error paths call
// this and then rethrow their own exception.
void qvFxDataFile::Unload() noexcept {
  data_.reset();
  set_ = nullptr;
  try {
    if (stream_.IsOpen()) stream_.Close();
  } catch (...) {
  }
}

void qvFxDataFile::LoadData(int extended, const qvFileId* file) {
  if (file) {
    // The tree of the previous file is dropped without saving. When no file is given, a tree that
    // is already open is kept and its fields are read again, including changes not yet saved.
    Unload();
    file_ = *file;
  }
  Reset();
  Open();
  // Set after Reset, which clears it, and before the fields are enumerated, because
  // ProcessFieldNode tests it for the extended fields.
  extended_ = extended;
  set_->EnumFields(ProcessOne, this);
  if (qvDataForm* form = LookupForm()) template_ = form->FormName();
  if (qvDataSymbolSet* symbols = data_->LookupDataSymbolSet()) codePage_ = symbols->CodePage();
}

void qvFxDataFile::ProcessFieldNode(qvDataFieldNode* node) {
  const qvString name = node->FieldName();
  const qvString value = node->FieldData();
  // The derived class sees each field before the table does; a field it takes reaches none of the
  // members below and raises no conflict here.
  if (ProcessField(name, value)) return;
  const FieldRow* row = RowOf(name);
  if (!row) return;
  // The order must follow the codes from qvFxTo to qvFxMailForm, since the code is the index:
  // qvFxSubject is 4 and picks subject_.
  qvString* const text[] = {&to_, &cc_, &bcc_, &from_, &subject_, &attach_, &track_,
                            &keys_[0], &keys_[1], &keys_[2], &keys_[3], &mailForm_};
  if (row->code <= qvFxMailForm) {
    ProcessFieldText(value, *text[row->code], row->conflict);
    return;
  }
  qvString trimmed = value;
  trimmed.Trim(), trimmed.TrimStart();
  switch (row->code) {
    case qvFxSendIndex: {
      if (trimmed.IsEmpty()) return;
      int32_t n = 0;
      // Not a decimal number: no send index, and the field is left as it is.
      if (!trimmed.Number(&n, 10) || n < 0) return;
      // Repeated indexes are compared as numbers, so "007" and "7" agree, while "7" and "8" raise
      // the conflict.
      if (sendIndex_ == -1)
        sendIndex_ = n;
      else if (sendIndex_ != n)
        QvExThrow(row->conflict);
      return;
    }
    case qvFxPriority: {
      if (!extended_ || trimmed.IsEmpty()) return;
      qvEmPriorityCode code;
      if (trimmed == qvString(u"high"))
        code = qvEmPriorityHigh;
      else if (trimmed == qvString(u"normal"))
        code = qvEmPriorityNormal;
      else if (trimmed == qvString(u"low"))
        code = qvEmPriorityLow;
      else
        return;
      // The present flag tells a stated "normal" from the default set by Reset. Without it, a
      // first "high" would already conflict with that default.
      if (priorityPresent_ && priority_ != code) QvExThrow(row->conflict);
      priority_ = code;
      priorityPresent_ = 1;
      return;
    }
    case qvFxSaveSend:
      if (extended_) ProcessFlag(trimmed, saveSend_, saveSendPresent_, row->conflict);
      return;
    case qvFxReadReceipt:
      if (extended_) ProcessFlag(trimmed, readReceipt_, readReceiptPresent_, row->conflict);
      return;
    case qvFxTextMessage:
      if (extended_) ProcessFieldText(value, text_, row->conflict);
      return;
    default:
      return;
  }
}

// Repeats are compared by meaning and not by text: "y" and "YES" agree, and so do "no" and "off",
// since neither is a prefix of "yes". A blank value leaves the flag not present.
void qvFxDataFile::ProcessFlag(const qvString& value, int& member, int& present, uint16_t id) {
  if (value.IsEmpty()) return;
  const int yes = MeansYes(value);
  if (present && member != yes) QvExThrow(id);
  member = yes;
  present = 1;
}

// An empty member means that no value was seen yet. Blank values are skipped, so a blank repeat
// neither clears the member nor conflicts, and the first spelling is the one kept.
void qvFxDataFile::ProcessFieldText(const qvString& value, qvString& member, uint16_t id) {
  qvString trimmed = value;
  trimmed.Trim(), trimmed.TrimStart();
  if (trimmed.IsEmpty()) return;
  if (member.IsEmpty())
    member = trimmed;
  else if (member != trimmed)
    QvExThrow(id);
}

// Changes only the tree in memory; the file is written when Close is called with save set. A
// negative index leaves the send index fields alone, and an empty mailForm leaves the form name
// alone.
void qvFxDataFile::UpdateForSend(const qvString& mailForm, long index) {
  Open();
  // Only a change is saved: a file the send leaves as it was keeps its bytes (its line
  // ends, no symbol set line added), so it prints as the sender's file does.
  int changed = 0;
  if (index >= 0) {
    SendIndexUpdate update{QvFxDecimal(static_cast<uint32_t>(index), 0)};
    set_->EnumFields(UpdateIndex, &update);
    changed = update.changed;
  }
  if (!mailForm.IsEmpty()) {
    qvDataForm* form = LookupForm();
    if (!form) {
      set_->insertBeforeNode(0, new qvDataForm(mailForm));
      changed = 1;
    } else if (form->FormName().CompareCase(mailForm) != 0) {
      // The comparison regards case, so a name that differs only in its letters' case is rewritten
      // too.
      form->FormName(mailForm);
      changed = 1;
    }
  }
  if (changed) changed_ = 1;
}

void qvFxDataFile::Close(qvSecurityContext& ctx, int save) {
  if (!data_) return;
  if (save && changed_) {
    try {
      data_->SaveAs(file_, ctx, set_->FileType());
    } catch (...) {
      // A failed save still releases the tree and the stream before the error goes on to the
      // caller, so the changes can't be saved by calling again.
      Unload();
      throw;
    }
  }
  Unload();
}

int qvFxDataFile::FieldExists(const qvString& name) {
  Open();
  return set_->LookupField(name, 1) != nullptr;
}

// A missing field and an empty one both give an empty text; FieldExists tells them apart.
qvString qvFxDataFile::FieldData(const qvString& name) {
  Open();
  qvDataFieldNode* field = set_->LookupField(name, 1);
  return field ? field->FieldData() : qvString(u"");
}

void qvFxDataFile::Open() {
  if (data_) return;
  // This setting belongs to the class and not to one object, so the old value is put back on
  // success and on failure alike.
  const int original = qvDataFile::UseOriginalNames();
  qvDataFile::UseOriginalNames(1);
  try {
    stream_.Open(qvString(file_), qvFileMode::ReadBinary());
    if (!qvDataFile::DefaultConvertSymbolSet()) stream_.CharConverter(qvCharConverter::Default());
    data_ = std::make_unique<qvDataFile>(&stream_, nullptr);
    set_ = data_->DataSet();
  } catch (...) {
    qvDataFile::UseOriginalNames(original);
    // Clears whatever was opened so far, so a later call finds data_ null and starts from the
    // beginning.
    Unload();
    throw;
  }
  qvDataFile::UseOriginalNames(original);
}

// Needs set_, so the callers run Open first. Null means that the data has no form command.
qvDataForm* qvFxDataFile::LookupForm() {
  return static_cast<qvDataForm*>(set_->LookupType(qvDataType::kForm, 1));
}
