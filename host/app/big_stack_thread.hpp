#pragma once
// Runs a function to completion on a fresh thread with a stack of a chosen size.
#include <cstddef>
#include <functional>

namespace tenvra::app {

// Returns false when the thread cannot be created; otherwise waits for `work` to finish.
bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace tenvra::app
