/*
 * Makes a label behave as a link for the mouse, the keyboard and assistive tools, whose three
 * routes all end in follow(). The accessible interface is made by a factory that the first link
 * installs, so Qt can describe the label as a link with a press action.
 */
#include "windows/LinkLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tunelet {

namespace {

class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }

    QString text(QAccessible::Text type) const override {
        // An accessible name set on the widget wins; without one the visible text is the name.
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const LinkLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // After the caller has its answer: the browser may take its time.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // The widget is the call's context, so a link deleted before the call runs drops it.
            QMetaObject::invokeMethod(
                widget(), [link = static_cast<LinkLabel*>(widget())] { link->follow(); },
                Qt::QueuedConnection);
        }
    }
};

// Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* LinkAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new LinkAccessible(static_cast<LinkLabel*>(object));
    }
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget* parent, std::function<void()> onClick)
    : QLabel(parent), onClick_(std::move(onClick)) {
    // The static's initialiser runs once, however many links are made.
    static const bool installed = [] {
        QAccessible::installFactory(LinkAccessibleFactory);
        return true;
    }();
    (void)installed;
    // Tab reaches the link, but a click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    // Presses of other buttons are ignored and so pass to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the link before releasing cancels the click: on a 169 by 17 label, a release at
    // x = 168 still counts and one at 169 does not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        follow();
    }
}

// The keys handled here stay accepted, so Return on the link does not also press a dialog's
// default button.
void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        follow();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

// The focus is shown only where the keyboard brought it.
void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace tunelet
