#pragma once

// The editor's sort: the lines (short names) in the user's locale order with letter case
// ignored, and the full paths brought back in line with them.

#include <QStringList>

namespace tunelet {

// Lines that compare equal keep their order.
QStringList SortShortNames(const QStringList& lines);

// For each line i in turn, every entry at i or after whose short name equals line i exactly is
// exchanged with entry i, scanning to the end (later matches are exchanged again). Paths that
// share a short name thus come out in that procedure's order, e.g. A, B, C as C, B, A.
// `sortedLines` must be a reordering of the short names of `fullNames`.
void RealignFullNames(const QStringList& sortedLines, QStringList& fullNames);

} // namespace tunelet
