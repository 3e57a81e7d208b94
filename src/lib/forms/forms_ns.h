// The hosts of every forms namespace URI. Documents written now use the current host; the
// former host is still accepted where older documents carry it. Every namespace of the
// forms libraries (data, package, XSLT-debug, agent configuration, the top element) is
// built from these two and nowhere else.
#pragma once

#include "lib/core/qvstring.h"

namespace KivoNS {

inline const qvString& currentHost() {
  static const qvString host(u"http://ns.vorlane.com");
  return host;
}

inline const qvString& formerHost() {
  static const qvString host(u"http://www.vorlane.com");
  return host;
}

// The prefix of the namespace of a forms top element: the current host and "/schema/".
inline const qvString& schemaPrefix() {
  static const qvString prefix = currentHost() + qvString(u"/schema/");
  return prefix;
}

}  // namespace KivoNS
