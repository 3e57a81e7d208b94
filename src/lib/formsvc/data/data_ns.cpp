// The namespaces of the data library.
#include "lib/formsvc/data/data_ns.h"

#include "lib/forms/forms_ns.h"
#include "lib/forms/node_names.h"

namespace {

// Builds the library's namespace URIs from the forms hosts and tests other URIs against them. Each
// URI is a static made at the first call, so the references handed out stay valid while the
// program runs. The tests take an empty URI as no match.
int beginsWith(const qvString& text, const qvString& prefix) {
  if (text.Length() < prefix.Length()) return 0;
  return KivoSameName(text.Substring(0, prefix.Length()), prefix);
}

}  // namespace

const qvString& KivoDataNS::data() {
  static const qvString uri = KivoNS::currentHost() + qvString(u"/schema/kivo-data/1.0/");
  return uri;
}

const qvString& KivoDataNS::package() {
  static const qvString uri = KivoNS::formerHost() + qvString(u"/schema/xml-package");
  return uri;
}

const qvString& KivoDataNS::xsltDebug() {
  static const qvString uri = KivoNS::currentHost() + qvString(u"/schema/kivo-xslt-debug/1.0/");
  return uri;
}

int KivoDataNS::isDataNS(const qvString& uri) {
  static const qvString former = KivoNS::formerHost() + qvString(u"/schema/kivo-data");
  // The closing slash makes this a prefix for any version: the host with /schema/kivo-data/1.0/
  // passes, while the same URI cut off before that slash is shorter than the prefix and fails.
  static const qvString current = KivoNS::currentHost() + qvString(u"/schema/kivo-data/");
  if (uri.IsEmpty()) return 0;
  return KivoSameName(uri, former) || beginsWith(uri, current);
}

int KivoDataNS::isPackageNS(const qvString& uri) {
  static const qvString current = KivoNS::currentHost() + qvString(u"/schema/kivo-package/");
  if (uri.IsEmpty()) return 0;
  return KivoSameName(uri, package()) || beginsWith(uri, current);
}

int KivoDataNS::isListed(const qvString& list, const qvString& uri) {
  if (list.IsEmpty() || uri.IsEmpty()) return 0;
  uint32_t at = 0;
  const uint32_t n = list.Length();
  while (at < n) {
    while (at < n && (list[at] == u' ' || list[at] == u'\t' || list[at] == u'\n' || list[at] == u'\r')) ++at;
    uint32_t end = at;
    while (end < n && !(list[end] == u' ' || list[end] == u'\t' || list[end] == u'\n' || list[end] == u'\r')) ++end;
    // Entries are compared whole, so one that only begins with the URI does not match. Trailing
    // blanks leave end equal to at and are passed over.
    if (end > at && KivoSameName(list.Substring(at, end - at), uri)) return 1;
    at = end;
  }
  return 0;
}
