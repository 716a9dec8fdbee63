#pragma once

// A folder only its user may enter, checked on the folder itself rather than on a path that
// could be swapped for a link between the check and the use.

#include "files/FileDescriptor.h"

#include <QByteArray>

namespace tunelet {

enum class PrivateFolderUse {
    CheckOnly,    // someone else's folder to use as it is (the desktop's runtime folder)
    MakeOrTighten // our own: made when missing, closed to others when it was open to them
};

// Opens `folder` when it is a real folder (not a link) of the user's own that others can't
// enter; answers its descriptor, invalid otherwise.
FileDescriptor OpenPrivateFolder(const QByteArray& folder, PrivateFolderUse use);

} // namespace tunelet
