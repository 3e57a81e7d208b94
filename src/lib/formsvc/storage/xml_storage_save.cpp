// Saving a model as an XML document: the "kivo" instruction brought up to date, the
// display format, and the file written whole or not at all.
#include <cerrno>
#include <string>
#include <string_view>

#include "lib/core/qvexception.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/formsvc/storage/kivo_instruction.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/memory_stream.h"
#include "port/atomic_file.h"

void KivoStorageService::saveWhole(KivoModel& model, const qvString& fileName, const qvString& options) {
  // The whole text is made first: a save that fails on the way has touched no file.
  qvMemoryStreamFile text;
  text.CharConverter(qvDomParseHandler::gpoExpatConverter());
  saveModelAs(model, text, options);
  const std::string_view bytes(static_cast<const char*>(text), text.Length());
  // mkstemp makes the temporary file beside the target; any failure removes it.
  auto out = port::AtomicFile::OpenReplacing(static_cast<const char*>(fileName));
  if (!out) ThrowFileError(qvExFull(kivosvc::kFileNotWritten), fileName, errno ? errno : EIO);
  if (!out->Write(bytes) || !out->Commit(true)) ThrowFileError(qvExFull(kivosvc::kFileNotWritten), fileName, out->error());
}

void KivoXMLStorage::saveModel(KivoModel& model, const qvString& options) {
  if (fileName_.IsEmpty()) QvExThrow(kivosvc::kNoFileName);
  checkPath(fileName_);
  saveWhole(model, fileName_, options);
}

void KivoXMLStorage::saveModelAs(KivoModel& model, qvStreamFile& stream, const qvString& options) {
  KivoModelImpl* impl = getModelImpl(model);
  setOptions(options, impl, 0);
  qvDomDocument doc = impl->domDocument();

  const qvDomElement top = doc.getDocumentElement();
  const int package = !top.isNull() && KivoSameName(top.getNodeName(), qvString(u"qvkpf:KPF"));
  const qvString generator = package ? packageGenerator() : libraryGenerator();
  options_[kGenerator].setValue(generator, 0);

  qvString data = kivosvc::collectInstruction(doc, Kivo::kivoTag());
  data = kivosvc::setPairInData(data, options_[kGenerator].getName(), generator);
  data = kivosvc::setPairInData(data, options_[kAPIVersion].getName(), apiVersion());
  kivosvc::setInstruction(doc, Kivo::kivoTag(), data);

  qvDomDocument::qvNodeDisplayFmt format = qvDomDocument::kSimple;
  if (options_[kFormat].isSet()) format = static_cast<qvDomDocument::qvNodeDisplayFmt>(options_[kFormat].getMatchingIndex());

  impl->preSave();
  try {
    doc.saveAs(stream, doc, format);
  } catch (const qvExFull&) {
    // The model's save markers come off whether or not the text was written.
    try {
      impl->postSave();
    } catch (const qvExFull&) {
    }
    throw;
  }
  impl->postSave();
}
