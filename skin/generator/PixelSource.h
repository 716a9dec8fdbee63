#pragma once

// Writes pictures as C++ source: each picture's pixels as an array of 32-bit words, ready to be
// wrapped in a QImage without decoding.

#include <QImage>
#include <QString>
#include <vector>

namespace tunelet::art {

struct NamedPicture {
    const char* name; // the variable defined is kEmbedded<name>
    QImage picture;   // in a 32-bit format, which the program's image takes as it stands
};

// The picture as the program read it from its PNG file: what the file kept, in `format`.
QImage AsReadFromPng(const QImage& picture, QImage::Format format);

// Returns false when the file can't be written.
bool WritePixelSource(const std::vector<NamedPicture>& pictures, const QString& path);

} // namespace tunelet::art
