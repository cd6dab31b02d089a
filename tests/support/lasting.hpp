#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace vv::testing {

// A new `T` that lives until the process ends, for tasks that may outlive the test that started
// them. It is never freed but stays reachable, so the leak checker does not count it.
template <class T, class... Args>
T* lasting(Args&&... args) {
  static std::mutex mutex;
  static auto* const kept = new std::vector<T*>;
  T* made = new T(std::forward<Args>(args)...);
  std::lock_guard lock(mutex);
  kept->push_back(made);
  return made;
}

}  // namespace vv::testing
