// Structured files over compound files: trees written here and read by libgsf's own tool
// (gsf list, gsf cat) and by Python's olefile, an independent reader of the format; trees
// made by gsf createole read here; access checks, layers, locks and interrupted writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/platform/compound_file.h"
#include "lib/platform/compound_tree.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"
#include "raised_ids.h"
#include "run_alone.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {


// What a command prints on its standard output; the exit status in status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // If the pipe cannot be opened, status keeps what the caller put in it. The callers that pass
  // one start it at -1, so this too counts as a failure.
  if (!p) return out;
  char buf[4096];
  // Appended by count and not as a C string, because gsf cat prints random bytes with zeros among
  // them.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // This is the raw wait status, 0 only when the shell exited 0. For a pipeline the shell reports
  // its last command.
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

// The same n and seed give the same bytes on each run, since the standard fixes the output of
// mt19937. The cast keeps the low byte of each number.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// An open that raises leaves before Close and ClosedFile; the table in AccessAndElements counts on
// the exception coming through here.
void PutStream(qvStructuredFile& dir, const std::string& name, const std::string& bytes) {
  qvStreamFile s;
  dir.OpenStream(qvString(name.c_str()), qvFileMode::WriteBinary(), s);
  // An empty stream gets no Write, so its presence in the file rests on OpenStream alone.
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s.Close();
  // Goes with each OpenStream made straight on the container, after the stream's own Close.
  // Streams opened with qvStreamFile::Open do without it, as in ChildrenOpenedThroughTheFile.
  dir.ClosedFile();
}

std::string GetStream(qvStructuredFile& dir, const std::string& name) {
  qvStreamFile s;
  dir.OpenStream(qvString(name.c_str()), qvFileMode::ReadBinary(), s);
  std::string out;
  char buf[4096];
  // A Read of 0 bytes ends the loop, while a short one does not: 4097 bytes may come as 4096, then
  // 1, then 0.
  for (uint32_t n; (n = s.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  s.Close();
  dir.ClosedFile();
  return out;
}

std::vector<std::string> Names(qvStructuredFile& dir) {
  qvArray<qvString> names;
  // Enumerate needs a file that can be read; after WriteBinary it raises 16646, as
  // AccessAndElements checks. The names come back in its order, so a test that cannot rely on that
  // order sorts them.
  dir.Enumerate(names);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < names.Count(); ++i) out.emplace_back(static_cast<const char*>(names[i]));
  return out;
}

// Three storages and ten streams of 0 to 300 KB, names with blanks: path -> bytes.
std::map<std::string, std::string> SampleTree() {
  std::map<std::string, std::string> tree;
  const char* names[] = {"empty stream", "one", "form data", "Data/first part", "Data/second part", "Data/Nested store/deep",
                         "Data/Nested store/deeper one", "Other files/a", "Other files/b c", "last"};
  // The sizes sit on the edges of the format: 511 and 513 around a 512-byte sector, 4095 and 4096
  // around the length below which a stream is kept in the mini stream. The long ones need chains
  // of many sectors.
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 65536, 300 * 1024, 511, 513, 100000};
  // Name, size and seed share the index, so both arrays must keep ten entries. "form data" is
  // entry 2: 4095 bytes made with seed 2.
  for (int i = 0; i < 10; ++i) tree[names[i]] = RandomBytes(sizes[i], static_cast<unsigned>(i));
  return tree;
}

TEST(QvCompoundFile, TreeReadByOtherReaders) {
  ScratchDir dir("qvcompound");
  const auto tree = SampleTree();
  {
    qvStructuredFile file;
    file.Open(dir.Name("tree.cfb"), qvFileMode::WriteBinary());
    // Each storage is made once, its streams written while it is open.
    std::function<void(qvStructuredFile&, const std::string&)> fill = [&](qvStructuredFile& at, const std::string& prefix) {
      // Storages directly under the prefix are only collected during the loop and filled after it.
      // One that holds several streams is thereby opened once, as a second open for writing is not
      // what is tested here.
      std::vector<std::string> storages;
      for (const auto& [path, bytes] : tree) {
        // rfind from position 0 can match only at the start, so this is a "begins with" test. The
        // empty prefix of the first call lets each path through.
        if (path.rfind(prefix, 0) != 0) continue;
        const std::string rest = path.substr(prefix.size());
        const size_t slash = rest.find('/');
        // With prefix "Data/", the path "Data/first part" leaves "first part" and is written here.
        // "Data/Nested store/deep" leaves "Nested store/deep", whose slash at 12 makes "Nested
        // store" a storage to fill later.
        if (slash == std::string::npos) PutStream(at, rest, bytes);
        else if (std::find(storages.begin(), storages.end(), rest.substr(0, slash)) == storages.end())
          storages.push_back(rest.substr(0, slash));
      }
      for (const std::string& name : storages) {
        qvStructuredFile sub;
        at.OpenStruct(qvString(name.c_str()), qvFileMode::WriteBinary(), sub);
        // The prefix grows by the name and a slash, so the next level sees only its own paths. The
        // sub-storage is closed before its parent goes on to the next one.
        fill(sub, prefix + name + "/");
        sub.Close();
      }
    };
    fill(file, "");
    file.Close();
  }
  const std::string file = dir.Path("tree.cfb");

  const std::string listing = Shell("gsf list " + file);
  for (const auto& [path, bytes] : tree) {
    // A line of the listing ends in size, blank and path, such as "4095 form data". The line break
    // in the search text keeps "deep" from matching a longer name.
    EXPECT_NE(listing.find(std::to_string(bytes.size()) + " " + path + "\n"), std::string::npos) << path << listing;
    // The quotes keep a path with blanks one argument for the shell.
    EXPECT_EQ(Shell("gsf cat " + file + " '" + path + "'"), bytes) << path;
  }
  // Python sorts lists of path parts, while the map sorts joined paths. The two orders agree for
  // these names, but would not for sibling storages "a" and "a b": a blank sorts before the slash,
  // so the map would put "a b/x" ahead of "a/x".
  const std::string olefile = Shell("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                                  "[print('/'.join(e), o.get_size('/'.join(e))) for e in sorted(o.listdir())]\" " +
                                  file);
  std::string expected;
  for (const auto& [path, bytes] : tree) expected += path + " " + std::to_string(bytes.size()) + "\n";
  EXPECT_EQ(olefile, expected);

  // And back through this reader.
  qvStructuredFile again;
  again.Open(dir.Name("tree.cfb"), qvFileMode::ReadBinary());
  EXPECT_EQ(GetStream(again, "form data"), tree.at("form data"));
  qvStructuredFile data, nested;
  again.OpenStruct(qvString(u"Data"), qvFileMode::ReadBinary(), data);
  data.OpenStruct(qvString(u"Nested store"), qvFileMode::ReadBinary(), nested);
  EXPECT_EQ(GetStream(nested, "deeper one"), tree.at("Data/Nested store/deeper one"));
  // Two streams and the storage "Nested store": a storage counts as one element, whatever it
  // holds.
  EXPECT_EQ(Names(data).size(), 3u);
}

TEST(QvCompoundFile, ReadsWhatGsfMade) {
  ScratchDir dir("qvcompound");
  fs::create_directories(dir.path / "src" / "inner dir");
  const std::string a = RandomBytes(70000, 1), b = RandomBytes(12, 2);
  // The unnamed ofstream is closed at the end of the statement, so the bytes are on disk before
  // gsf reads them.
  std::ofstream(dir.path / "src" / "first file", std::ios::binary) << a;
  std::ofstream(dir.path / "src" / "inner dir" / "second", std::ios::binary) << b;
  int status = -1;
  // Run from inside the scratch directory so that gsf is given the bare name src, which becomes
  // the single storage at the root.
  Shell("cd " + dir.path.string() + " && gsf createole made.ole src >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  qvStructuredFile file, src, inner;
  file.Open(dir.Name("made.ole"), qvFileMode::ReadBinary());
  EXPECT_EQ(Names(file), std::vector<std::string>{"src"});
  file.OpenStruct(qvString(u"src"), qvFileMode::ReadBinary(), src);
  auto names = Names(src);
  // The order in which gsf stored the two elements is of no concern here, so they are sorted
  // before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"first file", "inner dir"}));
  EXPECT_EQ(GetStream(src, "first file"), a);
  src.OpenStruct(qvString(u"inner dir"), qvFileMode::ReadBinary(), inner);
  EXPECT_EQ(GetStream(inner, "second"), b);
}

// libgsf (and GLib under it) is loaded by the first compound file opened, not at start: a
// process of its own writes a file and reads it back.
TEST(QvCompoundFile, LibgsfLoadedWithTheFirstFile) {
  // The ordinary run only starts this test again by name and looks at the exit code; the rest of
  // the body belongs to that second process. The name in the string has to follow a renaming of
  // the test.
  if (!IsAlone()) {
    EXPECT_EQ(RunAlone("QvCompoundFile.LibgsfLoadedWithTheFirstFile"), 0)
        << "1: mapped at start, 2: read back wrong, 4: raised, 8: not mapped after";
    return;
  }
  ScratchDir dir("qvcompound");
  // Each finding has a bit of its own, so that one exit code can tell several: 10 means read back
  // wrong (2) and not mapped after (8).
  int code = Mapped("libgsf-1.so") || Mapped("libglib-2.0.so") ? 1 : 0;
  try {
    qvStructuredFile file;
    file.Open(dir.Name("lazy.ole"), qvFileMode::WriteBinary());
    PutStream(file, "one", "bytes");
    file.Close();
    qvStructuredFile back;
    back.Open(dir.Name("lazy.ole"), qvFileMode::ReadBinary());
    if (GetStream(back, "one") != "bytes") code |= 2;
  } catch (...) {
    // An exception has to become a bit here, as the exit code is all that the first process gets
    // to see.
    code |= 4;
  }
  if (!Mapped("libgsf-1.so")) code |= 8;
  ::_exit(code);
}

// The arguments are access, type, existence and duration. This mode changes a file in place, with
// its other elements kept, where WriteBinary is used to write a file anew.
const qvFileMode kCompoundReadWrite(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent);

TEST(QvCompoundFile, AccessAndElements) {
  ScratchDir dir("qvcompound");
  {
    qvStructuredFile file;
    file.Open(dir.Name("f.cfb"), qvFileMode::WriteBinary());
    // Open for writing only, the file cannot list its elements, even before it has any.
    EXPECT_EQ(RaisedIds([&] { Names(file); })[0], 16646);
    PutStream(file, "s1", "one");
    PutStream(file, "s2", "two");
    qvStructuredFile sub;
    file.OpenStruct(qvString(u"sub"), qvFileMode::WriteBinary(), sub);
    sub.Close();
    file.Close();
  }
  qvStructuredFile file;
  file.Open(dir.Name("f.cfb"), qvFileMode::ReadBinary());
  // Reading gives the elements in the order they were made, the storage among the streams.
  EXPECT_EQ(Names(file), (std::vector<std::string>{"s1", "s2", "sub"}));
  qvStructuredFile sub;
  file.OpenStruct(qvString(u"sub"), qvFileMode::ReadBinary(), sub);
  // A storage closed without any content is still written to the file.
  EXPECT_TRUE(Names(sub).empty());

  // The calls share the file opened above by reference, so it must stay open until the loop is
  // done. Opening an element gives 16667 whatever the reason, changing a read-only file 16647, and
  // opening the file itself 16585. The 32-character name is one too long: the format has room for
  // 32 UTF-16 units, and the last is the terminator.
  struct Case {
    const char* what;
    std::function<void()> call;
    int id;
  } const cases[] = {
      {"delete when read only", [&] { file.Delete(qvString(u"s1")); }, 16647},
      {"rename when read only", [&] { file.Rename(qvString(u"s1"), qvString(u"x")); }, 16647},
      {"missing stream", [&] { GetStream(file, "none"); }, 16667},
      {"a storage opened as a stream", [&] { GetStream(file, "sub"); }, 16667},
      {"a stream opened as a storage",
       [&] {
         qvStructuredFile s;
         file.OpenStruct(qvString(u"s1"), qvFileMode::ReadBinary(), s);
       },
       16667},
      {"writing into a file opened for reading", [&] { PutStream(file, "new", "x"); }, 16667},
      {"a name with a slash", [&] { GetStream(file, "a/b"); }, 16667},
      {"a name of 32 characters", [&] { GetStream(file, std::string(32, 'n')); }, 16667},
      {"an empty name", [&] { GetStream(file, ""); }, 16667},
      {"a missing file",
       [&] {
         qvStructuredFile none;
         none.Open(dir.Name("missing.cfb"), qvFileMode::ReadBinary());
       },
       16585},
      {"not a compound file",
       [&] {
         std::ofstream(dir.path / "text.cfb") << "plain text, not a compound file";
         qvStructuredFile none;
         none.Open(dir.Name("text.cfb"), qvFileMode::ReadBinary());
       },
       16585},
  };
  for (const Case& c : cases) {
    const std::vector<int> ids = RaisedIds(c.call);
    // A call that raised nothing gives an empty list, which must stop the test before ids[0] is
    // read.
    ASSERT_FALSE(ids.empty()) << c.what;
    EXPECT_EQ(ids[0], c.id) << c.what;
  }
  // A missing file says so in the system's words.
  const auto missing = RaisedIds([&] {
    qvStructuredFile none;
    none.Open(dir.Name("missing.cfb"), qvFileMode::ReadBinary());
  });
  // The table compares first ids only; here the whole list and its order count.
  EXPECT_EQ(missing, (std::vector<int>{16585, 16652, 16751}));
  sub.Close();  // a sub-storage keeps the file open
  // File and sub-storage must both be closed before the read-write open below, since a reader
  // still holding the file would make it fail with 16585.
  file.Close();

  // Read-write: delete and rename, kept when the file closes.
  {
    qvStructuredFile rw;
    rw.Open(dir.Name("f.cfb"), kCompoundReadWrite);
    rw.Delete(qvString(u"s1"));
    rw.Rename(qvString(u"s2"), qvString(u"renamed"));
    // A name already taken is refused and not replaced, so "sub" is still there in the listing at
    // the end.
    EXPECT_EQ(RaisedIds([&] { rw.Rename(qvString(u"renamed"), qvString(u"sub")); })[0], 16665);
    EXPECT_EQ(RaisedIds([&] { rw.Delete(qvString(u"s1")); })[0], 16664);
    rw.Close();
  }
  // tail drops the heading line and awk prints the last word of each other line, which is enough
  // because these names have no blanks.
  EXPECT_EQ(Shell("gsf list " + dir.Path("f.cfb") + " | tail -n +2 | awk '{print $NF}'"), "*root*\nsub\nrenamed\n");
}

// A layer that notes what passes it and can fail when it is finalised.
std::vector<std::string>* layerLog = nullptr;
// The log is reached through a global pointer because layers are copied: the test pushes a
// temporary and Clone makes more, and the copies must note into the same list.
class NotingLayer : public qvPassThroughStructTransformer {
 public:
  explicit NotingLayer(int failOnFinalize = 0) : failOnFinalize_(failOnFinalize) {}
  // The copy takes failOnFinalize_ along, so a clone fails just as the layer that was pushed
  // would.
  qvStructFileTransformer* Clone() const override { return new NotingLayer(*this); }
  void OpenStream(const qvString& name, const qvFileMode& mode, qvStreamFile& file) override {
    // Noted before the call is passed on, so a stream whose opening raises is in the log as well.
    if (layerLog) layerLog->push_back(std::string("stream ") + static_cast<const char*>(name));
    qvPassThroughStructTransformer::OpenStream(name, mode, file);
  }
  void Finalize() override {
    if (failOnFinalize_) QvExThrow(16644);
  }

 private:
  int failOnFinalize_;
};

TEST(QvCompoundFile, SubStoragesCarryTheLayers) {
  ScratchDir dir("qvcompound");
  std::vector<std::string> log;
  layerLog = &log;
  {
    qvStructuredFile file, sub;
    file.Open(dir.Name("l.cfb"), qvFileMode::WriteBinary());
    // Pushed on the outer file alone. The note "stream in the inner one" can therefore come only
    // from a layer that OpenStruct handed on to sub.
    file.PushTransformer(NotingLayer());
    file.OpenStruct(qvString(u"inner"), qvFileMode::WriteBinary(), sub);
    PutStream(sub, "in the inner one", "x");
    sub.Close();
    PutStream(file, "at the top", "y");
    file.Close();
  }
  // Cleared before the second half, whose layer would otherwise note "kept" too, and before the
  // local log goes away and leaves the pointer dangling.
  layerLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"stream in the inner one", "stream at the top"}));

  // A layer that fails to finalise: the storage is still released (the file is written)
  // and the layer's error comes out.
  qvStructuredFile file;
  file.Open(dir.Name("failing.cfb"), qvFileMode::WriteBinary());
  file.PushTransformer(NotingLayer(1));
  PutStream(file, "kept", "bytes");
  EXPECT_EQ(RaisedIds([&] { file.Close(); }), std::vector<int>{16644});
  // The error does not leave the file half open: it counts as closed, and gsf can read the stream
  // from disk.
  EXPECT_EQ(file.IsOpen(), 0);
  EXPECT_EQ(Shell("gsf cat " + dir.Path("failing.cfb") + " kept"), "bytes");
}

TEST(QvCompoundFile, LocksAndInterruptedWrites) {
  ScratchDir dir("qvcompound");
  {
    qvStructuredFile first;
    first.Open(dir.Name("lock.cfb"), qvFileMode::WriteBinary());
    PutStream(first, "v", "previous");
    qvStructuredFile second;
    // The lock works between two objects of one process, not only between processes.
    EXPECT_EQ(RaisedIds([&] { second.Open(dir.Name("lock.cfb"), qvFileMode::WriteBinary()); })[0], 16585);
    // This Close puts "previous" on disk, the text the killed writers below must leave in place if
    // they do not finish.
    first.Close();
  }
  {
    qvStructuredFile reader1, reader2, writer;
    reader1.Open(dir.Name("lock.cfb"), qvFileMode::ReadBinary());
    reader2.Open(dir.Name("lock.cfb"), qvFileMode::ReadBinary());  // readers share
    EXPECT_EQ(RaisedIds([&] { writer.Open(dir.Name("lock.cfb"), kCompoundReadWrite); })[0], 16585);
  }
  // A child killed at some point of writing a large file: the file is the previous one or
  // the new one, whole, every time.
  const std::string big = RandomBytes(20 << 20, 9);
  // The kill comes 20, 60, 100 and 140 ms after the fork, to hit different points of writing 20
  // MiB. A child that finished sooner waits as a zombie until waitpid, so the kill does no harm.
  for (int round = 0; round < 4; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so that it runs neither the remaining tests nor the parent's
    // exit handlers.
    if (child == 0) {
      qvStructuredFile f;
      f.Open(dir.Name("lock.cfb"), qvFileMode::WriteBinary());
      PutStream(f, "v", big);
      f.Close();
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(20000 + 40000 * round));
    ::kill(child, SIGKILL);
    // The status is not looked at, since killed and finished are both fine. The wait matters: the
    // child must be gone before gsf reads the file.
    int status = 0;
    ::waitpid(child, &status, 0);
    int rc = -1;
    const std::string v = Shell("gsf cat " + dir.Path("lock.cfb") + " v", &rc);
    EXPECT_EQ(rc, 0) << round;
    // Once a round has completed its write, later rounds find big as the old content, so either
    // text is right in any round. Only the size is printed, not 20 MiB of bytes.
    EXPECT_TRUE(v == "previous" || v == big) << round << " " << v.size();
  }
}

}  // namespace

namespace {

// A stream handed out by one implementation and taken by another, as stream handles of
// the compound-document kind carry them.
TEST(QvCompoundFile, StreamsDetachAndAttach) {
  ScratchDir dir("qvcompound");
  qvMsCFStructFileImpl storage;
  storage.Open(dir.Name("handles.cfb"), qvFileMode::WriteBinary());
  std::unique_ptr<qvStreamFileImpl> first(storage.OpenStream(qvString(u"s"), qvFileMode::WriteBinary()));
  // The cast rests on this storage handing out streams of just this class.
  auto& from = static_cast<qvMsCFStreamFileImpl&>(*first);
  from.Write("abc", 3);
  std::shared_ptr<CompoundNode> handed = from.DetachNode();
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(from.DetachNode(), nullptr);  // it holds none now
  qvMsCFStreamFileImpl to;
  EXPECT_EQ(to.AttachNode(handed), 1);
  // The second writer goes to the end itself, so "de" lands after "abc" wherever attaching left
  // the position.
  to.SetPosition(qvFilePosition(0, qvFilePosition::kEnd));
  to.Write("de", 2);
  to.SetPosition(qvFilePosition(0, qvFilePosition::kStart));
  char buf[8] = {};
  // Eight bytes asked for and five given: a read at the end is short and raises nothing.
  EXPECT_EQ(to.Read(buf, 8), 5u);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  EXPECT_EQ(to.AtEof(), 1);
  to.Close();
  // Closing the stream does not end the node, which the test still holds through its shared
  // pointer.
  EXPECT_EQ(std::string(handed->bytes.begin(), handed->bytes.end()), "abcde");
  // A stream file attached to the handle reads the same stream and hands it back.
  qvStreamFile viaHandle;
  viaHandle.Attach(qvStreamVariant(qvStreamIStream(handed)), qvString(u"s"), qvFileMode::ReadBinary());
  char again[8] = {};
  EXPECT_EQ(viaHandle.Read(again, 8u), 5u);
  EXPECT_EQ(std::string(again, 5), "abcde");
  EXPECT_EQ(viaHandle.Detach().HandleType(), qvStreamVariant::kIStream);
  storage.Close();
  // What another stream object wrote into the node reaches the file when the storage closes,
  // because the storage's tree shares that node.
  EXPECT_EQ(Shell("gsf cat " + dir.Path("handles.cfb") + " s"), "abcde");
}


// Streams and sub-storages opened through qvFile::Open: the container counts them while
// they are open and forgets them when they close; a temporary one leaves nothing behind.
TEST(QvCompoundFile, ChildrenOpenedThroughTheFile) {
  ScratchDir dir("qvcompound");
  const std::string top = RandomBytes(5000, 7), deep = RandomBytes(70000, 8);
  {
    qvStructuredFile file;
    file.Open(dir.Name("children.cfb"), qvFileMode::WriteBinary());
    qvStreamFile s;
    s.Open(file, qvString(u"top"), qvFileMode::WriteBinary());
    EXPECT_EQ(s.Container(), &file);
    EXPECT_EQ(file.OpenChildren(), 1u);
    s.Write(top.data(), static_cast<uint32_t>(top.size()));
    s.Close();
    EXPECT_EQ(s.Container(), nullptr);
    EXPECT_EQ(file.OpenChildren(), 0u);

    qvStructuredFile inner;
    inner.Open(file, qvString(u"inner"), qvFileMode::WriteBinary());
    qvStreamFile d;
    d.Open(inner, qvString(u"deep"), qvFileMode::WriteBinary());
    // Only direct children count: "deep" belongs to inner, so file still has one.
    EXPECT_EQ(file.OpenChildren(), 1u);
    EXPECT_EQ(inner.OpenChildren(), 1u);
    d.Write(deep.data(), static_cast<uint32_t>(deep.size()));
    d.Close();
    EXPECT_EQ(inner.OpenChildren(), 0u);
    inner.Close();
    EXPECT_EQ(file.OpenChildren(), 0u);
    file.Close();
  }
  const std::string path = dir.Path("children.cfb");
  EXPECT_EQ(Shell("gsf cat " + path + " top"), top);
  EXPECT_EQ(Shell("gsf cat " + path + " inner/deep"), deep);

  qvStructuredFile file;
  file.Open(dir.Name("children.cfb"), qvFileMode::ReadBinary());
  qvStructuredFile inner;
  inner.Open(file, qvString(u"inner"), qvFileMode::ReadBinary());
  qvStreamFile d;
  d.Open(inner, qvString(u"deep"), qvFileMode::ReadBinary());
  EXPECT_EQ(d.OpenFileName().Equals(qvString(u"deep")), 1);
  // One byte more than expected, so that a stream that came back too long would show. The string
  // is then cut to what Read returned.
  std::string back(deep.size() + 1, '\0');
  back.resize(d.Read(back.data(), static_cast<uint32_t>(back.size())));
  EXPECT_EQ(back, deep);
  // A child that cannot be opened is no child of the container.
  qvStreamFile missing;
  EXPECT_EQ(RaisedIds([&] { missing.Open(inner, qvString(u"none"), qvFileMode::ReadBinary()); })[0], 16667);
  EXPECT_EQ(missing.Container(), nullptr);
  // The one child is d, still open; the failed open added nothing.
  EXPECT_EQ(inner.OpenChildren(), 1u);
}

TEST(QvCompoundFile, TemporaryChildrenGoAtClose) {
  ScratchDir dir("qvcompound");
  {
    qvStructuredFile file;
    file.Open(dir.Name("temp.cfb"), qvFileMode::WriteBinary());
    PutStream(file, "kept", "stays");
    file.Close();
  }
  const qvFileMode temporary(qvFileMode::kWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kTemporary);
  // Both openers make an element of the same name, one as a stream and one as a storage with a
  // stream inside.
  const std::function<void(qvStructuredFile&)> opens[] = {
      [&](qvStructuredFile& file) {
        qvStreamFile s;
        s.Open(file, qvString(u"scratch"), temporary);
        s.Write(static_cast<const void*>("gone"), 4);
        // The element is listed while it is open, so its absence after Close is a removal and not
        // a write put off.
        EXPECT_EQ(Names(file), (std::vector<std::string>{"kept", "scratch"}));
        s.Close();
      },
      [&](qvStructuredFile& file) {
        qvStructuredFile sub;
        sub.Open(file, qvString(u"scratch"), temporary);
        // This stream is not opened as temporary itself; it goes because its storage does.
        PutStream(sub, "inside", "gone too");
        EXPECT_EQ(Names(file), (std::vector<std::string>{"kept", "scratch"}));
        sub.Close();
      },
  };
  // The second round reopens the file the first one left, and i in a message tells them apart: 0
  // is the stream, 1 the storage.
  for (size_t i = 0; i < std::size(opens); ++i) {
    {
      qvStructuredFile file;
      file.Open(dir.Name("temp.cfb"), kCompoundReadWrite);
      opens[i](file);
      // Gone as soon as the child closes; the listing further down checks that the file on disk
      // agrees.
      EXPECT_EQ(Names(file), (std::vector<std::string>{"kept"})) << i;
      EXPECT_EQ(file.OpenChildren(), 0u) << i;
      file.Close();
    }
    EXPECT_EQ(Shell("gsf list " + dir.Path("temp.cfb") + " | tail -n +2 | awk '{print $NF}'"), "*root*\nkept\n") << i;
    EXPECT_EQ(Shell("gsf cat " + dir.Path("temp.cfb") + " kept"), "stays") << i;
  }
}

}  // namespace
