// Any input either converts or raises EParserError; what converts must convert back to text, and that text must
// convert to binary again.
#include "platform/classes/ObjectText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    TMemoryStream in(QByteArray(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)));
    TMemoryStream binary;
    try {
        ObjectTextToBinary(in, binary);
    } catch (const EParserError &) {
        return 0;
    }
    if (in.Position() > in.Size())
        std::abort();
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(binary, text); // must not raise: the binary is our own
    if (binary.Position() != binary.Size())
        std::abort();
    text.SetPosition(0);
    TMemoryStream again;
    ObjectTextToBinary(text, again); // must not raise: the text is our own
    return 0;
}
