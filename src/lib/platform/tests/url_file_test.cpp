// Files named by URL against a private nginx: fetched copies, files sent back on Close,
// refused schemes and redirects, failed statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "lib/platform/stream_file.h"
#include "lib/platform/tests/nginx_server.h"
#include "lib/platform/tests/raised_ids.h"
#include "lib/platform/w3c_protocol.h"

namespace fs = std::filesystem;

namespace {

// Temporary files of this process go to a directory of its own, so a test can see what is
// left behind.
struct PrivateTempDir {
  fs::path path;
  std::string before;
  PrivateTempDir() {
    char tmpl[] = "/tmp/qvurltmp-XXXXXX";
    path = ::mkdtemp(tmpl);
    if (const char* t = std::getenv("TMPDIR")) before = t;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~PrivateTempDir() {
    if (before.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", before.c_str(), 1);
    fs::remove_all(path);
  }
  size_t Files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

std::string RandomBytes(size_t n) {
  std::mt19937 gen(30);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadWhole(qvStreamFile& s) {
  std::string out;
  char buf[65536];
  while (uint32_t got = s.Read(static_cast<void*>(buf), sizeof buf)) out.append(buf, got);
  return out;
}

TEST(QvW3CProtocol, FetchesAndSendsFiles) {
  NginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  PrivateTempDir tmp;
  qvW3CProtocol protocol;
  ASSERT_EQ(qvProtocolForThread(), &protocol);

  const std::string five = RandomBytes(5 * 1024 * 1024);
  std::ofstream(nginx.Root() / "f", std::ios::binary) << five;
  {
    qvStreamFile s;
    s.Open(qvString(nginx.Url("/f").c_str()), qvFileMode::ReadBinary());
    const std::string got = ReadWhole(s);
    EXPECT_EQ(got.size(), five.size());
    EXPECT_TRUE(got == five);
    EXPECT_EQ(tmp.Files(), 1u);  // the fetched copy
    s.Close();
  }
  EXPECT_EQ(tmp.Files(), 0u);

  // Written to a local copy, sent with PUT on Close.
  const std::string sent = RandomBytes(300000);
  {
    qvStreamFile s;
    s.Open(qvString(nginx.Url("/put/out.bin").c_str()), qvFileMode::WriteBinary());
    s.Write(static_cast<const void*>(sent.data()), static_cast<uint32_t>(sent.size()));
    s.Close();
  }
  EXPECT_TRUE(FileBytes(nginx.Root() / "put" / "out.bin") == sent);
  EXPECT_EQ(tmp.Files(), 0u);
}

TEST(QvW3CProtocol, FailuresAndRefusals) {
  NginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  PrivateTempDir tmp;
  qvW3CProtocol protocol;
  struct Case {
    std::string url;
    qvFileMode mode;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {.url = nginx.Url("/missing"), .mode = qvFileMode::ReadBinary(), .ids = {16649, 16751, 16652}},
      {.url = nginx.Url("/broken"), .mode = qvFileMode::ReadBinary(), .ids = {16649, 16751, 16652}},
      {.url = nginx.Url("/to-file"), .mode = qvFileMode::ReadBinary(), .ids = {16649, 16751, 16652}},
      {.url = "ftp://127.0.0.1:" + std::to_string(nginx.Port()) + "/f", .mode = qvFileMode::ReadBinary(), .ids = {16649, 16751, 16652}},
      // Refused at Close, when the copy is sent.
      {.url = nginx.Url("/refused"), .mode = qvFileMode::WriteBinary(), .ids = {16648, 16751, 16652}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvStreamFile s;
    const auto ids = RaisedIds([&] {
      s.Open(qvString(cases[i].url.c_str()), cases[i].mode);
      s.Write(static_cast<const void*>("x"), 1u);
      s.Close();
    });
    EXPECT_EQ(ids, cases[i].ids) << "case " << i;
    EXPECT_EQ(tmp.Files(), 0u) << "case " << i;
  }

  // The user and password of a URL never show in an error.
  try {
    protocol.Get(qvString(("http://reader:s3cret@127.0.0.1:" + std::to_string(nginx.Port()) + "/missing").c_str()));
    ADD_FAILURE() << "no error";
  } catch (qvExFull& e) {
    e.Resolve();
    for (uint32_t i = 0; i < e.Count(); ++i) {
      const char* text = e[i].Text();
      const std::string shown(text ? text : "");
      EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("reader"), std::string::npos) << shown;
    }
  }

  // A thread without a protocol opens no URL.
  std::vector<int> other;
  std::thread([&] { other = RaisedIds([&] { qvStreamFile s; s.Open(qvString(nginx.Url("/f").c_str()), qvFileMode::ReadBinary()); }); }).join();
  EXPECT_EQ(other, std::vector<int>{16654});
}

TEST(QvW3CProtocol, RegistrationFollowsTheObject) {
  {
    qvW3CProtocol first;
    qvProtocol second;
    qvSetProtocolForThread(&second);
    EXPECT_EQ(qvProtocolForThread(), &second);
    qvSetProtocolForThread(&first);
  }
  EXPECT_EQ(qvProtocolForThread(), nullptr);
  qvW3CProtocol p;
  p.AllowedSchemes({"https", "file"});
  EXPECT_EQ(p.AllowedSchemes(), std::vector<std::string>{"https"});
}

}  // namespace
