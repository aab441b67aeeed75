#pragma once

#include <filesystem>

// `kelmora --remove-background IN OUT.png`: runs the add-item screen's background removal on
// one picture file, for looking at results on real photos. Returns the program's exit
// status: 0, or 1 with one line on standard error when IN cannot be read, the result would
// have no pixels or more than a picture may have (checked before it is made), or OUT cannot
// be written. OUT is written as platform::writeOutputFile() does: through a symbolic link, directly
// into a FIFO or device, atomically over a regular file whose mode it keeps. With `smart`,
// the flood fill's result seeds the editor's automatic smart cut (no strokes), whose soft-
// edged cut-out is written instead.
int removeBackgroundCommand(const std::filesystem::path& in, const std::filesystem::path& out,
                            int threshold, int viewWidth, bool smart = false);
