// State kept on a document while it is written: the namespace declarations of one saveAs,
// and a streamed write between its start and stopWrite.
#pragma once

#include <utility>
#include <vector>

#include "lib/core/qvstring.h"
#include "lib/dom/document_impl.h"

class qvStreamFile;

struct qvNameSpaceHolder {
  qvNodeImpl* root = nullptr;  // the parent of the node being saved; null for the whole document
  std::vector<std::pair<const qvNodeImpl*, qvString>> declared;
};

struct qvStreamWriteState {
  qvElementImpl* element = nullptr;
  qvStreamFile* content = nullptr;
  qvStreamFile* document = nullptr;  // null for an internal write
  qvString entityName;
  qvDocumentImpl::qvNodeDisplayFmt fmt = qvDocumentImpl::kRaw;
  long contentLevel = -2;
  int documentPending = 1;
};

// The texts the writer puts out, made so that every file it writes is well-formed and reads
// back the same: see xml_text.cpp.
// A line end and three spaces a level, for levels of 0 and more.
void qvDomWriteIndent(qvStreamFile& s, long level);

qvString XmlTextValue(const qvString& s);
qvString XmlAttributeValue(const qvString& s);
qvString XmlCDataValue(const qvString& s);
qvString XmlCommentValue(const qvString& s);
qvString XmlPIData(const qvString& s);
