// The POP3 client against a server that sends the input: greeting, capabilities, log-in,
// status, unique ids, listing, headers and a retrieval. Every read is bounded and the
// server closes after the input: nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/fuzz/fake_server.h"
#include "lib/email/plugins/pop/pop3_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFakeServer server;
  if (!server.ok()) return 0;
  qvEmTransportLimits limits;
  limits.timeoutMs = 2000;
  limits.maxMessage = 1u << 16;
  limits.maxAttachment = 1u << 16;
  qvEmPOP3Client client(limits);
  client.Server(qvString(("127.0.0.1:" + std::to_string(server.port())).c_str()));
  client.User(qvString("u"));
  client.Password(qvString("p"));
  server.Serve(std::string(reinterpret_cast<const char*>(data), size));
  try {
    if (client.Open() == 0) {
      qvEmMailRecord record;
      qvString ref;
      client.Reference(0, ref);
      client.Headers(0, record);
      client.Retrieve(0, record);
      client.Quit();
    }
  } catch (const qvExFull&) {
  }
  server.Join();
  return 0;
}
