// The Qt presenter every box goes through: caption, text, the detail and the logged line.

#include "tests/support/QtPrinters.h"
#include "widgets/QtMessageBoxPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tunelet {
namespace {

struct SeenBox {
    QString caption;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool customIcon = false;
};

// Presents one box, notes what it showed and closes it; returns what went to standard error
// (the offscreen platform may add lines of its own after the box's).
QByteArray presentAndClose(MessageBoxKind kind, const QString& detail, SeenBox& seen) {
    QTemporaryFile log;
    EXPECT_TRUE(log.open());
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(log.handle(), STDERR_FILENO);
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                !box->iconPixmap().isNull() && box->icon() == QMessageBox::NoIcon};
        box->accept();
    });
    QtMessageBoxPresenter presenter;
    presenter.present(kind, QStringLiteral("Warning!"), QStringLiteral("File not loaded: a.mid"),
                      detail);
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
    EXPECT_TRUE(logged.startsWith("tunelet: Warning!: File not loaded: a.mid (track cut short)\n"))
        << logged.toStdString();

    const QByteArray plain = presentAndClose(MessageBoxKind::Error, {}, seen);
    EXPECT_TRUE(seen.informative.isEmpty());
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(plain.startsWith("tunelet: Warning!: File not loaded: a.mid\n"))
        << plain.toStdString();
    qunsetenv("TUNELET_LOG_MESSAGES");
}

// The width the next box's text takes as the box shows it; the box is closed.
int ShownTextWidth(MessageBoxKind kind, const QString& text) {
    int width = 0;
    QTimer::singleShot(0, [&width] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->sizeHint().width();
        box->buttons().value(0)->click();
    });
    QtMessageBoxPresenter presenter;
    presenter.present(kind, QStringLiteral("Tunelet"), text, {});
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

} // namespace
} // namespace tunelet
