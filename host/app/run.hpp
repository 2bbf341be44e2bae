#pragma once

namespace tenvra::app {

// The whole program: start-up in order, the window's event loop, shutdown. Returns the exit status.
int run(int argc, char** argv);

}  // namespace tenvra::app
