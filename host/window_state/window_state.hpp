#pragma once

// Everything the host needs to remember and restore its windows' geometry.
#include "window_state/start_placement.hpp"
#include "window_state/window_geometry.hpp"
#include "window_state/window_state_file.hpp"
#include "window_state/window_state_store.hpp"
