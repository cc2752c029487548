// Bitmap files and bare DIBs (as icons and image lists hold them): any bytes either decode or raise
// EInvalidGraphic; what decodes encodes again in its own pixel format and decodes back to the same size.
#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    const QByteArray bytes(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    try {
        TPixelFormat format = pfDevice;
        std::vector<QRgb> palette;
        const QImage img = DecodeBmp(bytes, &format, &palette);
        // A few bytes of run-length data may stand for tens of millions of pixels; re-encoding those only costs
        // time (seconds under the sanitizers), so the round trip keeps to pictures of ordinary size.
        if (qint64(img.width()) * img.height() <= (qint64(1) << 22)) {
            if (format == pfDevice || format == pfCustom)
                format = pf32bit;
            const QImage back = DecodeBmp(EncodeBmp(img, format, palette));
            if (back.size() != img.size())
                std::abort();
        }
    } catch (const EInvalidGraphic &) {
    }
    try {
        DecodeDib(bytes, 0);
    } catch (const EInvalidGraphic &) {
    }
    return 0;
}
