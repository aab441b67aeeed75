#include "app/popup/ImageChoose.h"

namespace kelmora {

ImageChoose::ImageChoose(Main& main) : _main(main) { setVisible(false); }

}  // namespace kelmora
