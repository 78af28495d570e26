#pragma once
// A sign of life during the measured run: on a terminal only, a line on
// standard error with the seconds gone and the seconds expected, redrawn
// once a second by a thread that sleeps in between, erased before the
// report goes on.

namespace relax19::bench {

// Before the measured run's readings, with the seconds it should take.
// Nothing where standard error is no terminal or TESS0 sends it elsewhere,
// where RELAX19_NO_PROGRESS is set, or where no thread can be had.
void startProgressLine(float expectedSeconds);

// After them: the thread ended and the line erased, the cursor where it
// was before the line was drawn.
void stopProgressLine();

}  // namespace relax19::bench
