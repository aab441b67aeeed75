#include "platform/io/JpegError.h"

namespace platform::codec {

namespace {

JpegError& errorOf(j_common_ptr cinfo) {
  // `manager` is the first member, so the manager's address is the JpegError's.
  return *reinterpret_cast<JpegError*>(cinfo->err);
}

[[noreturn]] void onError(j_common_ptr cinfo) {
  JpegError& e = errorOf(cinfo);
  cinfo->err->format_message(cinfo, e.message);
  std::longjmp(e.jump, 1);
}

bool meansDamagedData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
      return true;
    default:
      return false;
  }
}

// Level -1 is a warning, higher levels are trace output; neither goes to standard error.
void onMessage(j_common_ptr cinfo, int level) {
  JpegError& e = errorOf(cinfo);
  if (level < 0 && e.corruptDataIsError && meansDamagedData(cinfo->err->msg_code)) onError(cinfo);
}

}  // namespace

jpeg_error_mgr* JpegError::install() {
  jpeg_std_error(&manager);
  manager.error_exit = onError;
  manager.emit_message = onMessage;
  return &manager;
}

}  // namespace platform::codec
