/*
 * Breaks a statement's items into lines in the connection's shared line buffer. The first item
 * opens and claims the connection, later ones are placed behind it, and lines that fill up on the
 * way are handed on. The item marked last ends the line and gives up the claim; without one, the
 * next statement would wait at its claim for ever.
 */
#include "report/report_writer.h"

#include "report/output_connection.h"
#include "report/report_fields.h"

#include <cstring>

namespace relax19::bench {
namespace {

// Whether an earlier item of the statement stands on the current line.
bool earlierItemOnLine = false;

std::size_t room() { return lineWidth - reportConnection.lineLength; }

void place(const char* bytes, std::size_t count) {
    std::memcpy(reportConnection.line + reportConnection.lineLength, bytes, count);
    reportConnection.lineLength += count;
    reportConnection.atLineStart = false;
}

void startFreshLine() {
    reportConnection.lineLength = 0;
    reportConnection.previousKind = PreviousKind::none;
    reportConnection.atLineStart = true;
    earlierItemOnLine = false;
}

// Ends the line with CR LF whatever the destination, and writes it.
void endLine(bool lastOfStatement) {
    // These two bytes are not counted by room(): the buffer is two longer than the line width, so
    // a full line of 80 still takes them.
    place("\r\n", 2);
    deliverLine(reportConnection.line, reportConnection.lineLength);
    // A statement that overflows its line keeps the connection in use.
    if (lastOfStatement) releaseStatement();
    startFreshLine();
}

void placeText(const ReportItem& item) {
    const char* text = item.text;
    std::size_t remaining = item.textLength;
    const std::size_t roomOnArrival = room();
    if (reportConnection.atLineStart && remaining <= room()) place(" ", 1);
    if (reportConnection.previousKind == PreviousKind::number && room() >= 1) place(" ", 1);
    // The room is the one before the separating blank. With 10 columns left after a number, a text
    // of 11 moves whole to the next line, but a text of 10 stays: the blank and 9 characters fill
    // the line, and the tenth follows on the next.
    if (remaining > roomOnArrival && earlierItemOnLine) endLine(false);
    for (;;) {
        if (reportConnection.atLineStart) place(" ", 1);
        if (remaining <= room()) {
            place(text, remaining);
            break;
        }
        const std::size_t part = room();
        place(text, part);
        text += part;
        remaining -= part;
        endLine(false);
    }
    reportConnection.previousKind = PreviousKind::text;
}

template <int Width>
void placeNumber(const char (&field)[Width]) {
    // A number is never split. It gets no separating blank, as both kinds of field begin with one.
    if (room() < static_cast<std::size_t>(Width)) endLine(false);
    place(field, Width);
    reportConnection.previousKind = PreviousKind::number;
}

void placeItem(const ReportItem& item, bool last) {
    switch (item.kind) {
        case ItemKind::text: placeText(item); break;
        case ItemKind::integer: {
            char field[integerFieldWidth];
            formatIntegerField(item.integer, field);
            placeNumber(field);
            break;
        }
        case ItemKind::real: {
            char field[realFieldWidth];
            formatRealField(item.real, field);
            placeNumber(field);
            break;
        }
    }
    reportConnection.atLineStart = false;
    // Set after placing, since a line ended on the way clears it.
    earlierItemOnLine = true;
    if (last) endLine(true);
}

}  // namespace

void beginLine(const ReportItem& item, bool last) {
    // Opening comes first because it marks a new connection free, which would undo a claim. The
    // line is reset only under the claim, as it may still hold another statement's text.
    openReportConnection();
    claimForStatement();
    startFreshLine();
    placeItem(item, last);
}

void addItem(const ReportItem& item, bool last) { placeItem(item, last); }

}  // namespace relax19::bench
