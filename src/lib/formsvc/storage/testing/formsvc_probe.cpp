// The storage service from a process of its own, for the tests and by hand:
//   formsvc_probe b64gz-encode IN OUT
//   formsvc_probe b64gz-decode IN OUT
//   formsvc_probe normalize [--left-trim] [--utf8] [--trim-pcdata] [--remove-ws] [--no-decode] IN OUT
//   formsvc_probe config FILE [OVER ...]
//     loads the configuration FILE, merges each OVER over it in turn, prints the merged
//     document as the storage saves it in the simple format, then a line "errors:" with
//     the message number of each entry of the merged model's error list.
// Errors print their message numbers and texts on stderr; the exit status is then 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/parse_handler.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

namespace {

void CopyAll(qvStreamFile& from, qvStreamFile& to) {
  unsigned char block[8192];
  for (uint32_t got; (got = from.Read(block, sizeof block)) > 0;) to.Write(block, got);
}

int Encode(const char* in, const char* out) {
  qvStreamFile source, target;
  source.Open(qvString(in), qvFileMode::ReadBinary());
  target.Open(qvString(out), qvFileMode::WriteBinary());
  target.PushTransformer(qvBase64GZipWrite());
  CopyAll(source, target);
  target.PopTransformer();
  target.Close();
  return 0;
}

int Decode(const char* in, const char* out) {
  qvStreamFile source, target;
  source.Open(qvString(in), qvFileMode::ReadBinary());
  source.PushTransformer(qvBase64GZipRead());
  target.Open(qvString(out), qvFileMode::WriteBinary());
  CopyAll(source, target);
  target.Close();
  return 0;
}

int Normalize(const std::vector<std::string>& args) {
  int leftTrim = 0, utf8 = 0, trimPcdata = 0, removeWs = 0, noDecode = 0;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--left-trim") leftTrim = 1;
    else if (a == "--utf8") utf8 = 1;
    else if (a == "--trim-pcdata") trimPcdata = 1;
    else if (a == "--remove-ws") removeWs = 1;
    else if (a == "--no-decode") noDecode = 1;
    else files.push_back(a);
  }
  if (files.size() != 2) return 2;
  qvStreamFile source;
  source.Open(qvString(files[0].c_str()), qvFileMode::ReadBinary());
  XMLNormalize normalizer(source, noDecode);
  if (leftTrim) normalizer.leftTrim();
  if (utf8) normalizer.normalizeCodePage(1);
  if (trimPcdata) normalizer.leftTrimPCData();
  if (removeWs) normalizer.removeWhiteSpaceNodes();
  qvStreamFile target;
  target.Open(qvString(files[1].c_str()), qvFileMode::WriteBinary());
  CopyAll(*normalizer.output(), target);
  target.Close();
  return 0;
}

// The configuration model of a file loaded into an application model of its own.
KivoConfigurationModel LoadConfiguration(KivoXMLStorage& storage, KivoAppModel& app, const std::string& file) {
  app.addFactory(KivoConfigurationModelFactory());
  storage.loadModelFromFile(app, qvString(file.c_str()), qvString());
  KivoConfigurationModel model = KivoConfigurationModel::getConfigurationModel(app);
  if (model.isNull()) QvExThrow(29230);
  return model;
}

int Config(const std::vector<std::string>& files) {
  if (files.empty()) return 2;
  KivoXMLStorage storage;
  KivoAppModel base;
  KivoConfigurationModel merged = LoadConfiguration(storage, base, files[0]);
  for (size_t i = 1; i < files.size(); ++i) {
    KivoAppModel over;
    KivoConfigurationModel model = LoadConfiguration(storage, over, files[i]);
    merged.mergeModel(model);
  }
  qvMemoryStreamFile out;
  out.CharConverter(qvDomParseHandler::gpoExpatConverter());
  storage.saveModelAs(merged, out, qvString(u"format='simple'"));
  std::fwrite(static_cast<const char*>(out), 1, out.Length(), stdout);
  std::printf("\nerrors:");
  const qvStorage<qvExFull>& errors = merged.getErrorList();
  for (uint32_t i = 0; i < errors.Count(); ++i) std::printf(" %u", unsigned{errors[i].FirstResId()});
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
  const std::string what = argc > 1 ? argv[1] : "";
  try {
    if (what == "b64gz-encode" && args.size() == 2) return Encode(args[0].c_str(), args[1].c_str());
    if (what == "b64gz-decode" && args.size() == 2) return Decode(args[0].c_str(), args[1].c_str());
    if (what == "config") return Config(args);
    if (what == "normalize") {
      const int rc = Normalize(args);
      if (rc != 2) return rc;
    }
  } catch (qvExFull& e) {
    e.Resolve();
    for (uint32_t i = 0; i < e.Count(); ++i)
      std::fprintf(stderr, "%u %s\n", unsigned{e[i].ResId()}, static_cast<const char*>(e[i].Text()));
    return 1;
  }
  std::fprintf(stderr,
               "usage: formsvc_probe b64gz-encode IN OUT | b64gz-decode IN OUT |\n"
               "       normalize [--left-trim] [--utf8] [--trim-pcdata] [--remove-ws] [--no-decode] IN OUT |\n"
               "       config FILE [OVER ...]\n");
  return 2;
}
