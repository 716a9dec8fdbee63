#pragma once

// An X server of the test's own, which stays up between its clients (by default it resets when
// the last one leaves, refusing the next meanwhile); the name (":N") is empty when Xvfb could
// not be started.

#include "tests/support/ServerProcess.h"

#include <QByteArray>

namespace tunelet::testing {

class PrivateDisplay {
public:
    PrivateDisplay()
        : server_(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("640x480x24")}) {
        if (!server_.firstLine().isEmpty()) {
            name_ = ':' + server_.firstLine();
        }
    }

    const QByteArray& name() const { return name_; }

private:
    ServerProcess server_;
    QByteArray name_;
};

} // namespace tunelet::testing
