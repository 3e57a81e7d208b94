// A client of the forms object model that includes its umbrella header alone; the utility
// library and the document model come with it.
#include "lib/forms/libkivo.h"

int FormsClientNames() {
  Kivo::init();
  const KivoAppModel app;
  const KivoNode node;
  const qvDate date(2001, 7, 4);
  const qvDomDocument document;
  return static_cast<int>(Kivo::nameTag().Length()) + date.Year() +
         static_cast<int>(sizeof app + sizeof node + sizeof document + sizeof(qvEnvironment));
}
