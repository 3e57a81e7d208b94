// The agent's message handlers: where the messages of a forms agent end up.
//
//   qvMessageHandlerOrbanel  one text line a message entry, appended to a log file
//   qvMessageHandlerXML      an XML log: a main file referring to an entity file that takes
//                            the entries (so the log stays well-formed while it grows), or
//                            one whole document on standard output
//   qvMessageHandlerStore    the messages kept in memory for the host to read back
//
// Each handle is a counted reference on its implementation; a messenger owns the handle
// objects it was given.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivomessaging.h"
#include "lib/platform/file.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/stream_handle.h"

class qvMessageHandlerOrbanelImpl : public qvMessageHandlerImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7008;

  // Opens the file for update (a missing one is created) and writes after its content.
  explicit qvMessageHandlerOrbanelImpl(const qvFileId& file);
  // The caller's stream, not owned; written after its content.
  explicit qvMessageHandlerOrbanelImpl(qvStreamFile& stream);
  ~qvMessageHandlerOrbanelImpl() override;
  qvMessageHandlerOrbanelImpl(const qvMessageHandlerOrbanelImpl&) = delete;
  qvMessageHandlerOrbanelImpl& operator=(const qvMessageHandlerOrbanelImpl&) = delete;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvMessageHandlerImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void sendMessage(const qvMessage& message) override;
  int supportsRead() override { return 0; }
  int supportsWrite() override { return 1; }

  void sendMessageData(const qvMessageData* data);
  const qvString& getOpenFileName() const { return name_; }
  const qvFileMode& getOpenFileMode() const { return mode_; }

 private:
  std::unique_ptr<qvStreamFile> owned_;
  qvStreamFile* stream_;
  qvString name_;
  qvFileMode mode_;
};

class qvMessageHandlerXMLImpl : public qvMessageHandlerImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7005;

  // The two-file form: the entries go to the file's ".ent" companion, opened with mode;
  // the file itself is rewritten as the document that refers to it.
  qvMessageHandlerXMLImpl(const qvFileId& file, const qvFileMode& mode);
  // Into the caller's stream (not owned), or, when toStandardOutput is not 0, into a stream
  // of its own on the process's standard output.
  qvMessageHandlerXMLImpl(qvStreamFile& stream, int toStandardOutput, const qvFileMode& mode);
  // Ends the document; only then is it complete.
  ~qvMessageHandlerXMLImpl() override;
  qvMessageHandlerXMLImpl(const qvMessageHandlerXMLImpl&) = delete;
  qvMessageHandlerXMLImpl& operator=(const qvMessageHandlerXMLImpl&) = delete;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvMessageHandlerImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void sendMessage(const qvMessage& message) override;
  int supportsRead() override { return 0; }
  int supportsWrite() override { return 1; }

  void sendMessageData(const qvMessageData* data);
  const qvString& getOpenFileName() const { return name_; }
  const qvFileMode& getOpenFileMode() const { return mode_; }
  qvStreamFile* getOpenFileStream() const { return open_; }

 private:
  void init();

  // Declared before the document so that they outlive the write it ends.
  qvStreamStdio stdoutHandle_{stdout};
  std::unique_ptr<qvStreamFile> stdoutStream_;
  std::unique_ptr<qvStreamFile> ownedOpen_;
  std::unique_ptr<qvStreamFile> main_;
  qvStreamFile* open_ = nullptr;
  qvDomDocument doc_;
  qvDomElement log_;
  int standardOutput_ = 0;
  qvString name_;
  qvFileMode mode_;
};

class qvMessageHandlerStoreImpl : public qvMessageHandlerImpl {
 public:
  static constexpr uint16_t kTypeId = 0x7006;

  qvMessageHandlerStoreImpl() = default;
  ~qvMessageHandlerStoreImpl() override;
  qvMessageHandlerStoreImpl(const qvMessageHandlerStoreImpl&) = delete;
  qvMessageHandlerStoreImpl& operator=(const qvMessageHandlerStoreImpl&) = delete;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvMessageHandlerImpl::IsDerivedFrom(t); }
  uint16_t Type() const override { return kTypeId; }
  void sendMessage(const qvMessage& message) override;
  int supportsRead() override { return 1; }
  int supportsWrite() override { return 1; }
  uint32_t size() const override { return static_cast<uint32_t>(messages_.size()); }
  // Counted from 1; any other index raises 16984.
  qvMessage& operator[](uint32_t index) override;
  const qvMessage& operator[](uint32_t index) const override;

 private:
  std::vector<std::unique_ptr<qvMessage>> messages_;
};

class qvMessageHandlerOrbanel : public qvMessageHandler {
 public:
  explicit qvMessageHandlerOrbanel(const qvFileId& file);
  explicit qvMessageHandlerOrbanel(qvStreamFile& stream);
  // A null wrap stays null; another kind of object raises 16985.
  explicit qvMessageHandlerOrbanel(const qvObjWrap& object);
  qvMessageHandlerOrbanel(const qvMessageHandlerOrbanel&) = default;
  qvMessageHandlerOrbanel& operator=(const qvMessageHandlerOrbanel&) = default;
  ~qvMessageHandlerOrbanel() override = default;

  void sendMessage(const qvMessage& message) override { impl().sendMessage(message); }
  void sendMessageData(const qvMessageData* data) { impl().sendMessageData(data); }
  const qvString& getOpenFileName() const { return impl().getOpenFileName(); }
  const qvFileMode& getOpenFileMode() const { return impl().getOpenFileMode(); }

 private:
  qvMessageHandlerOrbanelImpl& impl() const {
    return static_cast<qvMessageHandlerOrbanelImpl&>(qvMessageHandler::impl());
  }
};

class qvMessageHandlerXML : public qvMessageHandler {
 public:
  qvMessageHandlerXML(const qvFileId& file, const qvFileMode& mode);
  qvMessageHandlerXML(qvStreamFile& stream, int toStandardOutput, const qvFileMode& mode);
  explicit qvMessageHandlerXML(const qvObjWrap& object);
  qvMessageHandlerXML(const qvMessageHandlerXML&) = default;
  qvMessageHandlerXML& operator=(const qvMessageHandlerXML&) = default;
  ~qvMessageHandlerXML() override = default;

  void sendMessage(const qvMessage& message) override { impl().sendMessage(message); }
  void sendMessageData(const qvMessageData* data) { impl().sendMessageData(data); }
  const qvString& getOpenFileName() const { return impl().getOpenFileName(); }
  const qvFileMode& getOpenFileMode() const { return impl().getOpenFileMode(); }
  qvStreamFile* getOpenFileStream() const { return impl().getOpenFileStream(); }

 private:
  qvMessageHandlerXMLImpl& impl() const { return static_cast<qvMessageHandlerXMLImpl&>(qvMessageHandler::impl()); }
};

class qvMessageHandlerStore : public qvMessageHandler {
 public:
  qvMessageHandlerStore();
  explicit qvMessageHandlerStore(const qvObjWrap& object);
  qvMessageHandlerStore(const qvMessageHandlerStore&) = default;
  qvMessageHandlerStore& operator=(const qvMessageHandlerStore&) = default;
  ~qvMessageHandlerStore() override = default;

  void sendMessage(const qvMessage& message) override { qvMessageHandler::impl().sendMessage(message); }
};

// The severity words of the two logs: 1, 2 and 4 have one, any other number the empty text.
qvString qvTextLogSeverity(uint32_t severity);
qvString qvXmlLogSeverity(uint32_t severity);
// One text log line, without its line end: the entry's instant in local time, the program,
// the id, the severity word and the text with the context; control characters in the text
// and the context become blanks, so that one entry stays one line.
qvString qvTextLogLine(const qvMessageData& data, const qvString& program, const qvString& context);
