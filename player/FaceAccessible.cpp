/*
 * Presents the custom-painted face to assistive technology as a pane with one child for each
 * button and one for the gauge. The children are not widgets, so they read names, rectangles and
 * states from the face on each request. FaceAccessible creates them, registers them with Qt and
 * removes them again. Qt reaches all this through the factory, which has to be installed before a
 * face is first queried, because Qt caches the interface it gets for an object.
 */
#include "player/FaceAccessible.h"

#include "player/FaceWidget.h"
#include "program/ProgramIdentity.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>

namespace tunelet {

namespace {

// A part of the face without a widget of its own: it asks the face for everything, so it
// never outlives what it reads.
class FacePart : public QAccessibleInterface {
public:
    explicit FacePart(FaceWidget* face) : face_(face) {}

    bool isValid() const override { return !face_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return face_ ? face_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Qt looks up the interface it keeps for the face, so the parts need no pointer to their
    // parent; for a face that is gone the lookup gives null.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(face_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Keeps the size and moves only the corner from the face's coordinates to the screen's. It
    // uses face_ unchecked, so callers test it first.
    QRect onScreen(const QRect& rect) const {
        return QRect(face_->mapToGlobal(rect.topLeft()), rect.size());
    }

    // Becomes null by itself when the face is destroyed. A part can still be asked after that,
    // which is why the overrides that read the face check it.
    QPointer<FaceWidget> face_;
};

class FaceButtonAccessible final : public FacePart, public QAccessibleActionInterface {
public:
    FaceButtonAccessible(FaceWidget* face, SkinButtonId id) : FacePart(face), id_(id) {}

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name && face_ ? face_->buttonName(id_) : QString();
    }
    QRect rect() const override { return face_ ? onScreen(face_->buttonRect(id_)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!face_) {
            state.invalid = true;
            return state;
        }
        // Greyed means disabled and Lit means pressed; with another look the button is neither.
        const SkinButtonLook look = face_->buttonLook(id_);
        state.disabled = look == SkinButtonLook::Greyed;
        state.pressed = look == SkinButtonLook::Lit;
        state.focusable = true;
        // Keyboard focus belongs to the face as a whole, which remembers one of its buttons, so
        // both conditions are needed: without the first, a button would claim focus while another
        // window is in use.
        state.focused = face_->hasFocus() && face_->focusedButton() == id_;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because the result is a void pointer: the action interface is a
        // second base at its own address inside the object, and a plain `this` would point at the
        // wrong part.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // After the caller has its answer: what the press opens (a menu, a dialog) waits for the
    // user, and the caller must not.
    void doAction(const QString& name) override {
        if (name == pressAction() && face_) {
            // The face is the context object, so a press still queued when the face is destroyed
            // is dropped. The lambda copies the face pointer and the id instead of capturing
            // `this`, since this part may be gone by the time it runs.
            QMetaObject::invokeMethod(
                face_.data(), [face = face_, id = id_] { face->pressButton(id); },
                Qt::QueuedConnection);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SkinButtonId id_;
};

class FaceGaugeAccessible final : public FacePart, public QAccessibleValueInterface {
public:
    explicit FaceGaugeAccessible(FaceWidget* face) : FacePart(face) {}

    QString text(QAccessible::Text type) const override {
        // Name and value share the progress text; other kinds of text stay empty.
        if (!face_ || (type != QAccessible::Name && type != QAccessible::Value)) {
            return {};
        }
        return face_->progressText();
    }
    // The gauge claims the whole face as its rectangle, buttons included.
    QRect rect() const override { return face_ ? onScreen(face_->rect()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invalid = face_.isNull();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : nullptr;
    }

    QVariant currentValue() const override { return face_ ? face_->gaugeLevel() : 0; }
    // Ignored, in keeping with the readOnly state: the gauge shows progress and can't be used to
    // seek.
    void setCurrentValue(const QVariant&) override {}
    // Together with the minimum and the step, this tells a reader that the level runs from 0 to
    // 100 in steps of 1.
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

class FaceAccessible final : public QAccessibleWidget {
public:
    // Each part sits at the index the face gives it, not in order of creation, so a button's index
    // can be used directly to find its child.
    explicit FaceAccessible(FaceWidget* face) : QAccessibleWidget(face, QAccessible::Pane) {
        for (const SkinButtonId id : kSkinButtonIds) {
            register_(FaceWidget::IndexOf(id), new FaceButtonAccessible(face, id));
        }
        register_(FaceWidget::kGaugeIndex, new FaceGaugeAccessible(face));
    }
    // The registry owns the parts; they go with the face.
    ~FaceAccessible() override {
        // Deleting by id removes the part from Qt's registry as well; a plain delete would leave
        // the registry with a dangling pointer.
        for (const QAccessible::Id id : partIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return static_cast<int>(parts_.size()); }
    QAccessibleInterface* child(int index) const override {
        // An index out of range, such as -1, gives null rather than reading outside the array.
        return index >= 0 && index < childCount() ? parts_[static_cast<std::size_t>(index)]
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares addresses, so only the very objects made in the constructor are found; anything
        // else gives -1.
        const auto* place = std::ranges::find(parts_, child);
        return place == parts_.end() ? -1 : static_cast<int>(place - parts_.begin());
    }
    // A point on a button; the gauges, spread over the ring, are found by the list.
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point and the rectangles are both in screen coordinates. The gauge is left out
        // because its rectangle covers the face and would claim every point between the buttons.
        for (const SkinButtonId id : kSkinButtonIds) {
            QAccessibleInterface* button = child(FaceWidget::IndexOf(id));
            if (button->rect().contains(x, y)) {
                return button;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const SkinButtonId focused = face().focusedButton();
        // Null both when the face lacks keyboard focus and when it has focus but no button is
        // chosen.
        return face().hasFocus() && focused != SkinButtonId::None
                   ? child(FaceWidget::IndexOf(focused))
                   : nullptr;
    }
    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name:
            return QLatin1String(kProgramName);
        case QAccessible::Description:
            return face().trackName();
        default:
            return QAccessibleWidget::text(type);
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a FaceWidget.
    const FaceWidget& face() const { return *static_cast<FaceWidget*>(widget()); }

    // Registering hands the part over to Qt and yields the id that the destructor needs, so
    // pointer and id are stored under the same index.
    void register_(int index, QAccessibleInterface* part) {
        parts_[static_cast<std::size_t>(index)] = part;
        partIds_[static_cast<std::size_t>(index)] = QAccessible::registerAccessibleInterface(part);
    }

    // The gauge has the highest index, hence a size one larger than it.
    std::array<QAccessibleInterface*, FaceWidget::kGaugeIndex + 1> parts_{};
    std::array<QAccessible::Id, FaceWidget::kGaugeIndex + 1> partIds_{};
};

} // namespace

QAccessibleInterface* FaceAccessibleFactory(const QString& className, QObject* object) {
    // Qt asks the factories with the object's class name and then with those of its base classes,
    // so a class derived from FaceWidget is served too. Null for other names lets Qt go on
    // looking.
    if (className == QLatin1String(FaceWidget::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new FaceAccessible(static_cast<FaceWidget*>(object));
    }
    return nullptr;
}

void InstallFaceAccessibility() {
    // The static's initialiser runs once, so repeated calls still install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(FaceAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tunelet
