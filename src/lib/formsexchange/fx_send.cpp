// Preparing and sending a form message: the mail fields taken over, the subject built, the
// data file updated, the files packed into the packed message file and the message sent.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_message.h"
#include "lib/formsexchange/fx_temp_file.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/packed_file.h"
#include "lib/platform/stream_file.h"

namespace {

// The method code a scrambled pack is written with.
constexpr int kPackMethod = 1;

void CheckDataFile(const qvFileId& data) {
  if (data.IsEmpty()) QvExThrow(qvFxMsg::kNoDataFile);
  if (!data.Exists()) QvExThrow(qvFxMsg::kDataFileMissing);
}

struct ExchangeWalk {
  qvEmDoc* doc;
  qvLookupMap<qvString, qvEmCustomProp*>* props;
  int toFields;
  int changed = 0;
};

// Called by EnumFields for the data file's fields, with the ExchangeWalk as context; a field
// without a property of its name is passed over.
int ExchangeField(qvDataFieldNode* node, void* context) {
  auto* walk = static_cast<ExchangeWalk*>(context);
  auto* item = walk->props->Lookup(node->FieldName());
  qvEmCustomProp* prop = item->value;
  if (!prop) return 1;
  // The counter lives in the property object that fields of the same name share, so the second
  // such field addresses the next occurrence instead of overwriting the first.
  prop->Occurrence(prop->Occurrence() + 1);
  if (walk->toFields) {
    qvString value;
    if (walk->doc->GetProperty(*prop, value)) node->FieldData(value), walk->changed = 1;
  } else {
    walk->doc->SetProperty(*prop, node->FieldData());
  }
  return 1;
}

}  // namespace

// Swaps the message for a new one that carries over the subject and text but no recipients;
// Prepare and Return fill those in afterwards. Without a message it returns an empty subject.
qvString qvFxMessageBase::RenewDoc() {
  qvString subject, text;
  if (!doc_) return subject;
  doc_->GetProperty(qvEmSubject, subject);
  const int hasText = doc_->GetProperty(qvEmText, text);
  qvEmDoc* old = doc_;
  // The new message is made before the old one is released, so doc_ still points to a live message
  // if NewDoc throws.
  doc_ = env_->NewDoc();
  old->RemoveRef();  // not ClearDoc: the form's attachments stay
  doc_->SetProperty(qvEmSubject, subject);
  if (hasText) doc_->SetProperty(qvEmText, text);
  return subject;
}

void qvFxMessageBase::Prepare(const qvFxScanner* scanner) {
  const int received = received_;
  qvString receivedSubject;
  if (received) {
    // A received form is sent on with its working copies, in a new message of this
    // step's sender: the message it came in was the last sender's, to this step.
    FxDataFile(nullptr);
    // Kept before LoadDataFile can replace the subject: ReceivedMsgType needs both the subject as
    // received and the form's own.
    receivedSubject = RenewDoc();
  } else {
    ClearFiles(1);
  }
  if (!doc_) NewDoc();
  LoadDataFile(nullptr);
  if (received && msgType_.IsEmpty()) msgType_ = ReceivedMsgType(receivedSubject);
  if (step_ < circ_.Size()) {
    for (qvEmPropCode kind : {qvEmTo, qvEmCc, qvEmBcc}) {
      // The circulation list names the next step of a received form, whatever the data
      // file's mail fields (which named the first step) say.
      qvEmAddrList& list = doc_->Recipients(kind);
      const qvEmAddrList* next = circ_.GetAddr(kind, step_);
      // An empty list is filled from the circulation step. A filled one is replaced only for a
      // received form whose step names somebody, so an empty Cc step leaves the data file's Cc in
      // place.
      if (!list.Size() || (received && next->Size())) list = *next;
    }
  }
  // Tells Send that a received form already has its next recipients, so Send does not prepare it a
  // second time.
  routed_ = received;
  // The held scanner is deleted before the argument is copied, so a caller must not pass scanner_
  // itself; Send passes a copy.
  delete scanner_;
  scanner_ = scanner ? new qvFxScanner(*scanner) : nullptr;
}

// Takes the mail fields from the given file through a reader of its own, or from the form's data
// file through the shared reader_. An empty field leaves the present value alone.
void qvFxMessageBase::LoadDataFile(const qvFileId* file) {
  std::unique_ptr<qvFxDataFile> own;
  qvFxDataFile* reader;
  if (file) {
    CheckDataFile(*file);
    own = std::make_unique<qvFxDataFile>(*file);
    reader = own.get();
  } else {
    OpenDataFile();
    reader = reader_;
  }
  reader->LoadData(extended_, nullptr);
  if (!doc_) NewDoc();
  const struct {
    const qvString& text;
    qvEmPropCode kind;
  } lists[] = {{reader->To(), qvEmTo}, {reader->Cc(), qvEmCc}, {reader->Bcc(), qvEmBcc}};
  for (const auto& l : lists)
    if (!l.text.IsEmpty()) doc_->Recipients(l.kind).Names(l.text, nullptr);
  if (!reader->From().IsEmpty()) from_ = reader->From();
  if (!reader->Subject().IsEmpty()) doc_->SetProperty(qvEmSubject, reader->Subject());
  if (!reader->Attach().IsEmpty()) attachs_->Names(reader->Attach(), Delimiter());
  const qvString* keys[] = {&reader->SearchKey1(), &reader->SearchKey2(), &reader->SearchKey3(), &reader->SearchKey4()};
  for (unsigned i = 0; i < mlSrchKeyCount; ++i)
    if (!keys[i]->IsEmpty()) keys_[i] = *keys[i];
  if (!reader->MailForm().IsEmpty()) mailForm_ = reader->MailForm();
  // TakeMembers sets tplState_ to 0 when the pack names a template, so that template is not
  // replaced by the one named here.
  if (!reader->CurrentTemplate().IsEmpty() && tplState_ == 2) TplOriginal(qvFileId(reader->CurrentTemplate()));
  if (!reader->Track().IsEmpty()) track_->Names(reader->Track(), nullptr), fullStale_ = 1;
  if (reader->SendIndex() >= 0) sendIndex_ = reader->SendIndex();
  if (!extended_) return;
  // These values have presence flags because a zero is a real setting and could not be told from a
  // missing one.
  if (reader->PriorityPresent()) doc_->SetProperty(qvEmPriority, static_cast<long>(reader->Priority()));
  if (reader->LogSendPresent()) doc_->SetProperty(qvEmKeepCopy, reader->LogSend());
  if (reader->ReadReceiptPresent()) doc_->SetProperty(qvEmReadReceipt, reader->ReadReceipt());
  if (!reader->TextMessage().IsEmpty()) doc_->SetProperty(qvEmText, reader->TextMessage());
}

qvString qvFxMessageBase::ReceivedMsgType(const qvString& received) const {
  // "QVM:" TYPE ":" SUBJECT, SUBJECT being the form's own subject now: what stands
  // between is the type the form was sent with.
  qvString subject;
  if (doc_) doc_->GetProperty(qvEmSubject, subject);
  const qvString a = ResString(qvFxText::kPrefixA), close = ResString(qvFxText::kPrefixAClose);
  const uint32_t head = a.Length(), tail = close.Length() + subject.Length();
  // At least one character must remain for the type, which also keeps the lengths below from
  // wrapping. With subject "Trip", "QVM:ORDER:Trip" has 14 characters, head 4 and tail 5, leaving
  // the 5 of "ORDER"; "QVM:Trip" has only 8 and gives no type.
  if (!QvFxStartsWith(received, a) || received.Length() <= head + tail) return qvString(u"");
  if (received.Substring(received.Length() - tail, tail).CompareCase(close + subject) != 0) return qvString(u"");
  const qvString type = received.Substring(head, received.Length() - head - tail);
  uint32_t at = 0;
  // A remainder that itself contains the closing mark, such as "A:B", is ambiguous and gives no
  // type.
  return type.FindCase(close, at, 0) ? qvString(u"") : type;
}

int qvFxMessageBase::Send(qvSecurityContext& ctx) {
  if (received_ && !routed_) {
    // Sent on without Prepare: the next step's recipients all the same.
    std::unique_ptr<qvFxScanner> scanner(scanner_ ? new qvFxScanner(*scanner_) : nullptr);
    Prepare(scanner.get());
  }
  // Raised after Prepare, which picks recipients by the old value, and before DoSend, whose
  // routing record uses the new one: from 0 it writes step 1 and this sender as entry 00001. A
  // result of 0 from DoSend takes it back.
  ++step_;
  const TrackStatus status = trackFull_->Size() ? kTracked : kNotTracked;
  const int sent = DoSend(ctx, 1, status);
  if (!sent) --step_;
  return sent;
}

// Shared by Send, with a delta of 1, and Return, with minus the steps gone back. The data file is
// updated before packing, so the pack carries the new send index.
int qvFxMessageBase::DoSend(qvSecurityContext& ctx, long stepDelta, TrackStatus status) {
  if (!doc_) QvExThrow(qvFxMsg::kPostWithoutDoc);
  qvString subject;
  doc_->GetProperty(qvEmSubject, subject);
  const EnumPackageType kind = options_.SendAsFpk() ? kPackageFpk : kPackageQvm;
  doc_->SetProperty(qvEmSubject, Subject(subject, status == kReturned, 0, kind));
  UpdateDataFile(stepDelta);
  doc_->SetProperty(qvEmMessageClass, tplOriginal_.FileName());
  if (env_->HasFXSupport()) Exchange(doc_, data_, kFieldsToProperties);
  // The recipients must be in the context before it is fulfilled, and CreateQvmFile then packs
  // with that context.
  AddRecipientsToSecurity(ctx);
  qvSecurityManager::FulfillForWrite(ctx);
  int local = 0;
  if (options_.SendAsFpk()) {
    CreateFpkFile(doc_);
  } else {
    CreateQvmFile(doc_, ctx, 1, status == kReturned);
    // Runs after CreateQvmFile, so the routing record is written before trackFull_ is replaced.
    ApplyLocalTrackingMarker(local);
  }
  if (!env_->Send(doc_)) return 0;
  if (!options_.SendAsFpk()) {
    if (Tracking()) SendTrackMsg(status);
    if (local) LocalTracking(status);
  }
  return 1;
}

void qvFxMessageBase::ApplyLocalTrackingMarker(int& local) {
  const qvString marker(u"VORLTRACK");
  const qvString semi(u";");
  uint32_t at = 0;
  // Only a quick test: a name that merely contains the marker also passes here, but below a whole
  // trimmed entry must equal it. From "ann;VORLTRACK;bob" the full list becomes "ann;bob;" and
  // local is set.
  if (!track_->Names(nullptr).FindNoCase(marker, at)) return;
  const qvString names = track_->Names(&semi);
  qvString others, token;
  uint32_t pos = 0;
  while (names.GetToken(semi, token, pos)) {
    qvString trimmed = token;
    trimmed.Trim(), trimmed.TrimStart();
    if (trimmed == marker)
      local = 1;
    else
      others += token + semi;
  }
  if (local) trackFull_->Names(others, &semi);
}

qvString qvFxMessageBase::Subject(const qvString& subject, int returned, int tracking, EnumPackageType kind) const {
  const qvString a = ResString(qvFxText::kPrefixA), b = ResString(qvFxText::kPrefixB),
                 b2 = ResString(qvFxText::kPrefixB2), t = ResString(qvFxText::kMarkerT),
                 r = ResString(qvFxText::kMarkerR);
  qvString rest = subject;
  // Each prefix and marker is taken off at most once, in the order they are put on below, so a
  // subject sent on does not collect them: "QVM:Trip" with type ORDER becomes "QVM:ORDER:Trip".
  for (const qvString* strip : {&a, &b, &t, &r})
    if (QvFxStartsWith(rest, *strip)) rest = rest.Substring(strip->Length(), rest.Length() - strip->Length());
  qvString out(u"");
  if (kind == kPackageQvm) {
    out += a;
    if (!msgType_.IsEmpty()) out += msgType_ + ResString(qvFxText::kPrefixAClose);
  } else if (kind == kPackageFpk) {
    out += b + b2;
    if (rest.IsEmpty()) {
      if (!formName_.IsEmpty()) {
        out += formName_;
      } else {
        qvFileId bare = tplOriginal_;
        bare.Extension(qvString(u""));
        out += qvString(bare);
      }
    }
  }
  if (tracking) out += t;
  if (returned) out += r;
  return out + rest;
}

void qvFxMessageBase::UpdateDataFile(long delta) {
  if (!updateData_) return;
  CheckDataFile(data_);
  // A negative index means the form has none and is passed on as -1. Otherwise index 3 returned by
  // 2 steps is written as 1.
  const long index = sendIndex_ >= 0 ? sendIndex_ + delta : -1;
  OpenDataFile();
  reader_->UpdateForSend(mailForm_, index);
  qvSecurityContext plain;
  reader_->Close(plain, 1);
}

void qvFxMessageBase::AddRecipientsToSecurity(qvSecurityContext& ctx) const {
  if (!doc_) return;
  // Bcc recipients are added too, since they receive the same packed file.
  for (qvEmPropCode kind : {qvEmTo, qvEmCc, qvEmBcc}) {
    const qvEmAddrList& list = doc_->Recipients(kind);
    for (unsigned i = 0; i < list.Size(); ++i) ctx.AddRecipient(list[i]->Name());
  }
}

// Builds the packed file and makes it the message's attachment. The member positions are the
// format, as TakeMembers reads them by index: 0 template, 1 data, 2 cfm_, 3 routing record, 4
// message text, 5 onwards attachments.
void qvFxMessageBase::CreateQvmFile(qvEmDoc* doc, qvSecurityContext& ctx, int attach, int returned) {
  if (!qvm_.IsEmpty() && qvm_.Exists()) qvm_.SafeDelete(1);
  const qvString qvmExt = ResString(qvFxText::kExtQvm), rcvExt = ResString(qvFxText::kExtRcv);
  qvm_ = qvFileId();
  qvm_.TempName(&qvmExt);
  qvFxTempFile record(&rcvExt);
  // Declared outside the block that fills it, so the temporary file still exists when Pack reads
  // it.
  std::unique_ptr<qvFxTempFile> text;
  qvArray<qvFileId> current, original;
  current.SetCount(4);
  original.SetCount(4);
  // Without the template, slot 0 stays empty rather than moving the others up; the empty original
  // name tells TakeMembers that no template came along.
  if (options_.IncludeTemplate()) {
    if (tplCurrent_.IsEmpty()) QvExThrow(qvFxMsg::kNoTemplate);
    if (!tplCurrent_.Exists()) QvExThrow(qvFxMsg::kTemplateMissing);
    current[0] = tplCurrent_;
    original[0] = tplOriginal_;
  }
  CheckDataFile(data_);
  current[1] = data_;
  current[2] = cfm_;
  WriteRcvFile(record.Id(), returned);
  current[3] = record.Id();
  if (options_.PackAttach()) {
    const unsigned n = attachs_->Size();
    // Two attachments give 7 members, the files being 5 and 6.
    current.SetCount(5 + n);
    original.SetCount(5 + n);
    text = std::make_unique<qvFxTempFile>(nullptr);
    qvString body;
    doc->GetProperty(qvEmText, body);
    {
      qvStreamFile out;
      out.Open(qvString(text->Id()), qvFileMode::WriteText());
      out.Write(body, 1);
      out.Close();
    }
    current[4] = text->Id();
    for (unsigned i = 0; i < n; ++i) {
      const qvEmAttach& a = (*attachs_)[i];
      current[5 + i] = a.CurrentFile();
      original[5 + i] = qvFileId(a.OriginalFile().FileExt());
    }
  }
  qvPackedFile pack;
  pack.Encryption(options_.EncryptMessage() ? kPackMethod : 0);
  pack.Pack(qvm_, ctx, current, &original);
  doc->Attachments().RemoveAll();
  if (attach) doc->Attachments().Add(qvm_, 1, nullptr);
  // Attachments that were not packed travel beside the packed file as clones, so attachs_ keeps
  // its own objects.
  if (!options_.PackAttach())
    for (unsigned i = 0; i < attachs_->Size(); ++i) doc->Attachments().Add((*attachs_)[i].Clone());
  ClearFiles(0);
}

int qvFxMessageBase::Exchange(qvEmDoc* doc, const qvFileId& dataFile, EnumExchangeAction action) const {
  qvLookupMap<qvString, qvEmCustomProp*> props;
  // Clears the map on every way out, also when the field walk throws.
  struct Cleanup {
    qvLookupMap<qvString, qvEmCustomProp*>& map;
    ~Cleanup() { map.Clear(); }
  } cleanup{props};
  if (!doc || !doc->CustomProperties(&props)) return 0;
  if (!props.Count()) return 1;
  qvDataFile file(dataFile, nullptr);
  ExchangeWalk walk{doc, &props, action == kPropertiesToFields};
  const int result = file.DataSet()->EnumFields(ExchangeField, &walk);
  // Saved only when fields were the target; in the other direction the data file is just read.
  if (action == kPropertiesToFields) file.Save(file.DataSet()->FileType(), 1);
  return result;
}

// Files the form in a folder without a step: subject, send index and step_ stay as they are, and
// the context gets no recipients. At step 0 WriteRcvFile stamps the original date and time.
void qvFxMessageBase::Post(qvEmFolder* folder) {
  if (!doc_) QvExThrow(qvFxMsg::kPostWithoutDoc);
  doc_->SetProperty(qvEmMessageClass, tplOriginal_.FileName());
  if (env_->HasFXSupport()) Exchange(doc_, data_, kFieldsToProperties);
  qvSecurityContext plain;
  CreateQvmFile(doc_, plain, 1, 0);
  env_->Post(doc_, folder);
}

void qvFxMessageBase::WriteDataRec(qvStreamFile& s, const qvString& a, const qvString& b, uint16_t idA, uint16_t idB,
                                   const qvString* c) const {
  s.Write(a + ResString(idA) + b + ResString(idB), 1);
  if (c) s.Write(*c, 1);
}
