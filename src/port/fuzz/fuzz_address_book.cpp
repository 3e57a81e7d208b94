// The message store's address book on any bytes, read as a store's "addressbook" file:
// its entries or a clear failure, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "port/mailstore/mail_store.h"
#include "port/testing/fuzz_scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = qvtest::FuzzScratchDir("fuzz_address_book");
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (FILE* out = std::fopen((root / "addressbook").c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  port::mailstore::MailStore store(root.string());
  (void)store.AddressBook();
  std::size_t from = 0;
  while (from <= text.size() && from < 1u << 16) {
    const std::size_t end = text.find('\n', from);
    (void)port::mailstore::ParseAddressLine(std::string_view(text).substr(from, end == std::string::npos ? end : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return 0;
}
