// The SMTP client against a server that sends the input as its replies: greeting, EHLO
// (and HELO), the envelope, the data and quit. Every reply is read whole and bounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/fuzz/fake_server.h"
#include "lib/email/plugins/pop/smtp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFakeServer server;
  if (!server.ok()) return 0;
  qvEmTransportLimits limits;
  limits.smtpTimeoutMs = 2000;
  qvEmSMTPClient client(limits);
  qvEmMailRecord message;
  message.sender = "a@example.org";
  message.to.push_back(qvString("b@example.org"));
  message.subject = "s";
  message.text = "text\n.\n";
  server.Serve(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    if (client.Connect(address.c_str()) == 0 && client.Transfer(message, 1) == 0) client.Quit();
  } catch (const qvExFull&) {
  }
  client.Cleanup();
  server.Join();
  return 0;
}
