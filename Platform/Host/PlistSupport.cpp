/*
 * Shared helpers around libplist and files: they free and serialise node trees, tell which strings
 * a format can hold, and read or replace whole files. Callers pass in the error domain and codes,
 * so a failure carries those of the calling module.
 */
#include "PlistSupport.h"

#include <plist/plist.h>

#include <QFile>
#include <QSaveFile>

namespace Host::PlistSupport {

void NodeFree::operator()(void* node) const
{
    plist_free(node);
}

QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QString unwritableStringReason(const QByteArray& utf8, PropertyList::Format format)
{
    if (utf8.contains('\0'))
        return QStringLiteral("a string holding NUL");
    if (format == PropertyList::Format::Xml) {
        // XML 1.0 cannot carry C0 controls other than tab, line feed and carriage return.
        for (const char c : utf8) {
            // Through uchar, because char may be signed: UTF-8 bytes from 0x80 up would then be
            // negative and count as control characters.
            const auto u = static_cast<uchar>(c);
            if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
                return QStringLiteral("a string holding a control character XML cannot carry");
        }
    }
    return {};
}

Result<QByteArray> serialize(void* root, PropertyList::Format format, const QString& domain, int code)
{
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PropertyList::Format::Binary)
        plist_to_bin(root, &out, &length);
    else
        plist_to_xml(root, &out, &length);
    // out was null before the call, so it is still null if the writer produced nothing.
    if (!out)
        return makeError(domain, code, QStringLiteral("libplist could not write the property list"));
    QByteArray bytes(out, static_cast<qsizetype>(length));
    // The bytes are copied by now, and each buffer goes back to the libplist function that belongs
    // to its writer.
    if (format == PropertyList::Format::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return bytes;
}

Result<QByteArray> readBoundedFile(const QString& path, qint64 maxBytes, const QString& domain,
                                   int tooLargeCode, int fileErrorCode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(domain, fileErrorCode,
                         QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > maxBytes)
        return makeError(domain, tooLargeCode,
                         QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
    // Bounded read: the size of special files is not known beforehand.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return makeError(domain, fileErrorCode,
                         QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The one byte asked for beyond the limit tells a file of exactly maxBytes, which is accepted,
    // from a longer one.
    if (data.size() > maxBytes)
        return makeError(domain, tooLargeCode,
                         QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
    return data;
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& domain,
                                 int code)
{
    QSaveFile file(path);
    // Stops at the first step that fails. Without a successful commit() QSaveFile discards what
    // was written, so the old target stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return makeError(domain, code, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace Host::PlistSupport
