#include "run/progress_line.h"

#include "platform/output_handle.h"
#include "platform/ticker.h"
#include "services/env_flag.h"
#include "services/finish.h"
#include "services/output_names.h"
#include "services/text_format.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace relax19::bench {
namespace {

// Twice a second, so that the seconds shown are never more than half a
// second behind; drawn only when they change.
constexpr unsigned tickMilliseconds = 500;

long expected = 0;
long ticks = 0;
long shownSeconds = -1;
std::size_t shownLength = 0;
bool running = false;
char line[96];

void write(const char* bytes, std::size_t count) {
    platform::writeAll(platform::standardHandle(platform::StandardStream::error), bytes, count);
}

// The line is drawn from the line's start and the cursor taken back there:
// anything written next (an event's diagnostic, longer than the line)
// covers it whole.
void draw() {
    ++ticks;
    const long seconds = ticks * static_cast<long>(tickMilliseconds) / 1000;
    // An ending under way writes its own line here.
    if (seconds == shownSeconds || services::processEndClaimedElsewhere()) return;
    std::size_t length = 0;
    line[0] = '\r';
    length = 1;
    const services::FormatArgument arguments[] = {services::numberArgument(seconds),
                                                  services::numberArgument(expected)};
    services::appendFormatted(line, sizeof line, length, " Measuring: %ld s of about %ld s", arguments, 2);
    shownLength = length - 1;
    services::appendText(line, sizeof line, length, "\r");
    write(line, length);
    shownSeconds = seconds;
}

// Standard error that TESS0 sends elsewhere (a file, standard output, the
// null device) is that place's from the first diagnostic on: the line
// belongs to none of them.
bool errorIsTerminal() {
    const services::OutputKind tess0 = services::outputNameOf("TESS0").kind;
    return (tess0 == services::OutputKind::none || tess0 == services::OutputKind::standardError) &&
           platform::isTerminal(platform::standardHandle(platform::StandardStream::error));
}

}  // namespace

void startProgressLine(float expectedSeconds) {
    if (services::isEnvFlagSet("RELAX19_NO_PROGRESS") || !errorIsTerminal()) return;
    // A rehearsal that read nothing expects no length at all.
    expected = std::isfinite(expectedSeconds) && expectedSeconds >= 0.0f && expectedSeconds < 1.0e9f
                   ? std::lround(expectedSeconds)
                   : 0;
    ticks = 0;
    shownSeconds = 0;
    shownLength = 0;
    running = platform::startTicker(draw, tickMilliseconds);
}

void stopProgressLine() {
    if (!running) return;
    platform::stopTicker();
    running = false;
    if (shownLength == 0) return;
    char blanks[sizeof line + 2];
    std::memset(blanks, ' ', shownLength);
    blanks[shownLength] = '\r';
    write(blanks, shownLength + 1);
}

}  // namespace relax19::bench
