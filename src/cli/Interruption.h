#pragma once
// SIGINT and SIGTERM ask a batch to stop: the handlers only note the signal,
// and the batch looks at it between files (see RunBatch), so that no file is
// left half-way and no temporary file stays behind.

namespace tavirel {

// Installs the handlers of SIGINT and SIGTERM for the whole process.
void CatchInterruptions();

// The signal that asked the process to stop, or 0.
int InterruptingSignal();

}  // namespace tavirel
