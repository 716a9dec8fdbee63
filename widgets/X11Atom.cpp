/*
 * Asks the X server for an atom by name, waiting for its answer; a name the server does not know
 * yet is created.
 */
#include "widgets/X11Atom.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace tunelet {

xcb_atom_t InternedAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    // The reply is the caller's to free; null is allowed.
    std::free(reply);
    return atom;
}

} // namespace tunelet
