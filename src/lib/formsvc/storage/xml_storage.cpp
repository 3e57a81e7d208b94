// The service bases and the XML storage's options, library-wide texts and path check.
#include "lib/formsvc/storage/xml_storage.h"

#include <mutex>
#include <utility>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/formsvc/storage/storage_ids.h"

namespace {

// The generator text every storage writes on save; setGenerator replaces it for all.
std::mutex g_generatorMutex;
// Built on first use, so it is ready even for a call made during static initialisation. Callers
// hold g_generatorMutex for as long as they use the reference.
qvString& generatorText() {
  static qvString text(u"KIVO1_0");
  return text;
}

}  // namespace

void KivoService::handleKivoModelEvent(const KivoModelEvent&) { QvExThrow(kivosvc::kNotSupported); }

void KivoService::setOption(const qvString& name, const qvString&, int) {
  throw qvExFull(qvFormatPos(kivosvc::kNoSuchOption, name));
}

KivoStorageService::KivoStorageService() = default;

KivoStorageService::~KivoStorageService() {
  for (auto& stream : heldStreams_) {
    // Caught for each stream separately: an exception leaving a destructor would end the program,
    // and the remaining streams still have to be closed.
    try {
      stream->Close();
    } catch (const qvExFull&) {
      // Only read from: nothing is lost when closing fails.
    }
  }
}

KivoModelImpl* KivoStorageService::getModelImpl(KivoModel& model) { return model.getImpl(); }

void KivoStorageService::setModelOption(KivoModelImpl* model, const qvString& name, const qvString& value, int lock) {
  model->setOption(name, value, lock);
}

// The stream is owned here throughout, so an exception from loadModel releases it on the way out.
KivoNode KivoStorageService::loadThroughOwnStream(KivoModel& model, std::unique_ptr<qvStreamFile> stream,
                                                  const qvString& options, const qvString& debugFile) {
  KivoNode loaded = loadModel(model, *stream, options, debugFile);
  // Asked after the load, when the model's document can tell how it was loaded. A null result
  // counts as a whole load, and its stream is closed.
  const int incremental = !loaded.isNull() && getModelImpl(model)->domDocument().isIncrementalLoad();
  if (incremental) {
    // Entries are dropped only with the service, so each record-by-record load adds one more open
    // stream.
    heldStreams_.push_back(std::move(stream));
  } else {
    stream->Close();
  }
  return loaded;
}

KivoNode KivoStorageService::loadModelFromFile(KivoModel& model, const qvString& fileName, const qvString& options) {
  auto stream = std::make_unique<qvStreamFile>();
  stream->Open(fileName, qvFileMode(qvFileMode::kRead, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  return loadThroughOwnStream(model, std::move(stream), options, qvString());
}

void KivoStorageService::saveModelAsFile(KivoModel& model, const qvString& fileName, const qvString& options) {
  saveWhole(model, fileName, options);
}

// The entries must stand in the order of the enum in the header, because the code picks them by
// position: options_[kProcessXSL] is entry 2, "processXSL". A new option needs its place in both
// and a higher kOptionCount.
KivoXMLStorage::KivoXMLStorage()
    : options_{KivoOption(qvString(u"generator"), qvString(u"%s")),
               KivoOption(qvString(u"APIVersion"), qvString(u"%s")),
               KivoOption(qvString(u"processXSL"), qvString(u"%b")),
               KivoOption(qvString(u"XSL"), qvString(u"%s")),
               KivoOption(qvString(u"incrementalLoad"), qvString(u"%b")),
               KivoOption(qvString(u"setPI"), qvString(u"%s")),
               KivoOption(qvString(u"KivoOption"), qvString(u"%s")),
               KivoOption(qvString(u"format"), qvString(u"raw|simple|pretty")),
               KivoOption(qvString(u"encoding"), qvString(u"%s"))} {
  // The pointers lead into this object's own options_. A memberwise copy would still point at the
  // source's options; the base's deleted copy operations rule that out.
  for (int i = 0; i < kOptionCount; ++i) optionList_[i] = &options_[i];
  // Index 9, the extra slot, marks the end, since setOptionByArray is given no count.
  optionList_[kOptionCount] = nullptr;
}

// Delegates first so that the option table is complete; the name is only stored, and no file is
// opened or checked here.
KivoXMLStorage::KivoXMLStorage(const qvString& fileName) : KivoXMLStorage() { fileName_ = fileName; }

KivoXMLStorage::~KivoXMLStorage() = default;

const qvString& KivoXMLStorage::rootName() {
  static const qvString name(u"kfd");
  return name;
}

const qvString& KivoXMLStorage::packageGenerator() {
  static const qvString text(u"zb47v250_01");
  return text;
}

const qvString& KivoXMLStorage::apiVersion() {
  static const qvString text(u"1.3.2211.0");
  return text;
}

void KivoXMLStorage::setGenerator(const qvString& text) {
  std::lock_guard<std::mutex> hold(g_generatorMutex);
  generatorText() = text;
}

// Returns a copy made under the lock; a reference would be read after the lock is released, while
// setGenerator may be replacing the text.
qvString KivoXMLStorage::libraryGenerator() {
  std::lock_guard<std::mutex> hold(g_generatorMutex);
  return generatorText();
}

void KivoXMLStorage::setOption(const qvString& name, const qvString& value, int lock) {
  KivoOption::setOptionByArray(rootName(), optionList_, name, value, lock);
}

// Goes straight to the option by position, without the name search of setOption; any nonzero value
// is stored as "1".
void KivoXMLStorage::processXSL(int on) { options_[kProcessXSL].setValue(qvString(on ? u"1" : u"0"), 0); }

// Reports this storage's own option only: when it is unset the result is empty, not the shared
// text of libraryGenerator.
qvString KivoXMLStorage::getGenerator() const {
  return options_[kGenerator].isSet() ? options_[kGenerator].getString() : qvString::EmptyString();
}

qvString KivoXMLStorage::getAPIVersion() const {
  return options_[kAPIVersion].isSet() ? options_[kAPIVersion].getString() : qvString::EmptyString();
}

void KivoXMLStorage::checkPath(const qvString& path) const {
  // The emptiness test comes first because calling an empty std::function throws
  // std::bad_function_call. An error raised by the check itself passes through unchanged.
  if (pathCheck_ && !pathCheck_(path)) throw qvExFull(qvFormat(kivosvc::kPathRefused) << path);
}
