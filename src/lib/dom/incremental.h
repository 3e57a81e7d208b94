// The state of a document loaded element by element.
#pragma once

#include <memory>

#include "lib/dom/document_impl.h"
#include "lib/dom/parse_handler.h"

struct qvDocumentImpl::Incremental {
  int moreInput = 1;
  std::unique_ptr<qvDomParseHandler> handler;
};
