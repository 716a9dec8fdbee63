#pragma once

// The pictures the face's first paint needs (and the window's icon), compiled into the program
// as their pixels: wrapping them in an image decodes nothing and runs no image reader, whose
// search of the image format plugins would come first. The build's picture generator writes
// their definitions.

#include <QImage>
#include <cstdint>

namespace tunelet::skin {

struct EmbeddedPicture {
    int width;
    int height;
    QImage::Format format;
    const std::uint32_t* pixels; // width × height words, row after row

    // Shares the pixels, which are read-only: a change to the image copies them first.
    QImage image() const {
        return QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, format);
    }
};

extern const EmbeddedPicture kEmbeddedStrip;   // the face's strip, as SkinStrip gives it
extern const EmbeddedPicture kEmbeddedStrip2x; // the same at twice the size
extern const EmbeddedPicture kEmbeddedHitMap;
extern const EmbeddedPicture kEmbeddedTray16;
extern const EmbeddedPicture kEmbeddedTray32;
extern const EmbeddedPicture kEmbeddedTray48;

} // namespace tunelet::skin
