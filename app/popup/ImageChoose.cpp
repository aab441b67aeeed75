#include "app/popup/ImageChoose.h"

namespace kelmora {

ImageChoose::ImageChoose(Main& main) : _main(main) { setVisible(false); }

void ImageChoose::showPopup(int type) { type_int = type; }
void ImageChoose::hidePopup() {}

}  // namespace kelmora
