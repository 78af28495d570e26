#pragma once
// The process's one report connection: where the lines go and how.
#include "platform/output_handle.h"

#include <atomic>
#include <cstddef>

namespace relax19::bench {

constexpr int reportUnit = -1;
constexpr std::size_t lineWidth = 80;
constexpr std::size_t blockSize = 8192;
// A block is written as soon as the end of its last line lies this close to
// its end, so that the next line always fits.
constexpr std::size_t blockReserve = 268;

enum class PreviousKind { none, text, number };

// Statement claims the connection from beginLine until its line is out;
// the finish claims it for good. Either claim fails while the other holds.
enum ConnectionState : int { connectionFree = 0, connectionInUse = 1, connectionClosed = 2 };

struct OutputConnection {
    int unit;
    char fileName[4097];
    platform::OutputHandle handle;
    bool isDiskFile;
    bool wroteBefore;  // the first write is done: later ones go to the file's end
    bool buffered;
    char line[lineWidth + 2];
    std::size_t lineLength;
    PreviousKind previousKind;
    bool atLineStart;
    std::atomic<int> state;
    char block[blockSize];
    std::size_t blockFill;
};

extern OutputConnection reportConnection;

// Creates the connection on the first call (reading TES_PRINT and
// TESS_BUFFERED) and adds its close to the finish; a failed open of the
// report file ends the process.
void openReportConnection();

// Sets the in-use mark for a statement.
void claimForStatement();

// Hands an ended line (CR LF included) to the connection: written at once,
// or kept in the block in block mode. A refused write ends the process.
void deliverLine(const char* bytes, std::size_t count);

// Clears the in-use mark once the statement's last line is out.
void releaseStatement();

// Close at the finish: writes out what the block holds. Skips a connection
// whose in-use mark is set. Signal-safe; runs once.
void closeReportConnection();

}  // namespace relax19::bench
