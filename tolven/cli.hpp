// The relocator's command line: options, usage and the walk over file names.
#pragma once

namespace tolven {

// Walks the command line from left to right, relocating each file name as it comes, and
// returns the exit status.
int run(int argc, char** argv);

} // namespace tolven
