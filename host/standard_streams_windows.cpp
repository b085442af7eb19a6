#include "host/standard_streams.h"

namespace qv {

// The Windows C runtime keeps descriptors 0, 1 and 2 for the standard
// streams even when the process got no handle for them (it reports -2 for
// such a descriptor), so a file the program opens never takes their place
// and there is nothing to reopen; a write to such a stream fails, as
// ClosedOutput::refused asks.
Status openStandardStreams(ClosedOutput) { return statusOk; }

}  // namespace qv
