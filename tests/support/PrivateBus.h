#pragma once

// A message bus of the test's own, so that nothing of the machine's session is touched; the
// address is empty when dbus-daemon could not be started.

#include <QProcess>
#include <QString>

namespace tunelet::testing {

class PrivateBus {
public:
    PrivateBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(kWaitMs)) {
            return;
        }
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kWaitMs)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(kWaitMs);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

private:
    static constexpr int kWaitMs = 5000;

    QProcess daemon_;
    QString address_;
};

} // namespace tunelet::testing
