#include "platform/media/Exif.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <limits>

namespace platform {

int readExifOrientation(std::span<const uint8_t> fileBytes) {
  if (fileBytes.empty()) return exif::kNoOrientation;
  ExifData* data = exif_data_new();
  if (!data) return exif::kNoOrientation;
  // Following the standard would make the loader fill in missing mandatory tags with
  // defaults, which would turn "no tag" into a made-up value.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  const size_t size = std::min<size_t>(fileBytes.size(), std::numeric_limits<unsigned int>::max());
  exif_data_load_data(data, fileBytes.data(), static_cast<unsigned int>(size));

  int orientation = exif::kNoOrientation;
  // The primary image's tag only: a thumbnail's own tag (IFD 1) says nothing about it. The
  // standard stores it as SHORT, but some cameras write other integer types; they are read
  // as well.
  ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->data && entry->components >= 1) {
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const unsigned size = entry->size;
    switch (entry->format) {
      case EXIF_FORMAT_SHORT:
        if (size >= 2) orientation = exif_get_short(entry->data, order);
        break;
      case EXIF_FORMAT_SSHORT:
        if (size >= 2) orientation = exif_get_sshort(entry->data, order);
        break;
      case EXIF_FORMAT_LONG:
        if (size >= 4)
          orientation =
              static_cast<int>(std::min<ExifLong>(exif_get_long(entry->data, order), 0xFFFF));
        break;
      case EXIF_FORMAT_SLONG:
        if (size >= 4)
          orientation = static_cast<int>(
              std::clamp<ExifSLong>(exif_get_slong(entry->data, order), -1, 0xFFFF));
        break;
      case EXIF_FORMAT_BYTE:
        orientation = entry->data[0];
        break;
      default:
        break;
    }
  }
  exif_data_unref(data);
  return orientation;
}

}  // namespace platform
