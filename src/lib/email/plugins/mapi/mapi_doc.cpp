// MAPI messages: opening, the property cache, property codes and named properties, the
// options, recipients, attachments, the read flag, sending and posting.
#include <chrono>
#include <cstring>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/mapi/mapi_env.h"
#include "lib/email/plugins/mapi/mapi_ids.h"
#include "lib/email/plugins/mapi/mapi_named.h"
#include "lib/email/plugins/mapi/mapi_text.h"
#include "lib/platform/stream_file.h"

namespace {

// Indexed directly by the property code in TagOf, so the entries have to stay in the order of the
// codes, with the message class last.
constexpr mapi::ULONG kCodeTags[] = {mapi::PR_SUBJECT,    mapi::PR_SENDER_NAME, mapi::PR_SENDER_EMAIL_ADDRESS,
                                     mapi::PR_DISPLAY_TO, mapi::PR_DISPLAY_CC,  mapi::PR_DISPLAY_BCC,
                                     mapi::PR_BODY,       mapi::PR_MESSAGE_CLASS};

// Every lookup by code passes the range check here before it touches the table. A negative code,
// or one above qvEmMessageClass, throws instead of reading outside the array.
mapi::ULONG TagOf(qvEmPropCode code) {
  if (code < 0 || code > qvEmMessageClass) QvExThrow(kMapiNoProperty);
  return kCodeTags[code];
}

// Throws for every code other than the three recipient fields. Recipients calls it for that check
// alone and drops the result.
mapi::ULONG RecipientType(qvEmPropCode code) {
  if (code == qvEmTo) return mapi::MAPI_TO;
  if (code == qvEmCc) return mapi::MAPI_CC;
  if (code == qvEmBcc) return mapi::MAPI_BCC;
  QvExThrow(kMapiNoProperty);
}

// Only the tag is set here. The caller has to fill the union member that fits the type of the tag
// before passing the value on.
mapi::SPropValue Value(mapi::ULONG tag) {
  mapi::SPropValue v;
  v.ulPropTag = tag;
  return v;
}

// 100 ns since 1601 for now.
int64_t Now() {
  // Microseconds times ten give units of 100 ns, and the constant moves the start from 1970 back
  // to 1601. One second after the start of 1970 is 1000000 microseconds, so the result is 10000000
  // + 116444736000000000 = 116444736010000000.
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return since1970.count() * 10 + 116444736000000000LL;
}

}  // namespace

// A throwing constructor never reaches the destructor, so the catch block gives back by hand what
// was taken so far. The folder is only borrowed until the last line: its reference is taken after
// the try block because the catch block does not release it.
qvEmMapiDoc::qvEmMapiDoc(qvEmMapiEnv& env, mapi::IMAPIFolder* folder, mapi::ULONG entryIdSize, const void* entryId,
                         mapi::IMessage* message)
    : qvEmDoc(env), env_(&env), options_(env.DefaultOptions()), parent_(folder), message_(message) {
  if (message_) message_->AddRef();
  try {
    // The document keeps its own copy of the entry ID, because Open and DoDelete use it and the
    // caller's buffer may be gone by then.
    if (entryIdSize && entryId) {
      MapiCheck(mapi::MAPIAllocateBuffer(entryIdSize, &entryId_));
      std::memcpy(entryId_, entryId, entryIdSize);
      entryIdSize_ = entryIdSize;
    }
    Open();
    // The lists come after Open because each one is given message_, which Open may just have set.
    // For a new document it is still null here.
    for (qvEmPropCode code : {qvEmTo, qvEmCc, qvEmBcc}) {
      qvEmMapiAddrListArgs args{message_, code};
      auto* list = static_cast<qvEmMapiAddrList*>(env.COMEmCreateAddrList(&args));
      (code == qvEmTo ? to_ : code == qvEmCc ? cc_ : bcc_) = list;
    }
  } catch (...) {
    for (qvEmMapiAddrList* l : {to_, cc_, bcc_}) delete l;
    if (prop_ && ownsProp_) prop_->Release();
    if (message_) message_->Release();
    mapi::MAPIFreeBuffer(entryId_);
    throw;
  }
  if (parent_) parent_->AddRef();
}

qvEmMapiDoc::~qvEmMapiDoc() {
  mapi::MAPIFreeBuffer(cache_);
  if (parent_) parent_->Release();
  // prop_ is either an object of its own or just another name for message_. Only the first kind is
  // released here; otherwise the single reference goes with message_ below.
  if (prop_ && ownsProp_) prop_->Release();
  if (attachTable_) attachTable_->Release();
  if (message_) message_->Release();
  mapi::MAPIFreeBuffer(entryId_);
  for (qvEmMapiAddrList* l : {to_, cc_, bcc_}) delete l;
}

// Sets prop_ in one of three ways: from the entry in the parent folder, from the message passed
// in, or, with neither, from a property object in memory that EnsureMessage later copies into a
// real message.
void qvEmMapiDoc::Open() {
  if (parent_ && !message_) {
    qvMapiHolder<mapi::IUnknown> entry;
    mapi::ULONG type = 0;
    MapiCheck(parent_->OpenEntry(entryIdSize_, entryId_, nullptr, mapi::MAPI_BEST_ACCESS, &type, entry.Out()));
    auto* m = dynamic_cast<mapi::IMessage*>(entry.Get());
    // The holder still owns the reference at this point, so an entry of the wrong type is released
    // when this throws.
    if (type != mapi::MAPI_MESSAGE || !m) QvExThrow(kMapiUnexpectedType);
    entry.Release();  // the message holds the reference OpenEntry gave
    message_ = m;
    prop_ = message_;
    return;
  }
  if (message_) {
    prop_ = message_;
    return;
  }
  MapiCheck(mapi::CreateIProp(&mapi::IID_IMAPIPropData, &prop_));
  ownsProp_ = 1;
  // If the user cancels the logon the document stays usable, but without the default values set
  // below.
  if (!env_->IsLoggedOn() && !env_->Logon(nullptr, nullptr)) return;
  const mapi::ULONG sentTag[] = {mapi::PR_IPM_SENTMAIL_ENTRYID};
  const mapi::SPropTagArray tags{1, sentTag};
  mapi::ULONG count = 0;
  qvMapiBuffer sent;
  MapiCheck(env_->Store()->GetProps(&tags, 0, &count, sent.Out<mapi::SPropValue>()));
  mapi::SPropValue values[5] = {Value(mapi::PR_IMPORTANCE), Value(mapi::PR_READ_RECEIPT_REQUESTED),
                                Value(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED), Value(mapi::PR_DELETE_AFTER_SUBMIT),
                                Value(mapi::PR_SENTMAIL_ENTRYID)};
  values[0].Value.l = 1;
  // The store keeps the entry ID of its sent mail folder under one tag, and the message needs the
  // same ID under another. The binary value is not copied, so the buffer in sent has to live until
  // SetProps has run.
  const mapi::SPropValue* id = qvMapiFind(sent.As<mapi::SPropValue>(), count, mapi::PR_IPM_SENTMAIL_ENTRYID);
  if (id) values[4].Value.bin = id->Value.bin;
  // The sent mail value stands last in the array so that a count of 4 simply leaves it out when
  // the store has no such folder.
  MapiCheck(prop_->SetProps(id ? 5 : 4, values, nullptr));
}

// Loads all properties in one call, and only when something has marked the cache stale. The
// pointer and count are cleared before the call, so a failure leaves no dangling cache, and stale_
// is cleared last, so the next read tries again.
void qvEmMapiDoc::Refresh() const {
  if (!stale_) return;
  mapi::MAPIFreeBuffer(cache_);
  cache_ = nullptr;
  cacheCount_ = 0;
  MapiCheck(prop_->GetProps(nullptr, 0, &cacheCount_, &cache_));
  stale_ = 0;
}

// The result points into the cache and is valid only until the next refresh. The whole tag is
// compared, type included, so a property that MAPI reports with an error type, such as a text too
// large for GetProps, counts as absent.
const mapi::SPropValue* qvEmMapiDoc::Cached(mapi::ULONG tag) const {
  Refresh();
  return qvMapiFind(cache_, cacheCount_, tag);
}

mapi::ULONG qvEmMapiDoc::NamedTag(const qvString& name, mapi::ULONG type) const {
  return qvMapiNamedTag(prop_, name, type);
}

// Looks the name up as multi-valued text only. Occurrences count from zero: with three values,
// occurrence 2 exists and 3 does not.
int qvEmMapiDoc::PropertyExists(const qvString& name, unsigned occurrence) const {
  const mapi::SPropValue* v = Cached(NamedTag(name, mapi::PT_MV_STRING8));
  return v && v->Value.MVszA.cValues > occurrence;
}

// Keep copy and receipt are answered from options_, not from the message; WriteOptions is what
// carries them over to MAPI when sending.
int qvEmMapiDoc::GetProperty(qvEmPropCode code, int& value) const {
  if (code == qvEmKeepCopy) value = options_.keepCopy;
  else if (code == qvEmReadReceipt) value = options_.receipt;
  else QvExThrow(kMapiNoProperty);
  return 1;
}

int qvEmMapiDoc::GetProperty(qvEmPropCode code, long& value) const {
  if (code != qvEmPriority) QvExThrow(kMapiNoProperty);
  value = options_.importance;
  return 1;
}

// Tries the cache first. Only the body has a second way, through a stream, because a long body may
// not come back with the other properties.
int qvEmMapiDoc::GetProperty(qvEmPropCode code, qvString& value) const {
  const mapi::ULONG tag = TagOf(code);
  if (const mapi::SPropValue* v = Cached(tag)) {
    value = qvMapiText(v->Value.lpszA);
    return 1;
  }
  if (code != qvEmText) return 0;
  qvMapiHolder<mapi::IUnknown> opened;
  // Failure to open the stream means there is no body, so it is reported as 0 and not thrown.
  if (prop_->OpenProperty(mapi::PR_BODY, &mapi::IID_IStream, 0, 0, opened.Out()) != mapi::S_OK) return 0;
  auto* stream = dynamic_cast<mapi::IStream*>(opened.Get());
  if (!stream) return 0;
  mapi::STATSTG stat;
  MapiCheck(stream->Stat(&stat, 0));
  std::string text;
  uint64_t left = stat.cbSize;
  while (left > 0) {
    char chunk[1024];
    mapi::ULONG read = 0;
    // At most 1023 bytes are read so that the terminator written at chunk[read] still fits in the
    // 1024. A body of 2500 bytes arrives as 1023, 1023 and 454.
    MapiCheck(stream->Read(chunk, static_cast<mapi::ULONG>(std::min<uint64_t>(left, 1023)), &read));
    // A stream that ends before the size given by Stat would otherwise keep this loop running for
    // ever.
    if (read == 0) break;
    chunk[read] = 0;
    text.append(chunk, read);
    left -= read;
  }
  value = qvMapiText(text.c_str());
  return 1;
}

// Yes/no values are stored as 16-bit integers, and anything but zero reads as 1, so a stored 5
// gives 1. When the property is absent, value is left alone and 0 is returned.
int qvEmMapiDoc::GetProperty(const qvString& name, int& value) const {
  const mapi::SPropValue* v = Cached(NamedTag(name, mapi::PT_I2));
  if (!v) return 0;
  value = v->Value.i != 0 ? 1 : 0;
  return 1;
}

int qvEmMapiDoc::GetProperty(const qvString& name, long& value) const {
  const mapi::SPropValue* v = Cached(NamedTag(name, mapi::PT_LONG));
  if (!v) return 0;
  value = v->Value.l;
  return 1;
}

int qvEmMapiDoc::GetProperty(const qvString& name, qvString& value) const {
  const mapi::SPropValue* v = Cached(NamedTag(name, mapi::PT_STRING8));
  if (!v) return 0;
  value = qvMapiText(v->Value.lpszA);
  return 1;
}

// The overloads with an occurrence use the multi-valued types. These give a different tag from the
// single-valued ones, so a value written without an occurrence is not found here.
int qvEmMapiDoc::GetProperty(const qvString& name, int& value, unsigned occurrence) const {
  return qvMapiMultiNumber(Cached(NamedTag(name, mapi::PT_MV_I2)), occurrence, value);
}

int qvEmMapiDoc::GetProperty(const qvString& name, long& value, unsigned occurrence) const {
  return qvMapiMultiNumber(Cached(NamedTag(name, mapi::PT_MV_LONG)), occurrence, value);
}

int qvEmMapiDoc::GetProperty(const qvString& name, qvString& value, unsigned occurrence) const {
  return qvMapiMultiString(Cached(NamedTag(name, mapi::PT_MV_STRING8)), occurrence, value);
}

// The custom property does the reading itself and first has to be bound to this document. Binding
// changes both objects, hence the two casts that drop const.
int qvEmMapiDoc::GetProperty(const qvEmCustomProp& prop, qvString& value) const {
  auto* custom = dynamic_cast<const qvEmMapiCustomProp*>(&prop);
  if (!custom) QvExThrow(kEmNotSupported);
  const_cast<qvEmMapiCustomProp*>(custom)->Bind(const_cast<qvEmMapiDoc*>(this));
  return custom->ReadText(value);
}

int qvEmMapiDoc::SetProperty(const qvEmCustomProp& prop, const qvString& value) {
  auto* custom = dynamic_cast<const qvEmMapiCustomProp*>(&prop);
  if (!custom) QvExThrow(kEmNotSupported);
  const_cast<qvEmMapiCustomProp*>(custom)->Bind(this);
  // Marked before the write, so the next read reloads even if WriteText throws.
  stale_ = 1;
  return custom->WriteText(value);
}

// These options stay in memory until WriteOptions runs as part of SendNow. Posting does not write
// them.
int qvEmMapiDoc::SetProperty(qvEmPropCode code, int value) {
  stale_ = 1;
  switch (code) {
    case qvEmPriority: options_.importance = value; return 1;
    case qvEmKeepCopy: options_.keepCopy = value; return 1;
    case qvEmReadReceipt: options_.receipt = value; return 1;
    default: QvExThrow(kMapiNoProperty);
  }
}

int qvEmMapiDoc::SetProperty(qvEmPropCode code, long value) {
  stale_ = 1;
  if (code != qvEmPriority) QvExThrow(kMapiNoProperty);
  options_.importance = value;
  return 1;
}

// A message class is rewritten before it is stored. A leading backslash means take the rest as it
// is, so \IPM.Note.Order becomes IPM.Note.Order; an empty value becomes the default class; any
// other text, such as Order, gets the standard prefix in front.
int qvEmMapiDoc::SetProperty(qvEmPropCode code, const qvString& value) {
  const mapi::ULONG tag = TagOf(code);
  qvString stored = value;
  if (code == qvEmMessageClass) {
    if (!value.IsEmpty() && value[0] == u'\\') {
      stored = value.Substring(1, value.Length() - 1);
    } else if (value.IsEmpty()) {
      stored.LoadResource(kMapiDefaultClass);
    } else {
      stored.LoadResource(kMapiClassPrefix);
      stored += value;
    }
  }
  const std::string text = qvMapiBytes(stored);
  mapi::SPropValue v = Value(tag);
  // The value only borrows the characters, so text has to outlive the SetProps call.
  v.Value.lpszA = const_cast<char*>(text.c_str());
  MapiCheck(prop_->SetProps(1, &v, nullptr));
  stale_ = 1;
  return 1;
}

// The tag inside value already carries the name and the type, so the helper needs just the value
// and the stale flag.
int qvEmMapiDoc::SetNamedSingle(const qvString&, mapi::ULONG, const mapi::SPropValue& value) {
  return qvMapiSetSingle(prop_, value, &stale_);
}

int qvEmMapiDoc::SetProperty(const qvString& name, int value) {
  mapi::SPropValue v = Value(NamedTag(name, mapi::PT_I2));
  v.Value.i = value ? 1 : 0;
  return SetNamedSingle(name, mapi::PT_I2, v);
}

int qvEmMapiDoc::SetProperty(const qvString& name, long value) {
  mapi::SPropValue v = Value(NamedTag(name, mapi::PT_LONG));
  // The MAPI type holds 32 bits, so on platforms with a 64-bit long the upper half is dropped.
  v.Value.l = static_cast<int32_t>(value);
  return SetNamedSingle(name, mapi::PT_LONG, v);
}

int qvEmMapiDoc::SetProperty(const qvString& name, const qvString& value) {
  const std::string text = qvMapiBytes(value);
  mapi::SPropValue v = Value(NamedTag(name, mapi::PT_STRING8));
  v.Value.lpszA = const_cast<char*>(text.c_str());
  return SetNamedSingle(name, mapi::PT_STRING8, v);
}

// The values now in the cache go to the helper together with the new one, since a multi-valued
// property is stored as a whole and not by single elements.
int qvEmMapiDoc::SetNamedNumber(const qvString& name, mapi::ULONG type, int64_t value, unsigned occurrence) {
  const mapi::ULONG tag = NamedTag(name, type);
  return qvMapiSetMultiNumber(prop_, Cached(tag), tag, value, occurrence, &stale_);
}

int qvEmMapiDoc::SetProperty(const qvString& name, int value, unsigned occurrence) {
  return SetNamedNumber(name, mapi::PT_MV_I2, value ? 1 : 0, occurrence);
}

int qvEmMapiDoc::SetProperty(const qvString& name, long value, unsigned occurrence) {
  return SetNamedNumber(name, mapi::PT_MV_LONG, value, occurrence);
}

int qvEmMapiDoc::SetProperty(const qvString& name, const qvString& value, unsigned occurrence) {
  const mapi::ULONG tag = NamedTag(name, mapi::PT_MV_STRING8);
  return qvMapiSetMultiString(prop_, Cached(tag), tag, value, occurrence, &stale_);
}

// A negative occurrence selects the single-valued form; zero and above address an element of the
// multi-valued one. The number is stored unscaled, and MAPI currency counts ten-thousandths, so
// the caller passes 125000 for 12.50.
int qvEmMapiDoc::SetCurrency(const qvString& name, int64_t value, long occurrence) {
  if (occurrence < 0) {
    mapi::SPropValue v = Value(NamedTag(name, mapi::PT_CURRENCY));
    v.Value.cur = value;
    return SetNamedSingle(name, mapi::PT_CURRENCY, v);
  }
  return SetNamedNumber(name, mapi::PT_MV_CURRENCY, value, static_cast<unsigned>(occurrence));
}

int qvEmMapiDoc::DeleteProperty(qvEmPropCode code) {
  const mapi::ULONG tag[] = {TagOf(code)};
  const mapi::SPropTagArray tags{1, tag};
  stale_ = 1;
  return prop_->DeleteProps(&tags, nullptr);
}

int qvEmMapiDoc::DeleteProperty(const qvString& name) {
  // Deleting goes by the property identifier, so no type is needed here, whatever type the value
  // was stored with.
  const mapi::ULONG tag[] = {NamedTag(name, mapi::PT_UNSPECIFIED)};
  const mapi::SPropTagArray tags{1, tag};
  stale_ = 1;
  return prop_->DeleteProps(&tags, nullptr);
}

// The first test keeps a count of zero from dropping further. On the last reference the
// environment takes the document out of its cache and deletes it, so no member may be used after
// that call.
void qvEmMapiDoc::RemoveRef() {
  if (RefCount() == 0) return;
  qvEmStore::RemoveRef();
  if (RefCount() == 0) env_->ReleaseDoc(this);
}

// Deletes through the parent folder by entry ID. A document without a parent has nothing to delete
// from and returns quietly.
void qvEmMapiDoc::DoDelete() {
  if (!parent_) return;
  mapi::SBinary id{entryIdSize_, static_cast<uint8_t*>(entryId_)};
  const mapi::ENTRYLIST list{1, &id};
  MapiCheck(parent_->DeleteMessages(&list, 0, nullptr, 0));
}

// Logs on first, then rejects codes that are not recipient fields; without that check the final
// choice would hand out the Bcc list for them.
qvEmAddrList& qvEmMapiDoc::Recipients(qvEmPropCode field) {
  env_->LogonOnDemand();
  RecipientType(field);
  return field == qvEmTo ? *to_ : field == qvEmCc ? *cc_ : *bcc_;
}

qvEmAttachList& qvEmMapiDoc::Attachments() {
  if (!attachmentsLoaded_ && message_) {
    // Set before the reading starts, so the table is read at most once even if one of the steps
    // below throws.
    attachmentsLoaded_ = 1;
    MapiCheck(message_->GetAttachmentTable(0, &attachTable_));
    const mapi::ULONG column[] = {mapi::PR_ATTACH_NUM};
    const mapi::SPropTagArray columns{1, column};
    MapiCheck(attachTable_->SetColumns(&columns, 0));
    MapiCheck(attachTable_->SeekRow(mapi::BOOKMARK_BEGINNING, -1, nullptr));
    mapi::ULONG count = 0;
    MapiCheck(attachTable_->GetRowCount(0, &count));
    // An empty table is not queried, because QueryRows does not accept a row count of zero.
    if (count) {
      qvMapiRows rows;
      MapiCheck(attachTable_->QueryRows(static_cast<int32_t>(count), 0, rows.Out()));
      for (mapi::ULONG i = 0; i < rows->cRows; ++i) {
        const mapi::SPropValue* n = qvMapiFind(rows->aRow[i].lpProps, rows->aRow[i].cValues, mapi::PR_ATTACH_NUM);
        if (!n) continue;
        // Only the attachment number is kept from the row; together with the message it identifies
        // the attachment.
        qvEmMapiAttachArgs args{message_, static_cast<mapi::ULONG>(n->Value.l)};
        AttachList()->Add(env_->COMEmCreateAttach(&args));
      }
    }
  }
  return qvEmDoc::Attachments();
}

int qvEmMapiDoc::EditOptions() { return env_->EditMsgOptions(&options_, 0); }

// Moves the document over to the message in the wrap. The same message again changes only the flag
// and the site.
void qvEmMapiDoc::SetDocInfo(qvEmMessageWrap* wrap) {
  auto* w = dynamic_cast<qvEmMapiMessageWrap*>(wrap);
  if (!w || w->Type() != qvEmMapiMessageWrap::kTypeId) QvExThrow(kEmNotSupported);
  wrapFlag_ = w->NewMessage();
  auto* message = static_cast<mapi::IMessage*>(w->Message());
  if (message && message != message_) {
    // The new message is referenced before the old one is let go. From here prop_ is an alias of
    // message_, so ownsProp_ must be 0 or the destructor would release the message twice.
    message->AddRef();
    if (message_) message_->Release();
    if (prop_ && ownsProp_) prop_->Release();
    ownsProp_ = 0;
    message_ = message;
    prop_ = message;
    stale_ = 1;
  }
  // No reference is taken here and the destructor releases none, so the site has to stay alive as
  // long as the document uses it.
  site_ = static_cast<mapi::IMAPIMessageSite*>(w->MessageSite());
}

void qvEmMapiDoc::GetDocInfo(qvEmMessageWrap* wrap) {
  auto* w = dynamic_cast<qvEmMapiMessageWrap*>(wrap);
  if (!w || w->Type() != qvEmMapiMessageWrap::kTypeId) QvExThrow(kEmNotSupported);
  w->Message(message_);
  w->MessageSite(site_);
  w->NewMessage(wrapFlag_);
}

void qvEmMapiDoc::ReadFlag(int read) {
  if (!message_) return;
  // A flag value of 0 marks the message as read, so only the unread case needs a flag of its own.
  MapiCheck(message_->SetReadFlag(read ? 0 : mapi::CLEAR_READ_FLAG));
  stale_ = 1;
}

// Asks the message directly instead of the cache, so the answer is current and the full property
// set is not loaded. Without a message the answer is 0.
int qvEmMapiDoc::ReadFlag() const {
  if (!message_) return 0;
  const mapi::ULONG tag[] = {mapi::PR_MESSAGE_FLAGS};
  const mapi::SPropTagArray tags{1, tag};
  mapi::ULONG count = 0;
  qvMapiBuffer values;
  MapiCheck(message_->GetProps(&tags, 0, &count, values.Out<mapi::SPropValue>()));
  const mapi::SPropValue* flags = qvMapiFind(values.As<mapi::SPropValue>(), count, mapi::PR_MESSAGE_FLAGS);
  return flags && (flags->Value.l & mapi::MSGFLAG_READ) ? 1 : 0;
}

void qvEmMapiDoc::WriteOptions() {
  mapi::SPropValue v[4] = {Value(mapi::PR_IMPORTANCE), Value(mapi::PR_READ_RECEIPT_REQUESTED),
                           Value(mapi::PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED), Value(mapi::PR_DELETE_AFTER_SUBMIT)};
  // The option counts the other way round from MAPI: 0 becomes 2 (high), 2 becomes 0 (low), and
  // everything else becomes 1 (normal).
  v[0].Value.l = options_.importance == 0 ? 2 : options_.importance == 2 ? 0 : 1;
  v[1].Value.b = options_.receipt ? 1 : 0;
  v[2].Value.b = options_.delivery ? 1 : 0;
  // MAPI asks whether to delete after sending, the opposite of keeping a copy.
  v[3].Value.b = options_.keepCopy ? 0 : 1;
  MapiCheck(prop_->SetProps(4, v, nullptr));
  stale_ = 1;
}

// After this call message_ is set, or it has thrown. An existing message is kept, and only a
// missing parent is fetched from the site; otherwise a message is created in the folder and takes
// over the properties collected in memory.
void qvEmMapiDoc::EnsureMessage(qvEmMapiFolder* folder) {
  if (message_) {
    if (!parent_ && site_) MapiCheck(site_->GetFolder(&parent_));
    return;
  }
  mapi::IMAPIFolder* target = folder ? folder->MapiFolder() : nullptr;
  if (!target) QvExThrow(kMapiNoFolder);
  parent_ = target;
  parent_->AddRef();
  MapiCheck(parent_->CreateMessage(nullptr, 0, &message_));
  // The copy has to come before prop_ is released and redirected, or everything set on the new
  // document so far would be lost.
  MapiCheck(prop_->CopyTo(&mapi::IID_IMessage, message_, 0));
  if (ownsProp_) prop_->Release();
  ownsProp_ = 0;
  prop_ = message_;
  stale_ = 1;
}

// Keeping the object open for writing lets the sending steps go on changing the message after each
// save. message_ must exist, so EnsureMessage comes first.
void qvEmMapiDoc::Save() { MapiCheck(message_->SaveChanges(mapi::KEEP_OPEN_READWRITE)); }

// Clears what the message holds so that WriteAttachments can write the whole list again without
// doubling it. The numbers are fetched in one go before the first deletion.
void qvEmMapiDoc::DeleteAttachments() {
  qvMapiHolder<mapi::IMAPITable> table;
  MapiCheck(message_->GetAttachmentTable(0, table.Out()));
  mapi::ULONG count = 0;
  MapiCheck(table->GetRowCount(0, &count));
  if (!count) return;
  const mapi::ULONG column[] = {mapi::PR_ATTACH_NUM};
  const mapi::SPropTagArray columns{1, column};
  MapiCheck(table->SetColumns(&columns, 0));
  MapiCheck(table->SeekRow(mapi::BOOKMARK_BEGINNING, -1, nullptr));
  qvMapiRows rows;
  MapiCheck(table->QueryRows(static_cast<int32_t>(count), 0, rows.Out()));
  for (mapi::ULONG i = 0; i < rows->cRows; ++i)
    if (const mapi::SPropValue* n = qvMapiFind(rows->aRow[i].lpProps, rows->aRow[i].cValues, mapi::PR_ATTACH_NUM))
      MapiCheck(message_->DeleteAttach(static_cast<mapi::ULONG>(n->Value.l), 0, nullptr, 0));
}

void qvEmMapiDoc::WriteAttachments() {
  const qvEmAttachList& attachs = *AttachList();
  for (unsigned i = 0; i < attachs.Size(); ++i) {
    qvMapiHolder<mapi::IAttach> attach;
    mapi::ULONG number = 0;
    MapiCheck(message_->CreateAttach(nullptr, 0, &number, attach.Out()));
    const std::string name = qvMapiBytes(attachs[i].OriginalFile().FileExt());
    mapi::SPropValue v[4] = {Value(mapi::PR_RENDERING_POSITION), Value(mapi::PR_ATTACH_FILENAME),
                             Value(mapi::PR_DISPLAY_NAME), Value(mapi::PR_ATTACH_METHOD)};
    // A rendering position of -1 means that the attachment has no place within the body text.
    v[0].Value.l = -1;
    v[1].Value.lpszA = const_cast<char*>(name.c_str());
    v[2].Value.lpszA = const_cast<char*>(name.c_str());
    v[3].Value.l = mapi::ATTACH_BY_VALUE;
    MapiCheck(attach->SetProps(4, v, nullptr));
    qvMapiHolder<mapi::IUnknown> opened;
    MapiCheck(attach->OpenProperty(mapi::PR_ATTACH_DATA_BIN, &mapi::IID_IStream, 0, mapi::MAPI_CREATE | mapi::MAPI_MODIFY,
                                   opened.Out()));
    auto* stream = dynamic_cast<mapi::IStream*>(opened.Get());
    if (!stream) MapiCheck(mapi::MAPI_E_INTERFACE_NOT_SUPPORTED);
    qvStreamFile in;
    // The bytes come from the current file, while the name shown to the recipient was taken from
    // the original one.
    in.Open(attachs[i].CurrentFile(), qvFileMode::ReadBinary());
    char buffer[1024];
    for (uint32_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) {
      mapi::ULONG written = 0;
      MapiCheck(stream->Write(buffer, n, &written));
    }
    in.Close();
    // The stream is let go before the attachment is saved. The attachment in turn becomes
    // permanent only with the next Save of the message, which both callers do.
    opened.Reset();
    MapiCheck(attach->SaveChanges(mapi::KEEP_OPEN_READWRITE));
  }
}

void qvEmMapiDoc::SetSubmitTime() {
  mapi::SPropValue v = Value(mapi::PR_CLIENT_SUBMIT_TIME);
  v.Value.ft = Now();
  if (v.Value.ft <= 0) QvExThrow(kMapiNoTime);
  MapiCheck(prop_->SetProps(1, &v, nullptr));
  Save();
}

// Returns 0 when a recipient list cannot be resolved, in which case nothing has been saved or
// submitted; MAPI failures throw.
int qvEmMapiDoc::SendNow() {
  auto* outbox = static_cast<qvEmMapiFolder*>(env_->Folder(qvEmOutbox));
  try {
    // The options go to prop_ first; for a new document EnsureMessage then copies them into the
    // message with everything else.
    WriteOptions();
    EnsureMessage(outbox);
  } catch (...) {
    if (outbox) outbox->RemoveRef();
    throw;
  }
  // Folder handed out a reference, which is dropped on both paths. EnsureMessage has taken its own
  // on the MAPI folder beneath.
  if (outbox) outbox->RemoveRef();
  for (qvEmMapiAddrList* list : {to_, cc_, bcc_})
    if (!list->Resolve(list == to_ ? qvEmTo : list == cc_ ? qvEmCc : qvEmBcc)) return 0;
  for (qvEmPropCode code : {qvEmTo, qvEmCc, qvEmBcc}) {
    qvEmMapiAddrList* list = code == qvEmTo ? to_ : code == qvEmCc ? cc_ : bcc_;
    mapi::ADRLIST* adr = list->MapiList(code);
    // Empty lists are skipped. The recipients are added to those already on the message.
    if (adr && adr->cEntries) MapiCheck(message_->ModifyRecipients(mapi::MODRECIP_ADD, adr));
  }
  Save();
  DeleteAttachments();
  WriteAttachments();
  Save();
  SetSubmitTime();
  // Submitting comes last, because a submitted message can no longer be changed through this
  // object.
  MapiCheck(message_->SubmitMessage(0));
  return 1;
}

// Posting stores the message in the folder and stops there: no options, no recipients and no
// submission. The sender's name is set by hand since no transport will do it.
void qvEmMapiDoc::PostNow(qvEmMapiFolder* folder) {
  EnsureMessage(folder);
  DeleteAttachments();
  WriteAttachments();
  Save();
  SetSubmitTime();
  const std::string user = qvMapiBytes(env_->UserName());
  mapi::SPropValue v = Value(mapi::PR_SENT_REPRESENTING_NAME);
  v.Value.lpszA = const_cast<char*>(user.c_str());
  MapiCheck(prop_->SetProps(1, &v, nullptr));
  Save();
  if (site_) MapiCheck(site_->SaveMessage());
  Save();
}
