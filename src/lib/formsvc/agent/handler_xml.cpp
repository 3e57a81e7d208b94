// The XML log. Every entry adds one element to the document's root "log" and is written out
// at once through the DOM library's streamed writer, which escapes every text:
//
//   <log>
//     <message>
//       <appContext>CONTEXT</appContext>   only with a context
//       <msgId>ID</msgId>                  decimal
//       <dateTime>DATE-TIME</dateTime>     the entry's text, unchanged
//       <severity>WORD</severity>          INFORMATION, WARNING, FATAL_ERROR or empty
//       <text>TEXT</text>
//     </message> ...
//   </log>
//
// The two-file form writes the entries into NAME.ent, an external entity that the main file
// NAME.EXT declares by its file name alone (so the pair can be moved together) and refers
// to inside "log": the main file is whole from the first entry on, and appending to the
// entity file keeps the earlier entries of a log opened for update. On standard output the
// one document is complete when the handler goes.
#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/message_handlers.h"

namespace {

const qvFileMode kMainFileMode(qvFileMode::kWrite, qvFileMode::kText, qvFileMode::kNoRule, qvFileMode::kPermanent);

void xmlLogChild(qvDomDocument& doc, qvDomElement& parent, const qvString& name, const qvString& text) {
  qvDomElement e = doc.createElementNS(qvString(u""), name);
  e.appendChild(doc.createTextNode(text));
  parent.appendChild(e);
}

}  // namespace

qvMessageHandlerXMLImpl::qvMessageHandlerXMLImpl(const qvFileId& file, const qvFileMode& mode)
    : ownedOpen_(std::make_unique<qvStreamFile>()), name_(file.UserName()), mode_(mode) {
  qvFileId entity(file);
  entity.Extension(qvString(u"ent"));
  ownedOpen_->Open(entity.UserName(), mode);
  // The declaration in the main file names the entity file as its stream is named.
  ownedOpen_->Attached(entity.FileExt(), mode);
  open_ = ownedOpen_.get();
  init();
}

qvMessageHandlerXMLImpl::qvMessageHandlerXMLImpl(qvStreamFile& stream, int toStandardOutput, const qvFileMode& mode)
    : standardOutput_(toStandardOutput != 0), mode_(mode) {
  if (standardOutput_) {
    stdoutStream_ = std::make_unique<qvStreamFile>();
    stdoutStream_->Attach(qvStreamVariant(stdoutHandle_), qvString(u""), mode);
    open_ = stdoutStream_.get();
  } else {
    open_ = &stream;
    name_ = stream.OpenFileName();
    mode_ = stream.OpenFileMode();
  }
  init();
}

void qvMessageHandlerXMLImpl::init() {
  Kivo::init();
  if (open_->OpenFileMode().Access() == qvFileMode::kReadWrite) open_->Position(qvFilePosition(0, qvFilePosition::kEnd));
  doc_ = qvDomDocument::createDocument();
  log_ = doc_.createElementNS(qvString(u""), qvString(u"log"));
  doc_.appendChild(log_);
  if (standardOutput_) {
    doc_.startWriteInternal(log_, open_, qvDomDocument::kPretty);
    return;
  }
  main_ = std::make_unique<qvStreamFile>();
  main_->Open(name_, kMainFileMode);
  qvString entityName;
  entityName.LoadResource(KivoAgentMsg::kLogEntityName);
  doc_.startWriteExternal(log_, main_.get(), entityName, open_, qvDomDocument::kPretty);
}

qvMessageHandlerXMLImpl::~qvMessageHandlerXMLImpl() {
  try {
    doc_.stopWrite();
  } catch (...) {
    // A destructor cannot report; the entries written so far stay in the file.
  }
  for (std::unique_ptr<qvStreamFile>* s : {&main_, &ownedOpen_, &stdoutStream_}) {
    if (!*s || !(*s)->IsOpen()) continue;
    try {
      if (s == &stdoutStream_) {
        (*s)->Flush();
        (*s)->Detach();
      } else {
        (*s)->Close();
      }
    } catch (...) {
    }
  }
}

void qvMessageHandlerXMLImpl::sendMessage(const qvMessage& message) {
  for (uint32_t i = 1; i <= message.count(); ++i) sendMessageData(message[i]);
}

void qvMessageHandlerXMLImpl::sendMessageData(const qvMessageData* data) {
  if (!data) return;
  qvDomElement message = doc_.createElementNS(qvString(u""), Kivo::messageTag());
  const qvString context = getAppContext();
  if (!context.IsEmpty()) xmlLogChild(doc_, message, qvString(u"appContext"), context);
  qvString id;
  id.Number(data->getId());
  xmlLogChild(doc_, message, qvString(u"msgId"), id);
  xmlLogChild(doc_, message, Kivo::dateTimeTag(), data->getDateTime());
  xmlLogChild(doc_, message, qvString(u"severity"), qvXmlLogSeverity(data->getSeverity()));
  xmlLogChild(doc_, message, Kivo::textTag(), data->getText());
  log_.appendChild(message);
  doc_.flushWrite();
  // On disk at once, so that the log reads whole while the agent still runs.
  open_->Flush();
  if (main_) main_->Flush();
}

qvMessageHandlerXML::qvMessageHandlerXML(const qvFileId& file, const qvFileMode& mode)
    : qvMessageHandler(qvObjWrap(new qvMessageHandlerXMLImpl(file, mode))) {}

qvMessageHandlerXML::qvMessageHandlerXML(qvStreamFile& stream, int toStandardOutput, const qvFileMode& mode)
    : qvMessageHandler(qvObjWrap(new qvMessageHandlerXMLImpl(stream, toStandardOutput, mode))) {}

qvMessageHandlerXML::qvMessageHandlerXML(const qvObjWrap& object) : qvMessageHandler(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessageHandlerXMLImpl::kTypeId)) QvExThrow(KivoAgentMsg::kWrongObjectKind);
}
