// Preloaded (LD_PRELOAD) by run-bench.sh to time a save without its flush to
// disk, for a like-for-like comparison with cp, which does not flush.
#include <unistd.h>

extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
