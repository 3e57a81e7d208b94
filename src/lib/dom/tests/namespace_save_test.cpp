// Namespaces through a load and a save: every attribute keeps its namespace, so the saved
// file has the canonical form (xmllint --c14n) of the file that was read, and reads again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "lib/dom/tests/dom_test_support.h"

namespace fs = std::filesystem;

namespace {

struct NameSpaceCase {
  const char* what;
  const char* xml;
};

// Where two prefixes name one URI the loader gives elements the one declared last, so each
// element here is written with that one; attributes keep the prefix they were written with.
const NameSpaceCase kNameSpaceCases[] = {
    {.what = "xml: attributes", .xml = "<r xml:lang=\"fr\"><a xml:space=\"preserve\"> x </a><b xml:id=\"b1\" lang=\"de\"/></r>"},
    {.what = "a prefix declared on the same element", .xml = "<r xmlns:p=\"urn:p\" p:item=\"alpha\"/>"},
    {.what = "a prefix declared on an ancestor", .xml = "<r xmlns:p=\"urn:p\"><e p:item=\"alpha\" item=\"beta\"/></r>"},
    {.what = "the default namespace bound to an attribute's URI",
     .xml = "<r xmlns:a=\"http://www.w3.org\" xmlns=\"http://www.w3.org\" a:attr=\"out\" attr=\"in\"/>"},
    {.what = "attributes sorted by namespace",
     .xml = "<e5 xmlns=\"http://example.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" "
            "attr=\"I'm\" attr2=\"all\" b:attr=\"sorted\" a:attr=\"out\"/>"},
    {.what = "xmlns=\"\" below a default namespace",
     .xml = "<r xmlns=\"urn:d\" a=\"1\"><e xmlns=\"\" a=\"2\"><f/></e><g/></r>"},
    {.what = "xmlns=\"\" hides a default that another prefix shares",
     .xml = "<r xmlns:p=\"urn:d\" xmlns=\"urn:d\"><e xmlns=\"\"><p:f p:k=\"v\"/></e></r>"},
    {.what = "a prefix bound again closer in",
     .xml = "<r xmlns:p=\"urn:a\"><m xmlns:q=\"urn:a\"><e xmlns:q=\"urn:b\"><p:x q:y=\"1\" p:z=\"2\"/></e></m></r>"},
    {.what = "URIs that differ only in letter case",
     .xml = "<r xmlns:a=\"urn:X\"><a:e xmlns:b=\"urn:x\" a:k=\"1\" b:k=\"2\"/></r>"},
    {.what = "two prefixes for one URI: each attribute keeps its own",
     .xml = "<top xmlns:a=\"urn:z\" xmlns:b=\"urn:z\" a:one=\"1\" b:two=\"2\" xmlns=\"urn:z\">"
            "<c:in xmlns:a=\"urn:z\" xmlns:c=\"urn:z\" a:three=\"3\"/></top>"},
    {.what = "prefixed elements and attributes of two namespaces",
     .xml = "<p:r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" q:a=\"1\" p:b=\"2\" c=\"3\" xml:lang=\"en\"><q:s p:t=\"4\"/></p:r>"},
};

std::string TempDir() {
  const fs::path p = fs::temp_directory_path() / ("qvdom_ns_" + std::to_string(getpid()));
  fs::create_directories(p);
  return p.string();
}

TEST(DomSave, AttributeNamespacesKeepCanonicalForm) {
  const std::string dir = TempDir();
  for (size_t i = 0; i < std::size(kNameSpaceCases); ++i) {
    const NameSpaceCase& c = kNameSpaceCases[i];
    const std::string src = dir + "/in.xml";
    std::ofstream(src) << c.xml;
    int ok = 0;
    const std::string want = Shell("xmllint --c14n " + src, &ok);
    ASSERT_TRUE(ok) << "case " << i << " (" << c.what << ") is not a namespace-well-formed document";
    qvDomDocument doc = qvDomDocument::load(U(src.c_str()), 0);
    for (auto fmt : {qvDomDocument::kRaw, qvDomDocument::kSimple}) {
      const std::string out = dir + "/out.xml";
      doc.saveAs(U(out.c_str()), U("UTF-8"), qvDomNode(), fmt);
      EXPECT_EQ(Shell("xmllint --c14n " + out), want)
          << "case " << i << " (" << c.what << ") format " << fmt << ": " << ReadBytes(out);
      EXPECT_TRUE(DomRaised([&] { qvDomDocument::load(U(out.c_str()), 0); }).empty())
          << "case " << i << " (" << c.what << ") format " << fmt;
    }
  }
  fs::remove_all(dir);
}

// In memory an attribute of the XML namespace has no prefix; on disk it is written with xml:.
TEST(DomSave, XmlNameSpaceAttributeInMemoryAndOnDisk) {
  qvDomDocument doc = FromText("<r xml:lang=\"fr\"/>");
  qvDomElement r = doc.getDocumentElement();
  EXPECT_EQ(S(r.getAttributeNS(U("http://www.w3.org/XML/1998/namespace"), U("lang"))), "fr");
  EXPECT_EQ(S(r.getAttributes().item(0).getNodeName()), "lang");
  EXPECT_EQ(Saved(doc, qvDomNode(), qvDomDocument::kRaw).substr(38), "<r xml:lang=\"fr\"/>");
}

}  // namespace
