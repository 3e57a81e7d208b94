// A client of the forms configuration service that includes its umbrella header alone.
#include "lib/formsvc/configuration/libkivoconfiguration.h"

int ConfigurationClientNames() {
  const KivoConfigurationModelFactory factory;
  const KivoConfigurationModel model;
  const KivoConfigurationKey key;
  const KivoConfigurationValue value;
  KivoConfigurationSchema& schema = KivoConfigurationSchema::getConfigurationSchema();
  return static_cast<int>(sizeof factory + sizeof model + sizeof key + sizeof value + sizeof schema);
}
