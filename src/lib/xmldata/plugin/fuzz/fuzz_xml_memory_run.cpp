// XML bytes through the import's run to memory, as the print agent drives it: the first
// byte picks the record level, the switches, the code page and the reader's buffer size;
// the rest is the data file. The translation is read to its end, or the kept messages
// are read back. Any answer the interface defines is fine; a crash, a leak or a hang is
// a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/xmldata/plugin/message_readback.h"
#include "lib/xmldata/plugin/xml_to_dat.h"

namespace {

struct FuzzFiles {
  std::string dir, kci, data;
  FuzzFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-xmltrans-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
    kci = dir + "/qvmerge.kci";
    data = dir + "/data.xml";
    std::ofstream(kci) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kivo>"
                          "<config xmlns=\"http://ns.vorlane.com/schema/kci/1.0/\"/></kivo>";
  }
  ~FuzzFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void ReadBack(qvXMLToDat& agent) {
  unsigned length = 0;
  const uint32_t count = agent.GetXMLTransError(-1, nullptr, nullptr, &length, nullptr, nullptr);
  std::vector<char> text(length + 1);
  char when[kXMLTransDateTimeSize];
  unsigned id = 0, severity = 0;
  for (uint32_t i = 1; i <= count; ++i) agent.GetXMLTransError(static_cast<int>(i), &id, &severity, nullptr, when, text.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFiles files;
  if (size < 1 || files.dir.empty()) return 0;
  const uint8_t options = data[0];
  std::ofstream(files.data, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                       static_cast<std::streamsize>(size - 1));
  static const char* const codePages[] = {"UTF-8", "ISO-8859-1", "Shift-JIS", "Big-Five"};
  // Record level 1, the document element, is the loader's default: it is left unset, as
  // the print agent leaves it without a record setting (repeated groups are then records).
  std::vector<std::string> args = {files.kci, "suppressBanner=1", "log.to=memory", "data.uri=" + files.data,
                                   std::string("useDataGroup=") + ((options & 4) ? "1" : "0"),
                                   std::string("useFormCommand=") + ((options & 8) ? "1" : "0"),
                                   std::string("codepage=") + codePages[(options >> 4) & 3],
                                   // as the print agent names its form: later records start copies of it
                                   "host.form=fuzz form"};
  if ((options & 3) != 0) args.push_back("data.record=" + std::to_string(1 + (options & 3)));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  static const unsigned sizes[] = {2, 10, 64, 1027};
  const unsigned bufferSize = sizes[(options >> 6) & 3];
  std::vector<char> buffer(bufferSize);
  try {
    qvXMLToDat agent;
    if (agent.TranslateXMLToStream(static_cast<int>(argv.size()), argv.data())) {
      int r;
      try {
        while ((r = agent.GetXMLTransStr(buffer.data(), bufferSize)) == 1) {
        }
      } catch (qvExFull& error) {
        agent.HandleErrors(error);
        ReadBack(agent);
      }
    } else {
      ReadBack(agent);
    }
  } catch (const qvExFull&) {
    // The interface maps these to failure; the agent's own calls may raise them.
  }
  return 0;
}
