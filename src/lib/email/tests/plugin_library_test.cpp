// The plug-in library state behind QvGetPnpObj: one environment, the first handler kept,
// the unload sequence.
#include "lib/email/tests/em_test_support.h"
#include "lib/platform/qvprefhandler.h"

namespace {

// Records creation, cleanup and deletion as texts in one shared list, so that a test can compare
// the whole unload sequence at once. EventHandler and EventEnv append to it from their
// constructors, destructors and PnpCleanup.
std::vector<std::string> events;

class EventHandler : public qvIniPrefHandler {
 public:
  explicit EventHandler(const char* name) : qvIniPrefHandler(""), name_(name) {}
  ~EventHandler() override { events.push_back(std::string("delete ") + name_); }

 private:
  std::string name_;
};

class EventEnv : public EmTestEnv {
 public:
  explicit EventEnv(qvPrefHandler* handler) : handler_(handler) { events.push_back("create"); }
  ~EventEnv() override { events.push_back("delete env"); }
  void PnpCleanup() override {
    events.push_back("cleanup");
    EmTestEnv::PnpCleanup();
  }
  qvPrefHandler* handler_;
};

TEST(EmPlugInLibrary, OneEnvironmentFirstHandlerKeptUnloadInOrder) {
  events.clear();
  // On the heap because the library deletes the handler it keeps. The second one is refused and
  // stays on the stack; its own delete event comes only after the list has been compared.
  auto* first = new EventHandler("first");
  EventHandler second("second");
  {
    qvPrefHandler* handler = nullptr;
    qvPnpDllImpl<EventEnv> factory(handler);
    // Declared last, so it is destroyed first at the end of the block, while the factory and the
    // handler variable still exist.
    qvEmPlugInLibrary library(&factory, handler);
    qvPnpObj* a = library.GetPnpObj(first);
    qvPnpObj* b = library.GetPnpObj(&second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<EventEnv*>(a)->handler_, first);
    EXPECT_EQ(handler, first);
    a->PnpSetup();
    EXPECT_EQ(qvEmEnv::Default(), a);
  }
  EXPECT_EQ(qvEmEnv::Default(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"create", "cleanup", "delete env", "delete first"}));
}

TEST(EmPlugInLibrary, NoFactoryGivesNothing) {
  qvPrefHandler* handler = nullptr;
  qvEmPlugInLibrary library(nullptr, handler);
  EXPECT_EQ(library.GetPnpObj(nullptr), nullptr);
}

}  // namespace
