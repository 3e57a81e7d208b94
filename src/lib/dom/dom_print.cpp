/*
 * Renders a node and its subtree as markup by one recursive walk that appends to the caller's
 * string. The node type picks the form: an opening part, then the children reached through their
 * sibling links, then a closing part. The two layout switches pass unchanged down the walk, while
 * the level grows by one below an element or entity reference and stays the same below a document.
 */
#include "lib/dom/dom_print.h"

#include <vector>

namespace {

// The switches act independently: with both set, level 2 gives a newline and four spaces; with
// indentation alone the spaces land in the running line.
void LineStart(qvString& out, int newLines, int indentation, int level) {
  if (newLines) out += u'\n';
  if (indentation) qvDomPrint::indent(out, level);
}

}  // namespace

void qvDomPrint::indent(qvString& out, int level) {
  for (int i = 0; i < level; ++i) out += qvString(u"  ");
}

void qvDomPrint::printNode(qvString& out, const qvDomNode& node, const int& newLines, const int& indentation, int level) {
  const qvString name = node.getNodeName();
  switch (node.getNodeType()) {
    case qvDomNode::ELEMENT_NODE: {
      LineStart(out, newLines, indentation, level);
      out += qvString(u"<") + name;
      const qvDomNamedNodeMap attrs = node.getAttributes();
      for (unsigned i = 0; i < attrs.getLength(); ++i) {
        const qvDomNode a = attrs.item(i);
        out += qvString(u" ") + a.getNodeName() + qvString(u"=\"") + a.getNodeValue() + qvString(u"\"");
      }
      // A childless element ends here as an empty tag, so the closing tag below is only reached
      // after children.
      if (!node.hasChildNodes()) {
        out += qvString(u"/>");
        break;
      }
      out += u'>';
      for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
        printNode(out, c, newLines, indentation, level + 1);
      LineStart(out, newLines, indentation, level);
      out += qvString(u"</") + name + qvString(u">");
      break;
    }
    // Text gets no line start of its own, but the closing tag after it does.
    case qvDomNode::TEXT_NODE:
      out += node.getNodeValue();
      break;
    case qvDomNode::CDATA_SECTION_NODE:
      LineStart(out, newLines, indentation, level);
      out += qvString(u"<![CDATA[") + node.getNodeValue() + qvString(u"]]>");
      break;
    case qvDomNode::ENTITY_REFERENCE_NODE:
      for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
        printNode(out, c, newLines, indentation, level + 1);
      break;
    case qvDomNode::PROCESSING_INSTRUCTION_NODE:
      LineStart(out, newLines, indentation, level);
      out += qvString(u"<?") + name + qvString(u" ") + node.getNodeValue() + qvString(u"?>");
      break;
    case qvDomNode::COMMENT_NODE:
      LineStart(out, newLines, indentation, level);
      out += qvString(u"<!--") + node.getNodeValue() + qvString(u"-->");
      break;
    case qvDomNode::DOCUMENT_NODE:
      out += qvString(u"<?xml version='1.0' encoding='utf-8' ?>");
      for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
        printNode(out, c, newLines, indentation, level);
      break;
    default:
      out += qvString(u"Unrecognized node type = ");
  }
}
