#pragma once

// The playback module: the program's only contact with the music engine. Plain procedures
// over module-level state; MidiState and MusicLength are read by the rest of the program.

#include "engine/EngineApi.h"

#include <QString>
#include <cstdint>

namespace tunelet {

inline constexpr std::int32_t msNotReady = -1;
inline constexpr std::int32_t msNoFile = 0;
inline constexpr std::int32_t msPlaying = 1;
inline constexpr std::int32_t msStopped = 2;
inline constexpr std::int32_t msPaused = 4;

extern std::int32_t MidiState;
extern MusicTime MusicLength;

// The engine InitMusic creates its objects from. The program sets the real one before the main
// window is created; tests set a fake. The factory must outlive the module's use of it.
void SetEngineFactory(IEngineFactory* factory);

// Runs when the program starts, before any window exists, and again in tests between cases.
void PlaybackModuleStartUp();
// Runs when the program ends.
void PlaybackModuleEnd();

void InitMusic();
void LoadMusic(const QString& FileName, const QString& DisplayName);
void PlayMusic();
void StopMusic();
void PauseMusic();
MusicTime GetMusicPos();
ReferenceTime GetPlayTime();
QString FormatPlayTime(ReferenceTime Time);
bool IsMusicPlaying();
void FreeMusic();

} // namespace tunelet
