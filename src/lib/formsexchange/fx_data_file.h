// The form's data file read for its mail fields: fields with fixed names whose values steer
// how the form is mailed, and the two things sending writes back (send index, form name).
//
//   code  field name        member          conflict id
//   0     to, qv_to         to              24689
//   1     cc                cc              24690
//   2     bcc               bcc             24691
//   3     from              from            24693
//   4     subject           subject         24701
//   5     attachments       attachments     24694
//   6     track_to          track to        24692
//   7-10  search_key_1..4   search keys     24695-24698
//   11    mail_form         mail form       24699
//   12    send_index        send index      24700
//   13    priority          (extended)      24702   high, normal, low; other words ignored
//   14    save_send         (extended)      24703   a prefix of "yes" means yes
//   15    read_receipt      (extended)      24704
//   16    text_message      (extended)      24705
//   17    any other name: not a mail field
//
// Names are compared without regard to case. A mail field may repeat only with the same
// value (case ignored); a different one raises the row's id.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvstring.h"
#include "lib/data/qvdtl52.h"
#include "lib/email/em_env.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"

class qvSecurityContext;

enum qvFxFieldCode : int {
  qvFxTo = 0, qvFxCc, qvFxBcc, qvFxFrom, qvFxSubject, qvFxAttachments, qvFxTrackTo,
  qvFxSearchKey1, qvFxSearchKey2, qvFxSearchKey3, qvFxSearchKey4, qvFxMailForm,
  qvFxSendIndex, qvFxPriority, qvFxSaveSend, qvFxReadReceipt, qvFxTextMessage, qvFxNoField
};

// The code of a field name (qvFxNoField for any other name).
qvFxFieldCode QvFxFieldCodeOf(const qvString& name);

// One flag per mail field.
class qvFxFieldFlags {
 public:
  qvFxFieldFlags() = default;
  qvFxFieldFlags(const qvFxFieldFlags&) = default;
  qvFxFieldFlags& operator=(const qvFxFieldFlags&) = default;
  virtual ~qvFxFieldFlags() = default;
  int Flag(qvFxFieldCode code) const { return code < qvFxNoField ? flags_[code] : 0; }
  void Flag(qvFxFieldCode code, int on) {
    if (code < qvFxNoField) flags_[code] = on;
  }
  bool operator==(const qvFxFieldFlags& o) const;
  bool operator!=(const qvFxFieldFlags& o) const { return !(*this == o); }

 private:
  int flags_[qvFxNoField] = {};
};

class qvFxDataFile {
 public:
  qvFxDataFile();
  explicit qvFxDataFile(const qvFileId& file);
  qvFxDataFile(const qvFxDataFile&) = delete;
  qvFxDataFile& operator=(const qvFxDataFile&) = delete;
  virtual ~qvFxDataFile();

  // A derived class takes a field first by answering non-zero.
  virtual int ProcessField(const qvString& name, const qvString& value);

  void Reset();
  // Reads the mail fields (of file when given, which becomes the data file).
  void LoadData(int extended, const qvFileId* file);
  void ProcessFieldNode(qvDataFieldNode* node);
  // Writes the send index (keeping the old width) and the form name into the tree.
  void UpdateForSend(const qvString& mailForm, long index);
  // Writes the tree back when save is set and it changed, then unloads.
  void Close(qvSecurityContext& ctx, int save);
  int FieldExists(const qvString& name);
  qvString FieldData(const qvString& name);

  const qvFileId& File() const { return file_; }
  const qvString& To() const { return to_; }
  const qvString& Cc() const { return cc_; }
  const qvString& Bcc() const { return bcc_; }
  const qvString& From() const { return from_; }
  const qvString& Subject() const { return subject_; }
  const qvString& Attach() const { return attach_; }
  const qvString& Track() const { return track_; }
  const qvString& SearchKey1() const { return keys_[0]; }
  const qvString& SearchKey2() const { return keys_[1]; }
  const qvString& SearchKey3() const { return keys_[2]; }
  const qvString& SearchKey4() const { return keys_[3]; }
  const qvString& MailForm() const { return mailForm_; }
  const qvString& CurrentTemplate() const { return template_; }
  long SendIndex() const { return sendIndex_; }
  qvEmPriorityCode Priority() const { return priority_; }
  int PriorityPresent() const { return priorityPresent_; }
  int LogSend() const { return saveSend_; }
  int LogSendPresent() const { return saveSendPresent_; }
  int ReadReceipt() const { return readReceipt_; }
  int ReadReceiptPresent() const { return readReceiptPresent_; }
  const qvString& TextMessage() const { return text_; }
  const qvString& CodePage() const { return codePage_; }

 protected:
  void ProcessFieldText(const qvString& value, qvString& member, uint16_t id);

 private:
  void Open();
  void Unload() noexcept;
  qvDataForm* LookupForm();
  void ProcessFlag(const qvString& value, int& member, int& present, uint16_t id);

  qvFileId file_;
  qvStreamFile stream_;
  std::unique_ptr<qvDataFile> data_;
  qvDataSet* set_ = nullptr;
  int changed_ = 0;
  qvString to_, cc_, bcc_, from_, subject_, attach_, track_;
  qvString keys_[4];
  qvString mailForm_, template_;
  long sendIndex_ = -1;
  int extended_ = 0;
  qvEmPriorityCode priority_ = qvEmPriorityNormal;
  int priorityPresent_ = 0, saveSend_ = 0, saveSendPresent_ = 0, readReceipt_ = 0, readReceiptPresent_ = 0;
  qvString text_;
  qvString codePage_;
};
