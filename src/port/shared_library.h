// Shared libraries loaded when first needed (dlopen), so that a program binds at start-up
// only what every run uses. The print spooler library, the image decoders and the
// barcode encoder pull in dozens of libraries of their own (TLS, Kerberos, D-Bus, WebP,
// ...); a job that prints to a file and draws no picture never loads them.
//
// A library is opened by the names its package installs (the soname first), and each
// caller keeps a table of the few functions it calls, filled once by LazyLibrary:
//
//   struct ZintApi { decltype(&ZBarcode_Create) create; ... };
//   const ZintApi* Zint(std::string& error) {
//     static auto* lib = new port::LazyLibrary<ZintApi>({"libzint.so.2.11"}, BindZint);
//     return lib->Get(error);
//   }
//
// A library that cannot be loaded, or lacks a function, gives nullptr and the loader's
// own text; the caller reports it as a numbered message and fails the step.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace port {

// One loaded library; unloaded when it goes.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the first of names that the dynamic loader finds, with every symbol bound at
  // once (a broken installation fails here, not in the middle of a job). False, with the
  // loader's text for the first name in error, when none loads.
  bool Open(const std::vector<std::string>& names, std::string& error);
  bool IsOpen() const { return handle_ != nullptr; }
  // The name that was loaded.
  const std::string& name() const { return name_; }

  // The address of a function of the library; nullptr, with the loader's text in error,
  // when it has none of that name.
  void* Find(const char* symbol, std::string& error) const;
  template <typename F>
  bool Bind(F*& function, const char* symbol, std::string& error) const {
    function = reinterpret_cast<F*>(Find(symbol, error));
    return function != nullptr;
  }

 private:
  void* handle_ = nullptr;
  std::string name_;
};

// Tests make a library look absent while one of these lives: Open fails for every name
// that begins with prefix ("libpng") as if the file were not installed, and
// LazyLibrary::Get fails for it even when the library is already loaded.
class ScopedLibraryRefusal {
 public:
  explicit ScopedLibraryRefusal(std::string prefix);
  ~ScopedLibraryRefusal();
  ScopedLibraryRefusal(const ScopedLibraryRefusal&) = delete;
  ScopedLibraryRefusal& operator=(const ScopedLibraryRefusal&) = delete;

 private:
  std::string prefix_;
};

// The loader's text for a refused name, or an empty text when it is not refused.
std::string RefusedLibraryText(std::string_view name);

// A library and its function table, loaded on the first Get from whichever thread asks
// first. Instances live for the process (tables may be used until it ends).
template <typename Api>
class LazyLibrary {
 public:
  // Fills the table from the loaded library; false with error when a function is missing.
  using Binder = bool (*)(const SharedLibrary& library, Api& api, std::string& error);

  LazyLibrary(std::initializer_list<std::string> names, Binder bind) : names_(names), bind_(bind) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The table, or nullptr with the reason in error.
  const Api* Get(std::string& error) {
    for (const std::string& name : names_) {
      if (std::string refused = RefusedLibraryText(name); !refused.empty()) {
        error = std::move(refused);
        return nullptr;
      }
    }
    std::call_once(once_, [this] {
      if (library_.Open(names_, error_) && bind_(library_, api_, error_)) ready_ = true;
    });
    if (!ready_) {
      error = error_;
      return nullptr;
    }
    return &api_;
  }
  // The name a message gives for the library: the one loaded, else the first tried.
  const std::string& name() const { return library_.IsOpen() ? library_.name() : names_.front(); }

 private:
  std::vector<std::string> names_;
  Binder bind_;
  std::once_flag once_;
  SharedLibrary library_;
  Api api_{};
  std::string error_;
  bool ready_ = false;
};

}  // namespace port
