// End to end: author-job makes discs with menus from shipped templates, and
// libdvdnav's virtual machine presses every button of every menu page: each
// starts its own title (Play the first) or turns to the right page.

#include "fixtures/MediaFixtures.h"
#include "support/DvdNavigation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

using namespace DvdNavigation;

namespace {

constexpr int kJobTimeoutMs = 600'000;
constexpr int kTitleCount = 7;

QString authorJobProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/author-job"));
}

struct JobRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

JobRun authorJob(const QStringList& arguments)
{
    QProcess process;
    process.start(authorJobProgram(), arguments);
    JobRun run;
    if (!process.waitForFinished(kJobTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("author-job did not end");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Seven titles of one second, told apart by their tone; the sixth is a
// group of two clips.
QJsonArray titles()
{
    QJsonArray list;
    auto clip = [](int n) {
        MediaFixtures::VideoSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.durationSeconds = 1;
        spec.toneHz = 300 + 40 * n;
        return MediaFixtures::video(spec);
    };
    for (int n = 1; n <= kTitleCount; ++n) {
        if (n == 6)
            list.append(QJsonObject{{QStringLiteral("group"), QJsonArray{clip(n), clip(n + 10)}}});
        else
            list.append(clip(n));
    }
    return list;
}

// ---- the discs -------------------------------------------------------------------------------

struct DiscCase
{
    const char* name;
    const char* templateName;
    const char* ratio;
    int slotsPerPage; // titles on a title page
    bool mainPage;    // Play and Scenes first
};

class TemplateDiscE2E : public ::testing::TestWithParam<DiscCase>
{
};

TEST_P(TemplateDiscE2E, EveryButtonLeadsToItsTitleOrPage)
{
    const DiscCase& c = GetParam();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("disc"));
    const QJsonObject job{{QStringLiteral("output"), QStringLiteral("folder")},
                          {QStringLiteral("path"), folder},
                          {QStringLiteral("ratio"), QLatin1String(c.ratio)},
                          {QStringLiteral("menu"), QLatin1String(c.templateName)},
                          {QStringLiteral("titles"), titles()}};
    const QString jobPath = scratch.filePath(QStringLiteral("job.json"));
    QFile file(jobPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(job).toJson());
    file.close();
    const JobRun run = authorJob({jobPath});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString() << run.output.toStdString();

    const MenuPages menus = explore(folder);
    ASSERT_TRUE(menus.failures.isEmpty()) << menus.failures.join(QStringLiteral("; ")).toStdString();
    const int titlePages = (kTitleCount + c.slotsPerPage - 1) / c.slotsPerPage;
    std::string found;
    for (const QString& page : menus.pages)
        found += page.toStdString() + ": " + sorted(menus.leads.value(page)) + "\n";
    SCOPED_TRACE(found);
    ASSERT_EQ(menus.pages.size(), titlePages + (c.mainPage ? 1 : 0));

    // Pages in reading order: the main page, then each title page as its
    // predecessor's leads find it.
    QStringList order{menus.pages.first()};
    if (c.mainPage) {
        const QList<Place> leads = menus.leads.value(order.first());
        const auto scenes =
            std::find_if(leads.begin(), leads.end(), [](const Place& p) { return !p.page.isEmpty(); });
        ASSERT_NE(scenes, leads.end());
        order.append(scenes->page);
        // Play and the first title's frame play it; Scenes turns to the titles.
        EXPECT_EQ(sorted(leads), sorted({Place{1, {}, 0, {}}, Place{1, {}, 0, {}}, *scenes})) << "main page";
    }
    while (order.size() < menus.pages.size()) {
        const QList<Place> leads = menus.leads.value(order.last());
        const auto next = std::find_if(leads.begin(), leads.end(), [&](const Place& p) {
            return !p.page.isEmpty() && !order.contains(p.page);
        });
        ASSERT_NE(next, leads.end()) << "no page after " << order.last().toStdString();
        order.append(next->page);
    }

    const int first = c.mainPage ? 1 : 0;
    for (int p = 0; p < titlePages; ++p) {
        SCOPED_TRACE(QStringLiteral("title page %1").arg(p + 1).toStdString());
        // Play plays the page's first title.
        QList<Place> expected{Place{p * c.slotsPerPage + 1, {}, 0, {}}};
        for (int t = p * c.slotsPerPage + 1; t <= std::min(kTitleCount, (p + 1) * c.slotsPerPage); ++t)
            expected.append(Place{t, {}, 0, {}});
        if (p > 0)
            expected.append(Place{0, order[first + p - 1], 0, {}});
        if (p < titlePages - 1)
            expected.append(Place{0, order[first + p + 1], 0, {}});
        EXPECT_EQ(sorted(menus.leads.value(order[first + p])), sorted(expected));
    }
}

// Frame lists with a main page (an intro on one, a motion background on the
// other) and text lists (an intro and a motion background on one), for each
// ratio. Title pages have no home button on the disc: authoring leaves it out.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateDiscE2E,
                         ::testing::Values(DiscCase{"Velvet169", "Velvet", "16:9", 4, true},
                                           DiscCase{"Route169", "Route", "16:9", 6, false},
                                           DiscCase{"Reel43", "Reel", "4:3", 4, true},
                                           DiscCase{"Marquee43", "Marquee", "4:3", 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateJobs, TemplatesAreListedAndAnUnknownOneIsRefusedWithThem)
{
    const JobRun list = authorJob({QStringLiteral("--templates")});
    ASSERT_EQ(list.exitCode, 0) << list.errors.toStdString();
    const QStringList names = list.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* name : {"Velvet", "Route", "Reel", "Marquee"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_EQ(names.last(), QStringLiteral("No Menu"));

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString jobPath = scratch.filePath(QStringLiteral("job.json"));
    QFile file(jobPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                         {QStringLiteral("path"), QStringLiteral("out")},
                                         {QStringLiteral("menu"), QStringLiteral("Velvett")},
                                         {QStringLiteral("titles"), QJsonArray{QStringLiteral("a.mp4")}}})
                   .toJson());
    file.close();
    const JobRun run = authorJob({jobPath});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("\"Velvett\""))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(names.join(QStringLiteral(", ")))) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("out"))));
}

} // namespace
