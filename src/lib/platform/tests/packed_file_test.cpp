// Packed files: members back byte for byte under both methods, names and extensions,
// headers, security records, and damaged files refused.
#include "lib/platform/packed_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "lib/platform/security.h"
#include "lib/platform/stream_file.h"
#include "raised_ids.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {


std::string PackedRandom(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Ids name files in the system's own form: read through a stream, which maps the name.
std::string MemberBytes(const qvFileId& id) {
  qvStreamFile in;
  in.Open(qvString(id), qvFileMode::ReadBinary());
  std::string out;
  char buf[4096];
  for (uint32_t n; (n = in.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

void DropMembers(qvPackedFileMin& p) {
  for (uint32_t i = 0; i < p.CurrentFiles().Count(); ++i) p.CurrentFiles()[i].SafeDelete(1);
}

// Five random members of 0 to 5000 bytes.
struct Members {
  qvArray<qvFileId> files;
  std::vector<std::string> bytes;
  explicit Members(const ScratchDir& dir) {
    const size_t sizes[] = {5000, 0, 1, 1024, 3333};
    for (int i = 0; i < 5; ++i) {
      bytes.push_back(PackedRandom(sizes[i], static_cast<unsigned>(i + 10)));
      const std::string name = "member" + std::to_string(i) + ".dat";
      dir.Put(name, bytes.back());
      files.Append(dir.Id(name));
    }
  }
};

TEST(QvPackedFile, MembersComeBackUnderBothMethods) {
  ScratchDir dir("qvpacked");
  Members m(dir);
  for (int method : {0, 1}) {
    qvPackedFileMin packer;
    packer.Encryption(method);
    packer.PackFiles(dir.Id("out.qvm"), m.files, nullptr);
    const std::string packed = dir.Bytes("out.qvm");
    EXPECT_EQ(packed.substr(0, 9), std::string("QVM 300 ") + static_cast<char>(method)) << method;
    // Method 0 leaves the members as they are in the packed file; method 1 does not.
    EXPECT_EQ(packed.find(m.bytes[0]) != std::string::npos, method == 0) << method;

    qvPackedFileMin unpacker;
    unpacker.UnpackFiles(dir.Id("out.qvm"));
    EXPECT_EQ(unpacker.Encryption(), method);
    ASSERT_EQ(unpacker.CurrentFiles().Count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(MemberBytes(unpacker.CurrentFiles()[i]), m.bytes[i]) << method << " " << i;
      EXPECT_EQ(unpacker.OriginalFiles()[i].FileExt().Equals(qvString(("member" + std::to_string(i) + ".dat").c_str())), 1);
      EXPECT_EQ(unpacker.CurrentFiles()[i].Extension().Equals(qvString(u"dat")), 1);
    }
    DropMembers(unpacker);
  }
}

// A packed file is written beside its target and renamed over it when whole: a write that
// fails (here past a 4 KiB file size limit) names the packed file the caller asked for,
// never the temporary, and leaves neither behind.
TEST(QvPackedFile, AFailedWriteNamesThePackedFile) {
  ScratchDir dir("qvpacked");
  Members m(dir);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string text;
  try {
    qvPackedFileMin packer;
    packer.PackFiles(dir.Id("out.qvm"), m.files, nullptr);
  } catch (qvExFull& e) {
    std::unique_ptr<qvString> all(e.String());
    text = static_cast<const char*>(*all);
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  // Named as the packed file's other errors name it.
  const std::string target = static_cast<const char*>(dir.Id("out.qvm").UserName());
  EXPECT_NE(text.find("The file is " + target + "."), std::string::npos) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("out\\.qvm\\.[A-Za-z0-9]{6}"))) << text;
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().rfind("member", 0), 0u) << e.path();
}

TEST(QvPackedFile, NamesAndEmptyMembers) {
  ScratchDir dir("qvpacked");
  dir.Put("a.txt", "first");
  dir.Put("b.txt", "second");
  qvArray<qvFileId> files, names;
  files.Append(dir.Id("a.txt"));
  files.Append(dir.Id("b.txt"));
  files.Append(qvFileId());  // no contents
  files.Append(dir.Id("a.txt"));
  names.Append(qvFileId());
  names.Append(qvFileId(qvString(u"Other name.FRM")));
  names.Append(qvFileId(qvString(u"none.x")));
  names.Append(qvFileId(qvString(u"../../etc/evil.sh;rm -rf")));
  qvPackedFileMin packer;
  packer.PackFiles(dir.Id("n.qvm"), files, &names);
  qvPackedFileMin unpacker;
  unpacker.UnpackFiles(dir.Id("n.qvm"));
  auto& current = unpacker.CurrentFiles();
  auto& original = unpacker.OriginalFiles();
  ASSERT_EQ(current.Count(), 4u);
  EXPECT_EQ(original[0].FileExt().Equals(qvString(u"a.txt")), 1);
  EXPECT_EQ(original[1].FileExt().Equals(qvString(u"Other name.FRM")), 1);
  EXPECT_EQ(current[1].Extension().Equals(qvString(u"FRM")), 1);
  EXPECT_EQ(MemberBytes(current[1]), "second");
  EXPECT_EQ(current[2].IsEmpty(), 1);
  EXPECT_EQ(original[2].FileExt().Equals(qvString(u"none.x")), 1);
  // A stored name is only reported: the member goes to a temporary file of its own.
  EXPECT_EQ(current[3].Extension().Equals(qvString(u"tmp")), 1);
  EXPECT_EQ(MemberBytes(current[3]), "first");
  EXPECT_NE(qvString(current[3]).Length(), 0u);
  DropMembers(unpacker);
}

TEST(QvPackedFile, Headers) {
  ScratchDir dir("qvpacked");
  struct Case {
    std::string file;
    int id;
  } const cases[] = {
      {std::string("qvm 300 \0\4\0\0\0\4\0\0\0", 17), 0},
      {std::string("XYZ 300 \0\4\0\0\0\4\0\0\0", 17), 16755},
      {"QVM 3", 16754},
      {"QVM 300 ", 16754},  // no method byte
      {std::string("QVM 300 \0\4\0\1\0", 13), 16756},  // a table cut short
      {std::string("QVM 300 \0\4\0\1\0\0\0\0\0\4\0\0\0", 21), 16756},  // counts differ
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    dir.Put("h.qvm", cases[i].file);
    qvPackedFileMin p;
    const auto ids = RaisedIds([&] { p.UnpackFiles(dir.Id("h.qvm")); });
    EXPECT_EQ(ids.empty() ? 0 : ids[0], cases[i].id) << i;
  }
}

TEST(QvPackedFile, DamagedFilesAreRefused) {
  ScratchDir dir("qvpacked");
  Members m(dir);
  qvPackedFileMin packer;
  packer.Encryption(1);
  packer.PackFiles(dir.Id("whole.qvm"), m.files, nullptr);
  const std::string whole = dir.Bytes("whole.qvm");
  // Where the last member's bytes begin: a cut after it only shortens that member, which
  // the format cannot tell (it has no length for it).
  const size_t lastStart = whole.size() - m.bytes.back().size();
  int refused = 0;
  for (size_t cut = 97; cut < lastStart; cut += 97) {
    dir.Put("cut.qvm", whole.substr(0, cut));
    qvPackedFileMin p;
    const auto ids = RaisedIds([&] { p.UnpackFiles(dir.Id("cut.qvm")); });
    EXPECT_FALSE(ids.empty()) << cut;
    refused += !ids.empty();
    DropMembers(p);
  }
  EXPECT_GT(refused, 0);

  // The content table follows the header and method: width at 9, count at 11, positions
  // from 13; the name table's count at 35, its positions from 37.
  struct Flip {
    size_t at;
    unsigned char mask;
  } const flips[] = {{11, 0x01}, {13 + 2, 0x40}, {13 + 4 * 4 + 2, 0x80}, {35, 0x02}, {37 + 2, 0x20}};
  for (const Flip& f : flips) {
    std::string bad = whole;
    // Flipped through the scrambler: the stored byte is the plain one XORed with its key.
    bad[f.at] = static_cast<char>(bad[f.at] ^ f.mask);
    dir.Put("flip.qvm", bad);
    qvPackedFileMin p;
    const auto ids = RaisedIds([&] { p.UnpackFiles(dir.Id("flip.qvm")); });
    ASSERT_FALSE(ids.empty()) << f.at;
    EXPECT_EQ(ids[0], 16756) << f.at;
    DropMembers(p);
  }
}

class RecordingProvider : public qvNullSecurityProvider {
 public:
  qvSecurityProviderId Id() const override { return static_cast<qvSecurityProviderId>(61); }
  int32_t MajorVersion() const override { return 2; }
};

TEST(QvPackedFile, SecurityRecords) {
  ScratchDir dir("qvpacked");
  dir.Put("m.txt", "member");
  qvArray<qvFileId> files;
  files.Append(dir.Id("m.txt"));

  qvSecurityContext none;
  qvPackedFile plain;
  plain.Pack(dir.Id("plain.qvm"), none, files, nullptr);
  EXPECT_EQ(dir.Bytes("plain.qvm").substr(0, 8), "QVM 300 ");
  {
    qvPackedFileMin min;
    min.UnpackFiles(dir.Id("plain.qvm"));
    EXPECT_EQ(MemberBytes(min.CurrentFiles()[0]), "member");
    DropMembers(min);
    qvPackedFile full;
    qvSecurityContext seen;
    full.Unpack(dir.Id("plain.qvm"), &seen);
    EXPECT_EQ(MemberBytes(full.CurrentFiles()[0]), "member");
    EXPECT_EQ(seen.DisplaySuccess(), 1);
    DropMembers(full);
  }

  RecordingProvider provider;
  qvSecurityManager::AddProvider(&provider);
  qvSecurityContext secured;
  secured.ProviderId(provider.Id());
  qvPackedFile packer;
  packer.Pack(dir.Id("secured.qvm"), secured, files, nullptr);
  const std::string bytes = dir.Bytes("secured.qvm");
  EXPECT_EQ(bytes.substr(0, 21), std::string("\x0b\0\0\0\x3d\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0\x01", 21));
  EXPECT_EQ(bytes.substr(21, 8), "QVM 300 ");
  qvPackedFileMin min;
  EXPECT_EQ(RaisedIds([&] { min.UnpackFiles(dir.Id("secured.qvm")); })[0], 16755);
  qvPackedFile full;
  full.Unpack(dir.Id("secured.qvm"), nullptr);
  EXPECT_EQ(MemberBytes(full.CurrentFiles()[0]), "member");
  DropMembers(full);
  qvSecurityManager::RemoveProvider(&provider);
  // Without its provider the record cannot be served.
  qvPackedFile orphan;
  EXPECT_FALSE(RaisedIds([&] { orphan.Unpack(dir.Id("secured.qvm"), nullptr); }).empty());
}

// The key sequence: none for method 0; for the others it changes along the positions and
// differs between methods (so a file scrambled one way does not read back another way).
TEST(QvPackedFile, ScramblerKeys) {
  std::set<int> one, two;
  int differ = 0;
  for (uint32_t at = 0; at < 500; ++at) {
    EXPECT_EQ(qvEncrypt4::Key(0, at), 0) << at;
    one.insert(qvEncrypt4::Key(1, at));
    two.insert(qvEncrypt4::Key(2, at));
    differ += qvEncrypt4::Key(1, at) != qvEncrypt4::Key(2, at);
  }
  EXPECT_GT(one.size(), 100u);
  EXPECT_GT(two.size(), 100u);
  EXPECT_GT(differ, 400);
}

}  // namespace
