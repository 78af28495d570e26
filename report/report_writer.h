#pragma once
// Lays a report statement out as lines of at most 80 characters plus CR LF.
#include "report/report_item.h"

namespace relax19::bench {

// Starts a statement with its first item; creates the connection on the
// first call. With `last` the line is ended at once.
void beginLine(const ReportItem& item, bool last);

// Places the next item; with `last` the line is ended and written.
void addItem(const ReportItem& item, bool last);

// A whole statement, for the driver's convenience.
template <std::size_t N>
void reportLine(const ReportItem (&items)[N]) {
    for (std::size_t index = 0; index < N; ++index) {
        if (index == 0)
            beginLine(items[index], N == 1);
        else
            addItem(items[index], index + 1 == N);
    }
}

}  // namespace relax19::bench
