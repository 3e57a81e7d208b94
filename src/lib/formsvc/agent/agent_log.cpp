// The agent's log set-up (see agent_log.h). The destination words and the mode texts are
// compared case-sensitively; every error raised while a section is read leaves the log
// marked as read, so that the agent's error handling does not read it a second time.
#include "lib/formsvc/agent/agent_log.h"

#include <algorithm>
#include <memory>

#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/agent_setting.h"
#include "lib/formsvc/agent/message_handlers.h"

namespace {

const qvFileMode kAppendMode(qvFileMode::kReadWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);
const qvFileMode kOverwriteMode(qvFileMode::kWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);

[[noreturn]] void logBadValue(const qvString& keyword, const qvString& value) {
  qvFormatPos f(KivoAgentMsg::kBadValue);
  f << keyword << value;
  throw qvExFull(f);
}

}  // namespace

void KivoAgentLog::checkPath(const qvString& path) const {
  if (pathCheck_ && !pathCheck_(path)) throw qvExFull(qvFormat(KivoAgentMsg::kPathRefused) << path);
}

qvMessenger& KivoAgentLog::initializeLog(const KivoNode& section, std::vector<qvExFull>& errors) {
  Kivo::init();
  // Shared by all sections through readSection's reference parameter: a section without "mode"
  // inherits the last one given. With "overwrite" in the first section and no mode in the second,
  // both overwrite; before any mode is read, logs append.
  int append = 1;
  KivoNodeList children = section.getNodes();
  std::vector<KivoNode> logs;
  // Node lists count from 1, hence the inclusive upper bound.
  for (unsigned i = 1; i <= children.length(); ++i) {
    KivoNode child = children.item(i);
    // Compares the class name by shared string storage, not by its characters.
    if (!child.isNull() && child.nodeImpl()->getClassName().SharesImpl(Kivo::logTag())) logs.push_back(child);
  }
  // More than one "log" is allowed, so they are counted rather than resolved as one; a
  // "log" the section takes from its prototype counts too.
  if (logs.empty() && section.resolveAll(qvString(u"log")).length() == 0) errors.emplace_back(KivoAgentMsg::kNoLogSection);
  for (KivoNode& log : logs) readSection(log, append);
  logDone_ = 1;
  return messenger_;
}

void KivoAgentLog::readSection(const KivoNode& log, int& append) {
  // A section that uses its prototype by reference answers what it does not hold from it.
  const KivoNode to = KivoAgentChild(log, qvString(u"to"));
  if (to.isNull()) {
    logDone_ = 1;
    QvExThrow(KivoAgentMsg::kLogWithoutTo);
  }
  qvString word = KivoAgentSoleText(to);
  // Missing text becomes an empty word, which matches no destination and so is reported as a bad
  // "to" value.
  if (word.IsNull()) word = qvString(u"");
  static const char16_t* const kWords[] = {u"uri", u"stdout", u"memory", u"null", u"orbanel"};
  if (std::none_of(std::begin(kWords), std::end(kWords), [&](const char16_t* w) { return word.Equals(w); })) {
    logDone_ = 1;
    logBadValue(qvString(u"to"), word);
  }
  const qvString mode = KivoAgentSoleText(KivoAgentChild(log, qvString(u"mode")));
  if (!mode.IsNull()) {
    if (!mode.Equals(u"append") && !mode.Equals(u"overwrite")) {
      logDone_ = 1;
      logBadValue(qvString(u"mode"), mode);
    }
    append = mode.Equals(u"append");
  }
  if (word.Equals(u"uri")) {
    const qvFileId file(logFileText(log));
    // Dropping before adding makes the last section win: a/run.xml followed by b/run.xml leaves
    // only b/run.xml, with the mode in force then. The name also leaves the text list, so one file
    // name is not logged in both formats.
    dropXmlLogsNamed(file.FileName());
    xmlLogs_.push_back(file);
    xmlModes_.push_back(append ? kAppendMode : kOverwriteMode);
    dropTextLogsNamed(file.FileName());
    logKind_ = kFiles;
  } else if (word.Equals(u"stdout")) {
    stdout_ = 1;
    logKind_ = kFiles;
  } else if (word.Equals(u"memory")) {
    // The store is attached here and not in initOutput, so it can receive messages as soon as this
    // section is read.
    addMemoryStore(append);
    logKind_ = kMemory;
  } else if (word.Equals(u"null")) {
    // Removes every handler on the messenger, including those attached before the log was read.
    // The two raw pointers must be cleared with them because the messenger owns what they point
    // to. Later sections can still add destinations.
    messenger_.removeAll();
    memory_ = nullptr;
    stdoutHandler_ = nullptr;
    xmlLogs_.clear();
    xmlModes_.clear();
    textLogs_.clear();
    stdout_ = 0;
    memoryFlag_ = 0;
    logKind_ = kNone;
  } else {
    const qvFileId file(logFileText(log));
    const qvString name = file.FileName();
    if (std::none_of(textLogs_.begin(), textLogs_.end(), [&](const qvFileId& f) { return f.FileName().Equals(name); }))
      textLogs_.push_back(file);
    dropXmlLogsNamed(name);
    logKind_ = kTextFiles;
  }
}

// Returns a non-empty path that has passed the host's check. A missing "uri" raises 29242, an
// empty one 29210 and a refused one 29243.
qvString KivoAgentLog::logFileText(const KivoNode& log) {
  const KivoNode uri = KivoAgentChild(log, qvString(u"uri"));
  if (uri.isNull()) {
    logDone_ = 1;
    QvExThrow(KivoAgentMsg::kLogWithoutUri);
  }
  qvString text = KivoAgentSoleText(uri);
  if (text.IsNull() || text.IsEmpty()) {
    logDone_ = 1;
    logBadValue(qvString(u"uri"), text.IsNull() ? qvString(u"") : text);
  }
  // The check is host code and may throw errors of its own, so everything is caught to set the
  // mark and then passed on unchanged.
  try {
    checkPath(text);
  } catch (...) {
    logDone_ = 1;
    throw;
  }
  return text;
}

void KivoAgentLog::addMemoryStore(int append) {
  // In append mode an existing store is kept with its messages; otherwise all stores are replaced
  // by a fresh one.
  if (memory_ && append) return;
  if (memory_) {
    const qvArray<qvMessageHandler*>& handlers = messenger_.enumerateHandlers();
    // Runs from the end so that removing entry i does not shift the entries still to be visited.
    for (uint32_t i = handlers.Count(); i-- > 0;) {
      if (handlers[i] && handlers[i]->IsDerivedFrom(qvMessageHandlerStoreImpl::kTypeId)) messenger_.removeHandler(i);
    }
  }
  auto store = std::make_unique<qvMessageHandlerStore>();
  // The pointer is taken before release() hands the store to the messenger; memory_ only observes
  // it.
  memory_ = store.get();
  messenger_.addHandler(store.release(), qvString(u""));
  memoryFlag_ = 1;
}

void KivoAgentLog::dropXmlLogsNamed(const qvString& fileName) {
  for (size_t i = xmlLogs_.size(); i-- > 0;) {
    if (!xmlLogs_[i].FileName().Equals(fileName)) continue;
    xmlLogs_.erase(xmlLogs_.begin() + static_cast<std::ptrdiff_t>(i));
    // Both lists must lose the same index, since initOutput pairs file i with mode i.
    xmlModes_.erase(xmlModes_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void KivoAgentLog::dropTextLogsNamed(const qvString& fileName) {
  std::erase_if(textLogs_, [&](const qvFileId& f) { return f.FileName().Equals(fileName); });
}

// Matches by address against the attached handlers and never dereferences stdoutHandler_, so a
// pointer to a handler since removed does no harm.
int KivoAgentLog::hasStandardOutputHandler() const {
  const qvArray<qvMessageHandler*>& handlers = messenger_.enumerateHandlers();
  for (uint32_t i = 0; i < handlers.Count(); ++i)
    if (stdoutHandler_ && handlers[i] == stdoutHandler_) return 1;
  return 0;
}

// Meant to run once after the sections are read: each call adds handlers for all recorded files
// again, and only standard output is guarded against a second one.
void KivoAgentLog::initOutput() {
  try {
    for (size_t i = 0; i < xmlLogs_.size(); ++i) {
      auto h = std::make_unique<qvMessageHandlerXML>(xmlLogs_[i], xmlModes_[i]);
      messenger_.addHandler(h.release(), qvString(u""));
    }
    for (const qvFileId& file : textLogs_) {
      auto h = std::make_unique<qvMessageHandlerOrbanel>(file);
      messenger_.addHandler(h.release(), qvString(u""));
    }
    if (stdout_ && !hasStandardOutputHandler()) {
      qvStreamFile unused;
      auto h = std::make_unique<qvMessageHandlerXML>(unused, 1, kOverwriteMode);
      stdoutHandler_ = h.get();
      messenger_.addHandler(h.release(), qvString(u""));
    }
  } catch (qvExFull& e) {
    // Resolving works on a copy, so the caller receives the original exception from the rethrow
    // below.
    qvExFull resolved(e);
    resolved.Resolve();
    if (resolved.FirstResId() == KivoAgentMsg::kCannotOpen) defaultOutput_ = 1;
    // Has an effect only if no handler is attached. If the first of two files got its handler and
    // the second failed, the first stays and no default is added.
    initDefaultOutput();
    throw;
  }
}

void KivoAgentLog::initDefaultOutput() {
  // A last section of "null" means silence was asked for, so no fallback is made. A log that was
  // never read has kind kNotRead and does get one.
  if (logKind_ == kNone || messenger_.enumerateHandlers().Count() != 0) return;
  if (defaultOutput_) {
    if (hasStandardOutputHandler()) return;
    qvStreamFile unused;
    auto h = std::make_unique<qvMessageHandlerXML>(unused, 1, kOverwriteMode);
    stdoutHandler_ = h.get();
    messenger_.addHandler(h.release(), qvString(u""));
    stdout_ = 1;
    return;
  }
  if (memory_) return;
  addMemoryStore(1);
}
