/*
 * Writes a 44-byte header for 16-bit stereo PCM and, after it, float samples turned into
 * interleaved integers. Both go to the file's current position, and the header takes the data size
 * on its caller's word.
 */
#include "engine/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tunelet::engine {
namespace {

void putLittleEndian(std::FILE* file, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFFu), file);
    }
}

} // namespace

void WriteWaveHeader(std::FILE* file, int sampleRate, std::uint32_t dataBytes) {
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::fputs("RIFF", file);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    putLittleEndian(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    putLittleEndian(file, 16, 4);
    putLittleEndian(file, 1, 2); // PCM
    putLittleEndian(file, 2, 2); // stereo
    putLittleEndian(file, rate, 4);
    // A frame is 2 channels of 2 bytes, so 44100 Hz gives 176400 bytes a second.
    putLittleEndian(file, rate * 4, 4);
    putLittleEndian(file, 4, 2);
    putLittleEndian(file, 16, 2);
    std::fputs("data", file);
    putLittleEndian(file, dataBytes, 4);
}

std::int16_t ToPcm16(float value) {
    // 1.0 becomes 32767 and -1.0 becomes -32767; louder samples stop at the limits instead of
    // wrapping.
    const float scaled = std::clamp(value * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lrintf(scaled));
}

bool WriteWaveFrames(std::FILE* file, std::span<const float> left, std::span<const float> right) {
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<std::int16_t> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = ToPcm16(left[i]);
        interleaved[2 * i + 1] = ToPcm16(right[i]);
    }
    return std::fwrite(interleaved.data(), sizeof(std::int16_t), interleaved.size(), file) ==
           interleaved.size();
}

} // namespace tunelet::engine
