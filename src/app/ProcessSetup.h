#pragma once
// What the window's process needs of the C library before anything else runs.

namespace tavirel {

// A file-size limit (ulimit -f) makes a write fail with the write error
// rather than end the program; the system's error reasons (strerror) follow
// the user's language and character set.
void PrepareProcess();

}  // namespace tavirel
