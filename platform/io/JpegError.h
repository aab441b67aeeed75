#pragma once

// Internal to platform/io: libjpeg's error handling made safe. Its default error_exit ends
// the process; this one jumps back to the setjmp of the call that started the library, so
// an error becomes a message and a false return.

#include <stdio.h>  // jpeglib.h needs FILE and size_t declared first

// clang-format off
#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h: its message list depends on the library version
// clang-format on

#include <csetjmp>

namespace platform::codec {

struct JpegError {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  // Whether warnings that mean missing or damaged data (the file ends early, a bad code)
  // end the work as errors; otherwise a decode would hand out a picture filled with grey.
  bool corruptDataIsError = true;

  // Sets up `manager` and returns it for the struct's `err` field.
  jpeg_error_mgr* install();
};

}  // namespace platform::codec
