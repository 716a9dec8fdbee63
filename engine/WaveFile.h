#pragma once

// 16-bit stereo PCM WAV files, written as the audio comes.

#include <cstdint>
#include <cstdio>
#include <span>

namespace tunelet::engine {

void WriteWaveHeader(std::FILE* file, int sampleRate, std::uint32_t dataBytes);
// Appends the frames, interleaved; false when the file takes fewer than all of them.
bool WriteWaveFrames(std::FILE* file, std::span<const float> left, std::span<const float> right);
std::int16_t ToPcm16(float value);

} // namespace tunelet::engine
