// qvFxMessageBase: a filled form travelling as a mail message. It joins a transport's mail
// message with the files of the form (data file, template, CFM file, attachments) and the
// routing record that carries its circulation history, and packs them into one packed
// message file (qvPackedFile, header "QVM 300 ") attached to the message:
//
//   member  content (current file)                              original name kept
//   0       the current template, only with IncludeTemplate     the original template
//   1       the data file                                       -
//   2       the CFM file                                        -
//   3       the routing record written for this send            -
//   4       only with PackAttach: the message text and one LF   -
//   5 + i   only with PackAttach: attachment i's current file   attachment i's name
//
// A member that is not present is an empty file id. Calling order of a send: construct over
// the environment; set the options, Data, TplOriginal and optionally Doc; Prepare; add
// attachments to Attachments(); Send.
//
// Files made here (packed file, extracted template and data file, CFM, routing record,
// text file) are temporary and deleted by ClearFiles, after packing and by the destructor,
// except the caller's data file under IgnoreQVMDataFile, a CFM file the caller gave and a
// template taken over by copying. ClearFiles(0), and so the destructor, deletes the form's
// data file unless IgnoreQVMDataFile is set: a caller that keeps its data file sets it.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"
#include "lib/core/dependency.h"
#include "lib/core/qvdate.h"
#include "lib/core/qvobj.h"
#include "lib/core/qvtime.h"
#include "lib/email/qvem52.h"
#include "lib/formsexchange/fx_circ_list.h"
#include "lib/formsexchange/fx_data_file.h"
#include "lib/formsexchange/fx_options.h"
#include "lib/platform/fileid.h"
#include "lib/platform/security.h"

class qvDbEngine;
class qvStreamFile;

class qvFxMessageBase : public qvObj, public qvDependencySubject {
 public:
  static constexpr uint16_t kTypeId = 0x6000;
  static constexpr unsigned mlSrchKeyCount = 4;
  enum TrackStatus : int { kNotTracked = 0, kTracked = 1, kReturned = 2 };
  enum EnumPackageType : int { kPackageNone = 0, kPackageQvm = 1, kPackageFpk = 2 };
  enum EnumExchangeAction : int { kFieldsToProperties = 0, kPropertiesToFields = 1 };

  explicit qvFxMessageBase(qvEmEnv& env);
  qvFxMessageBase(const qvFxMessageBase& o);
  qvFxMessageBase& operator=(const qvFxMessageBase& o);
  ~qvFxMessageBase() override;

  qvObj* NewInstance() const override { return new qvFxMessageBase(*env_); }
  uint16_t Type() const override { return kTypeId; }
  // Hooks for a derived class: a form package is neither read nor written here, and local
  // tracking records nothing.
  virtual void LoadFpk(const qvFileId&) {}
  virtual void CreateFpkFile(qvEmDoc*) {}
  virtual void LocalTracking(TrackStatus) const {}

  bool operator==(const qvFxMessageBase& o) const { return doc_ && o.doc_ && *doc_ == *o.doc_; }
  bool operator!=(const qvFxMessageBase& o) const { return !(*this == o); }

  // Mail message.
  void Doc(qvEmDoc* doc);
  qvEmDoc* Doc() const { return doc_; }
  void NewDoc();

  // Accessors.
  qvEmEnv& Env() const { return *env_; }
  const qvFxOptions& Options() const { return options_; }
  void Options(const qvFxOptions& o) { options_ = o; }
  const qvFxOptions& LockHints() const { return lockHints_; }
  void LockHints(const qvFxOptions& o) { lockHints_ = o; }
  void OverrideOptions(qvFxOptions& options) const {
    if (tplState_ != 2) options.IncludeTemplate(1);
  }
  const qvFileId& Data() const { return data_; }
  void Data(const qvFileId& f) { data_ = f; }
  int IgnoreQVMDataFile() const { return ignoreData_; }
  void IgnoreQVMDataFile(int on) { ignoreData_ = on; }
  const qvFileId& TplOriginal() const { return tplOriginal_; }
  void TplOriginal(const qvFileId& f) { tplOriginal_ = tplCurrent_ = f; }
  const qvFileId& TplCurrent() const { return tplCurrent_; }
  int TplState() const { return tplState_; }
  const qvFileId& Cfm() const { return cfm_; }
  void Cfm(const qvFileId& f) { cfm_ = f, cfmGiven_ = 1; }
  const qvEmAddrList& Track() const { return *track_; }
  void Track(const qvEmAddrList& l) { *track_ = l, fullStale_ = 1; }
  const qvEmAddrList& TrackFull() const;
  void TrackFull(const qvEmAddrList& l) { *trackFull_ = l, fullStale_ = 1; }
  const qvString& MsgType() const { return msgType_; }
  void MsgType(const qvString& t) { msgType_ = t; }
  uint32_t Step() const { return step_; }
  const qvFxCircList& CircList() const { return circ_; }
  void CircList(const qvFxCircList& c) { circ_ = c; }
  const qvEmAddrList& SendHistory() const { return *history_; }
  void SendHistory(const qvEmAddrList* l) { history_->Names(l ? l->Names(nullptr) : qvString(u""), nullptr); }
  unsigned TplHistorySize() const { return tplHistory_.Count(); }
  const qvFileId& TplHistory(unsigned i) const;
  void TplHistory(unsigned i, const qvFileId& f);
  unsigned SearchKeySize() const { return keys_.Count(); }
  const qvString& SearchKey(unsigned i) const;
  void SearchKey(unsigned i, const qvString& key);
  const qvString& FromField() const { return from_; }
  void FromField(const qvString& f) { from_ = f; }
  const qvEmAddr& Originator() const { return *originator_; }
  void Originator(const qvEmAddr* a) { *originator_ = a ? *a : qvEmAddr(*env_); }
  const qvDate& OrigDate() const { return origDate_; }
  void OrigDate(const qvDate& d) { origDate_ = d; }
  const qvTime& OrigTime() const { return origTime_; }
  void OrigTime(const qvTime& t) { origTime_ = t; }
  const qvString* Delimiter() const { return delimiterSet_ ? &delimiter_ : nullptr; }
  void Delimiter(const qvString& d) { delimiter_ = d, delimiterSet_ = !d.IsNull(); }
  qvEmAttachList& Attachments() { return *attachs_; }
  const qvEmAttachList& Attachments() const { return *attachs_; }
  qvDbEngine* DbEngine() const { return db_; }
  void DbEngine(qvDbEngine* db) { db_ = db; }
  void UpdateDataFile(int on) { updateData_ = on; }
  int ExtendedDataProcessing() const { return extended_; }
  void ExtendedDataProcessing(int on) { extended_ = on; }
  const qvFxScanner* Scanner() const { return scanner_; }
  int LoadedFromDoc() const { return loadedFromDoc_; }
  const qvString& FormName() const { return formName_; }
  void FormName(const qvString& n) { formName_ = n; }
  const qvString& Author() const { return author_; }
  void Author(const qvString& a) { author_ = a; }
  const qvString& MailForm() const { return mailForm_; }
  long SendIndex() const { return sendIndex_; }
  qvSecurityContext& SecurityContext() { return ctx_; }
  const qvFileId& PackedFile() const { return qvm_; }

  // Data file.
  void FxDataFile(qvFxDataFile* reader);
  int FieldExists(const qvString& name);
  qvString FieldData(const qvString& name);
  void OverrideData(const qvFileId& file) { LoadDataFile(&file); }

  // Sending and posting.
  void Prepare(const qvFxScanner* scanner);
  // 1 when sent.
  int Send(qvSecurityContext& ctx);
  void Post(qvEmFolder* folder);
  void AddRecipientsToSecurity(qvSecurityContext& ctx) const;
  int Exchange(qvEmDoc* doc, const qvFileId& dataFile, EnumExchangeAction action) const;

  // Receiving, returning, tracking.
  void Load(const qvFileId& file);
  void Load(qvEmDoc* doc);
  static int MatchQvmAttachment(qvEmDoc* doc, const qvFileId& file);
  // Sends the form back to the sender of the step that many steps back, in a new message
  // of this step's sender (as a form sent on goes). 0 steps, more steps than the form has,
  // or no sender recorded there raise 24576 and send nothing.
  void Return(unsigned steps);

  void WriteDataRec(qvStreamFile& s, const qvString& a, const qvString& b, uint16_t idA, uint16_t idB,
                    const qvString* c) const;

 protected:
  void LoadedFromDoc(int on) { loadedFromDoc_ = on; }
  void ClearFiles(int keepData);
  qvString Subject(const qvString& subject, int returned, int tracking, EnumPackageType kind) const;
  // A copy of the text of id (24586 when it has none).
  qvString ResString(uint16_t id) const;

 private:
  void ClearDoc();
  // The message held replaced by a new one of the environment's own sender, with its
  // subject and text: a received message is the last sender's, and would go out in that
  // sender's name. The subject is returned.
  qvString RenewDoc();
  void OpenDataFile();
  void LoadDataFile(const qvFileId* file);
  void UpdateDataFile(long delta);
  int DoSend(qvSecurityContext& ctx, long stepDelta, TrackStatus status);
  void CreateQvmFile(qvEmDoc* doc, qvSecurityContext& ctx, int attach, int returned);
  void Copy(const qvFxMessageBase& o);
  void WriteRcvFile(const qvFileId& file, int returned) const;
  void WriteSenderFormPair(qvStreamFile& s, unsigned index, const qvString& sender, const qvFileId& senderTemplate,
                           const qvString& separator) const;
  void LoadRcvFile(const qvFileId& file);
  void LoadRcvLine(const qvString& name, const qvString& value);
  void TakeMembers(qvArray<qvFileId>& current, qvArray<qvFileId>& original);
  int Tracking() const { return TrackFull().Size() != 0; }
  void SendTrackMsg(TrackStatus status) const;
  void CreateTrackFile(const qvFileId& file, qvEmDoc* trackDoc, TrackStatus status) const;
  void ApplyLocalTrackingMarker(int& local);
  // The mail identity that sends this step: the environment's sender address.
  qvString StepSender() const;
  // name, with the domain of the sender address behind it when it has none of its own.
  qvString Qualified(const qvString& name) const;
  // The message type a received form was sent with, read from its received subject.
  qvString ReceivedMsgType(const qvString& received) const;

  qvEmEnv* env_;
  qvEmDoc* doc_ = nullptr;
  int loadedFromDoc_ = 0;
  qvFileId qvm_;
  qvEmAttachList* attachs_ = nullptr;
  qvEmAddr* originator_ = nullptr;
  qvEmAddrList* track_ = nullptr;
  mutable qvEmAddrList* trackFull_ = nullptr;
  mutable int fullStale_ = 1;
  qvEmAddrList* history_ = nullptr;
  qvFxOptions options_;
  qvFxOptions lockHints_;
  qvFxCircList circ_;
  qvArray<qvFileId> tplHistory_;
  uint32_t step_ = 0;
  qvArray<qvString> keys_;
  qvString delimiter_;
  int delimiterSet_ = 0;
  qvDbEngine* db_ = nullptr;
  qvFxScanner* scanner_ = nullptr;
  qvFileId data_;
  int ignoreData_ = 0;
  qvFileId tplOriginal_;
  qvFileId tplCurrent_;
  int tplState_ = 2;
  qvFileId cfm_;
  int cfmGiven_ = 0;
  qvString msgType_;
  qvDate origDate_;
  qvTime origTime_;
  long sendIndex_ = -1;
  qvString mailForm_;
  qvString from_;
  qvFxDataFile* reader_ = nullptr;
  int readerGiven_ = 0;
  // A form loaded from a packed file: its files are working copies that go on with it,
  // and its message's recipients are this step's, not the next one's. routed_: Prepare
  // has chosen the next step's recipients since.
  int received_ = 0;
  int routed_ = 0;
  qvSecurityContext ctx_;
  qvString formName_;
  qvString author_;
  int updateData_ = 1;
  int extended_ = 0;
};
