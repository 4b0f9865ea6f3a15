// A failure the pager is about to report, kept as the one line that names
// it for standard error.
#pragma once

namespace posix {

// Records why a service failed, so that the pager's report of the failure
// can name the problem.
void note_failure(const char* what, int error);

bool failure_noted();

// Writes the noted failure as "bramtok: ..." to standard error and forgets it.
void write_noted_failure();

}  // namespace posix
