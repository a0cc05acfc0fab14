// The template catalogue: mirroring the shipped templates, the order of the
// catalogue files, legacy conversion, dropping entries and the style lists.

#include "TemplateFixtures.h"

#include "BrennowCode/TemplateManager.h"

#include "Host/PropertyList.h"
#include "Lumivane/TextAttributes.h"
#include "Quillon/OY_Logger.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

using namespace TemplateFixtures;

namespace {

const QString kName = QStringLiteral("name");

// Wraps entries in the shape of an extra or VIP catalogue: a dictionary with the list under
// "Templates". The default supportVersion is a null string and leaves the key out altogether,
// whereas an empty but non-null string would still be written.
QVariantMap catalogueFile(const QList<Host::Dictionary>& entries, const QString& supportVersion = {})
{
    QVariantList list;
    for (Host::Dictionary entry : entries)
        list.append(QVariant::fromValue(entry));
    QVariantMap file{{QStringLiteral("Templates"), list}};
    if (!supportVersion.isNull())
        file.insert(QStringLiteral("SupportVersion"), supportVersion);
    return file;
}

// An announcement carrying its own thumbnail, with the picture in place.
Host::Dictionary pictured(const Tree& tree, const QString& name, const QString& folder)
{
    // The thumbnail is stored as a bare file name, so folder has to be the place the manager
    // resolves that catalogue against. For the VIP files below this is the bundle's template
    // folder, for ExtraTemplate.plist the user's template folder. With the picture in the wrong
    // one, the entry would be dropped for want of a thumbnail.
    Host::Dictionary entry = announcement(name, QStringLiteral("Extra"));
    entry.setValue(QStringLiteral("thumbnail"), name + QStringLiteral(".png"));
    writePicture(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return entry;
}

} // namespace

// Follows the catalogue through two starts on the same folders. The first start mirrors the
// shipped templates into the user folder and lists them. The second must bring an altered mirror
// file back to its shipped bytes while leaving a download in the same folder alone.
TEST(TemplateCatalogue, ShippedTemplatesAreListedAsAnnouncedAndRestoredAtEveryStart)
{
    const Tree tree = makeTree(QStringLiteral("shipped"));
    installShipped(tree, {menuInfo(QStringLiteral("Aurora")), menuInfo(QStringLiteral("Harbour"))});
    // Unannounced: never listed.
    writePlist(tree.bundle5x() + QStringLiteral("/Ghost/menuinfo.plist"),
               QVariant::fromValue(menuInfo(QStringLiteral("Ghost"))));
    // Ghost is complete, with menu file and pictures, so its absence from the list can only come
    // from not being announced in the catalogue.
    writeFilesOf(menuInfo(QStringLiteral("Ghost")), tree.bundle5x());
    // A download lies beside the mirror and is announced by the extra catalogue.
    Host::Dictionary download = menuInfo(QStringLiteral("Downloaded"));
    writePlist(tree.user5x() + QStringLiteral("/Downloaded/menuinfo.plist"), QVariant::fromValue(download));
    writeFilesOf(download, tree.user5x());
    writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
               catalogueFile({announcement(QStringLiteral("Downloaded"), QStringLiteral("Travel"))}));

    {
        // The inner scope ends this manager before the files are edited, so the one built
        // afterwards stands for a fresh start of the program.
        TemplateManager manager(tree.folders);
        // Shipped entries come in the order they were announced, then the extra catalogue's, and
        // "No Menu" closes the list.
        EXPECT_EQ(namesOf(manager.templates()), (QStringList{"Aurora", "Harbour", "Downloaded", "No Menu"}));
        Host::Dictionary aurora = manager.getTemplateSettingWithTemplateID(QStringLiteral("Aurora"));
        EXPECT_EQ(aurora.string(QStringLiteral("category")), QStringLiteral("Premium"));
        // The prefix path is the user's copy, not the bundle. Files of the template are therefore
        // looked up in the mirror, even for shipped templates.
        EXPECT_EQ(aurora.string(QStringLiteral("prefixpath")), tree.user5x());
        // The path is split at dots, so "16:9" is one key and the lookup goes down three levels.
        EXPECT_TRUE(TemplateManager::dictionaryAt(aurora, QStringLiteral("16:9.titlepage.framesetting")));
        EXPECT_EQ(manager.getTemplateSettingWithTemplateID(QStringLiteral("Downloaded"))
                      .string(QStringLiteral("category")),
                  QStringLiteral("Travel"));
        // Template names are matched with their case: "aurora" must not find "Aurora".
        EXPECT_FALSE(manager.getTemplateSettingWithTemplateID(QStringLiteral("aurora")));
        // "No Menu" is the entry at index 3. It has type -1 and no prefix path, because it belongs
        // to no template folder.
        Host::Dictionary noMenu = manager.templates().dictionaryAt(3);
        EXPECT_EQ(noMenu.integer(QStringLiteral("menutype")), -1);
        EXPECT_EQ(noMenu.string(QStringLiteral("prefixpath")), QString());
    }

    const QString edited = tree.user5x() + QStringLiteral("/Aurora/menuinfo.plist");
    // Read from the mirror before it is overwritten, so this is what the first start copied and
    // what the second has to restore.
    const QByteArray shipped = TestEnvironment::readFile(edited);
    writeBytes(edited, "edited by the user");
    const QString downloaded = tree.user5x() + QStringLiteral("/Downloaded/menuinfo.plist");
    const QByteArray downloadBytes = TestEnvironment::readFile(downloaded);

    TemplateManager restarted(tree.folders);
    EXPECT_EQ(TestEnvironment::readFile(edited), shipped);
    EXPECT_EQ(TestEnvironment::readFile(downloaded), downloadBytes);
    EXPECT_EQ(namesOf(restarted.templates()), (QStringList{"Aurora", "Harbour", "Downloaded", "No Menu"}));
    // Looks for files ending in ".partial" next to the restored one; a completed mirror run must
    // not leave such files in the template's folder.
    const QStringList leftovers =
        QDir(tree.user5x() + QStringLiteral("/Aurora")).entryList({QStringLiteral("*.partial")});
    EXPECT_TRUE(leftovers.isEmpty());
}

// A VIP catalogue is shown when the application's version has reached its SupportVersion, and one
// without that key is shown in all three cases. The versions are chosen so that comparing them as
// text would go wrong: "5.9" sorts after "5.10" as a string, but 9 is less than 10 as a number, so
// "Vip" must stay hidden in 5.9. Equal versions count as reached.
TEST(TemplateCatalogue, VipCataloguesShowFromTheirSupportVersion)
{
    const struct
    {
        const char* application;
        QStringList expected;
    } cases[] = {
        {"5.9", {"Always", "No Menu"}},
        {"5.10", {"Always", "Vip", "No Menu"}},
        {"5.11", {"Always", "Vip", "No Menu"}},
    };
    for (const auto& c : cases) {
        Tree tree = makeTree(QStringLiteral("vip-%1").arg(QLatin1String(c.application)));
        // Has to be set before the manager is built from these folders, as the expected list
        // depends on it.
        tree.folders.applicationVersion = QLatin1String(c.application);
        QDir().mkpath(tree.user5x());
        writePlist(
            tree.user5x() + QStringLiteral("/a-VipTemplate.plist"),
            catalogueFile({pictured(tree, QStringLiteral("Always"), tree.folders.bundleTemplateFolder)}));
        // The odd spelling is deliberate: the file must be recognised by "viptemplate" and
        // ".plist" whatever their case and whatever stands in front.
        writePlist(tree.user5x() + QStringLiteral("/b-viptemplate.PLIST"),
                   catalogueFile({pictured(tree, QStringLiteral("Vip"), tree.folders.bundleTemplateFolder)},
                                 QStringLiteral("5.10")));
        TemplateManager manager(tree.folders);
        // The two VIP files may be read in either order. If "Vip" comes first it is swapped behind
        // "Always", so that one expected list serves both orders; "No Menu" keeps its place at the
        // end.
        QStringList names = namesOf(manager.templates());
        // The folder listing's order is taken as it comes.
        if (names.indexOf(QStringLiteral("Vip")) == 0)
            names.move(0, 1);
        EXPECT_EQ(names, c.expected) << c.application;
    }
}

// Extra templates are inserted as a block, keeping the order of their file. With an "old/..." name
// in the shipped catalogue they go directly before it; without one they follow the last shipped
// entry. Either way "No Menu" comes after them.
TEST(TemplateCatalogue, ExtraTemplatesGoInFrontOfTheFirstLegacyNameElseAtTheEnd)
{
    for (const bool withLegacy : {true, false}) {
        const Tree tree = makeTree(QStringLiteral("extra-%1").arg(withLegacy));
        QList<Host::Dictionary> shipped{
            pictured(tree, QStringLiteral("Shipped"), tree.folders.bundleTemplateFolder)};
        if (withLegacy) {
            // This entry brings its own thumbnail and has no Template.plist, so nothing is
            // converted here. Its name alone has to mark it as legacy.
            Host::Dictionary legacy = announcement(QStringLiteral("old/classic"), QStringLiteral("Classic"));
            legacy.setValue(QStringLiteral("thumbnail"), QStringLiteral("classic.png"));
            writePicture(tree.folders.bundleTemplateFolder + QStringLiteral("/classic.png"));
            shipped.append(legacy);
        }
        QVariantList list;
        for (Host::Dictionary entry : shipped)
            list.append(QVariant::fromValue(entry));
        writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), list);
        // The pictures lie in the user's template folder, unlike those of the shipped entries
        // above, because extra entries resolve against that folder. The prefix path checked at the
        // end confirms it.
        writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
                   catalogueFile({pictured(tree, QStringLiteral("Extra1"), tree.userTemplates()),
                                  pictured(tree, QStringLiteral("Extra2"), tree.userTemplates())}));
        TemplateManager manager(tree.folders);
        const QStringList expected =
            withLegacy ? QStringList{"Shipped", "Extra1", "Extra2", "old/classic", "No Menu"}
                       : QStringList{"Shipped", "Extra1", "Extra2", "No Menu"};
        EXPECT_EQ(namesOf(manager.templates()), expected);
        EXPECT_EQ(manager.getTemplateSettingWithTemplateID(QStringLiteral("Extra1"))
                      .string(QStringLiteral("prefixpath")),
                  tree.userTemplates());
    }
}

// Converts the same legacy dictionary under four different flags. As the input offers 4:3 and 16:9
// values, texts, frames, stills and videos each time, a key missing from the result was left out
// because of the flag and not for lack of data.
TEST(TemplateCatalogue, LegacyTemplatesConvertByTheirFlag)
{
    const Tree tree = makeTree(QStringLiteral("legacy"));
    QVariantList announcements;
    for (const int flag : {0, 2, 5, 6}) {
        const QString folder = QStringLiteral("old/flag%1").arg(flag);
        announcements.append(QVariant::fromValue(announcement(folder, QStringLiteral("Classic"))));
        // Legacy paths resolve against the product root.
        writePicture(tree.folders.productRoot + QStringLiteral("/Template/%1/thumb.png").arg(folder));
        const QString base = QStringLiteral("Template/") + folder;
        QVariantMap legacy{
            {QStringLiteral("flag"), flag},
            {QStringLiteral("thumbnailName"), base + QStringLiteral("/thumb.png")},
            {QStringLiteral("imageName"), base + QStringLiteral("/still43.png")},
            {QStringLiteral("imageNameBroadband"), base + QStringLiteral("/still169.png")},
            {QStringLiteral("backgroundVideo"), base + QStringLiteral("/intro43.mp4")},
            {QStringLiteral("backgroundVideoBroadband"), base + QStringLiteral("/intro169.mp4")},
            {QStringLiteral("loopVideo"), base + QStringLiteral("/loop43.mp4")},
            {QStringLiteral("loopVideoBroadband"), base + QStringLiteral("/loop169.mp4")},
            {QStringLiteral("junction"), 3.5},
            {QStringLiteral("texts"), QVariantList{QStringLiteral("{{10, 10}, {100, 20}}")}},
            {QStringLiteral("textsBroadband"), QVariantList{QStringLiteral("{{10, 10}, {130, 20}}")}},
            {QStringLiteral("frames"),
             QVariantList{QVariantMap{{QStringLiteral("frameRc"), QStringLiteral("{{50, 60}, {120, 90}}")},
                                      {QStringLiteral("frameImgName"), base + QStringLiteral("/frame.png")},
                                      {QStringLiteral("imgMaskPath"), base + QStringLiteral("/mask.png")}}}},
            {QStringLiteral("framesBroadband"),
             QVariantList{QVariantMap{{QStringLiteral("frameRc"), QStringLiteral("{{50, 60}, {160, 90}}")}}}},
            {QStringLiteral("btnsInfo"),
             QVariantList{QVariantMap{{QStringLiteral("btnFrame"), QStringLiteral("{{1, 2}, {3, 4}}")},
                                      {QStringLiteral("btnImageName"), base + QStringLiteral("/play.png")}},
                          QVariantMap{}, QVariantMap{}}},
        };
        // The announcement's name doubles as the folder: "old/flag5" leads to
        // old/flag5/Template.plist below the user's templates.
        writePlist(tree.userTemplates() + QLatin1Char('/') + folder + QStringLiteral("/Template.plist"),
                   legacy);
    }
    writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), announcements);
    TemplateManager manager(tree.folders);
    ASSERT_EQ(namesOf(manager.templates()),
              (QStringList{"old/flag0", "old/flag2", "old/flag5", "old/flag6", "No Menu"}));
    // Looks an entry up by flag, since the flag is part of the template's name.
    auto entry = [&](int flag) {
        return manager.getTemplateSettingWithTemplateID(QStringLiteral("old/flag%1").arg(flag));
    };
    // Returns an invalid QVariant when a step of the path is absent, which the check on flag 2
    // relies on.
    auto at = [](const Host::Dictionary& d, const char* path) {
        return TemplateManager::valueAtPath(d, QLatin1String(path));
    };
    for (const int flag : {0, 2, 5, 6}) {
        Host::Dictionary e = entry(flag);
        SCOPED_TRACE(flag);
        EXPECT_EQ(e.integer(QStringLiteral("menutype")), flag);
        EXPECT_EQ(e.string(QStringLiteral("category")), QStringLiteral("Classic"));
        EXPECT_EQ(e.string(QStringLiteral("prefixpath")), tree.folders.productRoot);
        // The converted 4:3 page is 405 high, so its width is 405 x 4 / 3 = 540. The wide page
        // keeps the height: 405 x 16 / 9 = 720.
        EXPECT_EQ(at(e, "4:3.titlepage.mediasize").toString(), QStringLiteral("{540, 405}"));
        // The legacy texts are bare rectangles. The font name is therefore filled in by the
        // conversion and not read from the file.
        EXPECT_EQ(at(e, "4:3.titlepage.texts")
                      .value<Host::Array>()
                      .dictionaryAt(0)
                      .string(QStringLiteral("fontname")),
                  QStringLiteral("Lucida Grande"));
        // Taken from the first item of btnsInfo. The path is carried over unchanged, still
        // relative, and becomes a file only together with the prefix path checked above.
        EXPECT_EQ(at(e, "4:3.titlepage.playbutton.image").toString(),
                  QStringLiteral("Template/old/flag%1/play.png").arg(flag));
    }
    // 0: only 4:3, still background; 2: texts but no frames.
    EXPECT_FALSE(entry(0).contains(QStringLiteral("16:9")));
    // For flag 0 the still is the page's background, although the input also names an intro and a
    // loop video.
    EXPECT_EQ(at(entry(0), "4:3.titlepage.pagebgmedia").toString(),
              QStringLiteral("Template/old/flag0/still43.png"));
    EXPECT_FALSE(at(entry(0), "4:3.titlepage.framesetting.frames")
                     .value<Host::Array>()
                     .dictionaryAt(0)
                     .contains(QStringLiteral("maskarea")));
    // The input does have frames, so flag 2 must discard them; the wide page on the other hand is
    // kept.
    EXPECT_FALSE(at(entry(2), "4:3.titlepage.framesetting").isValid());
    EXPECT_EQ(at(entry(2), "16:9.titlepage.mediasize").toString(), QStringLiteral("{720, 405}"));
    // 5: intro and still; 6: intro and the looping videos, mask areas = areas.
    EXPECT_EQ(at(entry(5), "4:3.titlepage.pagebgmedia").toString(),
              QStringLiteral("Template/old/flag5/still43.png"));
    // With flag 5 the intro video goes to pagepremedia and the still remains the background shown
    // after it. The intro's length is the legacy "junction" value, 3.5.
    EXPECT_EQ(at(entry(5), "16:9.titlepage.pagepremedia").toString(),
              QStringLiteral("Template/old/flag5/intro169.mp4"));
    EXPECT_EQ(at(entry(5), "4:3.titlepage.pagepremedialength").toDouble(), 3.5);
    // With flag 6 the loop video takes the still's place as background, with a separate file for
    // each ratio.
    EXPECT_EQ(at(entry(6), "4:3.titlepage.pagebgmedia").toString(),
              QStringLiteral("Template/old/flag6/loop43.mp4"));
    EXPECT_EQ(at(entry(6), "16:9.titlepage.pagebgmedia").toString(),
              QStringLiteral("Template/old/flag6/loop169.mp4"));
    Host::Dictionary frame =
        at(entry(6), "4:3.titlepage.framesetting.frames").value<Host::Array>().dictionaryAt(0);
    EXPECT_EQ(frame.string(QStringLiteral("maskarea")), frame.string(QStringLiteral("area")));
    // The hot area is counted from the frame's own corner: frameRc {{50, 60}, {120, 90}} keeps its
    // size, and its origin becomes (0, 0).
    EXPECT_EQ(Host::rectFromString(frame.string(QStringLiteral("hotarea"))), QRectF(0, 0, 120, 90));
}

// An entry stays when its thumbnail is a file. The thumbnail under "4:3" is a substitute for an
// entry that names none at the top level, not a second try when the named one is missing.
TEST(TemplateCatalogue, EntriesWithoutAUsablePictureAreDroppedButNoMenuStays)
{
    const Tree tree = makeTree(QStringLiteral("dropping"));
    // A folder with a picture's name: it exists, so a mere check for existence would accept it,
    // but it is not a file and "Folder" must go.
    QDir().mkpath(tree.folders.bundleTemplateFolder + QStringLiteral("/folder.png"));
    // "Missing" and "ByRatio" share the same ratio.png. The first names a top-level thumbnail that
    // does not exist and is dropped in spite of ratio.png; the second names none and is kept
    // through it. "Nothing" has no picture of either kind.
    const QVariantList entries{
        QVariantMap{{kName, QStringLiteral("Folder")},
                    {QStringLiteral("thumbnail"), QStringLiteral("folder.png")}},
        QVariantMap{{kName, QStringLiteral("Missing")},
                    {QStringLiteral("thumbnail"), QStringLiteral("missing.png")},
                    {QStringLiteral("4:3"),
                     QVariantMap{{QStringLiteral("thumbnailpath"), QStringLiteral("ratio.png")}}}},
        QVariantMap{{kName, QStringLiteral("ByRatio")},
                    {QStringLiteral("4:3"),
                     QVariantMap{{QStringLiteral("thumbnailpath"), QStringLiteral("ratio.png")}}}},
        QVariantMap{{kName, QStringLiteral("Nothing")}},
    };
    writePicture(tree.folders.bundleTemplateFolder + QStringLiteral("/ratio.png"));
    writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), entries);
    EXPECT_EQ(namesOf(TemplateManager(tree.folders).templates()), (QStringList{"ByRatio", "No Menu"}));

    // Without the shared picture "ByRatio" loses its thumbnail too. "No Menu" does not depend on
    // the catalogue's pictures and remains as the sole entry.
    QFile::remove(tree.folders.bundleTemplateFolder + QStringLiteral("/ratio.png"));
    EXPECT_EQ(namesOf(TemplateManager(tree.folders).templates()), (QStringList{"No Menu"}));
}

// A catalogue file is outside input: every path it names must stay inside
// its entry's folder once ".." and links are resolved.
TEST(TemplateCatalogueInput, EntriesNamingFilesOutsideTheirFolderAreDropped)
{
    const Tree tree = makeTree(QStringLiteral("escape"));
    // The target is a real picture outside the template folders. An entry that points to it is
    // thus refused for where the file lies, not because the file is missing.
    writePicture(tree.root + QStringLiteral("/outside.png"));
    Host::Dictionary inside = menuInfo(QStringLiteral("Inside"));
    Host::Dictionary dotted = menuInfo(QStringLiteral("Dotted"));
    // The change has to reach the nested dictionary inside dotted, so the test depends on
    // dictionaryAt giving access to that dictionary and not to a detached copy.
    TemplateManager::dictionaryAt(dotted, QStringLiteral("4:3.titlepage"))
        .setValue(QStringLiteral("pagebgmedia"), QStringLiteral("../../../../outside.png"));
    installShipped(tree, {inside, dotted});
    // A link in the shipped tree is mirrored as a file copy; plant one in
    // the user copy of a download instead.
    Host::Dictionary download = menuInfo(QStringLiteral("LinkedDownload"));
    writePlist(tree.user5x() + QStringLiteral("/LinkedDownload/menuinfo.plist"),
               QVariant::fromValue(download));
    writeFilesOf(download, tree.user5x());
    // The real picture is removed first because QFile::link does not replace an existing file.
    QFile::remove(tree.user5x() + QStringLiteral("/LinkedDownload/frame.png"));
    // The name frame.png stays inside the template's folder, and only following the link shows
    // that it leads out. This is the case a comparison of path texts alone would miss. The
    // assertion stops the test if no link can be made, since a merely absent frame.png would prove
    // nothing about links.
    ASSERT_TRUE(QFile::link(tree.root + QStringLiteral("/outside.png"),
                            tree.user5x() + QStringLiteral("/LinkedDownload/frame.png")));
    // An extra entry claiming a folder of its own elsewhere.
    QVariantMap foreign{{kName, QStringLiteral("Foreign")},
                        {QStringLiteral("thumbnail"), QStringLiteral("outside.png")},
                        {QStringLiteral("prefixpath"), tree.root}};
    // Both entries are announced in the same file. "Foreign" sets its own prefix path to the
    // tree's root, where outside.png really lies, so it would pass if the catalogue could choose
    // its folder freely.
    writePlist(
        tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
        QVariantMap{{QStringLiteral("Templates"),
                     QVariantList{foreign, QVariant::fromValue(announcement(QStringLiteral("LinkedDownload"),
                                                                            QStringLiteral("X")))}}});
    // A legacy template reaching out of the product root.
    QVariantList shipped = Host::PropertyList::readFile(tree.folders.bundleTemplateFolder +
                                                        QStringLiteral("/MenuCategory.plist"))
                               .value()
                               .value<Host::Array>()
                               .values();
    // Appended to the list that installShipped wrote and that was read back above, so "Inside" and
    // "Dotted" remain announced when the file is written again.
    shipped.append(
        QVariant::fromValue(announcement(QStringLiteral("old/escape"), QStringLiteral("Classic"))));
    writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), shipped);
    // This thumbnail path starts from the product root and climbs out of it. A legacy template has
    // to be held to the same rule after its conversion.
    writePlist(tree.userTemplates() + QStringLiteral("/old/escape/template.plist"),
               QVariantMap{{QStringLiteral("flag"), 0},
                           {QStringLiteral("thumbnailName"), QStringLiteral("../../outside.png")}});

    TemplateManager manager(tree.folders);
    EXPECT_EQ(namesOf(manager.templates()), (QStringList{"Inside", "No Menu"}));
}

// Puts files of the wrong type, the wrong shape or with damaged content beside one good template.
// The good one must still be listed, and the log must name each bad file with its reason.
TEST(TemplateCatalogueInput, MalformedCatalogueFilesCountAsMissing)
{
    const Tree tree = makeTree(QStringLiteral("malformed"));
    installShipped(tree, {menuInfo(QStringLiteral("Good"))});
    // A menuinfo whose name is a number, and one that is no property list.
    Host::Dictionary numbered = menuInfo(QStringLiteral("Good"));
    // The rest of this menu file is a valid copy of "Good", so the number in place of the name is
    // its one defect. It must neither be listed nor displace the real "Good".
    numbered.setValue(kName, qint64(7));
    writePlist(tree.user5x() + QStringLiteral("/x/menuinfo.plist"), QVariant::fromValue(numbered));
    // An XML property list that breaks off in the middle of a key, so parsing itself fails.
    writeBytes(tree.user5x() + QStringLiteral("/y/MenuInfo.plist"), "<plist><dict><key>name");
    // Catalogue files of the wrong shape.
    writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"), QVariantList{1, 2});
    // The file parses and is a dictionary, but "Templates" holds a text where a list belongs.
    // SupportVersion is a number here, not a text as in the VIP test.
    writePlist(tree.user5x() + QStringLiteral("/VipTemplate.plist"),
               QVariantMap{{QStringLiteral("Templates"), QStringLiteral("not a list")},
                           {QStringLiteral("SupportVersion"), 3}});
    writeBytes(tree.user5x() + QStringLiteral("/VipTemplate2.plist"), QByteArray(64, '\xff'));
    writePlist(tree.userTemplates() + QStringLiteral("/old/template.plist"),
               QVariantList{QStringLiteral("x")});
    const QString log = tree.root + QStringLiteral("/log.txt");
    // The log is opened before the manager is built, because building it is what reads the files
    // and reports them.
    ASSERT_TRUE(Quillon::initLog(log));
    {
        TemplateManager manager(tree.folders);
        EXPECT_EQ(namesOf(manager.templates()), (QStringList{"Good", "No Menu"}));
        // Shows that "Good" still comes from its mirrored copy and was not taken from the damaged
        // file in folder x.
        EXPECT_EQ(manager.getTemplateSettingWithTemplateID(QStringLiteral("Good"))
                      .string(QStringLiteral("prefixpath")),
                  tree.user5x());
    }
    // Each file left out says which and why, so a missing template can be traced.
    const QString logged = QString::fromUtf8(TestEnvironment::readFile(log));
    // Two kinds of failure are told apart. Files that do not parse as property lists "cannot be
    // read"; files that parse but have the wrong shape are reported by what is wrong in them.
    // Lines are searched for anywhere in the log, so other messages and their order do not matter.
    for (const QString& line :
         {QStringLiteral("Template file %1/x/menuinfo.plist has no name text").arg(tree.user5x()),
          QStringLiteral("Template file %1/y/MenuInfo.plist cannot be read").arg(tree.user5x()),
          QStringLiteral("Template file %1/ExtraTemplate.plist is not a dictionary").arg(tree.user5x()),
          QStringLiteral("Template file %1/VipTemplate.plist has no list under \"Templates\"")
              .arg(tree.user5x()),
          QStringLiteral("Template file %1/VipTemplate2.plist cannot be read").arg(tree.user5x()),
          QStringLiteral("Template file %1/old/template.plist is not a dictionary")
              .arg(tree.userTemplates())})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n" << logged.toStdString();

    // A shipped catalogue that cannot be read leaves only "No Menu".
    writeBytes(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), "bplist00garbage");
    EXPECT_EQ(namesOf(TemplateManager(tree.folders).templates()), (QStringList{"No Menu"}));
}

// The style lists are gathered from the catalogue in its order. Neighbouring entries with the same
// play picture are merged into the first of them, and pictures under dynamictemp are left out
// unless they lie in folder 28.
TEST(TemplateCatalogue, StyleListsCollapseRunsAndSkipOtherDynamicFolders)
{
    const Tree tree = makeTree(QStringLiteral("styles"));
    QVariantList entries;
    // Play pictures in catalogue order: a, a, a, b, a, dynamictemp/25, dynamictemp/28.
    const QStringList plays{"a/play.png",
                            "a/play.png",
                            "a/play.png",
                            "b/play.png",
                            "a/play.png",
                            "dynamictemp/25/play.png",
                            "DynamicTemp/28/play.png"};
    // The index runs through name, category and thumbnail, so "C4" in a result points straight
    // back to the fifth play picture. The play pictures themselves are not written: the lists must
    // not require them to exist.
    for (int i = 0; i < plays.size(); ++i) {
        writePicture(tree.folders.bundleTemplateFolder + QStringLiteral("/t%1.png").arg(i));
        QVariantMap title{{QStringLiteral("playbutton"),
                           QVariantMap{{QStringLiteral("image"), plays[i]},
                                       {QStringLiteral("area"), QStringLiteral("{{0, 0}, {48, 40}}")}}}};
        // A single entry has a frame, which lets the frame lists be checked by one item. It has a
        // hot area but no mask area.
        if (i == 1)
            title.insert(
                QStringLiteral("framesetting"),
                QVariantMap{{QStringLiteral("frames"),
                             QVariantList{QVariantMap{
                                 {QStringLiteral("area"), QStringLiteral("{{5, 5}, {200, 100}}")},
                                 {QStringLiteral("frameimage"), QStringLiteral("f.png")},
                                 {QStringLiteral("framemask"), QStringLiteral("m.png")},
                                 {QStringLiteral("hotarea"), QStringLiteral("{{1, 2}, {3, 4}}")}}}}});
        entries.append(
            QVariantMap{{kName, QStringLiteral("T%1").arg(i)},
                        {QStringLiteral("category"), QStringLiteral("C%1").arg(i)},
                        {QStringLiteral("menutype"), i == 1 ? 7 : 3},
                        {QStringLiteral("thumbnail"), QStringLiteral("t%1.png").arg(i)},
                        {QStringLiteral("4:3"), QVariantMap{{QStringLiteral("titlepage"), title}}}});
    }
    writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), entries);
    TemplateManager manager(tree.folders);

    // Each button becomes "relative path@category", so one comparison covers the order, the
    // merging and which entry of a run was kept.
    QStringList listed;
    for (const TMButtonSetting& button : manager.getPlayButtonlist())
        listed.append(QDir(tree.folders.bundleTemplateFolder).relativeFilePath(button.filepath) + "@" +
                      button.category);
    // The run a, a, a at 0 to 2 gives C0, then b gives C3. The a at 4 is listed again as C4,
    // because b stands between: merging looks at neighbours, not at the whole list. Entry 5 lies
    // in dynamictemp/25 and is skipped; entry 6 stays, and its capitals show that the folder name
    // is matched without regard to case.
    EXPECT_EQ(listed,
              (QStringList{"a/play.png@C0", "b/play.png@C3", "a/play.png@C4", "DynamicTemp/28/play.png@C6"}));
    // The size is the second pair of the button's area, {48, 40}.
    EXPECT_EQ(manager.getPlayButtonlist().first().size, QSizeF(48, 40));
    // The entries define no next button, which gives an empty list and not items without a file.
    EXPECT_TRUE(manager.getNextButtonlist().isEmpty());

    // The entry describes a title page only, yet its frame is expected in the main page list as
    // well.
    ASSERT_EQ(manager.getTitlePageFramelist().size(), 1);
    // value(0) gives a default frame if the list is empty, so a failure shows up in the checks
    // below and not as a crash.
    const TMFrameSetting frame = manager.getMainPageFramelist().value(0);
    EXPECT_EQ(manager.getMainPageFramelist().size(), 1);
    // The catalogue holds the bare names f.png and m.png; the list returns them joined to the
    // template's folder.
    EXPECT_EQ(frame.frameFile, tree.folders.bundleTemplateFolder + QStringLiteral("/f.png"));
    EXPECT_EQ(frame.maskFile, tree.folders.bundleTemplateFolder + QStringLiteral("/m.png"));
    // Only the size of the area {{5, 5}, {200, 100}} is taken over, while the hot rectangle keeps
    // its origin and size.
    EXPECT_EQ(frame.size, QSizeF(200, 100));
    EXPECT_EQ(frame.hotRect, QRectF(1, 2, 3, 4));
    // No mask area was given, so the rectangle stays empty and is not filled from the frame's
    // area.
    EXPECT_EQ(frame.maskRect, QRectF());
    EXPECT_EQ(frame.maskFunc, 1);
    EXPECT_EQ(frame.category, QStringLiteral("C1"));
}

// Fonts of templates, shipped or left by earlier downloads, are this
// process's own; other programs never see them.
TEST(TemplateCatalogue, TemplateFontsAreRegisteredForThisProcessOnly)
{
    const Tree tree = makeTree(QStringLiteral("fonts"));
    // The family index is built before the fonts come.
    EXPECT_FALSE(Lumivane::TextAttributes::resolvedFont(QStringLiteral("Quillface")).installed);
    // One font lies in the shipped templates and one under the user's legacy templates, so both
    // trees have to be searched. The ending is matched in capitals here and in small letters
    // below.
    writeBytes(tree.bundle5x() + QStringLiteral("/Aurora/fonts/Quill.TTF"),
               renamedFont(QStringLiteral("Quillface")));
    writeBytes(tree.userTemplates() + QStringLiteral("/old/x/Legacy.ttf"),
               renamedFont(QStringLiteral("Legacyish")));
    // A font that cannot be loaded must not keep the manager from registering the others.
    writeBytes(tree.bundle5x() + QStringLiteral("/Aurora/fonts/Broken.otf"), "not a font");
    TemplateManager manager(tree.folders);

    for (const QString family : {QStringLiteral("Quillface"), QStringLiteral("Legacyish")}) {
        // The first lookup, before the manager existed, found Quillface missing. Finding it now
        // shows that the family index takes in fonts added after it was built.
        EXPECT_TRUE(Lumivane::TextAttributes::resolvedFont(family).installed) << family.toStdString();
        // A family name can be known and still be drawn with a substitute, so the drawing itself
        // is compared as well.
        EXPECT_TRUE(drawsUnlikeDejaVu(family)) << family.toStdString();
    }
    const QString userFonts =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    // The list is also empty when the folder does not exist, so the check holds whether or not
    // something created it.
    EXPECT_TRUE(QDir(userFonts).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    // Another manager registers nothing twice.
    const int families = QFontDatabase::families().count(QStringLiteral("Quillface"));
    // The first manager is still alive at this point, so its fonts remain registered when the
    // second one goes over the same files.
    TemplateManager again(tree.folders);
    EXPECT_EQ(QFontDatabase::families().count(QStringLiteral("Quillface")), families);
}

// The set the build ships, read through the application's own folders.
TEST(TemplateCatalogue, TheShippedSetIsListedWithItsStylesAndFonts)
{
    TemplateManager manager;
    const Host::Array catalogue = manager.templates();
    const Host::Array announced = Host::PropertyList::readFile(manager.folders().bundleTemplateFolder +
                                                               QStringLiteral("/MenuCategory.plist"))
                                      .value()
                                      .value<Host::Array>();
    // An unreadable catalogue would give an empty array, and the comparisons that follow would
    // then have hardly anything to check. This stops the test before that.
    ASSERT_GE(announced.count(), 12);
    // Since the expected names come from the shipped file itself, templates can be added or
    // reordered without touching the test. Dropping even one of them makes the comparison fail.
    QStringList expected = namesOf(announced);
    expected.append(QStringLiteral("No Menu"));
    EXPECT_EQ(namesOf(catalogue), expected);
    // The last entry is "No Menu". It has no prefix path to be joined with, so its thumbnail has
    // to be a usable path as it stands.
    EXPECT_TRUE(QFileInfo(catalogue.dictionaryAt(catalogue.count() - 1).string(QStringLiteral("thumbnail")))
                    .isFile());

    int frameTemplates = 0;
    // Stops before "No Menu", which is not in the announced list. For the other entries, index i
    // means the same template in both arrays as long as the names compared equal above.
    for (int i = 0; i + 1 < catalogue.count(); ++i) {
        const Host::Dictionary entry = catalogue.dictionaryAt(i);
        SCOPED_TRACE(entry.string(kName).toStdString());
        EXPECT_EQ(entry.string(QStringLiteral("category")),
                  announced.dictionaryAt(i).string(QStringLiteral("category")));
        EXPECT_EQ(entry.string(QStringLiteral("prefixpath")), manager.user5xFolder());
        for (const char* ratio : {"4:3", "16:9"}) {
            // The entry stores the button's path relative to its template; pathInTemplate turns it
            // into the path on disk, which must be a file for both ratios.
            const QString button = TemplateManager::pathInTemplate(
                entry, TemplateManager::stringAt(entry, QLatin1String(ratio) +
                                                            QStringLiteral(".titlepage.playbutton.image")));
            EXPECT_TRUE(QFileInfo(button).isFile()) << ratio;
        }
        // Type 2 is the kind without frames, as in the legacy conversion above, so the other types
        // are counted to give the expected length of the frame list.
        if (TemplateManager::integerAt(entry, QStringLiteral("menutype")) != 2)
            ++frameTemplates;
    }
    // Every template has a play button; the frame lists take one frame each.
    EXPECT_FALSE(manager.getPlayButtonlist().isEmpty());
    EXPECT_EQ(manager.getTitlePageFramelist().size(), frameTemplates);
    // Unlike the invented styles in the earlier test, the shipped frames must have both their
    // picture and their mask on disk.
    for (const TMFrameSetting& frame : manager.getTitlePageFramelist())
        EXPECT_TRUE(QFileInfo(frame.frameFile).isFile() && QFileInfo(frame.maskFile).isFile())
            << frame.frameFile.toStdString();

    // The template fonts are this process's: nothing reaches the user's font folder.
    EXPECT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/fonts")));
}
