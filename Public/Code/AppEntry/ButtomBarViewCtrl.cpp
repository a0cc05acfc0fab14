/*
 * Shows how much of the chosen disc the current video fills, and lets the user choose disc type
 * and quality. Every change runs through one path: a handler writes the new setting into m_model,
 * and refreshWithVideoLenght() has the model recompute and then copies its texts and ratio into
 * the widgets. The ratio ends in the gauge, which paints it as a coloured bar. After a choice of
 * disc or quality the delegate, if set, is told last, when model and widgets already agree.
 */
#include "BrennowCode/ButtomBarViewCtrl.h"

#include "Foundation/MGPullDownButton.h"
#include "Foundation/ShellLook.h"
#include "Foundation/StyledMenu.h"

#include "Brindle/Brindle.h"
#include "Host/LocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// References, not copies: the colours are read when something is painted, not while static objects
// are still being initialized.
const QColor& kTextColour = ShellLook::textGrey;
const QColor& kTrackColour = ShellLook::raisedGrey;

// Every item gets the same callback and is not told apart in it. The handler asks its button for
// the selected index, so the order of the titles fixes the numbers stored in the model.
std::shared_ptr<StyledMenu> menuOf(const QStringList& titles, QObject* target, std::function<void()> chosen)
{
    auto menu = std::make_shared<StyledMenu>();
    for (const QString& title : titles) {
        auto item = StyledMenuItem::itemWithTitle(title);
        item->setAction([chosen](StyledMenuItem&) { chosen(); }, target);
        menu->addItem(item);
    }
    return menu;
}

} // namespace

QualityBtn::QualityBtn(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

// Draws text only and skips the stock button painting, so hover and keyboard focus must be shown
// here as well.
void QualityBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(ShellLook::font(12));
    p.setPen(underMouse() ? ShellLook::coral : kTextColour);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The rectangle is inset by 1 because a pen 2 wide reaches 1 to either side of its path;
    // without the inset the ring's outer half would be clipped.
    if (hasFocus()) {
        p.setPen(QPen(ShellLook::accent, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

QualityLevelView::QualityLevelView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(120, 14);
}

// The value is a share of the disc, where 1.0 means full. It is kept unlimited, so an overfull
// disc can still be told from a full one when the colours are chosen.
void QualityLevelView::setTotalMediaVolumePerTotalDiscVolume(double ratio)
{
    percent_ = ratio;
    update();
}

void QualityLevelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The slice image is optional; without it a plain rounded track is drawn, so the gauge keeps
    // its outline.
    if (SlicesManager::defaultManager().hasImage(QStringLiteral("MainSlice")))
        SliceAssistant::draw3PartImage(&p, bounds, QStringLiteral("id2-288_"), QStringLiteral("MainSlice"));
    else {
        p.setPen(Qt::NoPen);
        p.setBrush(kTrackColour);
        p.drawRoundedRect(bounds, 4, 4);
    }
    // Uses the unlimited ratio. No stops means no bar, and the empty track remains.
    const QGradientStops stops = QualityModel::gaugeStops(percent_);
    if (stops.isEmpty())
        return;
    // Limits the length only. In a gauge 120 wide and 14 high, a ratio of 0.5 gives a bar of (120
    // - 4) * 0.5 = 58 by 10, and 1.3 gives the full 116 instead of running past the track.
    const double fill = std::min(percent_, 1.0);
    const QRectF bar(2, 2, (bounds.width() - 4) * fill, bounds.height() - 4);
    // Spans the filled part, not the whole track, so all the stops are visible however short the
    // bar is.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setStops(stops);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRect(bar);
}

ButtomBarViewCtrl::ButtomBarViewCtrl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ButtomBarViewCtrl"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ButtomBarViewCtrl { background: #2e2e32; border-top: 1px solid #3a3a3f; }"));

    // The widgets are children of this view, which deletes them; the members are plain pointers
    // without ownership.
    _btnDVD = new MGPullDownButton(this);
    _btnDVD->setObjectName(QStringLiteral("discButton"));
    _btnDVD->cell().setPJButtonCellStyle(0);
    _btnQuality = new MGPullDownButton(this);
    _btnQuality->setObjectName(QStringLiteral("qualityButton"));
    _btnQuality->cell().setPJButtonCellStyle(0);
    btnQuality_ = new QualityBtn(this);
    btnQuality_->setObjectName(QStringLiteral("capacityButton"));
    qualityByMB_ = new QLabel(this);
    qualityByMB_->setObjectName(QStringLiteral("gigabyteLabel"));
    qualityByMB_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kTextColour.name()));
    vQualityLevel_ = new QualityLevelView(this);
    vQualityLevel_->setObjectName(QStringLiteral("gauge"));

    // The order sets the model's quality number: 0 fits to disc, 1 is high quality, 2 is standard.
    // The menu must be in place before an index can be selected.
    _btnQuality->setStyledMenu(menuOf({Host::localizedString(QStringLiteral("Fit to disc")),
                                       Host::localizedString(QStringLiteral("High Quality")),
                                       Host::localizedString(QStringLiteral("Standard"))},
                                      this, [this] { chooseQuality(); }));
    _btnQuality->selectItemAtIndex(0);
    // Index 0 is DVD5 and 1 is DVD9, the values chooseDisc() stores as the disc number.
    _btnDVD->setStyledMenu(
        menuOf({QStringLiteral("DVD5"), QStringLiteral("DVD9")}, this, [this] { chooseDisc(); }));
    _btnDVD->selectItemAtIndex(0);
    _btnDVD->setAccessibleName(QStringLiteral("Disc type"));
    _btnQuality->setAccessibleName(Host::localizedString(QStringLiteral("Quality")));
    btnQuality_->setToolTip(Host::localizedString(QStringLiteral("Click to check timeline")));
    connect(btnQuality_, &QPushButton::clicked, this, [this] { changeDiscriptionForQuality(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    _btnDVD->setFixedSize(80, 28);
    _btnQuality->setFixedSize(120, 28);
    row->addWidget(_btnDVD);
    row->addWidget(_btnQuality);
    row->addSpacing(8);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(btnQuality_);
    middle->addWidget(vQualityLevel_);
    // The stretch of 1 gives the middle column the spare width, so the gauge grows with the window
    // while both menus stay fixed.
    row->addLayout(middle, 1);
    row->addWidget(qualityByMB_);
    // The heights have to fit together: 18 for the text, 4 between and 14 for the gauge make 36,
    // within the 44 that the margins of 8 leave of 60.
    btnQuality_->setFixedHeight(18);
    vQualityLevel_->setFixedHeight(14);
    setFixedHeight(60);

    // Fills the labels and the gauge for an empty timeline, so that they are not blank before the
    // first real length arrives.
    refreshWithVideoLenght(0);
}

void ButtomBarViewCtrl::chooseDisc()
{
    // The length has not changed, so the one the model remembers is passed in again to recompute
    // everything for the new disc.
    m_model.iDiscNum_ = static_cast<int>(_btnDVD->indexOfSelectedItem());
    refreshWithVideoLenght(m_model.videoLenght_);
    // Fit to disc depends on the disc: the burn page must hear of it.
    if (delegate_)
        delegate_->iQualityDidChanged();
}

// Works as chooseDisc() does, and keeps its order: the delegate hears of the change after the
// model holds the new number.
void ButtomBarViewCtrl::chooseQuality()
{
    m_model.iQualityNum_ = static_cast<int>(_btnQuality->indexOfSelectedItem());
    refreshWithVideoLenght(m_model.videoLenght_);
    if (delegate_)
        delegate_->iQualityDidChanged();
}

// Takes the new tooltip from the model, then refreshes with the same length so that the visible
// texts match the model's state after that call.
void ButtomBarViewCtrl::changeDiscriptionForQuality()
{
    btnQuality_->setToolTip(m_model.changeDiscriptionForQuality());
    refreshWithVideoLenght(m_model.videoLenght_);
}

void ButtomBarViewCtrl::refreshWithVideoLenght(double seconds)
{
    // Must come first: the lines below read the results this call leaves in the model.
    m_model.refreshWithVideoLenght(seconds);
    btnQuality_->setText(m_model.capacityText);
    btnQuality_->setAccessibleName(m_model.capacityText);
    qualityByMB_->setText(m_model.gigabyteText);
    vQualityLevel_->setTotalMediaVolumePerTotalDiscVolume(m_model.ratio);
}
