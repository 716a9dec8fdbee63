#pragma once

// 16-bit stereo PCM WAV files, written as the audio comes.

#include <cstdint>
#include <cstdio>
#include <span>

namespace tunelet::engine {

// The most frames a WAV file's 32-bit sizes can describe: the RIFF size counts 36 more bytes.
inline constexpr std::int64_t kMaxWaveFrames = (std::int64_t{UINT32_MAX} - 36) / 4;

inline constexpr long kWaveHeaderBytes = 44;

void WriteWaveHeader(std::FILE* file, int sampleRate, std::uint32_t dataBytes);
// Appends the frames, interleaved; false when the file takes fewer than all of them.
bool WriteWaveFrames(std::FILE* file, std::span<const float> left, std::span<const float> right);
std::int16_t ToPcm16(float value);

} // namespace tunelet::engine
