#pragma once

#include <cstdio>

namespace qv {

// One run of the converter: upconv file410.ext name420. Reads the QV-410
// image named by the first argument and writes NAME.QV2 into the current
// directory, NAME being the leading letters of the second argument (at most
// 8, upper-cased). The banner and every message go to err, nothing to the
// standard output. Returns 0 when the file was written, else -1; a failed
// write leaves any earlier NAME.QV2 as it was and no temporary file behind.
// An image that is the output file itself, under any name or link, is
// refused with "File write error" before anything is written.
int runUpconv(int argc, char** argv, std::FILE* err);

}  // namespace qv
