#pragma once
// The two options the program answers, as GNU programs have them:
// --help and --version (or any unambiguous start of them, `--he`, `--v`),
// before a "--"; every other argument is accepted and ignored.

namespace relax19::bench {

// Writes the help or the version on standard output when the arguments ask
// for one, and returns the exit status (0; 1 when standard output refused
// the text, said on standard error); -1 when they ask for neither and the
// run goes on.
int answerCommandLine(int argumentCount, const char* const* arguments);

}  // namespace relax19::bench
