// qvFile: modes, positions, which local file a name or URL opens, the URL's copy on close,
// temporary files, and errors that name a file.
#include "lib/platform/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "lib/platform/protocol.h"
#include "lib/platform/tests/raised_ids.h"

namespace fs = std::filesystem;

namespace {

std::string S(const qvString& s) { return std::string(static_cast<const char*>(s)); }

std::string Linux(const qvString& s) {
  // Names from the library may have backslashes, which the standard file functions on Linux take
  // as ordinary characters.
  std::string out = S(s);
  for (char& c : out) c = c == '\\' ? '/' : c;
  return out;
}

// Opens nothing: records the local name and makes the file when opened to write.
class RecordingFile : public qvFile {
 public:
  int IsOpen() const override { return open_; }
  std::string opened;

 protected:
  void DoOpen(qvStructuredFile&, const qvString&, const qvFileMode&) override {}
  void DoOpen(const qvString& name, const qvFileMode& mode) override {
    // The name that arrives here is the local one, after qvFile has worked it out from a URL; the
    // tests compare it.
    opened = S(name);
    // Any access but plain reading writes the text, which gives Close a file to remove or to send.
    if (mode.Access() != qvFileMode::kRead) std::ofstream(Linux(name)) << "written";
    open_ = 1;
  }
  void DoClose() override { open_ = 0; }

 private:
  int open_ = 0;
};

// Get hands out a copy of a fixed text; Put keeps what it was sent.
class FakeProtocol : public qvProtocol {
 public:
  qvString& Get(const qvString& url) override {
    qvFileId copy;
    // The copy has to outlive this call, as the caller goes on to open it; UrlCopies checks that
    // it is gone after Close.
    copy.TempName(nullptr);
    std::ofstream(Linux(copy.UserName())) << "from " << S(url);
    // Kept in a member because a reference is returned; the next Get overwrites it.
    result_ = copy.UserName();
    return result_;
  }
  void Put(const qvString& local, const qvString& url) override {
    // Read at once, because the local file is removed by the time Close returns.
    std::ifstream in(Linux(local));
    sent.emplace_back(S(url), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::vector<std::pair<std::string, std::string>> sent;

 private:
  qvString result_;
};

TEST(QvFile, ModesAndPositions) {
  // Both read modes have existence 1 and both write modes 0; the default mode differs from
  // ReadBinary in that number alone.
  struct Case {
    qvFileMode mode;
    int access, type, existence, duration;
  } cases[] = {
      {qvFileMode(), 0, 0, 0, 0},
      {qvFileMode::ReadBinary(), 0, 0, 1, 0},
      {qvFileMode::WriteBinary(), 1, 0, 0, 0},
      {qvFileMode::ReadText(), 0, 1, 1, 0},
      {qvFileMode::WriteText(), 1, 1, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvFileMode& m = cases[i].mode;
    EXPECT_EQ(m.Access(), cases[i].access) << "case " << i;
    EXPECT_EQ(m.Type(), cases[i].type) << "case " << i;
    EXPECT_EQ(m.Existence(), cases[i].existence) << "case " << i;
    EXPECT_EQ(m.Duration(), cases[i].duration) << "case " << i;
  }
  // Fails when compiled, not when run, if a member is added or changes its size.
  static_assert(sizeof(qvFileMode) == 16 && sizeof(qvFilePosition) == 8);
  qvFilePosition p(0x12345678, qvFilePosition::kEnd);
  EXPECT_EQ(p, qvFilePosition(0x12345678, qvFilePosition::kEnd));
  // The same offset from another origin is another position, even though both might mean the same
  // byte.
  EXPECT_NE(p, qvFilePosition(0x12345678, qvFilePosition::kStart));
  EXPECT_EQ(qvFilePosition(), qvFilePosition(0, qvFilePosition::kStart));
}

TEST(QvFile, LocalPaths) {
  struct Case {
    const char16_t* name;
    const char *local, *url;
  } cases[] = {
      {u"File:///C|/data/a.txt", "C:/data/a.txt", "File:///C|/data/a.txt"},
      {u"file:///C:/data/a.txt", "C:/data/a.txt", "file:///C:/data/a.txt"},
      {u"C:\\data\\a.txt", "C:\\data\\a.txt", "File:///C:\\data\\a.txt"},
      {u"file:///tmp/a.xml", "/tmp/a.xml", "file:///tmp/a.xml"},
      {u"dir/", "dir/", "dir/"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvUrlBinding b;
    EXPECT_EQ(S(b.LocalPathFor(qvString(cases[i].name))), cases[i].local) << "case " << i;
    EXPECT_EQ(S(b.Url()), cases[i].url) << "case " << i;
    EXPECT_EQ(b.Temporary(), 0) << "case " << i;
  }
}

TEST(QvFile, OpenAndClose) {
  RecordingFile f;
  f.Open(qvString(u"File:///C|/data/a.txt"), qvFileMode::ReadBinary());
  EXPECT_EQ(f.opened, "C:/data/a.txt");
  // The name is given back as it was passed in, not as the local path made from it.
  EXPECT_EQ(S(f.OpenFileName()), "File:///C|/data/a.txt");
  EXPECT_TRUE(f.CanRead());
  EXPECT_FALSE(f.CanWrite());
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.OpenFileName().IsEmpty());

  // A temporary file goes when it is closed.
  const qvTempFileId temp;
  const std::string path = Linux(temp.UserName());
  EXPECT_TRUE(fs::exists(path));
  // The duration kTemporary is what makes Close remove the file; temp itself is still alive when
  // its absence is checked.
  f.Open(temp.UserName(), qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule,
                                     qvFileMode::kTemporary));
  EXPECT_TRUE(f.CanRead() && f.CanWrite());
  f.Close();
  EXPECT_FALSE(fs::exists(path));

  // Without a protocol a URL cannot be opened, and the file stays closed.
  qvSetProtocolForThread(nullptr);
  // Raised before DoOpen could mark the file open, and without any network access.
  EXPECT_EQ(RaisedIds([&] { f.Open(qvString(u"http://127.0.0.1/f"), qvFileMode::ReadBinary()); }),
            (std::vector<int>{16654}));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.OpenFileName().IsEmpty());
}

TEST(QvFile, UrlCopies) {
  FakeProtocol protocol;
  qvSetProtocolForThread(&protocol);
  RecordingFile reader;
  reader.Open(qvString(u"http://h/f"), qvFileMode::ReadBinary());
  // Taken before Close, as the test still needs the path to see that the copy is gone.
  const std::string fetched = Linux(qvString(reader.opened.c_str()));
  std::ifstream in(fetched);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "from http://h/f");
  reader.Close();
  EXPECT_FALSE(fs::exists(fetched));
  // A file opened only for reading is not sent back.
  EXPECT_TRUE(protocol.sent.empty());

  // Written to a new local file, sent on Close, then gone.
  RecordingFile writer;
  writer.Open(qvString(u"http://h/out"), qvFileMode::WriteBinary());
  const std::string local = Linux(qvString(writer.opened.c_str()));
  EXPECT_TRUE(fs::exists(local));
  writer.Close();
  EXPECT_FALSE(fs::exists(local));
  ASSERT_EQ(protocol.sent.size(), 1u);
  // Sent once, to the URL that was opened, with the text DoOpen had written.
  EXPECT_EQ(protocol.sent[0], std::make_pair(std::string("http://h/out"), std::string("written")));

  // A thread with another protocol, or none, gets its own answer.
  std::vector<int> other;
  std::thread([&] {
    RecordingFile f;
    // The protocol is set for each thread by itself: this new one has none and gets 16654,
    // although the main thread has one. The join right after makes it fine to read the result.
    other = RaisedIds([&] { f.Open(qvString(u"http://h/f"), qvFileMode::ReadBinary()); });
  }).join();
  EXPECT_EQ(other, (std::vector<int>{16654}));
  // Taken out before the local protocol is destroyed, or the thread would keep a pointer to it.
  qvSetProtocolForThread(nullptr);
  EXPECT_EQ(qvProtocolForThread(), nullptr);
  qvProtocol base;
  // A base protocol that is there but cannot fetch raises 16656, which tells it from having no
  // protocol, 16654.
  EXPECT_EQ(RaisedIds([&] { base.Get(qvString(u"http://h/f")); }), (std::vector<int>{16656}));
}

TEST(QvFile, Errors) {
  const qvString name(u"C:\\data\\a.txt"), detail(u"disk full");
  // A file name adds 16652 behind the error's own id; a detail without a name, as in the next
  // line, adds no id.
  EXPECT_EQ(RaisedIds([&] { qvFile::Error(16748, &name, nullptr); }), (std::vector<int>{16748, 16652}));
  EXPECT_EQ(RaisedIds([&] { qvFile::Error(16748, nullptr, &detail); }), (std::vector<int>{16748}));
  try {
    qvFile::Error(16652, &name, &detail);
  } catch (qvExFull& e) {
    // Resolve comes before the texts are read. The detail is then found in the first entry and the
    // file name in the second.
    e.Resolve();
    EXPECT_NE(S(e[0].Text()).find("disk full"), std::string::npos);
    EXPECT_NE(S(e[1].Text()).find("C:\\data\\a.txt"), std::string::npos);
  }
}

}  // namespace
