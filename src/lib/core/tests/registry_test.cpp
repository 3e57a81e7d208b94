// The object model: type ids, the prototype registry and its life with the libraries that
// hold it.
#include "lib/core/qvobj.h"

#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// This program holds the registry, as a program that links a library holding one does:
// the prototypes the library registered while it loaded (spans, geometry, currency) stay
// for every test. A test that ends the registry (or leaves prototypes of its own in it)
// runs in a child process that first lets go of this hold.
const qvRegistryMgr g_programHoldsTheRegistry;

template <class Body>
void InOwnProcess(Body body) {
  EXPECT_EXIT(
      {
        qvObj::RegistryRemoveRef();
        body();
        // _exit: the child must not run the destructors of the parent's statics (which
        // remove the temporary files other tests use).
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

class Proto : public qvArchObj {
 public:
  Proto(uint16_t id, int tag) : id_(id), tag_(tag) {}
  qvObj* NewInstance() const override { return new Proto(id_, 0); }
  uint16_t Type() const override { return id_; }
  void Deserialize(qvStreamFile*) override {}
  int tag() const { return tag_; }

 private:
  uint16_t id_;
  int tag_;
};

class Plain : public qvObj {
 public:
  qvObj* NewInstance() const override { return new Plain(); }
  uint16_t Type() const override { return 1; }
};

TEST(QvObj, RegistryOrderAndFirstRegistered) {
  InOwnProcess([] {
    qvRegistryMgr holder;
    Proto p20(20, 1), p10(10, 2), p30(30, 3), again(20, 4);
    for (const Proto* p : {&p20, &p10, &p30, &again}) qvObj::Register(p);
    EXPECT_EQ(qvObj::RegistryLookup(25), nullptr);
    EXPECT_EQ(qvObj::RegistryLookup(10), &p10);
    EXPECT_EQ(qvObj::RegistryLookup(20), &p20);  // the first of two under one id
    EXPECT_EQ(qvObj::RegistryLookup(30), &p30);
  });
}

TEST(QvObj, RegistryEndsWithItsLastHolder) {
  InOwnProcess([] {
    Proto p(40, 1);
    {
      qvRegistryMgr holder;
      qvObj::Register(&p);
      EXPECT_EQ(qvObj::RegistryLookup(40), &p);
    }
    EXPECT_EQ(qvObj::RegistryLookup(40), nullptr);
    qvRegistryMgr holder;
    qvObj::Register(&p);  // a new, empty registry
    EXPECT_EQ(qvObj::RegistryLookup(40), &p);
  });
}

TEST(QvObj, DerivationIds) {
  Proto archivable(50, 0);
  Plain plain;
  EXPECT_EQ(archivable.IsDerivedFrom(16445), 1);
  EXPECT_EQ(plain.IsDerivedFrom(16445), 1);
  EXPECT_EQ(archivable.IsDerivedFrom(16447), 1);
  EXPECT_EQ(plain.IsDerivedFrom(16447), 0);
  EXPECT_EQ(archivable.hashcode(), reinterpret_cast<intptr_t>(&archivable));
}

// A plug-in holds the registry while it is loaded: opened, its prototype is found; closed,
// the registry has ended.
TEST(QvObj, PluginKeepsAndEndsTheRegistry) {
  InOwnProcess([] {
    constexpr uint16_t kPluginType = 0x7E01;
    void* plugin = dlopen(QV_PLUGIN_CURRENT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto prototype = reinterpret_cast<const void* (*)()>(dlsym(plugin, "qvTestPluginPrototype"));
    ASSERT_NE(prototype, nullptr);
    const qvObj* found = qvObj::RegistryLookup(kPluginType);
    EXPECT_EQ(found, prototype());
    ASSERT_NE(found, nullptr);
    qvObj* made = found->NewInstance();
    EXPECT_EQ(made->Type(), kPluginType);
    delete made;
    dlclose(plugin);
    EXPECT_EQ(qvObj::RegistryLookup(kPluginType), nullptr);
  });
}

}  // namespace
