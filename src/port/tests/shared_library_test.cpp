// Libraries loaded when first needed: the first name that loads wins, the loader's own
// text says why none did or which function is missing, a table is bound once whatever
// the number of threads asking, and a test refusal hides even a library already loaded.
#include "port/shared_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using port::LazyLibrary;
using port::SharedLibrary;

// Each row opens a new SharedLibrary with an empty error string, so nothing left by an earlier row
// can make a later one pass.
TEST(SharedLibrary, OpenTakesTheFirstNameThatLoads) {
  struct Case {
    std::vector<std::string> names;
    const char* loaded;  // nullptr: none loads
    const char* error;   // part of the error text
  } cases[] = {
      {.names = {"libm.so.6"}, .loaded = "libm.so.6", .error = ""},
      {.names = {"libqv-absent.so.1", "libm.so.6"}, .loaded = "libm.so.6", .error = ""},
      {.names = {"libqv-absent.so.1", "libqv-absent.so.2"}, .loaded = nullptr,
       .error = "libqv-absent.so.1: cannot open shared object file"},
      {.names = {}, .loaded = nullptr, .error = "no library name given"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SharedLibrary lib;
    std::string error;
    const bool opened = lib.Open(cases[i].names, error);
    EXPECT_EQ(opened, cases[i].loaded != nullptr) << "case " << i << ": " << error;
    EXPECT_EQ(lib.IsOpen(), opened) << "case " << i;
    if (opened) {
      EXPECT_EQ(lib.name(), cases[i].loaded) << "case " << i;
    }
    // Searching for an empty string finds it at 0, so rows that should load pass here whatever the
    // text is. The row with two absent names requires the first name's failure to be in the text.
    EXPECT_NE(error.find(cases[i].error), std::string::npos) << "case " << i << ": " << error;
  }
}

TEST(SharedLibrary, FindNamesTheMissingFunction) {
  SharedLibrary lib;
  std::string error;
  ASSERT_TRUE(lib.Open({"libm.so.6"}, error)) << error;
  double (*cosine)(double) = nullptr;
  EXPECT_FALSE(lib.Find("qv_no_such_function", error));
  EXPECT_NE(error.find("qv_no_such_function"), std::string::npos) << error;
  // The failed lookup's text does not linger into the next one.
  ASSERT_TRUE(lib.Bind(cosine, "cos", error));
  EXPECT_EQ(cosine(0.0), 1.0);

  // The move hands the open library over: the new object still finds functions, while the old one
  // reports closed and fails its lookups.
  SharedLibrary moved = std::move(lib);
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_TRUE(moved.Find("sin", error));
  EXPECT_FALSE(lib.Find("sin", error));
}

struct MathApi {
  double (*cosine)(double);
};
std::atomic<int> g_mathBinds{0};
bool BindMath(const SharedLibrary& lib, MathApi& api, std::string& error) {
  ++g_mathBinds;
  return lib.Bind(api.cosine, "cos", error);
}
bool BindMissing(const SharedLibrary& lib, MathApi& api, std::string& error) {
  return lib.Bind(api.cosine, "qv_no_such_function", error);
}

TEST(LazyLibrary, BindsOnceForEveryThread) {
  // The counter is global and another test binds through BindMath too, so it is set back before
  // counting.
  g_mathBinds = 0;
  LazyLibrary<MathApi> lib({"libqv-absent.so.1", "libm.so.6"}, BindMath);
  // Sized before the threads start, because each thread writes its own element through a
  // reference; growing the vector before the joins would leave those references dangling.
  std::vector<const MathApi*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& s : seen)
    threads.emplace_back([&lib, &s] {
      std::string error;
      s = lib.Get(error);
    });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const MathApi* s : seen) EXPECT_EQ(s, seen[0]);
  // Eight calls to Get but one run of BindMath: the threads share one table and do not bind again.
  EXPECT_EQ(g_mathBinds, 1);
  EXPECT_EQ(lib.name(), "libm.so.6");
  EXPECT_EQ(seen[0]->cosine(0.0), 1.0);
}

TEST(LazyLibrary, AMissingFunctionFailsEveryGet) {
  LazyLibrary<MathApi> lib({"libm.so.6"}, BindMissing);
  // The second round shows that the failure is reported again, with its text written into a new,
  // empty string.
  for (int i = 0; i < 2; ++i) {
    std::string error;
    EXPECT_EQ(lib.Get(error), nullptr) << "get " << i;
    EXPECT_NE(error.find("qv_no_such_function"), std::string::npos) << "get " << i << ": " << error;
  }
}

TEST(LazyLibrary, ARefusalHidesALoadedLibraryWhileItLasts) {
  LazyLibrary<MathApi> lib({"libm.so.6"}, BindMath);
  std::string error;
  ASSERT_NE(lib.Get(error), nullptr) << error;
  {
    // The refusal is given only part of a name, yet it stops "libm.so.6"; "libc.so.6" does not
    // contain it and still opens.
    port::ScopedLibraryRefusal refused("libm");
    error.clear();
    EXPECT_EQ(lib.Get(error), nullptr);
    EXPECT_EQ(error, "libm.so.6: cannot open shared object file: No such file or directory");
    SharedLibrary other;
    EXPECT_FALSE(other.Open({"libm.so.6"}, error));
    // Another library is not affected.
    EXPECT_TRUE(other.Open({"libc.so.6"}, error)) << error;
  }
  // The same object gives its table again once the refusal has gone out of scope.
  EXPECT_NE(lib.Get(error), nullptr) << error;
}

}  // namespace
