/*
 * palette.cpp - the preview's colour of a colour number (ACI), from the
 * host's palette in host/palette.h; numbers outside 1-255 paint as 7.
 */
#include "platform/preview/preview.h"
#include "host/palette.h"

namespace platform {

void aciColor(int aci, unsigned char rgb[3]) {
    if (aci < 1 || aci > 255) aci = 7;
    rgb[0] = ACI_RGB[aci][0];
    rgb[1] = ACI_RGB[aci][1];
    rgb[2] = ACI_RGB[aci][2];
}

} // namespace platform
