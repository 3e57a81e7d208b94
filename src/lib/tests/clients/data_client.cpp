// A client of the forms data service that includes its umbrella header alone.
#include "lib/formsvc/data/libkivodata.h"

int DataClientNames() {
  const KivoDataModelFactory factory;
  const KivoDataModel model;
  const KivoDataGroup group;
  const KivoDataWindow window;
  const KivoAppModel app;
  return static_cast<int>(sizeof factory + sizeof model + sizeof group + sizeof window + sizeof app);
}
