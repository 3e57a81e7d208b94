// The forms storage services: KivoService, the base of services that listen to models;
// KivoStorageService, the interface that loads forms models from documents and saves them;
// KivoXMLStorage, its XML implementation. An XML storage keeps nine options, reads and
// writes them in the "kivo" processing instruction at the head of a document
// (xml_storage_options.cpp gives the instruction's layout), can run the input through a
// stylesheet first and record the outcome in an XSLT-debug document, can load record by
// record, and can drive a whole load from a configuration section (KivoModelLoader).
//
// Documents are outside input: a document's own "kivo" instruction may not choose a
// stylesheet (such a pair goes to the model's error list), and every file the storage
// opens or creates by a name it was given as a setting (its file name, a "uri", the
// stylesheet, the debug file) first passes the owner's path check, when one is set.
//
// A load record by record reads its stream while the model's record window moves on, long
// after loadModel returned: the stream must stay open until the model is done with it.
// A caller's stream is the caller's to keep; a stream the storage opened itself for such a
// load stays open until the storage is destroyed, so the storage must outlive the model.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom_handles.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivooption.h"
#include "lib/platform/stream_file.h"

class KivoService : public KivoEventListener {
 public:
  KivoService() = default;
  ~KivoService() override = default;

  // Services that listen to model events override this; the base raises 29202.
  void handleKivoModelEvent(const KivoModelEvent& event) override;
  // The base has no options: 29204 with the name.
  virtual void setOption(const qvString& name, const qvString& value, int lock);
};

class KivoStorageService : public KivoService {
 public:
  // The stream is read from where it stands; a load record by record goes on reading it
  // after the call (see above).
  virtual KivoNode loadModel(KivoModel& model, qvStreamFile& stream, const qvString& options,
                             const qvString& debugFile) = 0;
  // The service's own file.
  virtual KivoNode loadModel(KivoModel& model, const qvString& options, const qvString& debugFile) = 0;
  virtual void saveModel(KivoModel& model, const qvString& options) = 0;
  virtual void saveModelAs(KivoModel& model, qvStreamFile& stream, const qvString& options) = 0;

  // Loads the file the caller names (read as binary), without a debug file.
  KivoNode loadModelFromFile(KivoModel& model, const qvString& fileName, const qvString& options);
  // Saves into the file the caller names, whole or not at all (as saveModel does).
  void saveModelAsFile(KivoModel& model, const qvString& fileName, const qvString& options);

 protected:
  KivoStorageService();
  ~KivoStorageService() override;
  KivoStorageService(const KivoStorageService&) = delete;
  KivoStorageService& operator=(const KivoStorageService&) = delete;

  static KivoModelImpl* getModelImpl(KivoModel& model);
  static void setModelOption(KivoModelImpl* model, const qvString& name, const qvString& value, int lock);
  // Saves the model's text into the file whole: a temporary file beside it, flushed to disk
  // and renamed over it, keeping the replaced file's permissions. A failure (16648 with
  // the file and the system's reason) leaves the file as it was and no temporary file.
  void saveWhole(KivoModel& model, const qvString& fileName, const qvString& options);
  // Loads through a stream this service opened: the stream is closed after a whole load
  // and kept open until the service is destroyed after a load record by record.
  KivoNode loadThroughOwnStream(KivoModel& model, std::unique_ptr<qvStreamFile> stream, const qvString& options,
                                const qvString& debugFile);

 private:
  std::vector<std::unique_ptr<qvStreamFile>> heldStreams_;
};

class KivoXMLStorage : public KivoStorageService {
 public:
  // The positions of the options, also the order setOption searches them in.
  enum : int {
    kGenerator = 0,
    kAPIVersion = 1,
    kProcessXSL = 2,
    kXSL = 3,
    kIncrementalLoad = 4,
    kSetPI = 5,
    kKivoOption = 6,
    kFormat = 7,
    kEncoding = 8,
    kOptionCount = 9
  };
  // Answers whether a file named by a setting may be opened or created; 0 refuses it with
  // 29264, and a check may also raise an error of its own.
  using PathCheck = std::function<int(const qvString& path)>;

  KivoXMLStorage();
  explicit KivoXMLStorage(const qvString& fileName);
  ~KivoXMLStorage() override;

  // An option by name, with or without the prefix "kfd_"; errors of KivoOption pass on.
  void setOption(const qvString& name, const qvString& value, int lock) override;
  void processXSL(int on);
  qvString getGenerator() const;
  qvString getAPIVersion() const;
  void setPathCheck(PathCheck check) { pathCheck_ = std::move(check); }

  // The generator text written on save, shared by every storage of the process.
  static void setGenerator(const qvString& text);
  static qvString libraryGenerator();

  KivoNode loadModel(KivoModel& model, qvStreamFile& stream, const qvString& options,
                     const qvString& debugFile) override;
  KivoNode loadModel(KivoModel& model, const qvString& options, const qvString& debugFile) override;
  // Written whole or not at all: a temporary file beside the target, flushed to disk and
  // renamed over it. A failed save leaves the target as it was and no temporary file.
  void saveModel(KivoModel& model, const qvString& options) override;
  void saveModelAs(KivoModel& model, qvStreamFile& stream, const qvString& options) override;
  // Loads what a configuration section names into the model (model_loader.cpp); `file` is
  // opened on the data file when it is not open yet, and must outlive a record-by-record
  // load.
  void KivoModelLoader(KivoModel& model, const KivoNode& configuration, qvStreamFile& file);

  static const qvString& rootName();
  static const qvString& packageGenerator();
  static const qvString& apiVersion();

 private:
  // Applies an option text; pairs from a document's own instruction may not set "XSL".
  // Instructions that "setPI" and "KivoOption" make go into `doc` (the document being
  // loaded), else into the model's document.
  void setOptions(const qvString& text, KivoModelImpl* model, int fromDocument, qvDomDocument* doc = nullptr);
  void applyPair(const qvString& name, const qvString& value, KivoModelImpl* model, int fromDocument);
  void afterPair(KivoModelImpl* model, qvDomDocument* doc);
  qvDomDocument readDocument(qvStreamFile& stream, const qvString& debugFile, int loadFlag);
  qvDomDocument preTransform(qvStreamFile& stream, const qvString& debugFile, int loadFlag);
  // 29264 unless the owner's check lets the name through (no check lets everything).
  void checkPath(const qvString& path) const;

  qvString fileName_;
  KivoOption options_[kOptionCount];
  KivoOption* optionList_[kOptionCount + 1];
  PathCheck pathCheck_;
};
