#include "jobdb/btree.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "jobdb/tests/jobdb_fixture.h"

namespace {

using Entry = std::pair<std::int32_t, std::int32_t>;  // key, row

bool g_undecided = false;  // makes the compare answer 2

// Keys as signed numbers, ties settled by the row.
int Compare(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB) {
  if (g_undecided) return 2;
  if (keyA != keyB) return keyA < keyB ? -1 : 1;
  return rowA < rowB ? -1 : (rowA > rowB ? 1 : 0);
}

struct RawNode {
  std::int32_t count, branch, next, prev;
  std::array<std::int32_t, 256> words;  // every 4-byte word of the node
  std::array<unsigned char, 1024> bytes;
  std::int32_t Key(int i) const { return words[4 + 3 * i]; }
  std::int32_t Row(int i) const { return words[5 + 3 * i]; }
  std::int32_t Link(int i) const { return words[6 + 3 * i]; }
};

RawNode ReadNode(BTreeIndex* ix, std::int32_t n) {
  unsigned char b[1024];
  EXPECT_TRUE(btget(ix, 0, n, b)) << "node " << n;
  RawNode r;
  std::copy(b, b + 1024, r.bytes.begin());
  for (int i = 0; i < 256; ++i) {
    std::uint32_t v = 0;
    for (int j = 0; j < 4; ++j) v |= static_cast<std::uint32_t>(b[4 * i + j]) << (8 * j);
    r.words[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v);
  }
  r.count = r.words[0];
  r.branch = r.words[1];
  r.next = r.words[2];
  r.prev = r.words[3];
  return r;
}

// Walks the whole file and checks what must hold after every operation: node fill, one
// depth for all leaves, separators equal to their child's first entry, level chains in
// tree order both ways, leaves in strictly ascending order, and every node either in the
// tree or on the free list ('F' bytes). Gives the entries in order.
std::vector<Entry> CheckTree(BTreeIndex* ix, std::string* problem) {
  std::vector<std::vector<std::int32_t>> levels;
  std::vector<Entry> entries;
  std::set<std::int32_t> seen;
  auto fail = [&](const std::string& why) {
    if (problem->empty()) *problem = why;
  };
  int leafDepth = -1;
  // Depth first, children in order, so each level's list is in tree order.
  std::function<void(std::int32_t, int)> visit = [&](std::int32_t n, int depth) {
    if (!seen.insert(n).second) return fail("node reached twice: " + std::to_string(n));
    RawNode node = ReadNode(ix, n);
    if (static_cast<int>(levels.size()) <= depth) levels.resize(static_cast<std::size_t>(depth) + 1);
    levels[static_cast<std::size_t>(depth)].push_back(n);
    if (node.count < 0 || node.count > 84) return fail("bad count in node " + std::to_string(n));
    if (n != 1 && node.count == 0) return fail("empty node " + std::to_string(n));
    for (int i = node.count; i < 84; ++i)
      if (node.Key(i) || node.Row(i) || node.Link(i)) return fail("unused entry not zero in " + std::to_string(n));
    if (!node.branch) {
      if (leafDepth < 0) leafDepth = depth;
      if (leafDepth != depth) fail("leaves at two depths");
      for (int i = 0; i < node.count; ++i) entries.push_back({node.Key(i), node.Row(i)});
      return;
    }
    if (n == 1 && node.count < 2) fail("root branch with fewer than two entries");
    for (int i = 0; i < node.count; ++i) {
      RawNode child = ReadNode(ix, node.Link(i));
      if (child.count > 0 && (child.Key(0) != node.Key(i) || child.Row(0) != node.Row(i)))
        fail("separator " + std::to_string(i) + " of node " + std::to_string(n) + " is not its child's first entry");
      visit(node.Link(i), depth + 1);
    }
  };
  visit(1, 0);
  for (std::size_t d = 0; d < levels.size(); ++d) {
    const auto& level = levels[d];
    for (std::size_t i = 0; i < level.size(); ++i) {
      RawNode node = ReadNode(ix, level[i]);
      std::int32_t prev = (d == 0 || i == 0) ? 0 : level[i - 1];
      std::int32_t next = (d == 0 || i + 1 == level.size()) ? 0 : level[i + 1];
      if (node.prev != prev || node.next != next) fail("level chain broken at node " + std::to_string(level[i]));
    }
  }
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (!(entries[i - 1] < entries[i])) fail("leaves out of order at entry " + std::to_string(i));
  // Node 0's free list and the nodes on it.
  RawNode header = ReadNode(ix, 0);
  for (std::int32_t f = header.words[2]; f != 0;) {
    if (!seen.insert(f).second) {
      fail("free node in use or listed twice: " + std::to_string(f));
      break;
    }
    RawNode freed = ReadNode(ix, f);
    for (int b = 0; b < 1024; ++b)
      if ((b < 8 || b >= 12) && freed.bytes[static_cast<std::size_t>(b)] != 'F') {
        fail("free node not filled with F: " + std::to_string(f));
        break;
      }
    f = freed.words[2];
  }
  if (static_cast<std::int32_t>(seen.size()) != ix->highest) fail("nodes lost: " + std::to_string(ix->highest - seen.size()));
  return entries;
}

class BTreeTest : public JobdbTest {
 protected:
  void SetUp() override {
    JobdbTest::SetUp();
    g_undecided = false;
    ix_ = btopen(Path("test.idx").c_str(), kVLTemporary, Compare);
    ASSERT_NE(ix_, nullptr);
  }
  void TearDown() override {
    btclose(ix_);
    JobdbTest::TearDown();
  }
  void Insert(std::int32_t key, std::int32_t row) {
    bool dup = true;
    ASSERT_TRUE(btinsert(ix_, key, row, 1, &dup));
    ASSERT_FALSE(dup);
  }
  static std::vector<Entry> Forward(BTreeIndex* ix) {
    std::vector<Entry> out;
    BTreeCursor* c = btfirst(ix);
    std::int32_t k, r, l;
    while (btnext(c, &k, &r, &l)) out.push_back({k, r});
    btfreecursor(c);
    return out;
  }
  BTreeIndex* ix_ = nullptr;
};

TEST_F(BTreeTest, NewIndexIsEmpty) {
  RawNode root = ReadNode(ix_, 1);
  EXPECT_EQ(root.count, 0);
  EXPECT_EQ(root.branch, 0);
  BTreeCursor* c = btfirst(ix_);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(btcurrent(c, nullptr, nullptr, nullptr));
  bool equal = true;
  BTreeCursor* f = btfind(ix_, 5, 5, &equal);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(equal);
  EXPECT_EQ(f->status, 0);
  btfreecursor(c);
  btfreecursor(f);
}

TEST_F(BTreeTest, EightyFiveAscendingInsertsSplitTheRootOnce) {
  for (int i = 1; i <= 85; ++i) Insert(i, i);
  RawNode root = ReadNode(ix_, 1);
  EXPECT_EQ(root.branch, 1);
  ASSERT_EQ(root.count, 2);
  RawNode low = ReadNode(ix_, root.Link(0)), high = ReadNode(ix_, root.Link(1));
  EXPECT_EQ(root.Link(1), 2);  // split off first
  EXPECT_EQ(root.Link(0), 3);  // the root's lower half, moved out after
  EXPECT_EQ(low.count, 42);
  EXPECT_EQ(high.count, 43);
  EXPECT_EQ(low.next, root.Link(1));
  EXPECT_EQ(high.prev, root.Link(0));
  EXPECT_EQ(low.prev, 0);
  EXPECT_EQ(high.next, 0);
  EXPECT_EQ(root.Key(0), 1);
  EXPECT_EQ(root.Key(1), 43);
  std::string problem;
  EXPECT_EQ(CheckTree(ix_, &problem).size(), 85u);
  EXPECT_EQ(problem, "");
}

TEST_F(BTreeTest, DuplicateLeavesTheTreeAlone) {
  for (int i = 1; i <= 100; ++i) Insert(i % 7, i);
  std::vector<std::array<unsigned char, 1024>> before;
  for (std::int32_t n = 0; n <= ix_->highest; ++n) before.push_back(ReadNode(ix_, n).bytes);
  bool dup = false;
  EXPECT_TRUE(btinsert(ix_, 3, 3, 1, &dup));
  EXPECT_TRUE(dup);
  for (std::int32_t n = 0; n <= ix_->highest; ++n) EXPECT_EQ(ReadNode(ix_, n).bytes, before[static_cast<std::size_t>(n)]) << n;
  EXPECT_EQ(ix_->highest + 1, static_cast<std::int32_t>(before.size()));
}

// After the 85-insert split, one deletion from the lower leaf lets the upper one take all
// of it; the root then collapses. Both freed nodes are filled with 'F' and chained, the
// last freed at the head, and the next split reuses them.
TEST_F(BTreeTest, MergeFreesNodesForReuse) {
  for (int i = 1; i <= 85; ++i) Insert(i, i);
  ASSERT_TRUE(btdelete(ix_, 10, 10));
  RawNode root = ReadNode(ix_, 1);
  EXPECT_EQ(root.branch, 0);
  EXPECT_EQ(root.count, 84);
  RawNode header = ReadNode(ix_, 0);
  EXPECT_EQ(header.words[2], 2);
  RawNode two = ReadNode(ix_, 2), three = ReadNode(ix_, 3);
  EXPECT_EQ(two.words[2], 3);
  EXPECT_EQ(three.words[2], 0);
  EXPECT_EQ(two.words[0], 0x46464646);
  std::string problem;
  EXPECT_EQ(CheckTree(ix_, &problem).size(), 84u);
  EXPECT_EQ(problem, "");
  Insert(200, 200);
  EXPECT_EQ(ix_->highest, 3);  // no node added past the old ones
  root = ReadNode(ix_, 1);
  EXPECT_EQ(root.Link(1), 2);
  EXPECT_EQ(root.Link(0), 3);
  EXPECT_EQ(ReadNode(ix_, 0).words[2], 0);
  CheckTree(ix_, &problem);
  EXPECT_EQ(problem, "");
}

TEST_F(BTreeTest, CursorEnds) {
  for (int i = 1; i <= 200; ++i) Insert(i, i);
  std::int32_t k, r, l;
  BTreeCursor* first = btfirst(ix_);
  EXPECT_FALSE(btprev(first, &k, &r, &l));
  ASSERT_TRUE(btcurrent(first, &k, &r, &l));
  EXPECT_EQ(k, 1);
  bool equal = false;
  BTreeCursor* last = btfind(ix_, 200, 200, &equal);
  EXPECT_TRUE(equal);
  ASSERT_TRUE(btnext(last, &k, &r, &l));
  EXPECT_EQ(k, 200);
  EXPECT_FALSE(btcurrent(last, &k, &r, &l));
  EXPECT_FALSE(btnext(last, &k, &r, &l));
  EXPECT_TRUE(btatend(last));
  // Standing between entries: back from past the end gives the last entry again.
  ASSERT_TRUE(btprev(last, &k, &r, &l));
  EXPECT_EQ(k, 200);
  // Between two leaves, find lands on the next leaf's first entry.
  BTreeCursor* gap = btfind(ix_, 100, 1000, &equal);
  EXPECT_FALSE(equal);
  ASSERT_TRUE(btcurrent(gap, &k, &r, &l));
  EXPECT_EQ(k, 101);
  BTreeCursor* dup = btdupcursor(gap);
  ASSERT_TRUE(btprev(dup, &k, &r, &l));
  EXPECT_EQ(k, 100);
  ASSERT_TRUE(btcurrent(gap, &k, &r, &l));
  EXPECT_EQ(k, 101);
  btfreecursor(first);
  btfreecursor(last);
  btfreecursor(gap);
  btfreecursor(dup);
  EXPECT_EQ(ix_->cursors, nullptr);
}

TEST_F(BTreeTest, FoundCursorStaysOnItsEntry) {
  for (int i = 0; i < 300; ++i) Insert(2 * i, 1);
  bool equal = false;
  BTreeCursor* c = btfind(ix_, 300, 1, &equal);
  ASSERT_TRUE(equal);
  std::int32_t k, r, l;
  for (int i = 0; i < 150; ++i) Insert(2 * i + 1, 1);  // all before it, splitting leaves
  ASSERT_TRUE(btcurrent(c, &k, &r, &l));
  EXPECT_EQ(k, 300);
  for (int i = 400; i < 600; i += 2) ASSERT_TRUE(btdelete(ix_, i, 1));  // elsewhere, merging
  ASSERT_TRUE(btcurrent(c, &k, &r, &l));
  EXPECT_EQ(k, 300);
  ASSERT_TRUE(btdelete(ix_, 300, 1));  // its own entry: it moves to the next one
  ASSERT_TRUE(btcurrent(c, &k, &r, &l));
  EXPECT_EQ(k, 302);
  btfreecursor(c);
}

TEST_F(BTreeTest, UndecidedCompareAborts) {
  for (int i = 1; i <= 10; ++i) Insert(i, i);
  g_undecided = true;
  bool dup = false;
  EXPECT_FALSE(btinsert(ix_, 50, 50, 1, &dup));
  EXPECT_EQ(btfind(ix_, 5, 5, nullptr), nullptr);
  EXPECT_FALSE(btdelete(ix_, 5, 5));
  g_undecided = false;
  EXPECT_EQ(Forward(ix_).size(), 10u);
}

bool FailNodeReads(const VList*, bool write, std::int32_t record) { return !write && record == 1; }

TEST_F(BTreeTest, NodeReadFailureIsReported) {
  Insert(1, 1);
  VLCacheReset();
  Messages();
  VLSetFaultHook(FailNodeReads);
  EXPECT_EQ(btfirst(ix_), nullptr);
  VLSetFaultHook(nullptr);
  std::string log = LogText();
  EXPECT_NE(log.find("btget failed: list "), std::string::npos) << log;
  EXPECT_NE(log.find(" node_num 1"), std::string::npos) << log;
}

// The model: keys to rows, as a multimap; within a key the index orders by row.
using Model = std::multimap<std::int32_t, std::int32_t>;

Model::const_iterator FindEntry(const Model& m, Entry e) {
  auto [a, b] = m.equal_range(e.first);
  for (auto it = a; it != b; ++it)
    if (it->second == e.second) return it;
  return m.end();
}

// The first entry of the model not below e, in index order.
std::optional<Entry> LowerBound(const Model& m, Entry e) {
  std::optional<Entry> best;
  auto [a, b] = m.equal_range(e.first);
  for (auto it = a; it != b; ++it)
    if (it->second >= e.second && (!best || it->second < best->second)) best = Entry(*it);
  if (best) return best;
  auto next = m.upper_bound(e.first);
  if (next == m.end()) return std::nullopt;
  std::int32_t key = next->first, row = INT32_MAX;
  for (auto it = next; it != m.end() && it->first == key; ++it) row = std::min(row, it->second);
  return Entry(key, row);
}

std::vector<Entry> Ordered(const Model& m) {
  std::vector<Entry> v(m.begin(), m.end());
  std::sort(v.begin(), v.end());
  return v;
}

// Seeded random inserts and deletes against the model, with cursors that must keep
// standing before the same entry (or its successor once it is deleted), and the whole tree
// checked at intervals. Few rows per key give equal keys, told apart by their rows; the
// first phase grows the tree to three levels.
TEST_F(BTreeTest, MatchesAModelUnderRandomChanges) {
  struct Phase {
    int operations;
    int insertPercent;
  };
  const Phase phases[] = {{7000, 92}, {2500, 50}, {7500, 8}};
  for (unsigned seed : {1u, 7u}) {
    btclose(ix_);
    ix_ = btopen(Path("test.idx").c_str(), kVLTemporary, Compare);
    ASSERT_NE(ix_, nullptr);
    std::mt19937 rng(seed);
    Model model;
    // Each cursor stands before `target`, or past the end when it is unset.
    struct Watched {
      BTreeCursor* cursor;
      std::optional<Entry> target;
    };
    std::vector<Watched> watched;
    int step = 0, maxDepthSeen = 0;
    for (const Phase& phase : phases) {
      for (int op = 0; op < phase.operations; ++op, ++step) {
        Entry e{static_cast<std::int32_t>(rng() % 20000) - 10000, static_cast<std::int32_t>(rng() % 3) + 1};
        bool insert = static_cast<int>(rng() % 100) < phase.insertPercent;
        if (!insert && !model.empty() && rng() % 8 != 0) {
          // Mostly delete entries that exist: the first at or after a random key.
          auto it = model.lower_bound(e.first);
          if (it == model.end()) it = model.begin();
          e = *it;
        }
        auto found = FindEntry(model, e);
        if (insert) {
          bool dup = false;
          ASSERT_TRUE(btinsert(ix_, e.first, e.second, 1, &dup)) << "seed " << seed << " step " << step;
          ASSERT_EQ(dup, found != model.end()) << "seed " << seed << " step " << step;
          if (!dup) model.insert(e);
        } else {
          ASSERT_EQ(btdelete(ix_, e.first, e.second), found != model.end()) << "seed " << seed << " step " << step;
          if (found != model.end()) {
            model.erase(found);
            // A cursor on the deleted entry now stands before its successor.
            for (Watched& w : watched)
              if (w.target && *w.target == e) w.target = LowerBound(model, e);
          }
        }
        if (step % 150 == 0) {
          // A new cursor at a random place.
          Entry at{static_cast<std::int32_t>(rng() % 20000) - 10000, 0};
          BTreeCursor* c = btfind(ix_, at.first, at.second, nullptr);
          ASSERT_NE(c, nullptr);
          watched.push_back({c, LowerBound(model, at)});
          if (watched.size() > 6) {
            btfreecursor(watched.front().cursor);
            watched.erase(watched.begin());
          }
        }
        for (std::size_t w = 0; w < watched.size(); ++w) {
          std::int32_t k, r, l;
          bool on = btcurrent(watched[w].cursor, &k, &r, &l);
          ASSERT_EQ(on, watched[w].target.has_value()) << "seed " << seed << " step " << step << " cursor " << w;
          if (on) {
            ASSERT_EQ(Entry(k, r), *watched[w].target) << "seed " << seed << " step " << step << " cursor " << w;
          }
        }
        if (step % 1000 == 0) {
          std::string problem;
          std::vector<Entry> all = CheckTree(ix_, &problem);
          ASSERT_EQ(problem, "") << "seed " << seed << " step " << step;
          ASSERT_EQ(all, Ordered(model)) << "seed " << seed << " step " << step;
          int depth = 0;
          for (std::int32_t n = 1; ReadNode(ix_, n).branch; n = ReadNode(ix_, n).Link(0)) ++depth;
          maxDepthSeen = std::max(maxDepthSeen, depth);
        }
      }
      std::string problem;
      ASSERT_EQ(CheckTree(ix_, &problem), Ordered(model)) << "seed " << seed << " after a phase";
      ASSERT_EQ(problem, "") << "seed " << seed;
      ASSERT_EQ(Forward(ix_), Ordered(model)) << "seed " << seed;
      // Backwards from past the end.
      BTreeCursor* back = btfind(ix_, INT32_MAX, INT32_MAX, nullptr);
      std::vector<Entry> reversed;
      std::int32_t k, r, l;
      while (btprev(back, &k, &r, &l)) reversed.push_back({k, r});
      btfreecursor(back);
      std::reverse(reversed.begin(), reversed.end());
      ASSERT_EQ(reversed, Ordered(model)) << "seed " << seed;
    }
    EXPECT_GE(maxDepthSeen, 2) << "the tree should have grown to three levels";
    for (Watched& w : watched) btfreecursor(w.cursor);
  }
}

}  // namespace
