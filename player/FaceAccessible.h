#pragma once

// The face as a screen reader sees it: a panel named for the program with the track's name as
// its description, one push button for each skin button (named in the interface language,
// unavailable while greyed, pressed while lit, with the press action of a click) and the two
// gauges as one progress bar of the per cent played. The face announces its changes itself.

class QAccessibleInterface;
class QObject;
class QString;

namespace tunelet {

// For QAccessible::installFactory: the face's interface, none for any other object.
QAccessibleInterface* FaceAccessibleFactory(const QString& className, QObject* object);

// Installs the factory once, however often it is called; each face calls it.
void InstallFaceAccessibility();

} // namespace tunelet
