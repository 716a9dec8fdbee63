#include "texts/ShownName.h"

#include <QStringList>

namespace tunelet {

namespace {

constexpr QChar kEllipsis = QChar(0x2026);

// Moves a cut that would fall between the two halves of a surrogate pair to before the pair.
qsizetype WholeCharacters(const QString& text, qsizetype cut) {
    return cut > 0 && cut < text.size() && text[cut].isLowSurrogate() ? cut - 1 : cut;
}

} // namespace

QString BoundedName(const QString& name, const QString& lengthMark) {
    if (name.size() <= kMostShownCharacters) {
        return name;
    }
    const qsizetype headEnd = WholeCharacters(name, kMostShownCharacters / 2);
    const qsizetype tailStart = WholeCharacters(name, name.size() - kMostShownCharacters / 2);
    return name.first(headEnd) + kEllipsis + QLatin1Char('[') + lengthMark.arg(name.size()) +
           QLatin1Char(']') + kEllipsis + name.sliced(tailStart);
}

QString BoundedLines(const QString& text, const QString& lengthMark) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = BoundedName(line, lengthMark);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tunelet
