#pragma once

// A server a test starts for itself, which names where it listens on the first line it writes
// (an address, a display's number); the line is empty when the server could not be started.
// The server ends with the object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tunelet::testing {

class ServerProcess {
public:
    ServerProcess(const QString& program, const QStringList& arguments) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start();
        if (!process_.waitForStarted(kWaitMs)) {
            return;
        }
        while (!process_.canReadLine() && process_.waitForReadyRead(kWaitMs)) {
        }
        firstLine_ = process_.readLine().trimmed();
    }
    ~ServerProcess() {
        process_.terminate();
        process_.waitForFinished(kWaitMs);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const QByteArray& firstLine() const { return firstLine_; }

private:
    static constexpr int kWaitMs = 10000;

    QProcess process_;
    QByteArray firstLine_;
};

} // namespace tunelet::testing
