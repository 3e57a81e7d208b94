// Starts the utility library in a process of its own, as a program does, and writes what
// it saw to a file: the tests run it where catalogues and plug-ins are, or are not.
//
//   qvutility_probe OUT resources [NAME=VALUE...]   text of 16583, CheckResources
//   qvutility_probe OUT init      [NAME=VALUE...]   qvUtilityInit(version, 1)
//   qvutility_probe OUT nosearch  [NAME=VALUE...]   the same without the catalogue search
//   qvutility_probe OUT version VERSION PLUGIN...   the plug-ins loaded first, then start-up
//                                                   with VERSION, CheckVersion, and start-up
//                                                   again with the check
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/core/qvutility.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ofstream out(argv[1]);
  const std::string mode = argv[2];
  for (int i = 3; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq && mode != "version") setenv(std::string(argv[i], static_cast<size_t>(eq - argv[i])).c_str(), eq + 1, 1);
  }
  try {
    if (mode == "resources") {
      qvString text(static_cast<uint16_t>(16583));
      qvUtilityInit init(kQvUtilityVersion, 0);
      qvString file;
      int found = qvUtilityInit::CheckResources(file);
      out << "text=" << static_cast<const char*>(text) << "\nfound=" << found
          << "\nfile=" << static_cast<const char*>(file) << "\n";
    } else if (mode == "init" || mode == "nosearch") {
      if (mode == "nosearch") qvMsResourceLoader::UseResourceDLL(0);
      qvUtilityInit init(kQvUtilityVersion, 1);
      out << "init=ok\n";
    } else if (mode == "version" && argc > 3) {
      std::vector<void*> plugins;
      for (int i = 4; i < argc; ++i) {
        void* plugin = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!plugin) {
          out << "dlopen=" << dlerror() << "\n";
          return 1;
        }
        plugins.push_back(plugin);
      }
      qvUtilityInit init(argv[3], 0);
      const char* version = nullptr;
      const char* library = nullptr;
      int ok = qvUtilityInit::CheckVersion(&version, &library);
      out << "ok=" << ok << "\nversion=" << (version ? version : "") << "\nlibrary=" << (library ? library : "")
          << "\n";
      try {
        qvUtilityInit again(argv[3], 1);
        out << "raised=none\n";
      } catch (const qvExVersionMismatch& e) {
        out << "raised=" << e.BuiltVersion() << "\n";
      } catch (const qvExResourceFailure&) {
        out << "raised=resources\n";
      }
      for (void* p : plugins) dlclose(p);
    }
  } catch (const qvExResourceFailure& e) {
    qvString file;
    e.ResourceFileName(file);
    qvString text = e[0].Text();
    out << "failure=" << static_cast<const char*>(file) << "\nmessage=" << static_cast<const char*>(text) << "\n";
  } catch (const qvExVersionMismatch& e) {
    out << "mismatch=" << e.BuiltVersion() << " " << e.LibraryName() << "\n";
  }
  return 0;
}
