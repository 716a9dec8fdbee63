#include "playlist/PlaylistSort.h"

#include "texts/ShortName.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

namespace tunelet {

namespace {

std::vector<qsizetype> StableOrder(qsizetype count, auto less) {
    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

std::vector<qsizetype> CollatedOrder(const QStringList& lines) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Qt's sort keys ignore the case setting in the C locale; compare directly there.
    if (collator.locale().language() == QLocale::C) {
        return StableOrder(lines.size(), [&](qsizetype a, qsizetype b) {
            return collator.compare(lines[a], lines[b]) < 0;
        });
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        keys.push_back(collator.sortKey(line));
    }
    return StableOrder(lines.size(), [&](qsizetype a, qsizetype b) {
        return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
    });
}

// The entries not yet placed that share one short name: their positions in ascending order,
// and which original entry sits at each (positions[positionFront + r] holds
// entries[entryFront + r]).
struct NameGroup {
    std::vector<qsizetype> positions;
    std::vector<qsizetype> entries;
    std::size_t positionFront = 0;
    std::size_t entryFront = 0;

    bool empty() const { return positionFront == positions.size(); }
    qsizetype firstPosition() const { return positions[positionFront]; }

    // The entry at the first position is placed there.
    qsizetype takeFirst() {
        ++positionFront;
        return entries[entryFront++];
    }
    // One round of exchanges with the entry on the first position's slot: the last entry is
    // placed, the others move one position on.
    qsizetype takeLastShifting() {
        ++positionFront;
        const qsizetype entry = entries.back();
        entries.pop_back();
        return entry;
    }
    // The first entry moves to `position`, which lies after the first position. The entries
    // in between shift from whichever end is nearer, so moving it behind all the others, the
    // usual case, costs nothing.
    void moveFirstTo(qsizetype position) {
        const auto first = positions.begin() + std::ptrdiff_t(positionFront);
        const auto slot = std::lower_bound(first + 1, positions.end(), position);
        const std::ptrdiff_t before = slot - first;
        if (before <= positions.end() - slot) {
            *first = position;
            std::rotate(first, first + 1, slot);
            const auto firstEntry = entries.begin() + std::ptrdiff_t(entryFront);
            std::rotate(firstEntry, firstEntry + 1, firstEntry + before);
            return;
        }
        // Appending may move the vectors, so the slot is kept as a count from the front.
        const std::ptrdiff_t after = std::ptrdiff_t(positions.size()) - (positionFront + before);
        positions.push_back(position);
        entries.push_back(entries[entryFront]);
        std::rotate(positions.end() - after - 1, positions.end() - 1, positions.end());
        std::rotate(entries.end() - after - 1, entries.end() - 1, entries.end());
        ++positionFront;
        ++entryFront;
    }
};

} // namespace

QStringList SortShortNames(const QStringList& lines) {
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const qsizetype index : CollatedOrder(lines)) {
        sorted.append(lines[index]);
    }
    return sorted;
}

// Follows the exchanges without making them: at step i the entries at i and after whose short
// name is line i rotate by one over their positions, so the last of them lands on i and the
// entry that was on i, if it is not one of them, moves to the first one's position.
void RealignFullNames(const QStringList& sortedLines, QStringList& fullNames) {
    const qsizetype count = sortedLines.size();
    QHash<QString, std::size_t> groupOfName;
    std::vector<NameGroup> groups;
    std::vector<std::size_t> groupAt(static_cast<std::size_t>(count));
    for (qsizetype position = 0; position < count; ++position) {
        const QString name = ShortName(fullNames[position]);
        auto group = groupOfName.constFind(name);
        if (group == groupOfName.cend()) {
            group = groupOfName.insert(name, groups.size());
            groups.emplace_back();
        }
        groups[*group].positions.push_back(position);
        groups[*group].entries.push_back(position);
        groupAt[static_cast<std::size_t>(position)] = *group;
    }

    QStringList realigned;
    realigned.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        NameGroup& here = groups[groupAt[static_cast<std::size_t>(i)]];
        const auto match = groupOfName.constFind(sortedLines[i]);
        NameGroup* matching = match == groupOfName.cend() ? nullptr : &groups[*match];
        qsizetype entry = 0;
        if (matching == &here) {
            entry = here.takeLastShifting();
        } else if (matching == nullptr || matching->empty()) {
            entry = here.takeFirst();
        } else {
            const qsizetype firstMatch = matching->firstPosition();
            entry = matching->takeLastShifting();
            here.moveFirstTo(firstMatch);
            groupAt[static_cast<std::size_t>(firstMatch)] = groupAt[static_cast<std::size_t>(i)];
        }
        realigned.append(fullNames[entry]);
    }
    fullNames = std::move(realigned);
}

} // namespace tunelet
