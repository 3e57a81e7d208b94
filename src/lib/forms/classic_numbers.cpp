// The one "C" locale object the number conversions switch to, made on first use.
#include "lib/forms/classic_numbers.h"

namespace {

struct ClassicLocale {
  locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ~ClassicLocale() {
    if (handle) freelocale(handle);
  }
};

locale_t classicLocale() {
  static const ClassicLocale classic;
  return classic.handle;
}

}  // namespace

KivoClassicNumbers::KivoClassicNumbers() {
  const locale_t c = classicLocale();
  previous_ = c ? uselocale(c) : static_cast<locale_t>(nullptr);
}

KivoClassicNumbers::~KivoClassicNumbers() {
  if (previous_) uselocale(previous_);
}
