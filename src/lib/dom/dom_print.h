// Renders a node and its subtree as markup text for display and diagnostics. Values are
// copied as they are: this is not the writer, and its output need not read back.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/dom/qvdom_handles.h"

class qvDomPrint {
 public:
  // Two spaces a level.
  static void indent(qvString& out, int level);
  static void printNode(qvString& out, const qvDomNode& node, const int& newLines, const int& indentation, int level);
};
