/*
 * Builds small DVD-Video discs with dvdauthor and genisoimage, then copies, images and alters them
 * for tests. A layout goes through authorFolder into an XML file and on to dvdauthor; external
 * programs are started through run. The finished folders and the authored image are kept in
 * function-local statics, so each is made on first use, and a failure is remembered as an empty
 * path without a second try. The whole process shares them, so a test that damages a disc does so
 * on copyOfFolder's result.
 */
#include "TestDiscs.h"

#include "fixtures/MediaFixtures.h"

#include "Host/ChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace TestDiscs {

namespace {

QTemporaryDir& workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Authors a disc into the work folder's `name` from dvdauthor's XML with %1 for
// the destination and %2 for a 2 s fixture clip.
QString authorFolder(const QString& name, const QString& layout)
{
    QString error;
    const QString clip = MediaFixtures::video(MediaFixtures::dvdVideoSpec(false, 2.0), &error);
    if (clip.isEmpty()) {
        ADD_FAILURE() << "no clip: " << error.toStdString();
        return {};
    }
    const QString root = workFolder().filePath(name);
    const QString xmlPath = workFolder().filePath(name + QStringLiteral(".xml"));
    QFile xml(xmlPath);
    if (!xml.open(QIODevice::WriteOnly))
        return {};
    const QString vob = QStringLiteral("<vob file=\"%1\"/>").arg(clip.toHtmlEscaped());
    // Both values go in by one arg call, so a %1 or %2 inside a path is not replaced in turn. A
    // layout may repeat %2: two in one pgc play the clip twice, 4 s.
    xml.write(layout.arg(root.toHtmlEscaped(), vob).toUtf8());
    xml.close();
    QString err;
    if (run(QStringLiteral("/usr/bin/dvdauthor"), {QStringLiteral("-x"), xmlPath}, nullptr, &err) != 0) {
        ADD_FAILURE() << "dvdauthor failed: " << err.toStdString();
        return {};
    }
    return root;
}

QString makeAuthoredFolder()
{
    // Gives three titles of one clip each: title 1 in title set 1, titles 2 and 3 in title set 2.
    // The post commands lead from the manager's menu to title set 1's menu and on to title 1.
    return authorFolder(
        QStringLiteral("authored"),
        QStringLiteral(
            "<dvdauthor dest=\"%1\">"
            "<vmgm><menus><pgc entry=\"title\">%2<post>jump titleset 1 menu;</post></pgc></menus></vmgm>"
            "<titleset><menus><pgc entry=\"root\">%2<post>jump title 1;</post></pgc></menus>"
            "<titles><pgc>%2</pgc></titles></titleset>"
            "<titleset><titles><pgc>%2</pgc><pgc>%2</pgc></titles></titleset>"
            "</dvdauthor>"));
}

} // namespace

QString brastelProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Brastel"));
}

int run(const QString& program, const QStringList& arguments, QString* out, QString* err)
{
    Host::ChildProcess::Options options;
    // dvdauthor takes the video format from this variable when the XML names none, and the layouts
    // here name none.
    options.environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
    options.keptBytes = 16 * 1024 * 1024;
    const auto result = Host::ChildProcess::run(program, arguments, options, 120'000);
    // out and err keep their old values on this path, so a caller's error text can be empty.
    if (!result || result->crashed)
        return -1;
    if (out)
        *out = result->output;
    if (err)
        *err = result->errorOutput;
    return result->exitCode;
}

QString unevenFolder()
{
    static const QString root =
        authorFolder(QStringLiteral("uneven"),
                     QStringLiteral("<dvdauthor dest=\"%1\"><vmgm/>"
                                    "<titleset><titles><pgc>%2</pgc><pgc>%2%2</pgc></titles></titleset>"
                                    "<titleset><titles><pgc>%2</pgc></titles></titleset></dvdauthor>"));
    return root;
}

QString authoredFolder()
{
    static const QString folder = makeAuthoredFolder();
    return folder;
}

QString authoredImage()
{
    static const QString image = [] {
        const QString path = workFolder().filePath(QStringLiteral("authored.iso"));
        return !authoredFolder().isEmpty() && makeImage(authoredFolder(), path) ? path : QString();
    }();
    return image;
}

QString copyOfFolder(const QString& parent, const QString& name)
{
    const QString to = QDir(parent).filePath(name);
    const QDir from(QDir(authoredFolder()).filePath(QStringLiteral("VIDEO_TS")));
    if (!QDir().mkpath(QDir(to).filePath(QStringLiteral("VIDEO_TS"))))
        return {};
    // QFile::copy does not overwrite, so a name already filled under the same parent gives an
    // empty path.
    for (const QString& file : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(file), QDir(to).filePath(QStringLiteral("VIDEO_TS/") + file)))
            return {};
    return to;
}

bool makeImage(const QString& folder, const QString& isoPath)
{
    QString err;
    const int code =
        run(QStringLiteral("/usr/bin/genisoimage"),
            {QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-o"), isoPath, folder},
            nullptr, &err);
    if (code != 0)
        ADD_FAILURE() << "genisoimage failed: " << err.toStdString();
    return code == 0;
}

int scrambleVob(const QString& vobPath)
{
    QFile file(vobPath);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    QByteArray data = file.readAll();
    int changed = 0;
    for (qsizetype at = 0; at + 2048 <= data.size(); at += 2048) {
        auto* sector = reinterpret_cast<unsigned char*>(data.data() + at);
        if (sector[0] != 0 || sector[1] != 0 || sector[2] != 1 || sector[3] != 0xBA)
            continue;
        // An MPEG-2 pack header is 14 bytes plus the stuffing counted in the low three bits of
        // byte 13: 0xF8 there means none, so the PES packet starts at 14 and its id is at 17.
        const int pes = 14 + (sector[13] & 7);
        const unsigned char id = sector[pes + 3];
        // 0xBD is private stream 1 (AC-3 audio, subtitles), 0xC0 to 0xDF are audio and 0xE0 to
        // 0xEF video. A pack that starts with another id, such as a navigation pack, stays as it
        // is.
        if (id == 0xBD || (id >= 0xC0 && id <= 0xEF)) {
            // Bits 4 and 5 hold the scrambling control, so 0x80 becomes 0x90. The payload is left
            // alone: only the flag marks the pack as scrambled.
            sector[pes + 6] |= 0x10;
            ++changed;
        }
    }
    file.seek(0);
    file.write(data);
    return changed;
}

bool setRegionMask(const QString& folder, int mask)
{
    for (const char* name : {"VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.BUP"}) {
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. A failure
        // on the BUP leaves the IFO already changed.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(0x23))
            return false;
        const char byte = static_cast<char>(mask);
        if (file.write(&byte, 1) != 1)
            return false;
    }
    return true;
}

bool sameBytes(const QString& a, const QString& b)
{
    // cmp exits with 1 for a difference and 2 for trouble, so an unreadable file counts as
    // different.
    return run(QStringLiteral("/usr/bin/cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

} // namespace TestDiscs
