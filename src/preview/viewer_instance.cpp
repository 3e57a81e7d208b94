/*
 * Keeps one running instance a user and lets a later start call the first one forward. Take must
 * get the lock before Serve can listen, and AskRunningToShow is the later start's side of the
 * exchange. Lock and socket share one base path, so both starts must resolve the same runtime
 * directory.
 */
#include "preview/viewer_instance.h"

#include <cerrno>
#include <filesystem>

#include "preview/viewer_files.h"

namespace preview {

namespace {

std::string Base() { return UserRuntimeDir() + "/Vorlane_QvPrintPreview"; }

}  // namespace

std::string SingleInstance::LockPath() { return Base() + ".lock"; }

std::optional<SingleInstance> SingleInstance::Take(int& error) {
  error = MakeUserDirectory(UserRuntimeDir());
  if (error != 0) return std::nullopt;
  // Cleared so that an older errno is not taken for the reason of a failed Acquire; EIO fills in
  // when none was set.
  errno = 0;
  auto lock = port::FileLock::Acquire(LockPath(), 0);
  if (!lock) {
    error = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
  return SingleInstance(std::move(*lock));
}

SingleInstance::SingleInstance(SingleInstance&& o) noexcept
    : lock_(std::move(o.lock_)), listener_(std::move(o.listener_)), stop_(std::move(o.stop_)),
      thread_(std::move(o.thread_)) {}

SingleInstance::~SingleInstance() {
  // A moved-from object has no flag. Joining here ends the thread's use of listener_ before that
  // member is destroyed.
  if (stop_) *stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool SingleInstance::Serve(std::function<void()> onShow) {
  int error = 0;
  auto listener = port::LocalListener::Listen(Base(), error);
  if (!listener) return false;
  listener_.emplace(std::move(*listener));
  thread_ = std::thread([this, onShow = std::move(onShow)] {
    while (!*stop_) {
      int error = 0;
      auto peer = listener_->Accept(200, error);
      if (!peer || !peer->PeerIsSameUser()) continue;
      char request[16];
      const long n = peer->Read(request, sizeof request, 2000, error);
      if (n >= 4 && std::string_view(request, 4) == "show") onShow();
    }
  });
  return true;
}

bool AskRunningToShow() {
  int error = 0;
  auto peer = port::LocalSocket::Connect(Base(), 2000, error);
  return peer && peer->Write("show\n", 2000, error);
}

}  // namespace preview
