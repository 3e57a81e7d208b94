// The text log: one line a message entry, appended to the file, flushed after every line so
// that a crash loses nothing already reported.
#include "lib/core/qvexception.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/message_handlers.h"
#include "lib/platform/environment.h"

namespace {

const qvFileMode kTextLogMode(qvFileMode::kReadWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);

// The installed environment's program path; without one, the running program's file.
qvString textLogProgram() {
  qvEnvironment* env = qvEnvironment::Default();
  return qvString(env ? env->ExecutablePath() : qvMsEnvironment::RunningExecutable());
}

}  // namespace

qvMessageHandlerOrbanelImpl::qvMessageHandlerOrbanelImpl(const qvFileId& file)
    : owned_(std::make_unique<qvStreamFile>()), stream_(owned_.get()), name_(file.UserName()), mode_(kTextLogMode) {
  owned_->Open(name_, mode_);
  stream_->Position(qvFilePosition(0, qvFilePosition::kEnd));
}

qvMessageHandlerOrbanelImpl::qvMessageHandlerOrbanelImpl(qvStreamFile& stream)
    : stream_(&stream), name_(stream.OpenFileName()), mode_(stream.OpenFileMode()) {
  stream_->Position(qvFilePosition(0, qvFilePosition::kEnd));
}

qvMessageHandlerOrbanelImpl::~qvMessageHandlerOrbanelImpl() {
  if (!owned_ || !owned_->IsOpen()) return;
  try {
    owned_->Close();
  } catch (...) {
    // Every line was flushed when it was written; nothing is left to lose.
  }
}

void qvMessageHandlerOrbanelImpl::sendMessage(const qvMessage& message) {
  for (uint32_t i = 1; i <= message.count(); ++i) sendMessageData(message[i]);
}

void qvMessageHandlerOrbanelImpl::sendMessageData(const qvMessageData* data) {
  if (!data) return;
  stream_->Write(qvTextLogLine(*data, textLogProgram(), getAppContext()), 1);
  stream_->Flush();
}

qvMessageHandlerOrbanel::qvMessageHandlerOrbanel(const qvFileId& file)
    : qvMessageHandler(qvObjWrap(new qvMessageHandlerOrbanelImpl(file))) {}

qvMessageHandlerOrbanel::qvMessageHandlerOrbanel(qvStreamFile& stream)
    : qvMessageHandler(qvObjWrap(new qvMessageHandlerOrbanelImpl(stream))) {}

qvMessageHandlerOrbanel::qvMessageHandlerOrbanel(const qvObjWrap& object) : qvMessageHandler(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessageHandlerOrbanelImpl::kTypeId))
    QvExThrow(KivoAgentMsg::kWrongObjectKind);
}
