// Data documents loaded into the data model from text, translated with given settings into
// a text stream, and the translation as one string of LF-ended lines.
#pragma once

#include <map>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/formsvc/data/tests/data_fixture.h"
#include "lib/platform/memory_stream.h"
#include "lib/xmldata/import_settings.h"
#include "lib/xmldata/xml_to_dat_walk.h"

// Settings read from name=value pairs under their full configuration paths.
inline qvXMLImportSettings xmlSettings(const std::map<std::string, std::string>& values) {
  qvXMLImportSettings settings;
  settings.Load([&](const char* path) {
    auto it = values.find(path);
    return it == values.end() ? qvString() : qvString(it->second.c_str());
  });
  return settings;
}

// The translation's bytes: the data model of xml walked into a text stream.
inline std::string xmlTranslate(const std::string& xml, const qvXMLImportSettings& settings,
                                const std::vector<std::pair<const char*, const char*>>& options = {}) {
  auto load = dataLoad(xml, 0, options);
  qvMemoryStreamFile out;
  qvXMLToDatWalker walker(settings);
  walker.Translate(&out, load->model);
  out.Flush();
  return std::string(static_cast<const char*>(out), out.Length());
}

inline std::string xmlTranslate(const std::string& xml, const std::map<std::string, std::string>& values = {}) {
  return xmlTranslate(xml, xmlSettings(values));
}

// Values made from the elements of one record; texts set afterwards may hold what XML
// cannot.
class DatTestValues {
 public:
  explicit DatTestValues(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i) xml += "<v" + std::to_string(i) + ">x</v" + std::to_string(i) + ">";
    load_ = dataLoad(xml + "</r>", 0);
    record_ = load_->model.getDataWindow().record(0);
  }
  KivoDataValue value(unsigned i, const char16_t* name, const qvString& text,
                      KivoDataValue::KivoMatchType match = KivoDataValue::kOnce) {
    KivoDataValue v(static_cast<const qvObjWrap&>(record_[i + 1]));
    KivoNode(v).setName(qvString(name));
    v.setValue(text);
    v.setMatch(match);
    return v;
  }

 private:
  std::unique_ptr<DataLoad> load_;
  KivoDataGroup record_;
};

// The message id of the error the operation raises (0 for none) and its text.
template <class Operation>
std::pair<uint16_t, std::string> xmlRaised(Operation operation) {
  try {
    operation();
  } catch (qvExFull& e) {
    std::unique_ptr<qvString> text(e.String());
    return {e.FirstResId(), text ? std::string(static_cast<const char*>(*text)) : std::string()};
  }
  return {0, std::string()};
}
