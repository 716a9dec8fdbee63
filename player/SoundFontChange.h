#pragma once

// A SoundFont read on a thread of its own while what plays goes on. One asked for while another
// is read follows it; of several asked for meanwhile, the last. The change waits on its reader
// no longer than a moment: one still reading when the change ends (a SoundFont on a stuck share,
// a FIFO that no writer opens) is left to end on its own, its answer going nowhere, so it can't
// keep the program from ending.

#include "playback/MidiPlayback.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace tunelet {

class SoundFontChange final : public QObject {
    Q_OBJECT

public:
    SoundFontChange();
    ~SoundFontChange() override;
    SoundFontChange(const SoundFontChange&) = delete;
    SoundFontChange& operator=(const SoundFontChange&) = delete;

    // `read` runs on a thread of its own; readFinished() follows, from the event loop.
    void request(const QString& path, MidiPlayback::SoundFontReader read);
    bool reading() const { return reading_; }

Q_SIGNALS:
    void readFinished(const QString& path, const SoundFontRead& read);

private:
    struct Request {
        QString path;
        MidiPlayback::SoundFontReader read;
    };
    // What the reader shares with the change: whom to answer, none once the change has ended.
    struct Answer;

    void startReading(Request request);
    void finishReading(const QString& path, const SoundFontRead& read);

    std::shared_ptr<Answer> answer_;
    bool reading_ = false;
    std::optional<Request> waiting_;
};

} // namespace tunelet
