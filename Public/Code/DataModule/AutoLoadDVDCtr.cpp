/*
 * Offers to load a DVD when a single disc is present or arrives, and builds the small dialog for
 * choosing a module and the disc content. autoLoadDVD() registers this object with the detector
 * and checks the discs already there; later arrivals come in through the detector callback, and
 * both routes end in autoLoadTheDVD(), which hands over to the delegate. showLoadDvdPannel() is a
 * separate route that first asks for a path through a replaceable panel. The dialog keeps its
 * choices in two lists of radio cells, which build() must fill before setupTheme() walks them.
 */
#include "BrennowCode/AutoLoadDVDCtr.h"

#include "Foundation/ShellLook.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"

#include "Host/DispatchQueue.h"
#include "Host/LocalizedString.h"
#include "Quillon/OY_Logger.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace {

constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 240;
constexpr int kContentBoxTop = 112;
constexpr int kContentBoxHeight = 76;
const char* const kTagProperty = "tag";

QFont panelFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

MGCheckButton* radioCell(QWidget* parent, const QString& title, int tag, const char* name)
{
    auto* cell = new MGCheckButton(parent);
    cell->setObjectName(QLatin1String(name));
    cell->setText(title);
    cell->setFont(panelFont(12));
    cell->setProperty(kTagProperty, tag);
    return cell;
}

// Makes a list of cells behave as one radio group. The selected cell is set to 1 as well, so a
// second click on it cannot leave the group empty. A pointer that is not in the list clears the
// whole group.
void selectOnly(const QList<MGCheckButton*>& cells, MGCheckButton* selected)
{
    for (MGCheckButton* cell : cells)
        cell->setState(cell == selected ? 1 : 0);
}

// A file dialog that takes a folder as well as an image: accepting with a
// folder selected chooses it (double-click still opens it).
class DVDFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // Filled when accept() closes the dialog itself; stays empty when the base class decides.
    QString chosen;

    void accept() override
    {
        const QStringList files = selectedFiles();
        // value(0) gives an empty path when nothing is selected; exists() is then false and the
        // base class handles the click. The suffix is lowered, so Movie.ISO passes as iso.
        const QFileInfo info(files.value(0));
        const QString suffix = info.suffix().toLower();
        if (files.size() == 1 && info.exists() &&
            (info.isDir() || suffix == QLatin1String("iso") || suffix == QLatin1String("dvdmedia"))) {
            chosen = info.absoluteFilePath();
            // Goes past QFileDialog::accept(), which in ExistingFile mode would enter a selected
            // folder instead of returning it.
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

class FileDialogDVDOpenPanel : public DVDOpenPanel
{
public:
    QString chooseDVD(QWidget* parent, const QString& startFolder) override
    {
        DVDFileDialog dialog(parent, Host::localizedString(QStringLiteral("Load")), startFolder);
        // The accept() override is written for Qt's own dialog; a platform dialog would treat
        // folders in its own way.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::DontResolveSymlinks);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("DVD (*.iso *.ISO *.dvdmedia)"));
        dialog.setLabelText(QFileDialog::Accept, Host::localizedString(QStringLiteral("Load")));
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // An empty chosen means the base class accepted, so its selection is the answer. A
        // cancelled dialog has already returned an empty string, which showLoadDvdPannel() takes
        // as no choice.
        return dialog.chosen.isEmpty() ? dialog.selectedFiles().value(0) : dialog.chosen;
    }
};

} // namespace

std::unique_ptr<DVDOpenPanel> makeFileDialogDVDOpenPanel()
{
    return std::make_unique<FileDialogDVDOpenPanel>();
}

// The detector may be null: autoLoadDVD() then fetches the default one on its first run.
AutoLoadDVDCtr::AutoLoadDVDCtr(UIDVDRomDetect* detector, QObject* parent)
    : QObject(parent), m_dvdRomDetector(detector), m_openPanel(makeFileDialogDVDOpenPanel())
{
    build();
    setupTheme();
}

AutoLoadDVDCtr::~AutoLoadDVDCtr()
{
    // The flag is tested first because the detector pointer can be null until autoLoadDVD() has
    // run. The delegate is compared so that another object that has since registered with the
    // detector keeps its place.
    if (m_hasDetector && m_dvdRomDetector->delegate() == this)
        m_dvdRomDetector->setDelegate(nullptr);
}

// The widgets are parented to m_window or to the content box and are deleted with them, so the raw
// pointers stored here are valid only as long as the window.
void AutoLoadDVDCtr::build()
{
    m_window = std::make_unique<QDialog>();
    m_window->setObjectName(QStringLiteral("AutoLoadDVD"));
    m_window->setWindowTitle(Host::localizedString(QStringLiteral("Load DVD")));
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, ShellLook::groundGrey);
    palette.setColor(QPalette::WindowText, ShellLook::textGrey);
    m_window->setPalette(palette);
    m_window->resize(kWindowWidth, kWindowHeight);

    m_lblTextTitle = new QLabel(Host::localizedString(QStringLiteral("A DVD was inserted. Load it into:")),
                                m_window.get());
    m_lblTextTitle->setObjectName(QStringLiteral("title"));
    m_lblTextTitle->setFont(panelFont(13, true));
    m_lblTextTitle->setGeometry(20, 16, kWindowWidth - 40, 20);

    m_loadTypeCells = {
        radioCell(m_window.get(), Host::localizedString(QStringLiteral("DVD project")), ModuleProject,
                  "project"),
        radioCell(m_window.get(), Host::localizedString(QStringLiteral("Copy the disc")), ModuleDiscCopy,
                  "copy"),
    };
    for (int i = 0; i < m_loadTypeCells.size(); ++i) {
        MGCheckButton* cell = m_loadTypeCells[i];
        // Rows are 28 apart and 24 high: the two cells start at y 46 and 74, and the last ends at
        // 98, above the content box at 112.
        cell->setGeometry(32, 46 + 28 * i, kWindowWidth - 64, 24);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { changeLoadToModule(cell); });
    }
    selectOnly(m_loadTypeCells, m_loadTypeCells.first());

    m_loadDVDContentBox = new QWidget(m_window.get());
    m_loadDVDContentBox->setObjectName(QStringLiteral("contentBox"));
    m_loadDVDContentBox->setGeometry(20, kContentBoxTop, kWindowWidth - 40, kContentBoxHeight);
    m_loadDVDContentBox->setAutoFillBackground(true);
    QPalette boxPalette = palette;
    boxPalette.setColor(QPalette::Window, ShellLook::panelGrey);
    m_loadDVDContentBox->setPalette(boxPalette);
    m_contentTypeCells = {
        radioCell(m_loadDVDContentBox, Host::localizedString(QStringLiteral("Main movie")), 0, "mainMovie"),
        radioCell(m_loadDVDContentBox, Host::localizedString(QStringLiteral("All titles")), 1, "allTitles"),
    };
    for (int i = 0; i < m_contentTypeCells.size(); ++i) {
        MGCheckButton* cell = m_contentTypeCells[i];
        // Positions are relative to the box. The rows start at 10 and 38 and end by 62, inside the
        // box height of 76; a third row would reach 90 and be cut off.
        cell->setGeometry(12, 10 + 28 * i, kWindowWidth - 64, 24);
        connect(cell, &QAbstractButton::clicked, this,
                [this, cell] { selectOnly(m_contentTypeCells, cell); });
    }
    selectOnly(m_contentTypeCells, m_contentTypeCells.first());

    m_btnCancel = new MGHoverButton(m_window.get());
    m_btnCancel->setObjectName(QStringLiteral("cancel"));
    m_btnCancel->setTitle(Host::localizedString(QStringLiteral("Cancel")));
    m_btnCancel->setPJButtonStyle(0);
    m_btnOK = new MGHoverButton(m_window.get());
    m_btnOK->setObjectName(QStringLiteral("ok"));
    m_btnOK->setTitle(Host::localizedString(QStringLiteral("OK")));
    m_btnOK->setPJButtonStyle(1);
    m_btnOK->setDefault(true);
    // An auto-default button becomes the default while it has focus; switching that off here keeps
    // Return on OK.
    m_btnCancel->setAutoDefault(false);
    connect(m_btnOK, &QAbstractButton::clicked, m_window.get(), &QDialog::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, m_window.get(), &QDialog::reject);

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(m_loadTypeCells[0], m_loadTypeCells[1]);
    QWidget::setTabOrder(m_loadTypeCells[1], m_contentTypeCells[0]);
    QWidget::setTabOrder(m_contentTypeCells[0], m_contentTypeCells[1]);
    QWidget::setTabOrder(m_contentTypeCells[1], m_btnCancel);
    QWidget::setTabOrder(m_btnCancel, m_btnOK);
    placeParts();
}

void AutoLoadDVDCtr::placeParts()
{
    // The buttons keep their distance from the bottom edge.
    const int top = m_window->height() - 16 - 28;
    // Laid out from the right edge: Cancel covers x 200 to 296 and OK 304 to 400. At the full
    // height of 240 both start at y 196, below the content box that ends at 188.
    m_btnCancel->setGeometry(kWindowWidth - 20 - 2 * 96 - 8, top, 96, 28);
    m_btnOK->setGeometry(kWindowWidth - 20 - 96, top, 96, 28);
}

void AutoLoadDVDCtr::setupTheme()
{
    for (const auto* matrix : {&m_loadTypeCells, &m_contentTypeCells})
        for (MGCheckButton* cell : *matrix) {
            cell->setCheckBoxStyle(MGCheckButton::Radio);
            cell->setTextColor(QColor(177, 177, 177));
        }
}

// A null panel is ignored, so the current one stays and showLoadDvdPannel() can call it without a
// check.
void AutoLoadDVDCtr::setOpenPanel(std::unique_ptr<DVDOpenPanel> panel)
{
    if (panel)
        m_openPanel = std::move(panel);
}

void AutoLoadDVDCtr::changeLoadToModule(MGCheckButton* sender)
{
    if (!sender)
        return;
    selectOnly(m_loadTypeCells, sender);
    // The tag stored by radioCell() tells which module the cell stands for. Disc copy has no
    // content choice, so its box goes away.
    hidLoadDVDContentType(sender->property(kTagProperty).toInt() == ModuleDiscCopy);
}

void AutoLoadDVDCtr::hidLoadDVDContentType(bool hide)
{
    // isVisibleTo() asks whether the box would show if the window did, so the answer is right even
    // before the dialog is opened, when isVisible() would be false either way.
    const bool isHidden = !m_loadDVDContentBox->isVisibleTo(m_window.get());
    // Without this test a second click on the same module would change the height again: 240 to
    // 164, then to 88.
    if (isHidden == hide)
        return;
    // The top edge stays where it is; the window grows or shrinks at the bottom.
    const int delta = static_cast<int>(static_cast<float>(m_loadDVDContentBox->height()));
    m_window->resize(m_window->width(), m_window->height() + (hide ? -delta : delta));
    // Must follow the resize, since the button position is taken from the window height: at 164
    // the buttons move up to y 120.
    placeParts();
    m_loadDVDContentBox->setHidden(hide);
}

// Can be called repeatedly: registration happens once, while the disc list is read anew on every
// call.
void AutoLoadDVDCtr::autoLoadDVD()
{
    OY_Logger& logger = OY_Logger::share();
    if (!m_hasDetector) {
        logger.logInfo(QStringLiteral("init dvd rom detector"));
        if (!m_dvdRomDetector)
            m_dvdRomDetector = UIDVDRomDetect::defaultDVDRomDetect();
        // Registered before the list is read, so the callbacks are already in place for a disc
        // that arrives in between.
        m_dvdRomDetector->setDelegate(this);
        m_hasDetector = true;
    }
    const QStringList discs = m_dvdRomDetector->getDVDList();
    if (discs.isEmpty()) {
        logger.logInfo(QStringLiteral("no existing dvd"));
        return;
    }
    logger.logInfo(QStringLiteral("existing dvd: \n%@"), discs.join(QLatin1Char('\n')));
    if (discs.size() == 1)
        Host::dispatchSyncMain([this, discs] { autoLoadTheDVD(discs); });
    else
        logger.logInfo(QString::fromUtf8("大于2个光驱不弹")); // two or more discs: no offer
}

void AutoLoadDVDCtr::autoLoadTheDVD(const QStringList&)
{
    // The offer names the project module and carries no path; without a delegate it is dropped.
    if (m_delegate)
        m_delegate->shouldLoadDvd(ModuleProject);
}

void AutoLoadDVDCtr::showLoadDvdPannel(const QStringList& paths)
{
    const QString chosen = m_openPanel->chooseDVD(m_window.get(), paths.value(0));
    // The item the user chose is what gets loaded, not the folder the panel started in.
    if (!chosen.isEmpty() && m_delegate)
        m_delegate->dvdAutoLoadDVDCtrAutoLoadDVDpath(chosen, ModuleProject);
}

void AutoLoadDVDCtr::dvdRomDetectorDidDetectNewDVD(const QString& mountPath)
{
    // The path is captured by value, and the offer takes the same main thread route as in
    // autoLoadDVD(), whichever thread the detector calls from.
    Host::dispatchSyncMain([this, mountPath] { autoLoadTheDVD({mountPath}); });
}

void AutoLoadDVDCtr::dvdRomDetectorDidDetectDVDQuit(const QString& mountPath)
{
    // Unlike an arrival, this is passed straight on, so the delegate runs on the thread the
    // detector calls from.
    if (m_delegate)
        m_delegate->dvdAutoLoadDVDCtrDidDetectDVDQuit(mountPath);
}
