# Picks the host's platform backend (a folder under host/platform/) by the system the host is
# built for; included before any library is looked for, so an unsupported system hears it first.
set(TENVRA_PLATFORM "" CACHE STRING "Platform backend of the host (gtk); empty: chosen by the operating system")
set(TENVRA_PLATFORM_SELECTED ${TENVRA_PLATFORM})
if(NOT TENVRA_PLATFORM_SELECTED)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(TENVRA_PLATFORM_SELECTED gtk)
  elseif(APPLE)
    message(FATAL_ERROR "Tenvra's host has no macOS platform backend yet (Cocoa + WKWebView, to live in "
                        "host/platform/cocoa/). It builds on Linux with GTK 3 + WebKitGTK 4.1; "
                        "-DTENVRA_PLATFORM=gtk tries that backend here.")
  else()
    message(FATAL_ERROR "Tenvra's host has no platform backend for ${CMAKE_SYSTEM_NAME} yet. It builds on Linux "
                        "with GTK 3 + WebKitGTK 4.1; -DTENVRA_PLATFORM=gtk tries that backend here.")
  endif()
endif()
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/${TENVRA_PLATFORM_SELECTED}/CMakeLists.txt)
  message(FATAL_ERROR "No platform backend named '${TENVRA_PLATFORM_SELECTED}' in host/platform/.")
endif()
message(STATUS "Host platform backend: ${TENVRA_PLATFORM_SELECTED}")
