// Messaging: numbered diagnostic messages on their way from the forms libraries and agents to
// whatever records them.
//
//   qvMessageData   one entry: catalogue id, text, severity, the date and time it was made
//   qvMessage       an ordered list of entries; its severity is the highest inserted
//   qvMessageHandler a receiver (log writers, in-memory stores), tagged with an application
//                   context text
//   qvMessenger     owns handlers and passes every message to all of them; messages sent
//                   while it has none are kept and replayed to every handler added later
//
// Severities: 1 information, 2 warning, 4 fatal error; 0 nothing reported yet.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lib/core/collection.h"
#include "lib/core/iso_date.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/core/qvobjimpl.h"
#include "lib/core/qvstring.h"

class KivoModel;

class qvMessageDataImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7002;

  // A missing date or time means now, in local time. The texts are made here, once.
  qvMessageDataImpl(uint32_t id, const qvString& text, uint32_t severity, const ISODate* date, const ISOTime* time);

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  uint32_t id() const { return id_; }
  uint32_t severity() const { return severity_; }
  const qvString& text() const { return text_; }
  const qvString& dateText() const { return dateText_; }
  const qvString& timeText() const { return timeText_; }

 private:
  uint32_t id_;
  uint32_t severity_;
  qvString text_;
  qvString dateText_;
  qvString timeText_;
  ISODate date_;
  ISOTime time_;
};

class qvMessageData : public qvObjWrap {
 public:
  qvMessageData(uint32_t id, const qvString& text, uint32_t severity, ISODate* date, ISOTime* time);
  // A null wrapper stays null; any other object but an entry raises 16985.
  explicit qvMessageData(const qvObjWrap& object);
  qvMessageData(const qvMessageData&) = default;
  qvMessageData& operator=(const qvMessageData&) = default;
  ~qvMessageData() override = default;

  uint32_t getId() const { return impl().id(); }
  uint32_t getSeverity() const { return impl().severity(); }
  qvString getText() const { return impl().text(); }
  // "YYYY-MM-DD", "T", "HH:MM:SS.FFFzz".
  qvString getDateTime() const;

 private:
  const qvMessageDataImpl& impl() const { return static_cast<const qvMessageDataImpl&>(*getObj()); }
};

class qvMessageImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7000;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  // One entry, its text trimmed.
  void insertMessage(uint32_t id, const qvString& text, uint32_t severity, ISODate* date, ISOTime* time);
  // One entry per item of the exception, resolved first. An item with id 0 raises "Invalid
  // message Id."; the entries before it stay.
  void insertMessage(qvExFull& error, uint32_t severity, ISODate* date, ISOTime* time);
  // An id of 0 raises before anything is added.
  void insertMessage(qvFormatPos& format, uint32_t severity, ISODate* date, ISOTime* time);

  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  // Counted from 1; null out of range.
  const qvMessageData* entry(uint32_t i) const { return i >= 1 && i <= count() ? entries_[i - 1].get() : nullptr; }
  uint32_t getSeverity() const { return severity_; }

 private:
  void raiseSeverity(uint32_t severity);

  // Owned entries; pointers handed out stay valid while the message lives.
  std::vector<std::unique_ptr<qvMessageData>> entries_;
  uint32_t severity_ = 0;
};

class qvMessage : public qvObjWrap {
 public:
  using qvMessageSeverity = uint32_t;
  static constexpr qvMessageSeverity kInformation = 1;
  static constexpr qvMessageSeverity kWarning = 2;
  static constexpr qvMessageSeverity kFatalError = 4;

  // An empty message, not a null handle.
  qvMessage();
  qvMessage(uint32_t id, const qvString& text, qvMessageSeverity severity, ISODate* date, ISOTime* time);
  qvMessage(qvExFull& error, qvMessageSeverity severity, ISODate* date, ISOTime* time);
  qvMessage(qvFormatPos& format, qvMessageSeverity severity, ISODate* date, ISOTime* time);
  explicit qvMessage(const qvObjWrap& object);
  qvMessage(const qvMessage&) = default;
  qvMessage& operator=(const qvMessage&) = default;
  ~qvMessage() override = default;

  void insertMessage(uint32_t id, const qvString& text, qvMessageSeverity severity, ISODate* date, ISOTime* time) {
    impl().insertMessage(id, text, severity, date, time);
  }
  void insertMessage(qvExFull& error, qvMessageSeverity severity, ISODate* date, ISOTime* time) {
    impl().insertMessage(error, severity, date, time);
  }
  void insertMessage(qvFormatPos& format, qvMessageSeverity severity, ISODate* date, ISOTime* time) {
    impl().insertMessage(format, severity, date, time);
  }

  const qvMessageData* operator[](uint32_t i) const { return impl().entry(i); }
  uint32_t count() const { return impl().count(); }
  qvMessageSeverity getSeverity() const { return impl().getSeverity(); }

 private:
  qvMessageImpl& impl() const { return static_cast<qvMessageImpl&>(*const_cast<qvObjImpl*>(getObj())); }
};

class qvMessageHandlerImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7003;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  virtual void sendMessage(const qvMessage& message) = 0;
  // The next four raise 29202 unless a handler that keeps messages provides them.
  virtual int supportsRead();
  virtual int supportsWrite();
  virtual uint32_t size() const { return 0; }
  virtual qvMessage& operator[](uint32_t index);
  virtual const qvMessage& operator[](uint32_t index) const;

  void setAppContext(const qvString& context) { context_ = context; }
  qvString getAppContext() const { return context_; }

 protected:
  qvMessageHandlerImpl() { context_.SetNull(1); }

 private:
  qvString context_;
};

class qvMessageHandler : public qvObjWrap {
 public:
  // Type 0x7003 or 16985.
  explicit qvMessageHandler(const qvObjWrap& object);
  qvMessageHandler(const qvMessageHandler&) = default;
  ~qvMessageHandler() override = default;

  virtual void sendMessage(const qvMessage& message) = 0;
  virtual int supportsRead() { return impl().supportsRead(); }
  virtual int supportsWrite() { return impl().supportsWrite(); }
  virtual uint32_t size() const { return impl().size(); }
  virtual qvMessage& operator[](uint32_t index) { return impl()[index]; }
  virtual const qvMessage& operator[](uint32_t index) const { return std::as_const(impl())[index]; }

  void setAppContext(const qvString& context) { impl().setAppContext(context); }
  qvString getAppContext() const { return impl().getAppContext(); }

 protected:
  qvMessageHandler() = default;
  qvMessageHandler& operator=(const qvMessageHandler&) = default;
  qvMessageHandlerImpl& impl() const {
    return static_cast<qvMessageHandlerImpl&>(*const_cast<qvObjImpl*>(getObj()));
  }
};

class qvMessengerImpl : public qvObjImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7007;

  qvMessengerImpl();
  ~qvMessengerImpl() override;
  qvMessengerImpl(const qvMessengerImpl&) = delete;
  qvMessengerImpl& operator=(const qvMessengerImpl&) = delete;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObjImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }

  void sendMessage(qvMessage& message);
  // Replays the kept messages to the handler, gives it the context and takes it over.
  void addHandler(qvMessageHandler* handler, const qvString& context);
  // 0-based; an index past the end does nothing.
  void removeHandler(uint32_t index);
  void removeAll();
  void removeStoredMessages();
  const qvArray<qvMessageHandler*>& enumerateHandlers() const { return handlers_; }
  uint32_t getSeverity() const { return severity_; }
  // Decides whether the caught error is sent with a lower severity, dropped, or raised again,
  // by the "messaging" entries under name in the configuration model.
  void checkMessaging(const qvString& name, KivoModel& model, qvExFull& error);

 private:
  void setSeverity(uint32_t severity) { severity_ = severity; }

  qvArray<qvMessageHandler*> handlers_;
  qvArray<qvMessage*> stored_;
  uint32_t severity_ = 0;
};

class qvMessenger : public qvObjWrap {
 public:
  qvMessenger();
  qvMessenger(qvMessageHandler* handler, const qvString& context);
  explicit qvMessenger(const qvObjWrap& object);
  qvMessenger(const qvMessenger&) = default;
  qvMessenger& operator=(const qvMessenger&) = default;
  ~qvMessenger() override = default;

  void sendMessage(qvMessage& message) { impl().sendMessage(message); }
  void addHandler(qvMessageHandler* handler, const qvString& context) { impl().addHandler(handler, context); }
  void removeHandler(uint32_t index) { impl().removeHandler(index); }
  const qvArray<qvMessageHandler*>& enumerateHandlers() const { return impl().enumerateHandlers(); }
  void checkMessaging(const qvString& name, KivoModel& model, qvExFull& error) {
    impl().checkMessaging(name, model, error);
  }
  uint32_t getSeverity() const { return impl().getSeverity(); }
  void removeAll() { impl().removeAll(); }

 private:
  qvMessengerImpl& impl() const { return static_cast<qvMessengerImpl&>(*const_cast<qvObjImpl*>(getObj())); }
};
