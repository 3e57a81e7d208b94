/*
 * Builds one character-type locale on the first call, shares it with later callers and frees it at
 * exit.
 */
#include "lib/core/wide_locale.h"

namespace {

locale_t MakeWideLocale() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Plain C serves where C.UTF-8 is missing.
  if (!loc) loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

struct WideLocaleOwner {
  locale_t loc = MakeWideLocale();
  ~WideLocaleOwner() {
    if (loc) freelocale(loc);
  }
};

}  // namespace

locale_t qvWideLocale() {
  static WideLocaleOwner owner;
  return owner.loc;
}
