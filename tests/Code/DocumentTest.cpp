// The project document's window side: the close question, the save panel
// (a package is chosen, never entered) and the default folder.

#include "BrennowCode/PJDocument.h"

#include "BrennowStart/PackageFileDialog.h"

#include "PackageTestSupport.h"

#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace PackageTestSupport;

namespace {

// One document serves the whole process, so what a test leaves in it is still there for the next;
// SetUp() therefore resets it.
PJDocument& document()
{
    return PJDocument::defaultDocument();
}

// A dialog that was dismissed can remain as a hidden child of the same name, so the first visible
// one is taken, at any depth. Null when there is none.
template <class T> T* visibleChild(QWidget* window, const QString& name)
{
    for (T* child : window->findChildren<T*>(name)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// Pumps events until the child shows, for windows that open only after the call that asked for
// them. A timeout gives null, which the callers check before they use it.
template <class T> T* waitForChild(QWidget* window, const QString& name)
{
    T* found = nullptr;
    TestEnvironment::processEventsUntil([&] { return (found = visibleChild<T>(window, name)) != nullptr; });
    return found;
}

// Finds the button by object name, so the tests do not hang on its wording. Null when the box has
// no such button.
QAbstractButton* button(QMessageBox* box, const char* name)
{
    return box->findChild<QAbstractButton*>(QLatin1String(name));
}

// Each test starts with an edited project of one media node, no package path, and a shown window
// for the sheets to attach to.
class DocumentWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, because each test gets a new fixture object; the folders become document-1,
        // document-2 and so on.
        static int counter = 0;
        root = TestEnvironment::makeScratchDir(QStringLiteral("document-%1").arg(++counter));
        // The default save folder lies below HOME, so this keeps it inside the scratch folder.
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        // The standard defaults outlive a test, and a save folder remembered there would take the
        // place of the one below HOME.
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PathForSaveProFile"));
        document().newOne();
        document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(
            videoNode(makeMediaFile(root + QStringLiteral("/media"), QStringLiteral("a.mp4"))))}));
        // Set last, after the document is filled, so that closing has unsaved changes to ask
        // about.
        document().setIsEdited(true);
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        // findChildren returns a list of its own, so deleting the dialogs does not disturb the
        // loop. It also clears away what a failed ASSERT left open.
        for (QDialog* dialog : window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            delete dialog;
    }

    // The callback counts how often the close was allowed to go ahead: 0 means that it was held
    // back or abandoned.
    QMessageBox* askToClose()
    {
        document().showAlertSheetForWindow(&window, [this] { ++finished; });
        return waitForChild<QMessageBox>(&window, QStringLiteral("PJDocumentCloseQuestion"));
    }

    QString root;
    QWidget window;
    int finished = 0;
};

} // namespace

TEST_F(DocumentWindow, TheCloseQuestionAsksOnceAndCancelKeepsEverything)
{
    QMessageBox* box = askToClose();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Do you want to save changes to this project before closing?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("If you don’t save, your changes will be lost."));
    EXPECT_EQ(box->defaultButton(), button(box, "Save"));
    EXPECT_EQ(button(box, "DontSave")->text(), QStringLiteral("Don't Save"));
    // Every text the question shows is an entry of the string table, so a
    // translation reaches it.
    const Host::StringTable& table = Host::StringTable::named(QStringLiteral("Localizable"));
    for (const QString& text : {box->text(), box->informativeText(), button(box, "Save")->text(),
                                button(box, "DontSave")->text(), button(box, "Cancel")->text()})
        EXPECT_TRUE(table.contains(text)) << text.toStdString();

    // These come while the question is open and must be dropped. They add 10 instead of 1, so a
    // callback that ran by mistake would show in the final count, which has to be exactly 1.
    document().showAlertSheetForWindow(&window, [this] { finished += 10; });
    document().showAlertSheetForWindow(nullptr, [this] { finished += 10; });
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);

    button(box, "Cancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(document().isEdited());

    // Cancel must leave the document able to ask again, so the same question is raised a second
    // time.
    box = askToClose();
    ASSERT_TRUE(box);
    button(box, "DontSave")->click();
    EXPECT_EQ(finished, 1);
}

TEST_F(DocumentWindow, SavingANewProjectGoesThroughThePanelAndCancellingItAbandonsTheClose)
{
    QMessageBox* box = askToClose();
    ASSERT_TRUE(box);
    button(box, "Save")->click();
    auto* panel = waitForChild<PackageFileDialog>(&window, QStringLiteral("PackageFileDialog"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    // Canonical paths are compared, so a symbolic link in the scratch path does not matter.
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(PJDocument::defaultSaveDir()).canonicalPath());
    EXPECT_EQ(QDir(PJDocument::defaultSaveDir()).canonicalPath(),
              QDir(root + QStringLiteral("/home/Documents/Brennow/Project")).canonicalPath());
    EXPECT_TRUE(panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().isEmpty());

    panel->reject();
    QApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(document().isEdited());
    // Asking for the default folder creates it, so the check is that it holds nothing, not that it
    // is missing.
    EXPECT_TRUE(QDir(PJDocument::defaultSaveDir()).isEmpty());
}

TEST_F(DocumentWindow, SavingAnOpenedProjectRewritesItsPackageThenFinishes)
{
    const QString package = root + QStringLiteral("/Opened.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    // Ties the document to the package, so that Save has a path to write to and needs no panel.
    document().setDocPath(package);
    // A second node, so that reading the package back tells the rewritten one (2 nodes) from the
    // first one (1 node).
    document().mediaNodes().append(mediaNodeValue(MediaNode::initSliderShowNode()));
    QMessageBox* box = askToClose();
    ASSERT_TRUE(box);
    button(box, "Save")->click();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(document().isEdited());
    // Empties the document in memory, so the count below can only come from the disk.
    document().newOne();
    ASSERT_TRUE(document().open(package));
    EXPECT_EQ(document().mediaNodes().count(), 2);
}

TEST_F(DocumentWindow, AFailedSaveIsShownAndTheQuestionComesBackSoDontSaveStillCloses)
{
    // Nothing can be created below /proc, not even by root, so the save fails whatever rights the
    // tests run with.
    document().setDocPath(QStringLiteral("/proc/brennow-cannot-write/Nowhere.vorelproj"));
    QMessageBox* box = askToClose();
    ASSERT_TRUE(box);
    button(box, "Save")->click();
    QMessageBox* failure = waitForChild<QMessageBox>(&window, QStringLiteral("PJDocumentSaveError"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(Host::StringTable::named(QStringLiteral("Localizable")).contains(failure->text()));
    EXPECT_FALSE(failure->informativeText().isEmpty());
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(document().isEdited());

    button(failure, "Ok")->click();
    // Confirming the error brings up the question anew. The earlier pointer is not used again, as
    // that box has been answered.
    box = waitForChild<QMessageBox>(&window, QStringLiteral("PJDocumentCloseQuestion"));
    ASSERT_TRUE(box);
    button(box, "DontSave")->click();
    EXPECT_EQ(finished, 1);
}

TEST_F(DocumentWindow, SaveAsOntoAnotherPackageAsksAndCancelLeavesBothAsTheyWere)
{
    const QString folder = root + QStringLiteral("/projects");
    const QString mine = folder + QStringLiteral("/Mine.vorelproj");
    const QString other = folder + QStringLiteral("/Other.vorelproj");
    // Other is written with one node and Mine with two, so the count at the end shows whose
    // content the replaced package holds.
    ASSERT_TRUE(document().saveAs(other));
    document().mediaNodes().append(mediaNodeValue(MediaNode::initSliderShowNode()));
    ASSERT_TRUE(document().saveAs(mine));
    document().setDocPath(mine);
    ASSERT_TRUE(TestEnvironment::writeFile(other + QStringLiteral("/notes.txt"), "the other's notes"));
    // Maps each path below the package to a hash of its content, so a file that was added, removed
    // or changed breaks the comparison. Folders and hidden entries are listed too, which would
    // show leftovers of a save.
    const auto treeOf = [](const QString& package) {
        QMap<QString, QByteArray> sums;
        QDirIterator it(package, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sums.insert(path, QCryptographicHash::hash(TestEnvironment::readFile(path), QCryptographicHash::Sha256));
        }
        return sums;
    };
    const auto mineBefore = treeOf(mine);
    const auto otherBefore = treeOf(other);
    // Two empty maps would be equal and prove nothing.
    ASSERT_FALSE(otherBefore.isEmpty());

    document().saveAsForWindow(&window);
    auto* panel = waitForChild<PackageFileDialog>(&window, QStringLiteral("PackageFileDialog"));
    ASSERT_TRUE(panel);
    // Typed without its extension, as users do.
    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Other"));
    panel->accept();
    QMessageBox* question = waitForChild<QMessageBox>(panel, QStringLiteral("PackageReplaceQuestion"));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    // The typed name was "Other", so the extension is added before the panel looks for an existing
    // package.
    EXPECT_EQ(question->text(), QStringLiteral("“Other.vorelproj” already exists. Do you want to replace it?"));
    // Return must not replace a package by accident.
    EXPECT_EQ(question->defaultButton(), button(question, "Cancel"));
    button(question, "Cancel")->click();
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible()) << "Cancel goes back to the panel";
    panel->reject();
    QApplication::processEvents();
    EXPECT_EQ(treeOf(mine), mineBefore);
    EXPECT_EQ(treeOf(other), otherBefore);
    EXPECT_EQ(document().docPath(), mine);
    EXPECT_TRUE(document().isEdited());

    // Replace: the project is written there and becomes that package; what
    // the replaced package held of its own is not lost.
    document().saveAsForWindow(&window);
    panel = waitForChild<PackageFileDialog>(&window, QStringLiteral("PackageFileDialog"));
    ASSERT_TRUE(panel);
    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Other"));
    panel->accept();
    question = waitForChild<QMessageBox>(panel, QStringLiteral("PackageReplaceQuestion"));
    ASSERT_TRUE(question);
    button(question, "Replace")->click();
    // Looks for a visible panel, since the closed one may still exist as a hidden child.
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return !visibleChild<PackageFileDialog>(&window, "PackageFileDialog"); }));
    EXPECT_EQ(document().docPath(), other);
    EXPECT_FALSE(document().isEdited());
    EXPECT_EQ(TestEnvironment::readFile(other + QStringLiteral("/notes.txt")), QByteArray("the other's notes"));
    // Saving to another place writes only there; the package the project came from stays as it was
    // last saved.
    EXPECT_EQ(treeOf(mine), mineBefore);
    document().newOne();
    ASSERT_TRUE(document().open(other));
    EXPECT_EQ(document().mediaNodes().count(), 2);
}

TEST_F(DocumentWindow, ThePanelChoosesAnExistingPackageWithoutEnteringIt)
{
    const QString folder = root + QStringLiteral("/projects");
    const QString existing = folder + QStringLiteral("/Existing.vorelproj");
    ASSERT_TRUE(document().saveAs(existing));
    // Makes the panel open in the folder that holds the package, so the package is a row in its
    // list.
    Host::UserDefaults::standardUserDefaults().setString(folder, QStringLiteral("PathForSaveProFile"));
    document().mediaNodes().append(mediaNodeValue(MediaNode::initSliderShowNode()));

    // By double click on the package in the list.
    document().saveAsForWindow(&window);
    auto* panel = waitForChild<PackageFileDialog>(&window, QStringLiteral("PackageFileDialog"));
    ASSERT_TRUE(panel);
    auto* view = panel->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(view);
    QModelIndex index;
    // The file system model reads folders in the background, so the row appears only after some
    // events. An empty rectangle means it is not laid out yet and has no point to click.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        index = model ? model->index(existing) : QModelIndex();
        return index.isValid() && view->visualRect(index).isValid() && !view->visualRect(index).isEmpty();
    }));
    // Selects the row first, as a user would; the double click then activates it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // Not the project's own package: replacing it is asked first.
    QMessageBox* replace = waitForChild<QMessageBox>(panel, QStringLiteral("PackageReplaceQuestion"));
    ASSERT_TRUE(replace);
    button(replace, "Replace")->click();
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return !visibleChild<PackageFileDialog>(&window, "PackageFileDialog"); }));
    EXPECT_EQ(document().docPath(), existing);
    EXPECT_FALSE(document().isEdited());
    // Had the panel gone into the package as into a folder, the project would have been saved
    // inside it under the same name.
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("/Existing.vorelproj")));
    document().newOne();
    ASSERT_TRUE(document().open(existing));
    EXPECT_EQ(document().mediaNodes().count(), 2);

    // By name, as typed: the panel opens at the package with its name.
    document().mediaNodes().append(mediaNodeValue(MediaNode::initSliderShowNode()));
    document().setIsEdited(true);
    document().saveForWindow(&window);
    EXPECT_FALSE(document().isEdited()) << "a project with a path saves without the panel";
    document().saveAsForWindow(&window);
    panel = waitForChild<PackageFileDialog>(&window, QStringLiteral("PackageFileDialog"));
    ASSERT_TRUE(panel);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The name is offered without its extension, though the full name may be typed, as the next
    // step does.
    EXPECT_EQ(name->text(), QStringLiteral("Existing"));
    name->setText(QStringLiteral("Existing.vorelproj"));
    panel->accept();
    // No replace question is answered here: the target is the project's own package, so accepting
    // the panel is enough.
    EXPECT_EQ(document().docPath(), existing);
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("/Existing.vorelproj")));
}

TEST(PJDocumentFolders, TheDefaultFolderIsTheChosenOneOrMadeInDocuments)
{
    const QString root = TestEnvironment::makeScratchDir(QStringLiteral("default-folder"));
    qputenv("HOME", QFile::encodeName(root));
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    // A remembered folder that no longer exists is passed over, and the one in Documents is
    // created in its place.
    defaults.setString(root + QStringLiteral("/missing"), QStringLiteral("PathForSaveProFile"));
    const QString made = PJDocument::defaultSaveDir();
    EXPECT_EQ(made, root + QStringLiteral("/Documents/Brennow/Project"));
    EXPECT_TRUE(QFileInfo(made).isDir());
    defaults.setString(root, QStringLiteral("PathForSaveProFile"));
    EXPECT_EQ(PJDocument::defaultSaveDir(), root);
    // The defaults are shared by the process, so the scratch folder must not stay behind as the
    // remembered one.
    defaults.removeObjectForKey(QStringLiteral("PathForSaveProFile"));
}
