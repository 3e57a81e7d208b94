// Undo journals: groups undone and redone in order, texts, counts, errors, and journals
// left behind replayed, also when cut short.
#include "lib/platform/undo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raised_ids.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {


// The tests drive a qvUndoContext over a journal file in a scratch directory. JournalledCounter
// writes its old and new value between ChangeStart and ChangeEnd, Mark opens a group of such
// changes, and the context's Undo and Redo call the counter back to read the two values and keep
// one. While this pointer is set, each of those calls also adds a line to the log, which shows
// their order. Recovery is tested by copying the bytes of a live journal to a new file and
// replaying them into fresh counters.
std::vector<std::string>* undoLog = nullptr;

// A number whose changes are journalled: each record holds the old and the new value.
class JournalledCounter : public qvUndoObj {
 public:
  explicit JournalledCounter(std::string name) : name_(std::move(name)) {}
  // Writes the record before value changes, so it still holds the old number: Set(3) on a counter
  // at 1 writes 1, then 3. When ChangeStart leaves journal null nothing is written, but the value
  // changes all the same.
  void Set(int32_t v) {
    qvStreamFile* journal = nullptr;
    ChangeStart(1, &journal);
    if (journal) *journal << value << v;
    ChangeEnd();
    value = v;
  }
  // Reads the pair in the order Set wrote it and keeps the first. The log line names the value
  // being taken back: undoing 1 to 3 on a logs "undo a 3" and leaves 1. Codes other than 1 go to
  // the base class, which raises 17065 for those it does not know.
  void Undo(unsigned short code, qvStreamFile* journal) override {
    if (code != 1) return qvUndoObj::Undo(code, journal);
    int32_t old = 0, now = 0;
    *journal >> old >> now;
    value = old;
    if (undoLog) undoLog->push_back("undo " + name_ + " " + std::to_string(now));
  }
  void Redo(unsigned short code, qvStreamFile* journal) override {
    if (code != 1) return qvUndoObj::Redo(code, journal);
    int32_t old = 0, now = 0;
    *journal >> old >> now;
    value = now;
    if (undoLog) undoLog->push_back("redo " + name_ + " " + std::to_string(now));
  }
  int32_t value = 0;

 private:
  std::string name_;
};

// n is an upper limit: asking for 5 when one group can be redone gives one text. The newest group
// comes first when undo texts are listed.
std::vector<std::string> Texts(qvUndoContext& c, unsigned n, int redo) {
  qvArray<qvString> texts;
  if (redo) c.RedoText(n, texts);
  else c.UndoText(n, texts);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < texts.Count(); ++i) out.emplace_back(static_cast<const char*>(texts[i]));
  return out;
}

// Group A sets a to 1 and b to 2; group B sets a to 3.
struct TwoGroups {
  // Declared before the counters, so it is destroyed after them; they are attached to its address.
  qvUndoContext context;
  JournalledCounter a{"a"}, b{"b"};
  explicit TwoGroups(const qvFileId& journal) : context(journal) {
    a.UndoContext(&context);
    b.UndoContext(&context);
    context.Record(qvUndoContext::kFresh);
    context.Mark(qvString(u"A"));
    a.Set(1);
    b.Set(2);
    context.Mark(qvString(u"B"));
    a.Set(3);
  }
};

TEST(QvUndo, UndoAndRedoGroups) {
  ScratchDir dir("qvundo");
  std::vector<std::string> log;
  undoLog = &log;
  TwoGroups t(dir.Id("j1"));
  t.context.Undo(1, 0);
  EXPECT_EQ(t.a.value, 1);
  EXPECT_EQ(t.context.UndoCount(), 1u);
  EXPECT_EQ(Texts(t.context, 5, 1), std::vector<std::string>{"B"});
  t.context.Redo(1);
  EXPECT_EQ(t.a.value, 3);
  EXPECT_EQ(Texts(t.context, 2, 0), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(t.context.RedoCount(), 0u);

  log.clear();
  t.context.Undo(5, 0);  // two groups, however many are asked for
  EXPECT_EQ(t.context.UndoCount(), 0u);
  EXPECT_EQ(t.a.value, 0);
  EXPECT_EQ(t.b.value, 0);
  t.context.Redo(2);
  // Undo runs backwards inside a group as well, so b's change is taken back before a's first one;
  // redo runs forwards through the same records.
  EXPECT_EQ(log, (std::vector<std::string>{"undo a 3", "undo b 2", "undo a 1", "redo a 1", "redo b 2", "redo a 3"}));
  EXPECT_EQ(t.a.value, 3);
  EXPECT_EQ(t.b.value, 2);
  // The log is a local of this test, so the pointer must not outlive it.
  undoLog = nullptr;
}

TEST(QvUndo, MarkingCutsWhatWasUndone) {
  ScratchDir dir("qvundo");
  TwoGroups t(dir.Id("j2"));
  t.context.Undo(1, 0);
  EXPECT_EQ(t.context.RedoCount(), 1u);
  t.context.Mark(qvString(u"C"));
  EXPECT_EQ(t.context.RedoCount(), 0u);
  t.a.Set(7);
  EXPECT_EQ(Texts(t.context, 3, 0), (std::vector<std::string>{"C", "A"}));
  // With 1 as the second argument the undone group cannot be redone: a goes from 7 back to 1 and
  // the redo count stays 0. Undo(1, 0) above left a count of 1.
  t.context.Undo(1, 1);
  EXPECT_EQ(t.context.RedoCount(), 0u);
  EXPECT_EQ(t.a.value, 1);
}

TEST(QvUndo, Errors) {
  ScratchDir dir("qvundo");
  qvUndoContext none;
  qvUndoContext other(dir.Id("other"));
  TwoGroups t(dir.Id("j3"));
  JournalledCounter stranger("s");
  // The cases share their contexts and depend on their order. The change opened by "a change
  // inside a change" is still open when its second ChangeStart raises; the first ChangeEnd of the
  // next case closes it, and only the second one raises 17028.
  struct Case {
    const char* what;
    std::function<void()> call;
    int id;
  } const cases[] = {
      {"no journal", [&] { none.UndoCount(); }, 17024},
      {"no journal to mark", [&] { none.Mark(qvString(u"x")); }, 17024},
      {"mark when not recording", [&] { other.Mark(qvString(u"x")); }, 17025},
      {"remark before a group", [&] { other.Remark(qvString(u"x")); }, 17026},
      {"a change inside a change",
       [&] {
         t.context.ChangeStart(1, 1);
         t.context.ChangeStart(1, 1);
       },
       17027},
      {"ending a change twice",
       [&] {
         t.context.ChangeEnd();
         t.context.ChangeEnd();
       },
       17028},
      {"attached to a second context", [&] { t.a.UndoContext(&other); }, 17064},
      {"a code the base does not know", [&] { stranger.qvUndoObj::Undo(3, nullptr); }, 17065},
  };
  for (const Case& c : cases) {
    const auto ids = RaisedIds(c.call);
    ASSERT_FALSE(ids.empty()) << c.what;
    EXPECT_EQ(ids[0], c.id) << c.what;
  }
  // kNothingToDo is the code the base class accepts, even with a null journal.
  EXPECT_TRUE(RaisedIds([&] { stranger.qvUndoObj::Redo(qvUndoObj::kNothingToDo, nullptr); }).empty());
}

// A group whose object went away: undoing it names no object to call.
TEST(QvUndo, UnregisteredObject) {
  ScratchDir dir("qvundo");
  qvUndoContext c(dir.Id("j4"));
  c.Record(qvUndoContext::kFresh);
  c.Mark(qvString(u"A"));
  {
    JournalledCounter gone("gone");
    gone.UndoContext(&c);
    gone.Set(5);
  }
  EXPECT_EQ(RaisedIds([&] { c.Undo(1, 0); }), std::vector<int>{17065});
}

// The counters are attached before Record, because the replay needs objects to call, and in the
// same order as in TwoGroups.
void Recover(const qvFileId& journal, JournalledCounter& a, JournalledCounter& b, qvUndoContext& c) {
  c.FileId(journal);
  a.UndoContext(&c);
  b.UndoContext(&c);
  c.Record(qvUndoContext::kRecover);
}

TEST(QvUndo, RecoveringAJournalLeftBehind) {
  ScratchDir dir("qvundo");
  std::string bytes;
  {
    TwoGroups t(dir.Id("live"));
    // Brings the records into the file while the context is alive. The bytes must be read inside
    // this block, since the file is gone after it.
    t.context.Flush();
    std::ifstream in(dir.path / "live", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_FALSE(fs::exists(dir.path / "live"));  // the context deletes its journal
  std::ofstream(dir.path / "left", std::ios::binary) << bytes;
  {
    qvUndoContext c;
    JournalledCounter a("a"), b("b");
    Recover(dir.Id("left"), a, b, c);
    // Fresh counters start at 0, so 3 and 2 can only come from the replayed journal.
    EXPECT_EQ(a.value, 3);
    EXPECT_EQ(b.value, 2);
    EXPECT_EQ(c.UndoCount(), 2u);
    c.Undo(1, 0);
    EXPECT_EQ(a.value, 1);
  }
  // Cut at every byte: the groups before the cut come back, or the journal is refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Lengths run from 0, an empty file, to one byte short of the whole, so the end of the journal
    // is missing in every round.
    std::ofstream(dir.path / "cut", std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
    qvUndoContext c;
    JournalledCounter a("a"), b("b");
    const auto ids = RaisedIds([&] { Recover(dir.Id("cut"), a, b, c); });
    if (ids.empty()) {
      // A cut that is accepted may restore fewer groups: a is 0 when group A did not come back and
      // 1 when it did.
      EXPECT_LE(c.UndoCount(), 2u) << cut;
      EXPECT_TRUE(a.value == 0 || a.value == 1) << cut;  // group B's change needs its tail
    } else {
      EXPECT_TRUE(ids[0] == 16649 || ids[0] == 16651 || ids[0] == 17065) << cut << " " << ids[0];
    }
  }
}

}  // namespace
