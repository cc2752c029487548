// The component reader over arbitrary bytes: errors are exceptions, never crashes, leaks or stale pointers. The
// first byte picks the root reader or the clipboard reader; whatever was read is written back.
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"

#include "test_components.h"

#include <cstdint>
#include <list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size) {
    static const bool registered = (RegisterTestClasses(), true);
    (void)registered;
    if (Size == 0)
        return 0;
    const bool clipboard = (Data[0] & 1) != 0;
    TMemoryStream in(QByteArray(reinterpret_cast<const char *>(Data + 1), static_cast<qsizetype>(Size - 1)));
    std::list<QString> names;
    auto *root = Construct<TTestRoot>(nullptr);
    try {
        TReader reader(&in, 256);
        reader.OnFindMethodInstance = [&names](TReader *, const QString &Name, TMethod &M, bool &Error) {
            names.push_back(Name);
            M = TMethod{DesignMethodStubCode(), &names.back()};
            Error = false;
        };
        if (clipboard)
            reader.ReadComponents(root, root, {});
        else
            reader.ReadRootComponent(root);
    } catch (const Exception &) {
    }
    try {
        WriteComponentToText(root, [](TWriter &W) {
            W.OnFindMethodName = [](TWriter *, const TMethod &M, QString &Name) {
                if (M.Data)
                    Name = *static_cast<const QString *>(M.Data);
            };
        });
    } catch (const Exception &) {
    }
    root->Free();
    in.SetPosition(0);
    TMemoryStream text;
    try {
        ObjectBinaryToText(in, text);
    } catch (const EReadError &) {
    }
    return 0;
}
