#pragma once

#include <filesystem>

// `kelmora --remove-background IN OUT.png`: runs the add-item screen's background removal on
// one picture file, for looking at results on real photos. Returns the program's exit
// status: 0, or 1 with one line on standard error when IN cannot be read or OUT written.
int removeBackgroundCommand(const std::filesystem::path& in, const std::filesystem::path& out,
                            int threshold, int viewWidth);
