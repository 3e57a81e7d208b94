// The agent's lifetime, its streams and its error list.
#include "lib/formsvc/agent/kivoagent.h"

#include <cstring>

#include "lib/core/qvformat.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/platform/memory_stream.h"

namespace {

const qvFileMode kAgentReadMode(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent);

// The bytes copied into buffer and a fixed memory stream over them.
std::unique_ptr<qvStreamFile> agentBytesStream(std::vector<char>& buffer, const char* bytes, unsigned length) {
  // The stream reads from buffer's own storage, so buffer must outlive it and must not change
  // while the stream is in use.
  buffer.assign(bytes, bytes + length);
  return std::make_unique<qvFixedMemoryStreamFile>(buffer.data(), static_cast<uint32_t>(buffer.size()));
}

// A path given as 8-bit text, counted (see agent_args.cpp).
qvString agentPathText(const char* path) {
  if (!path) return qvString(u"");
  return qvString(path, static_cast<uint32_t>(std::strlen(path)), nullptr);
}

std::unique_ptr<qvStreamFile> agentOpenRead(const qvFileId& file) {
  auto stream = std::make_unique<qvStreamFile>();
  stream->Open(file.UserName(), kAgentReadMode);
  // A file that does not open yields null, and the setters below then keep the stream they already
  // had.
  return stream->IsOpen() ? std::move(stream) : nullptr;
}

}  // namespace

KivoAgent::KivoAgent() : log_(qvMessenger()) {}

KivoAgent::KivoAgent(const KivoAgent& other) : log_(other.log_) { copyFrom(other); }

KivoAgent& KivoAgent::operator=(const KivoAgent& other) {
  if (this != &other) {
    log_ = other.log_;
    copyFrom(other);
  }
  return *this;
}

// Streams and their buffers are left out: a copied agent starts without input, and an assigned one
// keeps the input it had.
void KivoAgent::copyFrom(const KivoAgent& other) {
  errors_ = other.errors_;
  appModel_ = other.appModel_;
  searchCurrentDirectory_ = other.searchCurrentDirectory_;
}

KivoAgent::~KivoAgent() {
  // The streams go before the buffers they read.
  configStream_.reset();
  configBuffer_.clear();
  dataStream_.reset();
  dataBuffer_.clear();
}

// Clears the model and the inputs only; collected errors, the log set-up and
// searchCurrentDirectory_ survive.
void KivoAgent::reset() {
  appModel_ = KivoAppModel();
  configStream_.reset();
  configBuffer_.clear();
  dataStream_.reset();
  dataBuffer_.clear();
}

void KivoAgent::setConfigurationFile(const char* bytes, unsigned length) {
  if (!bytes || !length) return;
  // The old stream goes first because refilling configBuffer_ may move or overwrite the bytes it
  // reads. Null or empty input has already returned, leaving the previous stream untouched.
  configStream_.reset();
  configStream_ = agentBytesStream(configBuffer_, bytes, length);
}

void KivoAgent::setConfigurationFile(const char* path) {
  const qvString text = agentPathText(path);
  const qvFileId file(text);
  // A null path arrives here as empty text, so it raises the same error as a file that does not
  // exist.
  if (text.IsEmpty() || !file.Exists()) throw qvExFull(qvFormat(KivoAgentMsg::kNoConfigFile) << text);
  setConfigurationFile(file);
}

void KivoAgent::setConfigurationFile(const qvFileId& file) {
  const qvString text = qvString(file);
  if (file.IsEmpty() || !file.Exists()) throw qvExFull(qvFormat(KivoAgentMsg::kNoConfigFile) << text);
  if (std::unique_ptr<qvStreamFile> stream = agentOpenRead(file)) setConfigurationFile(stream.release());
}

// Takes ownership, so the stream must come from new; the previous one is deleted, and null just
// clears it.
void KivoAgent::setConfigurationFile(qvStreamFile* stream) { configStream_.reset(stream); }

void KivoAgent::setDataFile(const char* bytes, unsigned length) {
  if (!bytes || !length) return;
  dataStream_.reset();
  dataStream_ = agentBytesStream(dataBuffer_, bytes, length);
}

void KivoAgent::setDataFile(const char* path) {
  const qvString text = agentPathText(path);
  const qvFileId file(text);
  // Unlike a configuration file, a missing data file raises nothing and the current data stream
  // stays.
  if (!text.IsEmpty() && file.Exists()) setDataFile(file);
}

void KivoAgent::setDataFile(const qvFileId& file) {
  if (std::unique_ptr<qvStreamFile> stream = agentOpenRead(file)) setDataFile(stream.release());
}

void KivoAgent::setDataFile(qvStreamFile* stream) { dataStream_.reset(stream); }

// Appends without looking for duplicates, so passing the same model twice lists its errors twice.
void KivoAgent::addErrList(const KivoModel& model) {
  if (model.isNull()) return;
  const qvStorage<qvExFull>& list = model.getErrorList();
  for (uint32_t i = 0; i < list.Count(); ++i) errors_.push_back(list[i]);
}

// Sends every collected error as a warning. The list is not emptied, so a second call sends them
// again; with no handler attached nothing is sent.
void KivoAgent::outputErrList() {
  qvMessenger& messenger = log_.messenger();
  if (messenger.enumerateHandlers().Count() == 0) return;
  for (const qvExFull& error : errors_) {
    qvExFull copy(error);
    qvMessage message(copy, qvMessage::kWarning, nullptr, nullptr);
    messenger.sendMessage(message);
  }
}
