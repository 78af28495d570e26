#pragma once
// The program's own texts that many tests look for, in one place.
#include <string>

namespace testing_support {

// The end-of-run prompt, with its bare LF.
inline const std::string pausePrompt = "Tessera Pause - Enter command<CR> or <CR> to continue.\n";

// The header line of a traceback.
inline const std::string tracebackHeader =
    "Image              PC        Routine            Line        Source             \n";

// Report line 1 as written, without its line end.
inline const std::string reportLineOne = "  mimax=         257  mjmax=         129  mkmax=         129";

// Report lines 1 to 4, with their line ends: all that comes before the rehearsal.
inline const std::string linesBeforeRehearsal =
    reportLineOne + "\r\n"
    "  imax=         256  jmax=         128  kmax=         128\r\n"
    "  Start rehearsal measurement process.\r\n"
    "  Measure the performance in 3 times.\r\n";

}  // namespace testing_support
