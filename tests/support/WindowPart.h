#pragma once

// A window's part, reached by the object name the window gives it, as a person would point at
// it: the windows keep no accessor for every child just for the tests.

#include <QByteArray>
#include <QLatin1String>
#include <QWidget>

namespace tunelet::testing {

template <typename Part = QWidget> Part& WindowPart(const QWidget& window, const char* name) {
    Part* part = window.findChild<Part*>(QLatin1String(name));
    if (!part) {
        qFatal("the window has no part named %s", name);
    }
    return *part;
}

} // namespace tunelet::testing
