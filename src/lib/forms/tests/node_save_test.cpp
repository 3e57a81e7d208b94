// A document edited through its forms tree saves as well-formed XML with exactly the
// edits: checked by xmllint --noout and compared in canonical form (xmllint --c14n) with a
// file written by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/tests/forms_fixture.h"
#include "lib/forms/tests/raised.h"

namespace {

const std::string kSaveData = QV_TEST_DATA;

// Runs xmllint with the arguments (file names from this test only) and gives its output and
// exit status.
std::string xmllint(const std::string& args, int* status) {
  std::string out;
  FILE* p = popen(("xmllint " + args + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  *status = pclose(p);
  return out;
}

KivoModel loadProtoModel(const std::string& file) {
  qvDomDocument doc = qvDomDocument::load(qvString(file.c_str(), nullptr), 0);
  doc.addId(qvString(), Kivo::IDTag());
  KivoModel model(new KivoProtoTestModelImpl(doc));
  model.getImpl()->loadChildren(doc, qvString());
  model.getImpl()->resolveProtos();
  return model;
}

TEST(KivoNodeSave, EditedDocumentPassesXmllintAndMatchesItsExpectedForm) {
  KivoModel m, other;
  ASSERT_EQ(kivoRaised([&] { m = loadProtoModel(kSaveData + "/edits.xml"); }).id, 0);
  ASSERT_EQ(kivoRaised([&] { other = loadProtoModel(kSaveData + "/other.xml"); }).id, 0);
  KivoNode root = kivoRoot(m);
  KivoNode f = root[2], g = root[3];
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"insert b before a", [&] { KivoNode b = f[2]; f.insertNode(b, f[1]); }},
      {"append a new node", [&] { f.getNodes().append(m.createNode(Kivo::fontFileTag(), kivoQ("new"))); }},
      {"move across documents", [&] { KivoNode z = kivoRoot(other)[1]; f.appendNode(z, 1); }},
      {"remove", [&] { g.getNodes().remove(g[1]); }},
      {"a made-up fill made real", [&] {
         KivoNode fill(g.getProperty(Kivo::fillTag(), 1));
         fill.setProperty(KivoProperty(KivoString(kivoQ("visible"))), Kivo::presenceTag());
       }},
  };
  for (const auto& e : edits) EXPECT_EQ(kivoRaised(e.edit).id, 0) << e.what;
  EXPECT_EQ(m.getErrorList().Count(), 0u);

  const std::string dir = ::testing::TempDir() + "/kivo_save_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string saved = dir + "/edits.xml";
  const KivoRaised save = kivoRaised([&] {
    qvDomDocument(m.nodeImpl()->getDomPeer()).saveAs(qvString(saved.c_str(), nullptr), kivoQ("UTF-8"), qvDomNode(), qvDomDocument::kRaw);
  });
  ASSERT_EQ(save.id, 0) << save.text;
  int status = -1;
  EXPECT_EQ(xmllint("--noout " + saved, &status), "");
  EXPECT_EQ(status, 0);
  const std::string want = xmllint("--c14n " + kSaveData + "/edits_expected.xml", &status);
  ASSERT_EQ(status, 0) << want;
  // The comments before the document element differ; the document elements must not.
  std::string got = xmllint("--c14n " + saved, &status);
  EXPECT_EQ(status, 0);
  auto elementsOnly = [](const std::string& s) {
    const size_t start = s.find("<root>");
    return start == std::string::npos ? s : s.substr(start);
  };
  EXPECT_EQ(elementsOnly(got), elementsOnly(want));
  std::filesystem::remove_all(dir);
}

}  // namespace
