// Loading the test model with prototypes: the load, then the model's prototype resolution.
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/testing/proto_test_model.h"

namespace {

KivoModel loadProtoTestModel(qvDomDocument doc) {
  doc.addId(qvString(), Kivo::IDTag());
  KivoModel model(new KivoProtoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  model.getImpl()->resolveProtos();
  return model;
}

}  // namespace

KivoModel KivoLoadProtoTestModel(qvStreamFile& input) { return loadProtoTestModel(qvDomDocument::load(input, 0)); }

KivoModel KivoLoadProtoTestModel(const qvString& fileName) {
  return loadProtoTestModel(qvDomDocument::load(fileName, 0));
}
