#pragma once

// One line of the lyrics window: the part already sung lit, the rest dim. A line wider than the
// label scrolls so the place being sung stays in view; its whole text is the label's text, which
// the accessibility bus reads.

#include <QLabel>
#include <QTimer>

namespace tunelet {

class SungLineLabel : public QLabel {
public:
    SungLineLabel(QWidget* parent, int pixelHeight, bool bold);

    void showLine(const QString& sung, const QString& rest);
    // A line not being sung yet: drawn smaller where that makes it fit, down to a size still
    // read; a longer one glides to its end and back while it is shown, so none of it is cut.
    void showWaitingLine(const QString& text);
    const QString& sung() const { return sung_; }
    const QString& rest() const { return rest_; }
    // How far the line is scrolled to the left, in window pixels; 0 when it fits.
    int scrollOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int overflow() const;
    void glide();

    int pixelHeight_;
    QString sung_;
    QString rest_;
    bool waiting_ = false;
    QTimer glideStep_;
    int glideOffset_ = 0;
    int glideDirection_ = 1;
    int glideRest_ = 0;
};

} // namespace tunelet
