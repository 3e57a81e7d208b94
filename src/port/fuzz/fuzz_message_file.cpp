// The message store's ".msg" reader on any bytes: a message or a reason, never a crash;
// what it reads writes back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port/mailstore/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  auto message = port::mailstore::ReadMessageFile(text, &why);
  if (!message) return 0;
  const std::string again = port::mailstore::WriteMessageFile(*message);
  auto reread = port::mailstore::ReadMessageFile(again, &why);
  if (!reread || port::mailstore::WriteMessageFile(*reread) != again) std::abort();
  for (const auto& a : reread->attachments)
    if (!port::mailstore::IsAttachmentFileName(a.file)) std::abort();
  return 0;
}
