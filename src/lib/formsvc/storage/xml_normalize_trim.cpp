// Rewrites that drop bytes before the prolog or white space from text nodes.
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/formsvc/storage/xml_normalize_scan.h"

namespace {

// These four are the only characters XML 1.0 counts as white space; a no-break space, for one, is
// text and stops the trimming.
bool IsXmlSpace(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n' || c == u' '; }

}  // namespace

void XMLNormalize::leftTrim() {
  qvStreamFile* s = output();
  s->Position(qvFilePosition());
  kivosvc::PrologScan scan(*s);
  const char* mark = nullptr;
  while (!mark && scan.Next())
    mark = locateByteOrderMark(reinterpret_cast<const char*>(scan.data()), static_cast<unsigned>(scan.size()));
  // An index into the scan's buffer, carried bytes included, so the stream offset is start() + at.
  // A four-byte mark at offset 2047 is found in the second block with start() 2045 and at 2.
  const size_t at = mark ? static_cast<size_t>(mark - reinterpret_cast<const char*>(scan.data())) : 0;
  if (!mark || scan.start() + at == 0) {
    s->Position(qvFilePosition());
    return;
  }
  std::unique_ptr<qvMemoryStreamFile> copy = NewCopy(nullptr);
  // The scan has already read this block from the stream, so its tail comes from the buffer and
  // the loop below goes on behind it.
  copy->Write(scan.data() + at, static_cast<uint32_t>(scan.size() - at));
  unsigned char block[kivosvc::PrologScan::kBlock];
  for (uint32_t got; (got = s->Read(block, sizeof block)) > 0;) copy->Write(block, got);
  // When an earlier rewrite exists, s is that copy and Install destroys it, so s must be read out
  // before this call.
  Install(std::move(copy));
}

void XMLNormalize::trimTree(const qvDomNode& node, qvTrimType type) {
  qvDomNode parent = node;
  for (qvDomNode child = parent.getFirstChild(); !child.isNull();) {
    // Taken before the child can be removed, because a removed node no longer leads to its
    // sibling.
    qvDomNode next = child.getNextSibling();
    if (child.getNodeType() == qvDomNode::TEXT_NODE) {
      const qvString text = child.getNodeValue();
      uint32_t lead = 0;
      while (lead < text.Length() && IsXmlSpace(text[lead])) ++lead;
      // Blank text stays as an empty node here; only kRemoveBlank takes nodes out, and it leaves
      // text such as " a" untouched.
      if (type == kTrimLeading && lead > 0) {
        child.setNodeValue(text.Substring(lead, text.Length()));
      } else if (type == kRemoveBlank && lead == text.Length()) {
        parent.removeChild(child);
      }
    } else if (child.getNodeType() == qvDomNode::ELEMENT_NODE) {
      trimTree(child, type);
    }
    child = next;
  }
}

void XMLNormalize::trimTreePrep(qvTrimType type) {
  qvStreamFile* s = output();
  s->Position(qvFilePosition());
  qvDomDocument document = qvDomDocument::load(*s, 0);
  trimTree(document, type);
  std::unique_ptr<qvMemoryStreamFile> copy = NewCopy(nullptr);
  document.saveAs(*copy, qvDomNode(), qvDomDocument::kSimple);
  Install(std::move(copy));
}
