// Configuration documents loaded from text or from the fixtures into an application model
// with a configuration factory; settings read by path; error ids listed.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/platform/memory_stream.h"

#include <gtest/gtest.h>

inline std::string cfgText(const qvString& s) { return std::string(static_cast<const char*>(s)); }

inline std::string cfgFixture(const char* name) {
  std::ifstream in(std::string(QV_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ConfigLoad {
  std::string xml;
  std::unique_ptr<qvFixedMemoryStreamFile> stream;
  qvDomDocument doc;
  KivoAppModel app;
  KivoConfigurationModel model;
};

// A whole document ("kivo" top element or a lone "config") into a new application model.
inline std::unique_ptr<ConfigLoad> cfgLoad(const std::string& xml) {
  auto load = std::make_unique<ConfigLoad>();
  load->xml = xml;
  load->stream = std::make_unique<qvFixedMemoryStreamFile>(load->xml.data(), static_cast<uint32_t>(load->xml.size()));
  load->doc = qvDomDocument::load(*load->stream, 0);
  load->app.addFactory(KivoConfigurationModelFactory());
  qvDomNode top = load->doc.getDocumentElement();
  load->app.getImpl()->loadChildren(top, qvString());
  load->model = KivoConfigurationModel::getConfigurationModel(load->app);
  return load;
}

// The text of the value at the path from the model, "<none>" when there is no node there.
inline std::string cfgValue(const KivoConfigurationModel& model, const char* path) {
  KivoNode n = model.resolve(qvString(path));
  if (n.isNull()) return "<none>";
  return cfgText(KivoConfigurationValue(static_cast<const qvObjWrap&>(n)).getValue());
}

inline std::vector<int> cfgErrorIds(const KivoModel& model) {
  std::vector<int> ids;
  const qvStorage<qvExFull>& errors = model.getErrorList();
  for (uint32_t i = 0; i < errors.Count(); ++i) ids.push_back(errors[i].FirstResId());
  return ids;
}

template <class Operation>
uint16_t cfgRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

inline std::string cfgTempPath(const std::string& name) { return testing::TempDir() + "formsconfig_" + name; }

inline std::string cfgReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command's standard output (trailing line ends cut) and exit status.
inline std::pair<std::string, int> cfgRun(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return {out, -1};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return {out, status};
}

// Saves the model's whole document to the path.
inline void cfgSave(const KivoConfigurationModel& model, const std::string& path) {
  qvDomDocument doc = model.getImpl()->domDocument();
  doc.saveAs(qvString(path.c_str()), qvString(u"UTF-8"), doc, qvDomDocument::kSimple);
}
