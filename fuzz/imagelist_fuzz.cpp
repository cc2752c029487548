// The image list's stream (header, the image grid and its mask as bitmap files): any bytes either load or raise;
// what loads is written and read back with the same images.
#include "platform/classes/Streams.h"
#include "platform/vcl/ImgList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    TMemoryStream in(QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)));
    TImageList list(nullptr);
    try {
        list.ReadData(&in);
    } catch (const Exception &) {
        return 0;
    }
    TMemoryStream out;
    list.WriteData(&out);
    out.SetPosition(0);
    TImageList again(nullptr);
    again.ReadData(&out); // must not raise: the stream is our own
    if (again.Count() != list.Count() || again.Width() != list.Width() || again.Height() != list.Height())
        std::abort();
    return 0;
}
