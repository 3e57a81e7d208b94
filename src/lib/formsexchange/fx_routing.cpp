// The routing record (RCV file): the circulation history that travels inside every packed
// message file. A text file of "key<separator>value" lines (separator text 24657), written
// in this order:
//
//   key                      value
//   24664                    the originator's name
//   24662                    the original date: days since 1900 plus 1, decimal
//   24663                    the original time: seconds since midnight plus 1, decimal
//   24668 (step not 0)       the step, decimal
//   24669 + n (step not 0)   the sender of step n (n from 1, five digits "%.5d"): the mail
//                            identity that sent it, a bare name with the sender's domain
//   24661 + n                the template that sender used
//   24665                    24666 when the form is being returned, 24667 otherwise
//   24658/9/60 + step        the circulation list's To, Cc, Bcc lines (fx_circ_list.h)
//   24670 (tracking on)      the full tracking list's names
//
// The reader (fx_record_reader.h) takes a record from outside: lines of at most 65536
// characters, steps and history entries up to 9999 (24580 beyond), unknown keys ignored,
// a template name kept as text and never opened here.
#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_message.h"
#include "lib/formsexchange/fx_record_reader.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/stream_file.h"

void qvFxMessageBase::WriteRcvFile(const qvFileId& file, int returned) const {
  auto* self = const_cast<qvFxMessageBase*>(this);
  const qvString sender = StepSender();
  if (self->from_.IsEmpty()) self->from_ = sender;
  if (step_ == 0 && !returned) {
    self->origDate_ = qvDate();
    self->origTime_ = qvTime();
  }
  qvStreamFile s;
  s.Open(qvString(file), qvFileMode::WriteText());
  if (originator_->Name().IsEmpty()) originator_->Name(from_);
  const qvString sep = ResString(qvFxText::kRcvSeparator);
  s.Write(ResString(qvFxText::kRcvOriginator) + sep + originator_->Name(), 1);
  s.Write(ResString(qvFxText::kRcvOrigDate) + sep + QvFxNumber(origDate_.DaysSince1900() + 1), 1);
  s.Write(ResString(qvFxText::kRcvOrigTime) + sep + QvFxNumber(origTime_.TotalSeconds() + 1), 1);
  if (step_ != 0) {
    s.Write(ResString(qvFxText::kRcvStep) + sep + QvFxNumber(static_cast<int32_t>(step_)), 1);
    const uint32_t count = returned ? step_ : step_ - 1;
    for (uint32_t i = 0; i < count; ++i) {
      const qvString sender = i < history_->Size() ? (*history_)[i]->Name() : qvString(u"");
      const qvFileId tpl = i < tplHistory_.Count() ? tplHistory_[i] : qvFileId();
      WriteSenderFormPair(s, i, sender, tpl, sep);
    }
    // Each step records who sent it: the mail identity, not the data file's from field,
    // which names the originator and travels unchanged.
    if (!returned) WriteSenderFormPair(s, count, sender, tplOriginal_, sep);
  }
  s.Write(ResString(qvFxText::kRcvReturned) + sep +
              ResString(returned ? qvFxText::kRcvReturnedYes : qvFxText::kRcvReturnedNo),
          1);
  circ_.Save(s);
  if (Tracking()) s.Write(ResString(qvFxText::kRcvTrack) + sep + TrackFull().Names(nullptr), 1);
  s.Close();
}

qvString qvFxMessageBase::StepSender() const {
  const qvString address = env_->SenderAddress();
  return Qualified(address.IsEmpty() ? env_->UserName() : address);
}

qvString qvFxMessageBase::Qualified(const qvString& name) const {
  uint32_t at = 0;
  if (name.IsEmpty() || name.CharInString(u'@', at, 0)) return name;
  const qvString own = env_->SenderAddress();
  if (!own.CharInString(u'@', at, 0)) return name;
  return name + own.Substring(at, UINT32_MAX);
}

void qvFxMessageBase::WriteSenderFormPair(qvStreamFile& s, unsigned index, const qvString& sender,
                                          const qvFileId& senderTemplate, const qvString& separator) const {
  const qvString n = QvFxDecimal(index + 1, 5);
  s.Write(ResString(qvFxText::kRcvSender) + n + separator + sender, 1);
  s.Write(ResString(qvFxText::kRcvTemplate) + n + separator + senderTemplate.UserName(), 1);
}

void qvFxMessageBase::LoadRcvFile(const qvFileId& file) {
  qvStreamFile s;
  s.Open(qvString(file), qvFileMode::ReadBinary());
  qvFxRecordReader reader(s);
  qvString name, value;
  while (reader.Next(name, value)) LoadRcvLine(name, value);
  s.Close();
}

void qvFxMessageBase::LoadRcvLine(const qvString& name, const qvString& value) {
  if (circ_.LoadLine(name, value)) return;
  if (QvFxStartsWith(name, ResString(qvFxText::kRcvTemplate))) {
    if (tplHistory_.Count() >= kFxMaxStep) QvExThrow(qvFxMsg::kRecordStep);
    tplHistory_.Append(qvFileId(value));
  } else if (name == ResString(qvFxText::kRcvOrigDate)) {
    int32_t days = 0;
    if (value.Number(&days, 10) && days > 0) origDate_.DaysSince1900(days - 1);
  } else if (name == ResString(qvFxText::kRcvOrigTime)) {
    int32_t t = 0;
    if (value.Number(&t, 10) && t > 0 && t <= 86400) {
      --t;
      origTime_ = qvTime(t / 3600, t % 3600 / 60, t % 60, 0);
    }
  } else if (name == ResString(qvFxText::kRcvOriginator)) {
    originator_->Name(value);
  } else if (name == ResString(qvFxText::kRcvStep)) {
    int32_t step = 0;
    if (!value.Number(&step, 10) || step < 0) step = 0;
    if (static_cast<uint32_t>(step) > kFxMaxStep) QvExThrow(qvFxMsg::kRecordStep);
    step_ = static_cast<uint32_t>(step);
  } else if (QvFxStartsWith(name, ResString(qvFxText::kRcvSender))) {
    if (history_->Size() >= kFxMaxStep) QvExThrow(qvFxMsg::kRecordStep);
    history_->Add(value, nullptr);
  } else if (name == ResString(qvFxText::kRcvTrack)) {
    if (value == qvString(u"vorltrack"))
      track_->Names(value, nullptr);
    else
      trackFull_->Names(value, nullptr);
    fullStale_ = 1;
  }
}
