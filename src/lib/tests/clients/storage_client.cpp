// A client of the forms storage service that includes its umbrella header alone.
#include "lib/formsvc/storage/libkivoservice.h"

int StorageClientNames() {
  const KivoXMLStorage storage;
  const KivoAppModel app;
  return static_cast<int>(sizeof storage + sizeof app + sizeof(XMLNormalize) + sizeof(qvBase64GZipRead));
}
