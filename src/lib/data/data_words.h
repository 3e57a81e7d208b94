// The words of field-nominated data, made once on first use. Those that are message texts
// (the field flag, OLE and comment words, the kind-5 comment pieces, the data-group words,
// the default reformat and subform names) come from the library's message catalogue, with
// the catalogue's own text built in for a program that has none.
#pragma once

#include "lib/core/qvstring.h"

namespace qvDataWords {
const qvString& Transaction();
const qvString& Section();
const qvString& EndSection();
const qvString& Page();
const qvString& Group();
const qvString& Eject();
const qvString& Field();
const qvString& Global();
const qvString& Note();
const qvString& Form();
const qvString& FormSet();
const qvString& Prefix();
const qvString& SymbolSet();
const qvString& Job();
const qvString& Reformat();
const qvString& Inline();
const qvString& Fax();
const qvString& Draft();
const qvString& Graph();
const qvString& Comment();
const qvString& OleLinked();
const qvString& OleEmbedded();
const qvString& Flags();
const qvString& Kind5Token();
const qvString& Kind5Separator();
const qvString& Kind5Marker();
const qvString& MarkupMarker();
const qvString& DataGroupStart();
const qvString& DataGroupEnd();
const qvString& DefaultReformat();
const qvString& DefaultSubform();
const qvString& Blob();
const qvString& OleData();
const qvString& SecondForm();
// The vocabulary of XML data packages that comes from the catalogue.
const qvString& XmlPackagePrefix();
const qvString& XmlDataNSAttr();
const qvString& XmlDataNS();
const qvString& XmlPackageNSAttr();
const qvString& XmlPackageNS();
const qvString& XmlOtherFormType();
const qvString& XmlDataStringElement();
const qvString& XmlDataStringValue();
const qvString& XmlMarkupAttr();
const qvString& XmlMarkupElement();
const qvString& XmlDeclName();
const qvString& XmlVersionText();
const qvString& XmlEncodingAttr();
const qvString& XmlStandaloneAttr();
const qvString& XmlGeneratorName();
const qvString& XmlGeneratorAttr();
}  // namespace qvDataWords
