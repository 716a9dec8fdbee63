#pragma once

// A message bus of the test's own, so that nothing of the machine's session is touched; the
// address is empty when dbus-daemon could not be started.

#include "tests/support/ServerProcess.h"

#include <QString>

namespace tunelet::testing {

class PrivateBus {
public:
    PrivateBus()
        : daemon_(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")}),
          address_(QString::fromUtf8(daemon_.firstLine())) {}

    const QString& address() const { return address_; }

private:
    ServerProcess daemon_;
    QString address_;
};

} // namespace tunelet::testing
