/*
 * Turns a job's JSON text into a JobSpec, stopping at the first error and returning that error in
 * place of a partly filled spec. readJobFile loads the text and passes it to parseJob with the job
 * file's folder, which relative paths are joined to. parseJob first checks the object as a whole
 * (valid JSON, repeated keys, unknown keys), then reads the output, the project, the settings and
 * last the titles, each through readTitle. Later steps lean on earlier ones: the scan for repeated
 * keys needs valid JSON, and titles are read only when no project path was stored.
 */
#include "JobFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <optional>
#include <vector>

namespace AuthorJob {

Host::Error jobError(const QString& message)
{
    return Host::makeError(QStringLiteral("author-job"), 2, message);
}

namespace {

// Bounds of an explicit bit rate, both ends allowed. The presets 1 and 2 lie below the range, so
// one number can hold either kind without ambiguity.
constexpr int kMinKbits = 500;
constexpr int kMaxKbits = 9800; // the DVD's peak video rate
constexpr int kMaxTitles = 99;  // titles a DVD-Video can hold

// An absolute path ignores baseFolder; a relative one is joined to it and then tidied, so with the
// base /jobs/a the path ../v/x.mpg becomes /jobs/v/x.mpg. cleanPath works on the text alone, so
// the file need not exist yet.
QString absolutePath(const QString& path, const QString& baseFolder)
{
    return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(path));
}

// A key holding one of the given strings; a missing key gives fallback
// (an empty fallback makes the key required).
Host::Result<QString> choice(const QJsonObject& job, const QString& key, const QStringList& allowed,
                             const QString& fallback)
{
    // Only an absent key takes the fallback. A key that is present but holds null or a number goes
    // on to the check below and is refused.
    if (!job.contains(key)) {
        if (fallback.isEmpty())
            return jobError(QStringLiteral("missing key \"%1\"").arg(key));
        return fallback;
    }
    const QString value = job.value(key).toString();
    // toString() gives an empty string for a value of another type, so the type is tested as well
    // as the list. The comparison is case-sensitive: "pal" does not match "PAL".
    if (!job.value(key).isString() || !allowed.contains(value))
        return jobError(
            QStringLiteral("\"%1\" must be one of: %2").arg(key, allowed.join(QStringLiteral(", "))));
    return value;
}

// A key that appears twice in one object. QJsonDocument keeps one of the two
// silently; json is known to be valid JSON.
std::optional<QString> duplicateKey(const QByteArray& json)
{
    // Arrays get a set too, which stays empty, so that each closing bracket pops what its own
    // opener pushed. One set per object lets different objects share a key: two titles may both
    // have "path".
    std::vector<QSet<QString>> open; // keys of each open object or array, innermost last
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            open.emplace_back();
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        } else if (c == '"') {
            // The string is stepped over as a whole, so brackets and colons inside it are not
            // taken for structure.
            const qsizetype start = i;
            // A backslash also skips the character after it, so an escaped quote does not end the
            // string. The loop leaves i on the closing quote, and the outer loop moves on from
            // there.
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            // In valid JSON a string is a key exactly when a colon follows it, perhaps after
            // whitespace. next only looks ahead; i stays put, so the outer loop still sees
            // whatever comes after the string.
            qsizetype next = i + 1;
            while (next < json.size() && QByteArrayView(" \t\r\n").contains(json.at(next)))
                ++next;
            if (next >= json.size() || json.at(next) != ':' || open.empty())
                continue;
            // Decoded, so that escapes of the same characters count as the same key.
            const QString key =
                QJsonDocument::fromJson('[' + json.mid(start, i + 1 - start) + ']').array().at(0).toString();
            if (open.back().contains(key))
                return key;
            open.back().insert(key);
        }
    }
    return std::nullopt;
}

// Tells the forms apart by type and then by key: a plain string, then "slideshow", then "group",
// and otherwise "path" with optional "trims". Each object form refuses keys foreign to it, so
// mixing two forms is an error: "slideshow" beside "path" fails with unknown key "path". index
// counts from 0, so messages call the first entry titles[0].
Host::Result<TitleSpec> readTitle(const QJsonValue& entry, int index, const QString& baseFolder)
{
    const QString where = QStringLiteral("titles[%1]").arg(index);
    TitleSpec title;
    if (entry.isString()) {
        // Refused before the path is made absolute, because an empty path would resolve to the
        // base folder itself.
        if (entry.toString().isEmpty())
            return jobError(where + QStringLiteral(": empty path"));
        title.paths = {absolutePath(entry.toString(), baseFolder)};
        return title;
    }
    if (!entry.isObject())
        return jobError(
            where +
            QStringLiteral(": a path, {\"path\", \"trims\"}, {\"group\"} or {\"slideshow\"} expected"));
    const QJsonObject object = entry.toObject();

    if (object.contains(QStringLiteral("slideshow"))) {
        for (const QString& key : object.keys()) {
            if (key != QLatin1String("slideshow") && key != QLatin1String("song"))
                return jobError(where + QStringLiteral(": unknown key \"%1\"").arg(key));
        }
        const QJsonArray pictures = object.value(QStringLiteral("slideshow")).toArray();
        // toArray() gives an empty array for a value of another type, so the message covers a
        // wrong type and an empty list alike.
        if (!object.value(QStringLiteral("slideshow")).isArray() || pictures.isEmpty())
            return jobError(where + QStringLiteral(".slideshow: a non-empty list of pictures expected"));
        for (const QJsonValue& picture : pictures) {
            if (!picture.isString() || picture.toString().isEmpty())
                return jobError(where + QStringLiteral(".slideshow: every picture must be a path"));
            title.paths.append(absolutePath(picture.toString(), baseFolder));
        }
        // Without the key, song stays empty, which means no song. A song given as an empty string
        // is an error, not another way to say none.
        if (object.contains(QStringLiteral("song"))) {
            const QJsonValue song = object.value(QStringLiteral("song"));
            if (!song.isString() || song.toString().isEmpty())
                return jobError(where + QStringLiteral(".song: a path expected"));
            title.song = absolutePath(song.toString(), baseFolder);
        }
        title.isSlideshow = true;
        return title;
    }

    if (object.contains(QStringLiteral("group"))) {
        // The size counts "group" itself, so 1 means that no other key is present; trims on a
        // group are refused here.
        if (object.size() != 1)
            return jobError(where + QStringLiteral(": a group holds only \"group\""));
        const QJsonArray members = object.value(QStringLiteral("group")).toArray();
        if (!object.value(QStringLiteral("group")).isArray() || members.isEmpty())
            return jobError(where + QStringLiteral(".group: a non-empty list of paths expected"));
        for (const QJsonValue& member : members) {
            if (!member.isString() || member.toString().isEmpty())
                return jobError(where + QStringLiteral(".group: every member must be a path"));
            title.paths.append(absolutePath(member.toString(), baseFolder));
        }
        title.isGroup = true;
        return title;
    }

    for (const QString& key : object.keys()) {
        if (key != QLatin1String("path") && key != QLatin1String("trims"))
            return jobError(where + QStringLiteral(": unknown key \"%1\"").arg(key));
    }
    const QJsonValue path = object.value(QStringLiteral("path"));
    if (!path.isString() || path.toString().isEmpty())
        return jobError(where + QStringLiteral(": missing key \"path\""));
    title.paths = {absolutePath(path.toString(), baseFolder)};
    // An empty trims list in the spec stands for the whole file. A job that writes an empty list
    // is therefore refused, or it would keep everything instead of nothing.
    if (object.contains(QStringLiteral("trims"))) {
        const QJsonValue trims = object.value(QStringLiteral("trims"));
        if (!trims.isArray() || trims.toArray().isEmpty())
            return jobError(where + QStringLiteral(".trims: a non-empty list of [start, length] expected"));
        for (const QJsonValue& trim : trims.toArray()) {
            const QJsonArray pair = trim.toArray();
            if (!trim.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
                return jobError(where + QStringLiteral(".trims: each entry must be [start, length]"));
            const double start = pair[0].toDouble();
            const double length = pair[1].toDouble();
            // The second number is a length, not an end: [10, 5.5] keeps the part from 10 s to
            // 15.5 s. Start may be 0, but a length of 0 would keep nothing. Whether the part lies
            // within the file cannot be told here, as the file is not opened.
            if (!std::isfinite(start) || !std::isfinite(length) || start < 0 || length <= 0)
                return jobError(where + QStringLiteral(".trims: start must be >= 0 and length > 0"));
            title.trims.append({start, length});
        }
    }
    return title;
}

} // namespace

Host::Result<JobSpec> parseJob(const QByteArray& json, const QString& baseFolder)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return jobError(QStringLiteral("not valid JSON at offset %1: %2")
                            .arg(parseError.offset)
                            .arg(parseError.errorString()));
    if (!document.isObject())
        return jobError(QStringLiteral("the job must be a JSON object"));
    // Scans the raw text, since the parsed document no longer shows the repetition. It has to
    // follow the validity check, because the scan relies on well-formed strings and matching
    // brackets.
    if (const std::optional<QString> key = duplicateKey(json))
        return jobError(QStringLiteral("duplicate key \"%1\"").arg(*key));
    const QJsonObject job = document.object();

    // Holds the keys of every kind of job. Whether a key suits the chosen output, or may stand
    // beside "project", is decided further down.
    static const QSet<QString> known = {
        QStringLiteral("output"),  QStringLiteral("path"),    QStringLiteral("tv"),   QStringLiteral("ratio"),
        QStringLiteral("quality"), QStringLiteral("titles"),  QStringLiteral("menu"), QStringLiteral("drive"),
        QStringLiteral("name"),    QStringLiteral("project"),
    };
    for (const QString& key : job.keys()) {
        if (!known.contains(key))
            return jobError(QStringLiteral("unknown key \"%1\"").arg(key));
    }

    JobSpec spec;
    // The empty fallback makes "output" required. A folder job is the one that leaves both toImage
    // and toDisc false.
    const auto output = choice(job, QStringLiteral("output"),
                               {QStringLiteral("folder"), QStringLiteral("iso"), QStringLiteral("disc")}, {});
    if (!output)
        return output.error();
    spec.toImage = *output == QLatin1String("iso");
    spec.toDisc = *output == QLatin1String("disc");

    if (spec.toDisc) {
        const QJsonValue drive = job.value(QStringLiteral("drive"));
        // A missing drive is undefined and fails isDouble(). toInt() gives 0 for a number that is
        // not a whole int, so 1.5 is compared with 0 and refused, while 2 is compared with 2 and
        // passes.
        if (!drive.isDouble() || drive.toDouble() < 0 || drive.toDouble() != double(drive.toInt()))
            return jobError(QStringLiteral("\"drive\" must be a drive index (0, 1, ...)"));
        spec.drive = drive.toInt();
        const QJsonValue name = job.value(QStringLiteral("name"));
        // Tests for presence first, so a name of null is refused and only an absent name gets the
        // default.
        if (job.contains(QStringLiteral("name")) && (!name.isString() || name.toString().isEmpty()))
            return jobError(QStringLiteral("\"name\" must be a non-empty string"));
        spec.discName = name.isString() ? name.toString() : QStringLiteral("DVD");
        if (job.contains(QStringLiteral("path")))
            return jobError(QStringLiteral("a disc job has no \"path\""));
    } else {
        if (job.contains(QStringLiteral("drive")) || job.contains(QStringLiteral("name")))
            return jobError(QStringLiteral("\"drive\" and \"name\" belong to disc jobs"));
        const QJsonValue path = job.value(QStringLiteral("path"));
        if (!job.contains(QStringLiteral("path")))
            return jobError(QStringLiteral("missing key \"path\""));
        if (!path.isString() || path.toString().isEmpty())
            return jobError(QStringLiteral("\"path\" must be a non-empty string"));
        spec.outputPath = absolutePath(path.toString(), baseFolder);
    }

    if (job.contains(QStringLiteral("project"))) {
        // "tv" and "quality" are not listed, as they still apply to a project job and are read
        // below. With "ratio" refused, ratioType keeps its default for such a job.
        for (const char* other : {"titles", "menu", "ratio"}) {
            if (job.contains(QLatin1String(other)))
                return jobError(QStringLiteral("\"project\" takes the place of \"titles\", \"menu\" and "
                                               "\"ratio\": the job gives \"%1\" too")
                                    .arg(QLatin1String(other)));
        }
        const QJsonValue project = job.value(QStringLiteral("project"));
        if (!project.isString() || project.toString().isEmpty())
            return jobError(QStringLiteral("\"project\" must be the path of a project package"));
        spec.projectPath = absolutePath(project.toString(), baseFolder);
    }

    const auto tv = choice(job, QStringLiteral("tv"), {QStringLiteral("NTSC"), QStringLiteral("PAL")},
                           QStringLiteral("NTSC"));
    if (!tv)
        return tv.error();
    spec.tvType = *tv == QLatin1String("PAL") ? 1 : 0;

    const auto ratio = choice(job, QStringLiteral("ratio"), {QStringLiteral("16:9"), QStringLiteral("4:3")},
                              QStringLiteral("16:9"));
    if (!ratio)
        return ratio.error();
    spec.ratioType = *ratio == QLatin1String("4:3") ? 1 : 0;

    // Any other name is a template's, checked against the catalogue later.
    const QJsonValue menu = job.value(QStringLiteral("menu"));
    if (job.contains(QStringLiteral("menu")) && (!menu.isString() || menu.toString().isEmpty()))
        return jobError(QStringLiteral("\"menu\" must be \"none\", \"basic\" or a template's name"));
    // An absent menu reads as an empty string, so basicMenu stays false and templateName empty,
    // just as for "none".
    spec.basicMenu = menu.toString() == QLatin1String("basic");
    if (menu.isString() && !spec.basicMenu && menu.toString() != QLatin1String("none"))
        spec.templateName = menu.toString();

    if (job.contains(QStringLiteral("quality"))) {
        const QJsonValue quality = job.value(QStringLiteral("quality"));
        const double value = quality.toDouble(-1);
        const bool whole = quality.isDouble() && value == std::floor(value);
        // Whole numbers from 3 to 499 fall between the presets and the bit rates and are refused.
        // The presets are stored as they are and a rate is shifted, so the two cannot collide: 500
        // becomes 512000 and 9800 becomes 10035200.
        if (!whole || !(value == 1 || value == 2 || (value >= kMinKbits && value <= kMaxKbits)))
            return jobError(QStringLiteral("\"quality\" must be 1 (standard), 2 (high) or a video bit rate "
                                           "of %1 to %2 kbit/s")
                                .arg(kMinKbits)
                                .arg(kMaxKbits));
        // The engine takes a bit rate as kbit/s shifted left by 10.
        spec.qualityType = value <= 2 ? qint64(value) : qint64(value) << 10;
    }

    // A project job is complete here and leaves spec.titles empty. The return has to come after
    // the settings above, or the project would lose its tv and quality values.
    if (!spec.projectPath.isEmpty())
        return spec;
    if (!job.contains(QStringLiteral("titles")))
        return jobError(QStringLiteral("missing key \"titles\" (or \"project\")"));
    const QJsonValue titles = job.value(QStringLiteral("titles"));
    if (!titles.isArray() || titles.toArray().isEmpty())
        return jobError(QStringLiteral("\"titles\" must be a non-empty list"));
    if (titles.toArray().size() > kMaxTitles)
        return jobError(QStringLiteral("a DVD holds at most %1 titles").arg(kMaxTitles));
    int index = 0;
    for (const QJsonValue& entry : titles.toArray()) {
        // Entries are read in job order, which spec.titles keeps, and the first bad one ends the
        // whole job.
        auto title = readTitle(entry, index++, baseFolder);
        if (!title)
            return title.error();
        spec.titles.append(std::move(title).value());
    }
    return spec;
}

Host::Result<JobSpec> readJobFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return jobError(QStringLiteral("cannot read the job file %1: %2").arg(path, file.errorString()));
    // Takes in at most 1048576 bytes. If data is left after that, atEnd() is false and the job is
    // refused, so a text cut off in the middle does not reach the parser.
    const QByteArray text = file.read(1 << 20);
    if (!file.atEnd())
        return jobError(QStringLiteral("the job file %1 is larger than 1 MiB").arg(path));
    return parseJob(text, QFileInfo(path).absolutePath());
}

} // namespace AuthorJob
