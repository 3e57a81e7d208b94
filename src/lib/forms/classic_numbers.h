// Numbers that go into forms documents are written and read with "." whatever locale the
// thread runs under (the user's locale may be switched in with uselocale): a document
// written under a decimal comma could not be read back elsewhere. While a KivoClassicNumbers
// lives, the calling thread converts numbers as the "C" locale does.
#pragma once

#include <locale.h>

class KivoClassicNumbers {
 public:
  KivoClassicNumbers();
  ~KivoClassicNumbers();
  KivoClassicNumbers(const KivoClassicNumbers&) = delete;
  KivoClassicNumbers& operator=(const KivoClassicNumbers&) = delete;

 private:
  locale_t previous_;
};
