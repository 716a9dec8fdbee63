#include "texts/MessageBoxes.h"

#include "texts/ShownName.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tunelet {

void MessageBoxes::fatal(const QString& text, const QString& detail) {
    // Raised before the box is up: a close that comes while it waits must not write settings.
    fatalRaised_ = true;
    show(MessageBoxKind::Fatal, texts_[ErrorText::FatalCaption], text, texts_.reason(detail), [] {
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
    warningWithReasons(text, texts_.reason(detail));
}

void MessageBoxes::warningWithReasons(const QString& text, const QString& reasons) {
    show(MessageBoxKind::Warning, texts_[ErrorText::WarningCaption],
         text + QLatin1Char('\n') + texts_[ErrorText::MayWorkIncorrectly], reasons, {});
}

void MessageBoxes::error(const QString& text, const QString& detail, std::function<void()> closed) {
    show(MessageBoxKind::Error, QLatin1String(kApplicationTitle), texts_.reason(text),
         texts_.reason(detail), std::move(closed));
}

void MessageBoxes::show(MessageBoxKind kind, const QString& caption, const QString& text,
                        const QString& detail, std::function<void()> closed) {
    const QString& lengthMark = texts_[Text::NameLength];
    presenter_.present(kind, caption, BoundedLines(text, lengthMark),
                       BoundedLines(detail, lengthMark), std::move(closed));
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
        reasons.append(path.shown + QStringLiteral(": ") + texts_.reason(path.reason));
    }
    if (refused.size() > kMostNamesShown) {
        names.append(QStringLiteral("… (%1 in all)").arg(refused.size()));
    }
    warningWithReasons(texts_[ErrorText::FileNotLoaded].trimmed() + QLatin1Char('\n') +
                           names.join(QLatin1Char('\n')),
                       reasons.join(QLatin1Char('\n')));
}

} // namespace tunelet
