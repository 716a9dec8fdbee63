#pragma once

// Files that reach the player from outside its dialogs: the command line, a later start, the
// media controls' OpenUri, a drop on the face. A playlist file among them stands for its
// entries, as a drop on the face has it: the list becomes those entries and the first plays.

#include <QStringList>

namespace tunelet {

class PlayerSession;

// The files as a drop on the face takes them: with a playlist among them the entries replace
// the list, else they go in after the current entry; either way the first of them plays.
void OpenDroppedFiles(PlayerSession& session, const QStringList& files);

// Files without a playlist go the outside tracks' way (after the current entry, waiting while
// a dialog is open); with one, they are taken as dropped once no dialog is open.
void OpenOutsideFiles(PlayerSession& session, const QStringList& files);

} // namespace tunelet
