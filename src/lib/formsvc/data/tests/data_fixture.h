// Data documents loaded from text, whole or record by record, under factory options; the
// records as the probe prints them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/platform/memory_stream.h"

inline std::string dataText(const qvString& s) { return std::string(static_cast<const char*>(s)); }

struct DataLoad {
  // The memory the document is parsed from outlives the incremental parse.
  std::string xml;
  std::unique_ptr<qvFixedMemoryStreamFile> stream;
  qvDomDocument doc;
  KivoDataModel model;
};

// Options are name=value pairs given to the factory before the model is made.
inline std::unique_ptr<DataLoad> dataLoad(const std::string& xml, int incremental,
                                          const std::vector<std::pair<const char*, const char*>>& options = {}) {
  auto load = std::make_unique<DataLoad>();
  load->xml = xml;
  load->stream = std::make_unique<qvFixedMemoryStreamFile>(load->xml.data(), static_cast<uint32_t>(load->xml.size()));
  KivoDataModelFactory factory;
  for (const auto& o : options) factory.setOption(qvString(o.first), qvString(o.second), 0);
  load->doc = incremental ? qvDomDocument::createDocument(*load->stream) : qvDomDocument::load(*load->stream, 0);
  if (incremental) load->doc.loadToNextElement(nullptr);
  KivoNode none;
  qvDomNode top = load->doc.getDocumentElement();
  load->model = KivoDataModel(factory.newModel(none, top));
  load->model.getImpl()->loadChildren(top, qvString());
  return load;
}

// One line per value below `node`: "path = value [contentType match]".
inline void dataValues(const KivoNode& node, const std::string& prefix, std::string& out) {
  KivoNodeList kids = node.getNodes();
  for (unsigned i = 1; i <= kids.length(); ++i) {
    KivoNode k = kids.item(i);
    const std::string path = prefix.empty() ? dataText(k.getName()) : prefix + "/" + dataText(k.getName());
    if (k.getObjPtr()->IsDerivedFrom(KivoDataValueImpl::kTypeId)) {
      KivoDataValue v(static_cast<const qvObjWrap&>(k));
      out += path + "=" + dataText(v.getValue());
      if (!v.getContentType().IsEmpty()) out += "[" + dataText(v.getContentType()) + "]";
      if (v.getMatch() != KivoDataValue::kOnce) out += "{" + std::to_string(v.getMatch()) + "}";
      out += ";";
    } else {
      out += path + "(" + dataText(k.getClassName()) + "):";
    }
    dataValues(k, path, out);
  }
}

// Every record of the window, walked to the end: "#N name: values|".
inline std::string dataWalk(const KivoDataModel& model) {
  std::string out;
  KivoDataWindow w = model.getDataWindow();
  while (w.isDefined()) {
    KivoDataGroup r = w.record(0);
    out += "#" + std::to_string(w.currentRecordNumber()) + " " + dataText(r.getName()) + ": ";
    dataValues(r, "", out);
    out += "|";
    w.moveCurrentRecord(1);
  }
  return out;
}

template <class Operation>
uint16_t dataRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}
