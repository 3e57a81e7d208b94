// Document-type, entity and notation handles over nodes made outside the library.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "lib/dom/declaration_impl.h"
#include "lib/dom/tests/dom_test_support.h"

namespace {

// The kind of classes another library would derive; cloning is not needed here.
class TestDocumentType : public qvDocumentTypeImpl {
 public:
  // Both maps are kept as plain pointers and no reference is counted here, so whoever builds the
  // node must keep the maps alive for as long as it may be asked for them. Either may be null. The
  // node name is fixed to "form".
  TestDocumentType(qvDocumentImpl* owner, qvObjImpl* entities, qvObjImpl* notations)
      : qvDocumentTypeImpl(owner, U("form")), entities_(entities), notations_(notations) {}
  // Hands back the very pointer given at construction, which lets a test compare identity instead
  // of contents.
  qvObjImpl* getEntities() const override { return entities_; }
  qvObjImpl* getNotations() const override { return notations_; }
  qvNodeImpl* cloneNode(int) const override { return nullptr; }

 private:
  qvObjImpl* entities_;
  qvObjImpl* notations_;
};

// Takes over the base constructors, so it is built from an owner document and a name; the override
// below supplies cloneNode.
class TestEntity : public qvEntityImpl {
 public:
  using qvEntityImpl::qvEntityImpl;
  qvNodeImpl* cloneNode(int) const override { return nullptr; }
};

class TestNotation : public qvNotationImpl {
 public:
  using qvNotationImpl::qvNotationImpl;
  qvNodeImpl* cloneNode(int) const override { return nullptr; }
};

// The node constructors take the document's implementation, not a handle. A null handle raises
// 16986 in getImpl before anything is built.
qvDocumentImpl* OwnerOf(const qvDomDocument& doc) { return doc.getImpl()->document(); }

TEST(DomDeclarations, HandlesAnswerWhatTheNodesKeep) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomElement holder = doc.createElementNS(U(""), U("holder"));
  qvDomNamedNodeMap map = holder.getAttributes();
  // An ordinary element's attribute map serves as the entities map, since only its identity is
  // checked. The null notations map covers the other case: the handle must come back null. The map
  // handle is declared first and so outlives the type handle.
  qvDomDocumentType type(new TestDocumentType(OwnerOf(doc), qvObjWrap(map).getObj(), nullptr));
  qvDomEntity entity(new TestEntity(OwnerOf(doc), U("logo")));
  qvDomNotation notation(new TestNotation(OwnerOf(doc), U("png")));
  // The entity goes in before the notation; the getFirstChild check below relies on that order.
  type.appendChild(entity);
  type.appendChild(notation);

  entity.setPublicId(U("-//QV//logo"));
  entity.setSystemId(U("logo.png"));
  entity.setNotationName(U("png"));
  notation.setPublicId(U("-//QV//png"));
  notation.setSystemId(U("image/png"));
  EXPECT_EQ(S(type.getName()), "form");
  EXPECT_EQ(type.getNodeType(), qvDomNode::DOCUMENT_TYPE_NODE);
  EXPECT_EQ(type.getEntities().getObj(), qvObjWrap(map).getObj());
  EXPECT_TRUE(type.getNotations().isNull());
  EXPECT_EQ(S(entity.getNodeName()), "logo");
  EXPECT_EQ(entity.getNodeType(), qvDomNode::ENTITY_NODE);
  EXPECT_EQ(S(entity.getPublicId()), "-//QV//logo");
  EXPECT_EQ(S(entity.getSystemId()), "logo.png");
  EXPECT_EQ(S(entity.getNotationName()), "png");
  EXPECT_EQ(notation.getNodeType(), qvDomNode::NOTATION_NODE);
  EXPECT_EQ(S(notation.getPublicId()), "-//QV//png");
  EXPECT_EQ(S(notation.getSystemId()), "image/png");
  EXPECT_EQ(type.getFirstChild().getObj(), qvObjWrap(entity).getObj());
  // A document type holds entities and notations only; the document takes none.
  EXPECT_EQ(DomRaised([&] { type.appendChild(doc.createTextNode(U("t"))); }), std::vector<int>{30211});
  EXPECT_EQ(DomRaised([&] { doc.appendChild(type); }), std::vector<int>{30211});

  // Set only now, because the identifiers above had to be written first. After the two refused
  // calls the system identifier still reads "image/png", so a refused set leaves the old value.
  notation.getImpl()->setReadOnly(1, 0);
  EXPECT_EQ(DomRaised([&] { notation.setPublicId(U("x")); }), std::vector<int>{30215});
  EXPECT_EQ(DomRaised([&] { notation.setSystemId(U("x")); }), std::vector<int>{30215});
  EXPECT_EQ(S(notation.getSystemId()), "image/png");
}

TEST(DomDeclarations, ConstructorsCheckTheType) {
  qvDomDocument doc = qvDomDocument::createDocument();
  qvDomEntity entity(new TestEntity(OwnerOf(doc), U("e")));
  qvDomNotation notation(new TestNotation(OwnerOf(doc), U("n")));
  qvDomDocumentType type(new TestDocumentType(OwnerOf(doc), nullptr, nullptr));
  qvDomText text = doc.createTextNode(U("t"));
  // Each entry pairs a wrong conversion with a label that is printed when its check fails. The
  // lambdas hold the handles above by reference, so they must run within this test.
  struct Case {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"text as document type", [&] { qvDomDocumentType{qvObjWrap(text)}; }},
      {"entity as notation", [&] { qvDomNotation{qvObjWrap(entity)}; }},
      {"notation as entity", [&] { qvDomEntity{qvObjWrap(notation)}; }},
      {"document type as entity", [&] { qvDomEntity{qvObjWrap(type)}; }},
      {"document as document type", [&] { qvDomDocumentType{qvObjWrap(doc)}; }},
  };
  for (auto& c : refused) EXPECT_EQ(DomRaised(c.call), std::vector<int>{16985}) << c.what;
  EXPECT_FALSE(qvDomEntity(qvObjWrap(entity)).isNull());
  // The base handle accepts a notation too, while a null wrap gives a null handle and not error
  // 16985.
  EXPECT_FALSE(qvDomNode(qvObjWrap(notation)).isNull());
  EXPECT_TRUE(qvDomNotation(qvObjWrap()).isNull());
  // Default construction succeeds; the error comes with the first use, for a getter, a setter and
  // a map request alike.
  for (auto call : std::vector<std::function<void()>>{[] { qvDomEntity().getSystemId(); },
                                                      [] { qvDomNotation().setPublicId(U("p")); },
                                                      [] { qvDomDocumentType().getEntities(); }})
    EXPECT_EQ(DomRaised(call), std::vector<int>{16986});
}

TEST(DomDeclarations, LoadedDeclarationsMakeNoNodesAndOpenNothing) {
  const std::string dir = ::testing::TempDir() + "/qv_decl";
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/pipe";
  // A pipe left by an interrupted run would make mkfifo fail, as it refuses an existing path.
  std::filesystem::remove(fifo);
  // Fatal on purpose: with no pipe in place, the open at the end would fail for a missing file and
  // prove nothing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The temporary stream closes at the end of this statement, so the text is on disk before load
  // reads it. The entity "logo" names the pipe relative to this directory.
  std::ofstream(dir + "/decl.xml") << "<!DOCTYPE r [<!NOTATION png SYSTEM 'image/png'>"
                                      "<!ENTITY logo SYSTEM 'pipe' NDATA png><!ENTITY me 'x'>]><r>&me;</r>";
  qvDomDocument doc = qvDomDocument::load(U((dir + "/decl.xml").c_str()), 0);
  // The root element is the document's first child and has no sibling, so the declarations left no
  // node on either side of it.
  EXPECT_EQ(doc.getFirstChild().getObj(), qvObjWrap(doc.getDocumentElement()).getObj());
  EXPECT_TRUE(doc.getFirstChild().getNextSibling().isNull());
  // Nobody opened the FIFO: a writer that does not block finds no reader.
  EXPECT_LT(open(fifo.c_str(), O_WRONLY | O_NONBLOCK), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
