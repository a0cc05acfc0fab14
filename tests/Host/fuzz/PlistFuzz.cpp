// Feeds each input to the property-list reader and to the keyed-archive
// reader (which knows TestShape). Every input must give a value or an error:
// AddressSanitizer catches overflows, libFuzzer's memory and time limits
// catch inputs that make the readers ask for too much.

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"

#include "TestShape.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Host::KeyedUnarchiver::registerClass<TestShape>(QStringLiteral("TestShape"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(Host::PropertyList::kMaxInputBytes))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Host::Result<QVariant> plist = Host::PropertyList::fromData(bytes);
    if (!plist.ok() && plist.error().message.isEmpty())
        __builtin_trap();
    const Host::Result<QVariant> archive = Host::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    if (!archive.ok() && archive.error().message.isEmpty())
        __builtin_trap();
    return 0;
}
