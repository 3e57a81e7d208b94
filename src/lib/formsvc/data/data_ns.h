// The namespaces of the data library, built from the forms hosts: the data namespace it
// writes and accepts, the package namespaces whose elements are transparent, and the
// XSLT-debug namespace.
#pragma once

#include "lib/core/qvstring.h"

namespace KivoDataNS {

// Current host + "/schema/kivo-data/1.0/".
const qvString& data();
// Former host + "/schema/xml-package".
const qvString& package();
// Current host + "/schema/kivo-xslt-debug/1.0/".
const qvString& xsltDebug();
// The data namespace under any version, or the former host's unversioned one.
int isDataNS(const qvString& uri);
// A package namespace of either host.
int isPackageNS(const qvString& uri);
// Whether `uri` is one of the white-space separated entries of `list`.
int isListed(const qvString& list, const qvString& uri);

}  // namespace KivoDataNS
