#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

struct xcb_connection_t;

namespace Platform::Linux {

// The clients of the X server as its X-Resource extension names them.

// The connection Qt runs on; nothing where it runs on no X server.
xcb_connection_t* qtConnection();

// The process of the local client that holds the resource `id` (a window, say); nothing for a
// client over the network, or on a server without the extension. A client's ids go to the next
// client once it has gone: the answer holds for now only, and names the client that made a window
// only while the window is there.
std::optional<pid_t> clientProcess(xcb_connection_t* connection, std::uint32_t id);

// Whether the window `window` is there now.
bool windowExists(xcb_connection_t* connection, std::uint32_t window);
// Whether the window `window` is there now and shown on the screen.
bool windowShown(xcb_connection_t* connection, std::uint32_t window);

} // namespace Platform::Linux
