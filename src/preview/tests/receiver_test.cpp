// The receiver's bounds and names, fed from memory: what a sender's bytes store, and how
// each kind of bad input is refused with nothing left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "preview/receiver.h"
#include "preview/tests/memory_stream.h"
#include "preview/transfer.h"
#include "runtime/tests/temp_dir_test.h"

namespace preview {
namespace {

namespace fs = std::filesystem;
// Each test builds the bytes a sender would send, runs them through PreviewReceive over a stream
// in memory, and then looks at what was reported, acknowledged or left in the work directory.
// Exchange describes one sending, Bytes turns it into its wire form, and the fixture's Receive
// feeds that to the receiver and refreshes reports_ and acks_. No socket takes part, so wrong
// lengths, missing closing bytes and a silent sender can be produced exactly.
constexpr const char* kKey = "Key_Of_Test13";

// The cases fill this with designated initializers, which must follow the order of declaration, so
// keep that order when adding a field. Lengths are worked out from control and data unless
// controlSub or dataSub replaces the subcommand; that is how a case announces 10 bytes and sends
// 4.
struct Exchange {
  std::string queue = "q";
  std::string controlSub{};  // "" for the right one
  std::string control;
  std::string dataSub{};
  std::string data = "body";
  bool dataClosed = true;
};

// Takes the path before the extension, while PreviewControlFile takes the extension first; both
// are strings, so a swap would still compile.
std::string Control(const std::string& path, const std::string& ext, const std::string& key = kKey) {
  return PreviewControlFile("sender", ext, path, "Src", key);
}

// The zero byte that closes the control file and the data is appended as a one-character string,
// because appending the literal "\0" would add nothing. With dataClosed false the input ends right
// after the last data byte.
std::string Bytes(const Exchange& e) {
  std::string out = "\x02" + e.queue + "\n";
  out += e.controlSub.empty() ? PreviewSubcommand(0x02, e.control.size(), "cfA", "sender") : e.controlSub;
  out += e.control;
  out += std::string(1, '\0');
  out += e.dataSub.empty() ? PreviewSubcommand(0x03, e.data.size(), "dfA", "sender") : e.dataSub;
  out += e.data;
  if (e.dataClosed) out += std::string(1, '\0');
  return out;
}

class PreviewReceiver : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory(dir_ / "work");
  }
  std::optional<ReceivedFile> Receive(const std::string& bytes, bool preserve = true, std::uint64_t max = 1000,
                                      bool stall = false) {
    // A test may call Receive many times, and each case must see its own reports only.
    reports_.clear();
    // Seven bytes at most per read: the data subcommand for "body" is 16 bytes long and so takes
    // at least three reads, which makes the receiver join pieces.
    testing::MemoryStream stream(bytes, 7, stall);
    ReceiverHooks hooks;
    hooks.report = [this](const ReceiverReport& r) { reports_.push_back(r); };
    auto got = PreviewReceive(stream, ReceiverSettings{kKey, Path("work"), preserve, max}, hooks);
    acks_ = stream.written();
    return got;
  }
  std::vector<std::string> Work() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "work")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<ReceiverReport> reports_;
  std::string acks_;
};

// The stored name is the last part of the sender's path, with the control file's extension in
// place of its own: C:\jobs\Invoice.PDF with "pdf" becomes Invoice.pdf. With preserve off, or when
// the path leaves no usable name, as "dir/" does, the name is qvpv and six digits.
TEST_F(PreviewReceiver, StoresUnderTheSendersNameOrANumberedOne) {
  struct {
    std::string path, ext;
    bool preserve;
    std::string stored;  // a regular expression for the name in the work directory
  } cases[] = {
      {"/out/report.html", "htm", true, "report\\.htm"},
      {"C:\\jobs\\Invoice.PDF", "pdf", true, "Invoice\\.pdf"},
      {"noext", "", true, "noext"},
      {"/out/report.html", "htm", false, "qvpv[0-9]{6}\\.htm"},
      {"..", "txt", true, "qvpv[0-9]{6}\\.txt"},
      {"dir/", "txt", true, "qvpv[0-9]{6}\\.txt"},
      {"a/b\\.", "txt", true, "qvpv[0-9]{6}\\.txt"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Start each case with an empty directory, or the check for exactly one file would count those
    // of earlier cases.
    fs::remove_all(dir_ / "work");
    fs::create_directory(dir_ / "work");
    Exchange e;
    e.control = Control(cases[i].path, cases[i].ext);
    auto got = Receive(Bytes(e), cases[i].preserve);
    ASSERT_TRUE(got) << "case " << i;
    EXPECT_TRUE(reports_.empty()) << "case " << i;
    EXPECT_EQ(acks_, std::string(5, '\0')) << "case " << i;  // steps 2, 4, 7, 9 and 12
    ASSERT_EQ(Work().size(), 1u) << "case " << i;
    EXPECT_TRUE(std::regex_match(Work()[0], std::regex(cases[i].stored))) << "case " << i << ": " << Work()[0];
    EXPECT_EQ(got->path, Path("work/" + Work()[0])) << "case " << i;
    EXPECT_EQ(Read(got->path), "body") << "case " << i;
    EXPECT_EQ(got->host, "sender") << "case " << i;
    EXPECT_EQ(got->source, "Src") << "case " << i;
    struct stat st {};
    ASSERT_EQ(::stat(got->path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "case " << i;
  }
}

// A file of the sender's name is replaced; a link of that name is replaced as a link,
// never followed.
TEST_F(PreviewReceiver, ReplacesWithoutFollowingLinks) {
  const std::string outside = Write("outside.txt", "keep me");
  fs::create_symlink(outside, dir_ / "work" / "r.txt");
  Write("work/s.txt", "old");
  for (const char* name : {"r.txt", "s.txt"}) {
    Exchange e;
    e.control = Control(std::string("/x/") + name, "txt");
    ASSERT_TRUE(Receive(Bytes(e))) << name;
    EXPECT_FALSE(fs::is_symlink(dir_ / "work" / name)) << name;
    EXPECT_EQ(Read(Path(std::string("work/") + name)), "body") << name;
  }
  // Had the data been written through the link r.txt, this would read "body".
  EXPECT_EQ(Read(outside), "keep me");
}

TEST_F(PreviewReceiver, RefusesBadInputAndStoresNothing) {
  const std::string good = Control("/o/a.txt", "txt");
  // 65537 bytes, the very length its case announces, so that case is refused for its size and not
  // for a mismatch.
  const std::string big(64 * 1024 + 1, 'x');
  // The byte and the digits after it are separate literals because a hex escape takes in every hex
  // digit that follows. In the case announcing 10 bytes only 5 remain, the body and its zero byte,
  // so the read runs out. The 2000-digit line fails as error 23, not as an invalid length.
  struct {
    Exchange e;
    int error;         // the numbered error reported, or 0 for a text
    std::string what;  // its item, or the text
    std::uint64_t max = 1000;
    bool stall = false;
  } cases[] = {
      {{.controlSub = "\x02" "0 cfA001h\n", .control = good}, 0, std::string(kTextInvalidControlLength)},
      {{.controlSub = "\x02" "65537 cfA001h\n", .control = big}, 0, std::string(kTextInvalidControlLength)},
      {{.controlSub = "\x02" "99999999999999999999 cfA001h\n", .control = good}, 0,
       std::string(kTextInvalidControlLength)},
      {{.controlSub = "\x02" "x cfA001h\n", .control = good}, 0, std::string(kTextInvalidControlLength)},
      {{.controlSub = "\x05" "5 cfA001h\n", .control = good}, 23, "Receive"},
      {{.control = Control("/o/a.txt", "txt", "Wrong_Key_013")}, 0, std::string(kTextSecurityKey)},
      {{.control = "Hh\nPtxt\nJa.txt\n"}, 0, std::string(kTextSecurityKey)},
      {{.control = good, .dataSub = "\x02" "4 dfA001h\n"}, 0, std::string(kTextExpectedData)},
      {{.control = good, .dataSub = "\x03" "0 dfA001h\n", .data = ""}, 0, std::string(kTextDataLength)},
      {{.control = good, .data = std::string(1001, 'd')}, 0, std::string(kTextDataLength)},
      {{.control = good, .dataSub = "\x03" "10 dfA001h\n"}, 23, "Receive"},  // the sender stops short
      {{.control = good, .dataClosed = false}, 23, "Receive"},
      {{.control = good, .dataClosed = false}, 23, "Receive", 1000, true},  // silence: the time-out
      {{.controlSub = "\x02" + std::string(2000, '1') + "\n", .control = good}, 23, "Receive"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(Receive(Bytes(cases[i].e), true, cases[i].max, cases[i].stall)) << "case " << i;
    // back() below needs at least one report.
    ASSERT_FALSE(reports_.empty()) << "case " << i;
    EXPECT_EQ(reports_.back().error, cases[i].error) << "case " << i;
    EXPECT_EQ(cases[i].error == 0 ? reports_.back().text : reports_.back().item, cases[i].what) << "case " << i;
    // The directory is not emptied between cases, so a leftover fails the later ones too; the
    // first index shown is the one to look at.
    EXPECT_TRUE(Work().empty()) << "case " << i;
  }
}

// A first byte other than 0x02 is reported and the exchange goes on.
TEST_F(PreviewReceiver, WrongStartIsReportedAndGoesOn) {
  Exchange e;
  e.control = Control("/o/a.txt", "txt");
  std::string bytes = Bytes(e);
  // Only the start byte changes; the rest is a valid exchange that can still be stored.
  bytes[0] = 'X';
  ASSERT_TRUE(Receive(bytes));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].error, 25);
  EXPECT_EQ(reports_[0].item, "Start");
}

}  // namespace
}  // namespace preview
