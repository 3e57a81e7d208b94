#include "port/shared_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace port {

namespace {

// Name prefixes that tests made look absent. Read on every Get: outside tests the list
// is empty and the flag spares the lock.
struct Refusals {
  std::atomic<bool> any{false};
  std::mutex mutex;
  std::vector<std::string> prefixes;
};

Refusals& LibraryRefusals() {
  static Refusals refusals;
  return refusals;
}

// dlerror's text, which it forgets once read; a stand-in when it has none.
std::string TakeLoaderError(std::string_view fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

ScopedLibraryRefusal::ScopedLibraryRefusal(std::string prefix) : prefix_(std::move(prefix)) {
  Refusals& r = LibraryRefusals();
  std::lock_guard lock(r.mutex);
  r.prefixes.push_back(prefix_);
  r.any = true;
}

ScopedLibraryRefusal::~ScopedLibraryRefusal() {
  Refusals& r = LibraryRefusals();
  std::lock_guard lock(r.mutex);
  // One entry per refusal, so that nested refusals of one prefix unwind in turn.
  if (auto it = std::find(r.prefixes.begin(), r.prefixes.end(), prefix_); it != r.prefixes.end()) r.prefixes.erase(it);
  r.any = !r.prefixes.empty();
}

std::string RefusedLibraryText(std::string_view name) {
  Refusals& r = LibraryRefusals();
  if (!r.any) return {};
  std::lock_guard lock(r.mutex);
  if (std::none_of(r.prefixes.begin(), r.prefixes.end(), [&](const std::string& p) { return name.starts_with(p); }))
    return {};
  // The loader's own wording for a library that is not installed.
  return std::string(name) + ": cannot open shared object file: No such file or directory";
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
  }
  return *this;
}

bool SharedLibrary::Open(const std::vector<std::string>& names, std::string& error) {
  std::string first;
  for (const std::string& name : names) {
    std::string text = RefusedLibraryText(name);
    if (text.empty()) {
      // RTLD_LOCAL: the library's symbols serve only the lookups made through this handle.
      if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); h != nullptr) {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = h;
        name_ = name;
        return true;
      }
      text = TakeLoaderError(name + ": cannot be loaded");
    }
    if (first.empty()) first = std::move(text);
  }
  error = first.empty() ? "no library name given" : std::move(first);
  return false;
}

void* SharedLibrary::Find(const char* symbol, std::string& error) const {
  if (handle_ == nullptr) {
    error = std::string(symbol) + ": no library loaded";
    return nullptr;
  }
  // A function's address is never null, so null with a text is the only failure; the
  // text left from an earlier call is cleared first.
  dlerror();
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) error = TakeLoaderError(name_ + ": undefined symbol: " + symbol);
  return address;
}

}  // namespace port
