#include "core/MessageBoxes.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tunelet {

void MessageBoxes::fatal(const QString& text, const QString& detail) {
    // Raised before the box is up: a close that comes while it waits must not write settings.
    fatalRaised_ = true;
    presenter_.present(MessageBoxKind::Fatal, texts_[ErrorText::FatalCaption], text, detail, [] {
        // Before the message loop runs, a queued exit ends the loop as soon as it starts. Outside
        // any loop (events processed by hand) there is nothing to end.
        QTimer::singleShot(0, [] {
            if (QThread::currentThread()->loopLevel() > 0) {
                QCoreApplication::exit(kFatalExitStatus);
            }
        });
    });
}

void MessageBoxes::warning(const QString& text, const QString& detail) {
    presenter_.present(MessageBoxKind::Warning, texts_[ErrorText::WarningCaption],
                       text + QLatin1Char('\n') + texts_[ErrorText::MayWorkIncorrectly], detail,
                       {});
}

void MessageBoxes::error(const QString& text, const QString& detail, std::function<void()> closed) {
    presenter_.present(MessageBoxKind::Error, QLatin1String(kApplicationTitle), text, detail,
                       std::move(closed));
}

namespace {

// A box of a thousand lines can't be read; the detail still lists them all.
constexpr qsizetype kMostNamesShown = 10;

} // namespace

void MessageBoxes::warnOfRefused(const QList<RefusedPath>& refused) {
    if (refused.isEmpty()) {
        return;
    }
    QStringList names;
    QStringList reasons;
    for (const RefusedPath& path : refused) {
        if (names.size() < kMostNamesShown) {
            names.append(path.shown);
        }
        reasons.append(path.shown + QStringLiteral(": ") + path.reason);
    }
    if (refused.size() > kMostNamesShown) {
        names.append(QStringLiteral("… (%1 in all)").arg(refused.size()));
    }
    warning(texts_[ErrorText::FileNotLoaded].trimmed() + QLatin1Char('\n') +
                names.join(QLatin1Char('\n')),
            reasons.join(QLatin1Char('\n')));
}

} // namespace tunelet
