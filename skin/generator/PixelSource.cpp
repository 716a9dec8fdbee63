/*
 * Generates the C++ source that holds pictures as arrays of pixel words. WritePixelSource makes
 * two passes over the list: the arrays go first, into an unnamed namespace, then the definitions
 * that refer to them. AsReadFromPng is a separate step that callers apply beforehand to bring a
 * picture into its final format.
 */
#include "skin/generator/PixelSource.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace tunelet::art {

namespace {

void WritePixels(QTextStream& out, const NamedPicture& named) {
    const QImage& picture = named.picture;
    out << "const std::uint32_t k" << named.name << "Pixels[] = {\n";
    constexpr int kWordsPerLine = 8;
    int column = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // Each pixel is read as one 32-bit word, so the picture must be in a 32-bit format; an
        // indexed one, such as the drawn hit map, has to be converted first.
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            out << "0x" << QString::number(row[x], 16).rightJustified(8, u'0') << ',';
            // The count runs on across picture rows: a row of 450 ends two words into a line, and
            // the next row continues there.
            column = (column + 1) % kWordsPerLine;
            out << (column == 0 ? '\n' : ' ');
        }
    }
    out << "};\n";
}

// Only size, format and pixels are written, not the device pixel ratio, so SkinStrip sets that
// again.
void WriteDefinition(QTextStream& out, const NamedPicture& named) {
    out << "constinit const EmbeddedPicture kEmbedded" << named.name << "{" << named.picture.width()
        << ", " << named.picture.height() << ", QImage::Format(" << int(named.picture.format())
        << "), k" << named.name << "Pixels};\n";
}

} // namespace

QImage AsReadFromPng(const QImage& picture, QImage::Format format) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG stores colours without premultiplied alpha, so translucent pixels may come back slightly
    // rounded.
    picture.save(&buffer, "PNG");
    return QImage::fromData(png, "PNG").convertToFormat(format);
}

bool WritePixelSource(const std::vector<NamedPicture>& pictures, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QTextStream out(&file);
    out << "// Drawn by tunelet-skin-generator at build time.\n"
           "#include \"skin/EmbeddedPictures.h\"\n\n"
           "namespace tunelet::skin {\n\nnamespace {\n\n";
    for (const NamedPicture& named : pictures) {
        WritePixels(out, named);
    }
    out << "\n} // namespace\n\n";
    for (const NamedPicture& named : pictures) {
        WriteDefinition(out, named);
    }
    out << "\n} // namespace tunelet::skin\n";
    // Flushing first lets the check below see a failure in writing the last buffered text.
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

} // namespace tunelet::art
