// The CD drives of the system, found by libcdio, and the disc images of the
// game folder.
#include <cdio/cdio.h>

#include "platform/common/cd_images.h"
#include "platform/platform.h"

int platformListCdSources(std::string* names, int capacity) {
  int count = 0;
  if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
    for (char** device = devices; *device && count < capacity; device++) names[count++] = *device;
    cdio_free_device_list(devices);
  }
  return listCueImages(names, count, capacity);
}
