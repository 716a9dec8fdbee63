#pragma once

// An atom of the X server by its name, for the few window properties Qt does not set itself.

#include <xcb/xcb.h>

namespace tunelet {

// XCB_ATOM_NONE when the server does not answer.
[[nodiscard]] xcb_atom_t InternedAtom(xcb_connection_t* connection, const char* name);

} // namespace tunelet
