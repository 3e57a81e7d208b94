// The files an import run may name.
#include "lib/xmldata/plugin/import_paths.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/dom/qvdom.h"
#include "lib/platform/fileid.h"
#include "port/paths.h"

namespace {

// The text of an argument's value when its name (after leading blanks) is name.
bool ArgumentValue(const char* argument, std::string_view name, std::string& value) {
  std::string_view a(argument);
  while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
  // The size test comes first so that a[name.size()] is in range. The character after the name
  // must be '=': for the name "data.uri", "data.urix=/a" fails on the 'x', while "data.uri="
  // passes with an empty value.
  if (a.size() <= name.size() || a.substr(0, name.size()) != name || a[name.size()] != '=') return false;
  value = std::string(a.substr(name.size() + 1));
  return true;
}

// The text children of an element, joined.
qvString ElementText(const qvDomNode& element) {
  qvString text;
  for (qvDomNode c = element.getFirstChild(); !c.isNull(); c = c.getNextSibling()) {
    const auto type = c.getNodeType();
    // Only direct text and CDATA children count; comments and nested elements add nothing.
    if (type == qvDomNode::TEXT_NODE || type == qvDomNode::CDATA_SECTION_NODE) text += c.getNodeValue();
  }
  text.Trim();
  text.TrimStart();
  return text;
}

}  // namespace

// Admit and Admits both go through this key, so the two must keep sharing it. The normalising is
// done on the text alone: "/d/./sub/../in.xml" becomes "/d/in.xml" whether or not sub exists, and
// symbolic links are not resolved.
std::string qvXMLImportPaths::Key(const qvString& path) {
  std::filesystem::path p(port::MapPath(static_cast<const char*>(path)));
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(p, ignored);
  if (absolute.empty()) absolute = p;
  return absolute.lexically_normal().string();
}

void qvXMLImportPaths::Admit(const qvString& path) {
  // An empty name is dropped here, so an empty uri element or "data.uri=" admits nothing.
  if (path.Length() != 0) admitted_.insert(Key(path));
}

int qvXMLImportPaths::Admits(const qvString& path) const { return admitted_.count(Key(path)) != 0; }

void qvXMLImportPaths::AdmitArguments(int argc, char** argv) {
  // argv[0] is skipped, so the configuration file's own path is not admitted by being passed.
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string value;
    if (ArgumentValue(argv[i], "data.uri", value) || ArgumentValue(argv[i], "data.xsl.uri", value))
      Admit(qvString(value.c_str(), nullptr));
  }
}

void qvXMLImportPaths::AdmitConfigurationFile(const qvString& path) {
  if (path.Length() == 0 || !qvFileId(path).Exists()) return;
  qvDomDocument document;
  try {
    document = qvDomDocument::load(path, 0);
  } catch (const qvExFull&) {
    // Nothing has been admitted from the file yet at this point, so a failed load leaves the set
    // as it was.
    return;
  }
  // Every element, walked without recursion: a deep file costs no stack.
  std::vector<qvDomNode> pending;
  if (!document.isNull()) pending.push_back(document.getDocumentElement());
  while (!pending.empty()) {
    qvDomNode node = pending.back();
    pending.pop_back();
    if (node.isNull() || node.getNodeType() != qvDomNode::ELEMENT_NODE) continue;
    // The local name lets a prefixed element match too; the node name stands in when the local
    // name is empty.
    qvString name = node.getLocalName();
    if (name.Length() == 0) name = node.getNodeName();
    if (name.Equals(u"uri")) Admit(ElementText(node));
    // Children are taken last first, which is harmless because the names end up in a set.
    for (qvDomNode c = node.getFirstChild(); !c.isNull(); c = c.getNextSibling())
      if (c.getNodeType() == qvDomNode::ELEMENT_NODE) pending.push_back(c);
  }
}

// The set is looked up at each call, so names admitted after the check was handed out count as
// well. The object must outlive the check.
KivoPathCheck qvXMLImportPaths::Check() const {
  return [this](const qvString& path) { return Admits(path); };
}
