// Any bytes as a mail subject, read with the mail reader's settings: a type section of the
// INI file, the job card store, the settings per type. A type is used only when it may
// name a section; a subject with a control character never becomes a job card, any other
// card is the subject as a text (bytes that are no UTF-8 read as U+FFFD); nothing raises
// but the reader's own messages.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_text.h"
#include "port/testing/fuzz_scratch_dir.h"
#include "runtime/profile.h"

namespace {

class FuzzEnvironment : public qvEmServerEnvironment {
 public:
  FuzzEnvironment() : qvEmServerEnvironment("fuzz_mail_subject") {}
  int WaitForNextCycle(int) override { return 0; }
};

struct Setup {
  Setup() {
    dir = qvtest::FuzzScratchDir("qvfuzzmail");
    std::ofstream(dir + "/fuzz.ini") << "[settings]\nPath=/tmp/collector\nAllowedSenders=*\n"
                                        "[INVOICE]\nPath=/tmp/invoices\nDataFilters=*.xml=/tmp/xml\n"
                                        "[EMPTY]\nPath=\n[Messages]\nMsg801=no path\n";
    ProfileSetFile(dir + "/fuzz.ini");
    env = new FuzzEnvironment();
    qvEmServerEnvironment::RegisterPrefs();
  }
  std::string dir;
  FuzzEnvironment* env;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string subject(reinterpret_cast<const char*>(data), size);
  try {
    const qvSrSubject parsed = setup.env->SetMessageType(subject);
    const qvEmServerSettings& s = setup.env->Settings();
    if (!s.messageType.empty() && !QvEmSrvrValidType(s.messageType)) std::abort();
    const std::string card = setup.env->JobCard();
    if (!card.empty() && (parsed.control || card != QvEmtBytes(QvEmtText(subject)))) std::abort();
    if (s.path.empty()) std::abort();
    if (s.messageType == "INVOICE" && s.path != "/tmp/invoices") std::abort();
  } catch (qvExFull& e) {
    if (e.FirstResId() != kSrMsgNoPath) std::abort();  // only [EMPTY] has no path
  }
  return 0;
}
