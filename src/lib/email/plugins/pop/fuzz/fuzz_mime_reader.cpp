// The MIME reader on a whole message: its header fields, its header block and its body by
// the block's kind (multiparts, quoted-printable, base64, uuencoded plain bodies, encoded
// words). Bad input may raise the reader's numbered messages; nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/mime_part.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::size_t split = message.find("\r\n\r\n");
  const std::string header = message.substr(0, split == std::string::npos ? message.size() : split + 2);
  const std::string body = split == std::string::npos ? std::string() : message.substr(split + 4);
  qvEmMailRecord record;
  try {
    record.ParseHeaders(header);
    qvEmMimePart top;
    if (top.Read(header))
      top.Process(body, record, 1u << 20);
    else
      qvEmReadPlainBody(body, record, 1u << 20);
  } catch (const qvExFull&) {
  }
  return 0;
}
