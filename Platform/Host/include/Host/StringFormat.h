#pragma once

// Cocoa-style text formatting: the format strings of the model, the logger
// and the localized-string tables are written for it.
//
// Conversions: %@ (description of a value), %d %i %u %x %X %o %c %s %f %F %e
// %E %g %G %a %A %p %% (also the old synonyms %D %U %O and the wide %C %S),
// with flags (- + space # 0 '), width, precision ('*' reads them from the
// arguments), length modifiers (h hh l ll q z t j L, accepted and ignored: the
// argument's own type decides) and positional arguments ("%2$@", "%1$*2$d").
//
// Safe with any format string: arguments are never read beyond the list (a
// missing argument renders as nothing), an argument of another type is
// converted (a text for %d reads its leading integer, a number for %@ or %s
// prints its description), an unknown conversion is copied as written and no
// pointer argument is ever dereferenced. Width and precision are capped at
// 4096. Numbers are formatted in the C locale whatever the process locale is.
//
// Thread-safe: plain functions without shared state.

#include "Host/Value.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Host {

// Formats with arguments already turned into values (see toFormatArgument).
QString formatString(const QString& format, const QVariantList& args);

// The longest start of text whose UTF-8 form fits in maxBytes, cut between
// whole characters (volume names and other byte-limited fields).
QString utf8Prefix(const QString& text, int maxBytes);

// What %@ prints for a value: texts as they are, numbers as Cocoa prints them
// ("3", "0.5", booleans "1"/"0"), byte blocks as hex "<01020304 05>",
// dictionaries "{ key = value; }" and arrays "( a, b )" over several lines,
// geometry "{{x, y}, {w, h}}", dates "2001-01-01 00:00:00 +0000" (UTC),
// objects "<ClassName: 0x...>", an invalid value or null handle "(null)".
QString describeValue(const QVariant& value);

// One C++ argument as the value formatString() reads:
// - const char* (UTF-8; null gives the "(null)" value), std::string, QString,
//   QStringView, QLatin1String, QByteArray (%s prints it as UTF-8 text);
// - bool, integers (kept 32-bit or 64-bit, signed or unsigned, which decides
//   how %x and %u show negative numbers), enums (their integer), float, double;
// - pointers (printed by %p as an address, never dereferenced), nullptr;
// - Dictionary, Array, ObjectRef and std::shared_ptr of an Object subclass;
// - QVariant as it is, and any other type QVariant::fromValue accepts.
template <class T> QVariant toFormatArgument(T&& value)
{
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, QVariant>) {
        return value;
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>> &&
                         std::is_same_v<std::remove_cv_t<std::remove_extent_t<std::remove_reference_t<T>>>,
                                        char>) {
        // A char array may be a fixed-size field without a terminator.
        constexpr size_t size = std::extent_v<std::remove_reference_t<T>>;
        return QVariant(QString::fromUtf8(value, static_cast<qsizetype>(qstrnlen(value, size))));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return value ? QVariant(QString::fromUtf8(value)) : QVariant();
    } else if constexpr (std::is_same_v<D, QString>) {
        return QVariant(value);
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        return QVariant(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    } else if constexpr (std::is_same_v<D, QStringView> || std::is_same_v<D, QLatin1String>) {
        return QVariant(value.toString());
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return QVariant();
    } else if constexpr (std::is_same_v<D, bool>) {
        return QVariant(value);
    } else if constexpr (std::is_enum_v<D>) {
        return toFormatArgument(static_cast<std::underlying_type_t<D>>(value));
    } else if constexpr (std::is_integral_v<D>) {
        if constexpr (sizeof(D) <= 4 && std::is_signed_v<D>)
            return QVariant(static_cast<int>(value));
        else if constexpr (sizeof(D) <= 4)
            return QVariant(static_cast<uint>(value));
        else if constexpr (std::is_signed_v<D>)
            return QVariant(static_cast<qlonglong>(value));
        else
            return QVariant(static_cast<qulonglong>(value));
    } else if constexpr (std::is_same_v<D, float>) {
        return QVariant(value);
    } else if constexpr (std::is_floating_point_v<D>) {
        return QVariant(static_cast<double>(value));
    } else if constexpr (std::is_same_v<D, ObjectRef>) {
        return fromObject(value);
    } else if constexpr (std::is_pointer_v<D>) {
        return QVariant::fromValue(const_cast<void*>(static_cast<const volatile void*>(value)));
    } else if constexpr (std::is_convertible_v<D, ObjectRef>) {
        return fromObject(ObjectRef(value));
    } else {
        return QVariant::fromValue(value);
    }
}

// [NSString stringWithFormat:]: formatString() over the converted arguments.
template <class... Args> QString stringWithFormat(const QString& format, Args&&... args)
{
    return formatString(format, QVariantList{toFormatArgument(std::forward<Args>(args))...});
}

} // namespace Host
