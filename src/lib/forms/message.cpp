// Messages and their entries: what each entry records when it is made, and how entries are
// appended from a text, an exception or a positional format.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/message_ids.h"

namespace {

const qvThreadSafeString& invalidMessageIdText() {
  // A function-local static is built on the first call, and the language makes that initialisation
  // thread-safe.
  static const qvThreadSafeString text(u"Invalid message Id.");
  return text;
}

[[noreturn]] void raiseInvalidMessageId() { throw qvExFull(qvFormat(qvString(invalidMessageIdText()))); }

ISOTime messageTimeNow() {
  ISOTime t;
  t.setLocalTime();
  return t;
}

// Trim takes only trailing white space.
qvString messageTrimmed(const qvString& text) {
  // Works on a copy because Trim and TrimStart edit the string in place and the caller's text is
  // const.
  qvString t(text);
  t.Trim();
  t.TrimStart();
  return t;
}

}  // namespace

// A null date and a null time are replaced independently: a caller passing only a date gets that
// date with the current local time.
qvMessageDataImpl::qvMessageDataImpl(uint32_t id, const qvString& text, uint32_t severity, const ISODate* date,
                                     const ISOTime* time)
    : id_(id), severity_(severity), text_(text), date_(date ? *date : ISODate()), time_(time ? *time : messageTimeNow()) {
  // Both texts are formatted once here; getDateTime only joins them with "T".
  dateText_ = date_.format(LcDate::KIVO_DATE_FMT2());
  timeText_ = time_.format(LcTime::KIVO_TIME_FMT2());
}

qvMessageData::qvMessageData(uint32_t id, const qvString& text, uint32_t severity, ISODate* date, ISOTime* time)
    : qvObjWrap(new qvMessageDataImpl(id, text, severity, date, time)) {}

qvMessageData::qvMessageData(const qvObjWrap& object) : qvObjWrap(object) {
  // The null test comes first, so a null wrapper passes as a null handle and its type is never
  // asked for.
  if (!isNull() && !object.IsDerivedFrom(qvMessageDataImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}

qvString qvMessageData::getDateTime() const { return impl().dateText() + qvString(u"T") + impl().timeText(); }

// The message severity only rises: after 2, an entry of severity 1 leaves it at 2, though that
// entry still records 1.
void qvMessageImpl::raiseSeverity(uint32_t severity) {
  if (severity > severity_) severity_ = severity;
}

void qvMessageImpl::insertMessage(uint32_t id, const qvString& text, uint32_t severity, ISODate* date, ISOTime* time) {
  entries_.push_back(std::make_unique<qvMessageData>(id, messageTrimmed(text), severity, date, time));
  raiseSeverity(severity);
}

// Appends one entry per error in the exception, all with the same severity. With a null time each
// entry reads the clock itself, so their times can differ slightly.
void qvMessageImpl::insertMessage(qvExFull& error, uint32_t severity, ISODate* date, ISOTime* time) {
  error.Resolve();
  for (uint32_t k = 0; k < error.Count(); ++k) {
    if (error[k].ResId() == 0) {
      // Entries before the bad one stay in the message, so the severity must cover them before the
      // throw. With ids 29202 and 0, the first is kept and k is 1; with 0 first, nothing was added
      // and the severity stays.
      if (k) raiseSeverity(severity);
      raiseInvalidMessageId();
    }
    entries_.push_back(std::make_unique<qvMessageData>(error[k].ResId(), messageTrimmed(error[k].Text()), severity, date, time));
  }
  raiseSeverity(severity);
}

void qvMessageImpl::insertMessage(qvFormatPos& format, uint32_t severity, ISODate* date, ISOTime* time) {
  // Checked before anything is appended, so a refused format leaves entries and severity
  // unchanged.
  if (format.ResId() == 0) raiseInvalidMessageId();
  insertMessage(format.ResId(), format.GetString(), severity, date, time);
}

qvMessage::qvMessage() : qvObjWrap(new qvMessageImpl) {}

qvMessage::qvMessage(uint32_t id, const qvString& text, qvMessageSeverity severity, ISODate* date, ISOTime* time)
    : qvMessage() {
  insertMessage(id, text, severity, date, time);
}

// Delegating first creates the implementation that insertMessage fills. If the insert throws, the
// destructor releases it, and the caller gets no partly filled message.
qvMessage::qvMessage(qvExFull& error, qvMessageSeverity severity, ISODate* date, ISOTime* time) : qvMessage() {
  insertMessage(error, severity, date, time);
}

qvMessage::qvMessage(qvFormatPos& format, qvMessageSeverity severity, ISODate* date, ISOTime* time) : qvMessage() {
  insertMessage(format, severity, date, time);
}

qvMessage::qvMessage(const qvObjWrap& object) : qvObjWrap(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessageImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}
