#pragma once

// The player as the desktop's media controls see it: each command goes the way of the face's
// button or the menu item, over the session, so the looks, the gauges and the info window
// follow; the state is read from the session.

#include "desktop/MprisPlayerPort.h"

namespace tunelet {

class MainWindow;
class PlayerSession;

class PlayerMprisPort final : public MprisPlayerPort {
public:
    // Both must outlive the port.
    PlayerMprisPort(PlayerSession& session, MainWindow& window);

    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void openFile(const QString& path) override;
    void setPosition(std::int64_t positionUs) override;
    void setVolume(double volume) override;
    // Shows the main window, also from the tray, and brings it to the front.
    void raise() override;
    // The same for a later start, with the activation token its desktop gave it (may be empty).
    void raiseWith(const QByteArray& activationToken);
    void quit() override;

    [[nodiscard]] MprisPlayerState state() const override;
    [[nodiscard]] std::int64_t positionUs() const override;

private:
    PlayerSession& session_;
    MainWindow& window_;
};

} // namespace tunelet
