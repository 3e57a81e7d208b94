// Tracking: after each send of a tracked form, a second mail message to the full tracking
// list whose packed file's member 1 is a small data file reporting the send.
//
// Tracking data file (text lines; T text 24646, S text 24647, F text 24648):
//
//   T + 24649 + S + 24651          first opening command
//   T + 24650 + S + 24652          second opening command
//   T + symbolset + S + UTF8       the code page of the lines (written in UTF-8)
//   T + F + S + <field name>       then one record of two lines per field:
//   <value>                        the field's value
//
//   field   value
//   24596   the tracking message's To names (the full tracking list)
//   24600   the form's subject with marker T (and R when returned), prefixes stripped
//   24607   status text 24676, 24677 or 24678 (status 0, 1, 2)
//   24599   the environment's logged-in user
//   24608   the form message's To names
//   24609   today: days since 1900 plus 1
//   24610   now: HH:MM:SS
//   24611-3 when the originator has a name: it, the original date and time
//   24614   "1" when returned, else "0"
//   24615   the step
//   24616   the message type
//   24603-6 search keys 1 to 4
#include <memory>

#include "lib/data/data_words.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_message.h"
#include "lib/formsexchange/fx_temp_file.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/packed_file.h"
#include "lib/platform/stream_file.h"

namespace {

qvString Clock(const qvTime& t) {
  return QvFxDecimal(static_cast<uint32_t>(t.Hour()), 2) + qvString(u":") +
         QvFxDecimal(static_cast<uint32_t>(t.Minute()), 2) + qvString(u":") +
         QvFxDecimal(static_cast<uint32_t>(t.Second()), 2);
}

// A doc's one reference, released on every path.
struct HeldDoc {
  qvEmDoc* doc;
  ~HeldDoc() {
    if (doc) doc->RemoveRef();
  }
};

}  // namespace

const qvEmAddrList& qvFxMessageBase::TrackFull() const {
  if (fullStale_) {
    for (unsigned i = 0; i < track_->Size(); ++i)
      if (!trackFull_->Find((*track_)[i], nullptr)) trackFull_->Add((*track_)[i]);
    fullStale_ = 0;
  }
  return *trackFull_;
}

void qvFxMessageBase::SendTrackMsg(TrackStatus status) const {
  const qvString trkExt = ResString(qvFxText::kExtTrk), qvmExt = ResString(qvFxText::kExtQvm);
  qvFxTempFile track(&trkExt);
  qvFileId packed;
  packed.TempName(&qvmExt);
  HeldDoc held{nullptr};
  try {
    held.doc = env_->NewDoc();
    held.doc->Recipients(qvEmTo) = TrackFull();
    qvString subject;
    if (doc_) doc_->GetProperty(qvEmSubject, subject);
    held.doc->SetProperty(qvEmSubject, Subject(subject, status == kReturned, 1, kPackageQvm));
    CreateTrackFile(track.Id(), held.doc, status);
    qvArray<qvFileId> files;
    files.SetCount(4);
    files[1] = track.Id();
    qvPackedFile pack;
    qvSecurityContext plain;
    pack.Pack(packed, plain, files, nullptr);
    held.doc->Attachments().Add(packed, 1, nullptr);
  } catch (...) {
    if (packed.Exists()) packed.SafeDelete(1);
    throw;
  }
  held.doc->SetProperty(qvEmMessageClass, tplOriginal_.FileName());
  if (env_->HasFXSupport()) Exchange(held.doc, track.Id(), kFieldsToProperties);
  // A tracking message the transport refuses is dropped without a report.
  try {
    env_->Send(held.doc);
  } catch (const qvExFull&) {
  }
}

void qvFxMessageBase::CreateTrackFile(const qvFileId& file, qvEmDoc* trackDoc, TrackStatus status) const {
  const qvString t = ResString(qvFxText::kTrkPrefix), f = ResString(qvFxText::kTrkField);
  qvString s = ResString(qvFxText::kTrkAfterWord);
  // The word and what follows it stay apart even where a loader trimmed the blank away.
  if (s.IsEmpty() || s.LastChar() > u' ') s += u' ';
  qvStreamFile out;
  out.Open(qvString(file), qvFileMode::WriteText());
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  out.CharConverter(utf8.get());
  out.Write(t + ResString(qvFxText::kTrkHead1) + s + ResString(qvFxText::kTrkHead1Value), 1);
  out.Write(t + ResString(qvFxText::kTrkHead2) + s + ResString(qvFxText::kTrkHead2Value), 1);
  // A data file without a symbol set line is read as PC850: the line says what the bytes are.
  out.Write(t + qvDataWords::SymbolSet() + s + qvString(u"UTF8"), 1);
  auto field = [&](uint16_t id, const qvString& value) {
    out.Write(t + f + s + ResString(id), 1);
    out.Write(value, 1);
  };
  qvString subject;
  if (doc_) doc_->GetProperty(qvEmSubject, subject);
  field(qvFxText::kTrkTo, trackDoc->Recipients(qvEmTo).Names(nullptr));
  field(qvFxText::kTrkSubject, Subject(subject, status == kReturned, 1, kPackageNone));
  field(qvFxText::kTrkStatus, status >= 0 && status <= 2 ? ResString(static_cast<uint16_t>(qvFxText::kStatus0 + status))
                                                          : qvString(u""));
  field(qvFxText::kTrkUser, env_->UserName());
  field(qvFxText::kTrkFormTo, doc_ ? doc_->Recipients(qvEmTo).Names(nullptr) : qvString(u""));
  field(qvFxText::kTrkDate, QvFxNumber(qvDate().DaysSince1900() + 1));
  field(qvFxText::kTrkTime, Clock(qvTime()));
  if (!originator_->Name().IsEmpty()) {
    field(qvFxText::kTrkOrigName, originator_->Name());
    field(qvFxText::kTrkOrigDate, QvFxNumber(origDate_.DaysSince1900() + 1));
    field(qvFxText::kTrkOrigTime, Clock(origTime_));
  }
  field(qvFxText::kTrkReturned, qvString(status == kReturned ? u"1" : u"0"));
  field(qvFxText::kTrkStep, QvFxNumber(static_cast<int32_t>(step_)));
  field(qvFxText::kTrkMsgType, msgType_);
  for (unsigned i = 0; i < mlSrchKeyCount; ++i) field(static_cast<uint16_t>(qvFxText::kTrkSearchKey1 + i), keys_[i]);
  out.Close();
}
