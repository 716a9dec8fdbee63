#include "support/MessageBoxes.h"

#include "support/LangUnit.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace tunelet {

namespace {

class StandardErrorPresenter final : public MessageBoxPresenter {
public:
    void present(MessageBoxKind, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }
};

MessageBoxPresenter* installedPresenter = nullptr;
bool fatalErrorRaised = false;

MessageBoxPresenter& presenter() {
    static StandardErrorPresenter fallback;
    return installedPresenter ? *installedPresenter : fallback;
}

} // namespace

void SetMessageBoxPresenter(MessageBoxPresenter* p) {
    installedPresenter = p;
}

void ShowFatalError(const QString& msg) {
    presenter().present(MessageBoxKind::Fatal, ErrTexts[4], msg);
    fatalErrorRaised = true;
    // The engine is created before the message loop runs: a queued exit ends the loop as soon
    // as it starts. Outside any loop (events processed by hand) there is nothing to end.
    QTimer::singleShot(0, [] {
        if (QThread::currentThread()->loopLevel() > 0) {
            QCoreApplication::exit(kFatalExitStatus);
        }
    });
}

void ShowWarning(const QString& msg) {
    presenter().present(MessageBoxKind::Warning, ErrTexts[5],
                        msg + QLatin1Char('\n') + ErrTexts[6]);
}

bool FatalErrorRaised() {
    return fatalErrorRaised;
}

void ResetFatalError() {
    fatalErrorRaised = false;
}

} // namespace tunelet
