/*
 * Shows the menu page editor on pages built by the real menu step. firstFramedPage() puts six
 * made-up titles in the default document and tries the templates in turn until one gives a framed
 * title page and a valid main page. menuEditorSheet() then opens a new editor per state on one of
 * those two pages, clicks an item through synthetic mouse events where the state asks for it, and
 * renders the view. The pages are shared by the states, and the six titles stay in the default
 * document afterwards.
 */
#include "MenuEditorSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/Geometry.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

using TM = TemplateManager;

constexpr QSize kEditorSize(640, 360);

// A made-up title picture: a sky-to-sea gradient with the title's number.
QImage titleCover(int number)
{
    QImage cover(320, 180, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&cover);
    QLinearGradient sky(0, 0, 0, 180);
    // The modulo keeps the hue in the 0 to 359 that fromHsv accepts: title 6 starts at 318 and
    // ends at 358, while a title 7 would wrap from 371 to 11.
    sky.setColorAt(0, QColor::fromHsv((number * 53) % 360, 90, 235));
    sky.setColorAt(1, QColor::fromHsv((number * 53 + 40) % 360, 160, 120));
    painter.fillRect(cover.rect(), sky);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(cover.rect(), Qt::AlignCenter, QString::number(number));
    return cover;
}

// A null page means that no template fitted. The folder is held by shared pointer because
// QTemporaryDir can't be copied and deletes its directory when destroyed; copies of this struct
// keep it alive together.
struct EditorPage
{
    Trennic::MenuPageRef page;
    QImage background;
    Trennic::MenuPageRef mainPage;
    QImage mainBackground;
    // The template mirror the page's pictures are read from.
    std::shared_ptr<QTemporaryDir> home;
};

// The first title page with frames, and its main page, that the menu step
// builds from the shipped templates for six titles, with their editor
// backgrounds.
EditorPage firstFramedPage()
{
    auto home = std::make_shared<QTemporaryDir>();
    TemplateManager::Folders folders = TemplateManager::Folders::standard();
    // Points the template manager's product folder into the temporary directory; the other folders
    // stay standard. This must come before the manager is made from them.
    folders.productRoot = home->filePath(QStringLiteral("Brennow"));
    MenuModelBuilder menuStep(std::make_unique<TemplateManager>(folders));

    Host::Array titles = Host::Array::make();
    for (int i = 1; i <= 6; ++i) {
        MediaNodeRef node = MediaNode::initSliderShowNode();
        node->setIFlag_(MediaNode::KindSlideshow);
        node->setStrSlideName_(QStringLiteral("Holiday %1").arg(i));
        node->setImgCover_(titleCover(i));
        titles.append(mediaNodeValue(node));
    }
    PJDocument::defaultDocument().setMediaNodes(titles);

    const Host::Array entries = menuStep.templateManager().templates();
    for (int t = 0; entries && t < entries.count(); ++t) {
        const Host::Dictionary entry = entries.dictionaryAt(t);
        // A new info per template, so that what a rejected template built isn't carried into the
        // next try.
        const Trennic::DVDMenuInfoRef start = Trennic::DVDMenuInfo::make();
        start->setRatioType(Trennic::DVDMenuInfo::Ratio16x9);
        menuStep.setDvdMenuInfo(start);
        menuStep.setTemplateID(TM::stringAt(entry, QStringLiteral("name")));
        menuStep.menuTemplateChanged();
        const Trennic::DVDMenuInfoRef built = menuStep.dvdMenuInfo();
        if (!built || built->bNoMenu())
            continue;
        const Trennic::MenuPageRef page = built->titlePages().objectAt<Trennic::MenuPage>(0);
        if (!page || !page->frames() || page->frames().count() == 0)
            continue;
        const QString background =
            TM::pathInTemplate(entry, TM::stringAt(entry, QStringLiteral("16:9.titlepage.editorbgimage")));
        if (!built->bMainPageValid())
            continue;
        const QString mainBackground =
            TM::pathInTemplate(entry, TM::stringAt(entry, QStringLiteral("16:9.mainpage.editorbgimage")));
        // The pictures are loaded from their paths here; a path that can't be read gives a null
        // QImage, not a failure.
        return {page, QImage(background), built->mainPage(), QImage(mainBackground), home};
    }
    return {};
}

// A press (twice for a double click) where a user would click: on the
// topmost child under the point (y up in the editor's view).
void clickEditor(QWidget* view, const QPointF& point, bool twice = false)
{
    // Widgets count y from the top: in the 360 high editor a point at y 300 becomes 60.
    const QPoint topDown = Host::flipPoint(point, view->height()).toPoint();
    QWidget* target = view->childAt(topDown);
    if (!target)
        target = view;
    // Mouse events carry positions relative to their receiver, so the point is moved from the view
    // into the child that was hit.
    const QPointF local = target->mapFrom(view, QPointF(topDown));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Qt delivers a double click as press, release, double-click, release, so the second press is
    // replaced, not added.
    if (twice) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    QCoreApplication::processEvents();
}

// Looks in the order of itemViews() and answers in the editor's y-up coordinates, as clickEditor()
// expects. With no match, (-1, -1) lies outside the view, so no child is hit and the click goes to
// the view itself.
QPointF centreOfFirst(const DVDMenuEditorViewCtrl& editor, const std::function<bool(QWidget*)>& wanted)
{
    for (MenuItemViewBase* view : editor.itemViews()) {
        if (wanted(view))
            return view->frame().center();
    }
    return {-1, -1};
}

QImage menuEditorSheet()
{
    const EditorPage source = firstFramedPage();
    QList<std::pair<QString, QImage>> rows;
    if (!source.page)
        return column(QStringLiteral("Menu page editor: no template with frames"), rows);

    const auto isButton = [](QWidget* w) { return qobject_cast<BtnItemView*>(w) != nullptr; };
    const auto isFrame = [](QWidget* w) { return qobject_cast<FrameItemView*>(w) != nullptr; };
    const auto isText = [](QWidget* w) {
        auto* text = qobject_cast<TextItemView*>(w);
        return text && !text->text().isEmpty();
    };
    const struct
    {
        QString caption;
        std::function<bool(QWidget*)> target; // none: nothing selected
        bool edit;
        int scale;
        bool mainPage;
    } states[] = {
        {QStringLiteral("Main page, nothing selected"), {}, false, 1, true},
        {QStringLiteral("Main page, text focused (handles)"), isText, false, 1, true},
        {QStringLiteral("Main page, text being edited with the font box"), isText, true, 1, true},
        {QStringLiteral("Title page, nothing selected"), {}, false, 1, false},
        {QStringLiteral("Title page, frame focused"), isFrame, false, 1, false},
        {QStringLiteral("Title page, play button focused"), isButton, false, 1, false},
        {QStringLiteral("Main page, text being edited, 2x"), isText, true, 2, true},
    };
    for (const auto& state : states) {
        QWidget window;
        window.resize(kEditorSize);
        DVDMenuEditorViewCtrl editor(&window);
        editor.view()->setGeometry(QRect(QPoint(), kEditorSize));
        window.show();
        editor.setBackgroundImage(state.mainPage ? source.mainBackground : source.background);
        // Each state on the page as the template made it.
        editor.setMenuPage(state.mainPage ? source.mainPage : source.page);
        // Needs the page set first: the target is looked up among the item views the editor has at
        // this moment.
        if (state.target)
            clickEditor(editor.view(), centreOfFirst(editor, state.target), state.edit);
        QCoreApplication::processEvents();
        rows.append({state.caption, rendered(*editor.view(), state.scale)});
        // The page outlives this editor and may go to a later state, so the editor lets go of it
        // before it is destroyed.
        editor.setMenuPage(nullptr);
    }
    return column(QStringLiteral("Menu page editor"), rows);
}

} // namespace

QList<Sheet> menuEditorSheets()
{
    return {{QStringLiteral("menu-editor"), menuEditorSheet}};
}

} // namespace Gallery
