// The Qt presenter every box goes through: caption, text, the detail and the logged line, and
// boxes that come up one after another from the event loop, never inside the caller.

#include "tests/support/QtPrinters.h"
#include "widgets/QtMessageBoxPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace tunelet {
namespace {

struct SeenBox {
    QString caption;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool customIcon = false;
};

constexpr int kWaitMs = 5000;

// The box up now, once one is (none when none comes).
QMessageBox* BoxUp() {
    QMessageBox* box = nullptr;
    const bool up = QTest::qWaitFor(
        [&box] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr && box->isVisible();
        },
        kWaitMs);
    return up ? box : nullptr;
}

// Presents one box, notes what it showed and closes it; returns what went to standard error
// (the offscreen platform may add lines of its own after the box's).
QByteArray presentAndClose(MessageBoxKind kind, const QString& detail, SeenBox& seen) {
    QTemporaryFile log;
    EXPECT_TRUE(log.open());
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(log.handle(), STDERR_FILENO);
    QtMessageBoxPresenter presenter;
    bool closed = false;
    presenter.present(kind, QStringLiteral("Warning!"), QStringLiteral("File not loaded: a.mid"),
                      detail, [&closed] { closed = true; });
    if (QMessageBox* box = BoxUp()) {
        seen = {box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                !box->iconPixmap().isNull() && box->icon() == QMessageBox::NoIcon};
        box->accept();
    }
    EXPECT_TRUE(QTest::qWaitFor([&closed] { return closed; }, kWaitMs));
    std::fflush(stderr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    log.seek(0);
    return log.readAll();
}

TEST(QtMessageBoxPresenter, TheDetailIsTheInformativeTextAndEndsTheLoggedLine) {
    qputenv("TUNELET_LOG_MESSAGES", "1");
    SeenBox seen;
    const QByteArray logged = presentAndClose(MessageBoxKind::Warning, "track cut short", seen);
    EXPECT_EQ(seen.caption, QStringLiteral("Warning!"));
    EXPECT_EQ(seen.text, QStringLiteral("File not loaded: a.mid")) << "the text stays as it is";
    EXPECT_EQ(seen.informative, QStringLiteral("track cut short"));
    EXPECT_TRUE(seen.customIcon) << "warnings carry the program's own icon";
    EXPECT_TRUE(logged.startsWith("Warning!: File not loaded: a.mid (track cut short)\n"))
        << logged.toStdString();

    const QByteArray plain = presentAndClose(MessageBoxKind::Error, {}, seen);
    EXPECT_TRUE(seen.informative.isEmpty());
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(plain.startsWith("Warning!: File not loaded: a.mid\n")) << plain.toStdString();
    qunsetenv("TUNELET_LOG_MESSAGES");
}

// The width the next box's text takes as the box shows it; the box is closed.
int ShownTextWidth(MessageBoxKind kind, const QString& text) {
    int width = 0;
    QtMessageBoxPresenter presenter;
    presenter.present(kind, QStringLiteral("Tunelet"), text, {}, {});
    if (QMessageBox* box = BoxUp()) {
        width = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->sizeHint().width();
        box->buttons().value(0)->click();
    }
    return width;
}

TEST(QtMessageBoxPresenter, EveryKindShowsAFileNameAsItIs) {
    const QString text = QStringLiteral("File not loaded: /music/<u>under&amp;.mid");
    // Read as markup, the text would shrink to "File not loaded: /music/under&.mid".
    const int literal = QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(text);
    for (const MessageBoxKind kind :
         {MessageBoxKind::Fatal, MessageBoxKind::Warning, MessageBoxKind::Error}) {
        EXPECT_GE(ShownTextWidth(kind, text), literal) << static_cast<int>(kind);
    }
}

// Boxes asked for at once come up after the caller has returned, one at a time in their order,
// each modal to the whole application; the presenter is showing from the first request until
// the last box has closed, and each box's continuation runs as it closes.
TEST(QtMessageBoxPresenter, BoxesComeUpFromTheLoopOneAfterAnotherInTheirOrder) {
    QtMessageBoxPresenter presenter;
    std::vector<QString> events;
    presenter.setShowingHandler([&events](bool showing) {
        events.push_back(showing ? QStringLiteral("showing") : QStringLiteral("none"));
    });
    for (const char* text : {"first", "second"}) {
        presenter.present(MessageBoxKind::Warning, QStringLiteral("Warning!"),
                          QString::fromLatin1(text), {},
                          [&events, text] { events.push_back(QStringLiteral("closed ") + text); });
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing is up inside the call";
    EXPECT_EQ(events, std::vector<QString>{"showing"});

    for (const char* text : {"first", "second"}) {
        QMessageBox* box = BoxUp();
        ASSERT_NE(box, nullptr) << text;
        EXPECT_EQ(box->text(), QString::fromLatin1(text));
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(std::ranges::count_if(QApplication::topLevelWidgets(),
                                        [](QWidget* window) {
                                            return qobject_cast<QMessageBox*>(window) != nullptr &&
                                                   window->isVisible();
                                        }),
                  1)
            << "one box at a time";
        box->accept();
        ASSERT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }, kWaitMs));
    }
    EXPECT_EQ(events, (std::vector<QString>{"showing", "closed first", "none", "closed second"}))
        << "the second was still waiting when the first closed";
}

} // namespace
} // namespace tunelet
