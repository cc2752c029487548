// AVI clips: any bytes either decode to frames of the clip's size or raise EAviError.
#include "platform/vcl/AviReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    try {
        const TAviClip clip =
            TAviClip::FromData(QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)));
        for (Integer i = 0; i < clip.FrameCount(); ++i)
            if (clip.Frame(i).width() != clip.Width() || clip.Frame(i).height() != clip.Height())
                std::abort();
    } catch (const EAviError &) {
    }
    return 0;
}
