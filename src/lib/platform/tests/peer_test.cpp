// Peers: two-way weak links, notification order and unlinking on destruction; plug-in objects.
#include "lib/platform/peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/platform/pnp.h"
#include "lib/platform/tests/raised_ids.h"

namespace {

// Records who told it what; optionally unlinks itself while being told.
class PeerListener : public qvPeerImpl {
 public:
  std::vector<std::pair<const qvObjImpl*, int>> heard;
  qvPeerImpl* unlinkFrom = nullptr;
  int doDelete() override { return 0; }  // owned by the test, not by handles
  void unreferenced() override { clearGuard(); }
  void updateFromPeer(qvObjWrap source, qvPeer::eEventType type, const qvString&, qvObjWrap) override {
    heard.emplace_back(source.getObjPtr(), type);
    if (unlinkFrom) unlinkFrom->removePeer(PeerOf(this));
  }
  static qvPeer PeerOf(PeerListener* l) { return qvPeer(qvObjWrap(l)); }
};

qvPeer P(PeerListener& l) { return PeerListener::PeerOf(&l); }

TEST(PeerList, AddIsIdempotentAndRemoveKeepsOrder) {
  PeerListener a, b, c;
  qvPeerList list;
  EXPECT_EQ(list.getLength(), 0u);
  qvPeer pa = P(a), pb = P(b), pc = P(c);
  EXPECT_EQ(list.add(pa), 0u);
  EXPECT_EQ(list.add(pb), 1u);
  EXPECT_EQ(list.add(pa), 0u);
  EXPECT_EQ(list.add(pc), 2u);
  EXPECT_EQ(list.getLength(), 3u);
  EXPECT_TRUE(list.item(5).isNull());
  EXPECT_EQ(list.remove(pa), 1);
  EXPECT_EQ(list.remove(pa), 0);
  ASSERT_EQ(list.getLength(), 2u);
  EXPECT_EQ(list.item(0), pb);
  EXPECT_EQ(list.item(1), pc);
  EXPECT_EQ(list.remove(1u), 1);
  EXPECT_EQ(list.remove(4u), 0);
  EXPECT_EQ(list.getNext().getLength(), 0u);
  EXPECT_EQ(RaisedIds([&] { list.getNext().getNext(); }), std::vector<int>{16986});
}

TEST(Peer, HandleChecksAndNullPeer) {
  EXPECT_TRUE(qvPeer(qvObjWrap()).isNull());
  qvObjWrap text(new qvStrWrapperImpl(qvString(u"x")));
  EXPECT_EQ(RaisedIds([&] { qvPeer p(text); }), std::vector<int>{16985});
  EXPECT_EQ(RaisedIds([&] { qvPeerList l(text); }), std::vector<int>{16985});
  qvPeer none;
  EXPECT_EQ(RaisedIds([&] { none.getPeerList(); }), std::vector<int>{16986});
}

TEST(Peer, NotifiesInOrderAndDestructionUnlinksEverywhere) {
  PeerListener s1, s2, p1, p2;
  auto victim = std::make_unique<PeerListener>();
  P(s1).addPeer(P(*victim));
  P(s2).addPeer(P(*victim));
  P(*victim).addPeer(P(p1));
  P(*victim).addPeer(P(p2));
  P(s1).addPeer(P(p1));
  victim->notifyPeer(qvPeer::kChildAdded, qvString(u"x"), qvObjWrap());
  ASSERT_EQ(p1.heard.size(), 1u);
  EXPECT_EQ(p1.heard[0].first, victim.get());
  EXPECT_EQ(p1.heard[0].second, 2);
  EXPECT_EQ(p2.heard.size(), 1u);
  victim.reset();
  EXPECT_EQ(P(s1).getPeerList().getLength(), 1u);
  EXPECT_EQ(P(s2).getPeerList().getLength(), 0u);
  s1.notifyPeer(qvPeer::kDataChanged, qvString(), qvObjWrap());
  EXPECT_EQ(p1.heard.size(), 2u);
}

TEST(Peer, APeerThatUnlinksItselfDoesNotCutTheWalkShort) {
  PeerListener src, first, second;
  P(src).addPeer(P(first));
  P(src).addPeer(P(second));
  first.unlinkFrom = &src;
  src.notifyPeer(qvPeer::kAttributeChanged, qvString(), qvObjWrap());
  EXPECT_EQ(first.heard.size(), 1u);
  EXPECT_EQ(second.heard.size(), 1u);
  EXPECT_EQ(src.getPeerList().getLength(), 1u);
}

TEST(Peer, OneLinkThenSeveralThenOneAgain) {
  PeerListener src, a, b;
  EXPECT_FALSE(src.hasPeers());
  EXPECT_TRUE(src.firstPeer().isNull());
  P(src).addPeer(P(a));
  P(src).addPeer(P(a));
  EXPECT_TRUE(src.hasPeers());
  EXPECT_EQ(src.firstPeer(), P(a));
  EXPECT_EQ(src.getPeerList().getLength(), 1u);
  P(src).addPeer(P(b));
  qvPeerList both = src.getPeerList();
  ASSERT_EQ(both.getLength(), 2u);
  EXPECT_EQ(both.item(0), P(a));
  EXPECT_EQ(both.item(1), P(b));
  P(src).removePeer(P(a));
  EXPECT_EQ(src.firstPeer(), P(b));
  src.notifyPeer(qvPeer::kDataChanged, qvString(), qvObjWrap());
  EXPECT_TRUE(a.heard.empty());
  EXPECT_EQ(b.heard.size(), 1u);
  P(src).removePeer(P(b));
  EXPECT_FALSE(src.hasPeers());
  src.notifyPeer(qvPeer::kDataChanged, qvString(), qvObjWrap());
  EXPECT_EQ(b.heard.size(), 1u);
}

TEST(Peer, ThePeerListIsACopy) {
  PeerListener src, a, b;
  P(src).addPeer(P(a));
  qvPeerList list = src.getPeerList();
  qvPeer pb = P(b);
  list.add(pb);
  EXPECT_EQ(list.getLength(), 2u);
  EXPECT_EQ(src.getPeerList().getLength(), 1u);
  src.notifyPeer(qvPeer::kOther, qvString(), qvObjWrap());
  EXPECT_TRUE(b.heard.empty());
}

TEST(Peer, DestructionUnlinksASingleLinkBothWays) {
  PeerListener src, dst;
  auto victim = std::make_unique<PeerListener>();
  P(src).addPeer(P(*victim));
  P(*victim).addPeer(P(dst));
  victim.reset();
  EXPECT_FALSE(src.hasPeers());
  src.notifyPeer(qvPeer::kChildRemoved, qvString(), qvObjWrap());
  // The victim left dst's notifiers too: dst, going at the end, finds nobody to unlink.
  P(src).addPeer(P(dst));
  src.notifyPeer(qvPeer::kChildRemoved, qvString(), qvObjWrap());
  ASSERT_EQ(dst.heard.size(), 1u);
  EXPECT_EQ(dst.heard[0].first, &src);
}

TEST(Peer, CopyIsLinkedWithNobody) {
  PeerListener a, b;
  P(a).addPeer(P(b));
  PeerListener copy(b);
  EXPECT_EQ(copy.getPeerList().getLength(), 0u);
  a.removePeer(P(b));
  EXPECT_EQ(a.getPeerList().getLength(), 0u);
}

// Linking by identity takes a short road for the first link each way and for undoing the
// only one: a table of links made and undone among four objects, where the short road
// applies and where it must not (a second peer, a second notifier, a link already there,
// an object linked with itself), gives after each step the lists the handle calls give,
// and every object can end in any order with nothing left pointing at it.
TEST(Peer, LinksByIdentityMatchTheHandleCalls) {
  struct Step {
    char op;  // '+' link, '-' unlink
    int from, to;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> endOrder;
  } cases[] = {
      {.name = "one link made and undone", .steps = {{'+', 0, 1}, {'-', 0, 1}, {'+', 0, 1}}, .endOrder = {0, 1, 2, 3}},
      {.name = "a second peer, then the first undone",
       .steps = {{'+', 0, 1}, {'+', 0, 2}, {'-', 0, 1}, {'-', 0, 2}, {'+', 0, 2}},
       .endOrder = {2, 0, 1, 3}},
      {.name = "a second notifier of one peer",
       .steps = {{'+', 0, 1}, {'+', 2, 1}, {'-', 0, 1}, {'+', 0, 1}, {'-', 2, 1}},
       .endOrder = {1, 3, 0, 2}},
      {.name = "a link made twice, undone twice, undone where there is none",
       .steps = {{'+', 0, 1}, {'+', 0, 1}, {'-', 0, 1}, {'-', 0, 1}, {'-', 1, 0}, {'-', 2, 3}},
       .endOrder = {3, 2, 1, 0}},
      {.name = "linked with itself and with another",
       .steps = {{'+', 0, 0}, {'+', 0, 1}, {'+', 1, 0}, {'-', 0, 0}, {'+', 3, 3}},
       .endOrder = {0, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    // The same steps on two sets of objects: by identity, and through handles.
    std::vector<std::unique_ptr<PeerListener>> byId, byHandle;
    for (int i = 0; i < 4; ++i) {
      byId.push_back(std::make_unique<PeerListener>());
      byHandle.push_back(std::make_unique<PeerListener>());
    }
    for (size_t s = 0; s < c.steps.size(); ++s) {
      const Step& step = c.steps[s];
      qvPeer to = P(*byHandle[step.to]);
      if (step.op == '+') {
        byId[step.from]->addPeerObject(byId[step.to].get());
        byHandle[step.from]->addPeer(to);
      } else {
        byId[step.from]->removePeerObject(byId[step.to].get());
        byHandle[step.from]->removePeer(to);
      }
      for (int i = 0; i < 4; ++i) {
        qvPeerList mine = byId[i]->getPeerList(), theirs = byHandle[i]->getPeerList();
        ASSERT_EQ(mine.getLength(), theirs.getLength()) << c.name << ", step " << s << ", object " << i;
        for (unsigned k = 0; k < mine.getLength(); ++k) {
          // The same position in each set: the k-th peer is object number j of both.
          int j = 0, jj = 0;
          while (j < 4 && mine.item(k).getObjPtr() != byId[j].get()) ++j;
          while (jj < 4 && theirs.item(k).getObjPtr() != byHandle[jj].get()) ++jj;
          EXPECT_EQ(j, jj) << c.name << ", step " << s << ", object " << i << ", peer " << k;
        }
      }
    }
    // Each end unlinks the object from the others' lists; the sanitizers see any pointer
    // left behind when the others are told afterwards.
    for (int gone : c.endOrder) {
      byId[gone].reset();
      for (auto& other : byId)
        if (other) other->notifyPeer(qvPeer::kDataChanged, qvString(), qvObjWrap());
    }
  }
}

struct FinalReleaseCounter : qvPnpNotifyObj {
  int released = 0;
  void PnpFinalRelease() override { ++released; }
};

struct PnpPlugin : qvPnpObj {
  qvObj* NewInstance() const override { return new PnpPlugin(); }
  uint16_t Type() const override { return 0x7E42; }
  void PnpSetup() override {}
  void PnpCleanup() override {}
};

TEST(PnpObj, FinalReleaseRunsOnceWhenAttached) {
  FinalReleaseCounter c;
  { PnpPlugin quiet; }
  {
    PnpPlugin p;
    p.PnpAttachNotifyObj(&c);
  }
  EXPECT_EQ(c.released, 1);
}

}  // namespace
