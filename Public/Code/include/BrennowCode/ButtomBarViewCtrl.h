#pragma once

// The capacity bar at the bottom of the main window: disc type and quality
// choices, the capacity text (click: megabytes <-> minutes), the gigabyte
// text and the gauge. The numbers come from QualityModel. GUI thread only.

#include "BrennowCode/QualityModel.h"

#include <QPushButton>
#include <QWidget>

class MGPullDownButton;
class QLabel;

// Shows the pointing hand over itself; clicking it switches the unit.
class QualityBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit QualityBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The gauge: a track with a bar of the fill ratio coloured by how full it is.
class QualityLevelView : public QWidget
{
    Q_OBJECT
public:
    explicit QualityLevelView(QWidget* parent = nullptr);
    double percent() const { return percent_; }
    void setTotalMediaVolumePerTotalDiscVolume(double ratio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double percent_ = 0;
};

// Told when the user picks another quality or disc (Fit to disc follows the
// disc). Not owned; optional.
class ButtomBarViewCtrlDelegate
{
public:
    virtual ~ButtomBarViewCtrlDelegate() = default;
    virtual void iQualityDidChanged() {}
};

class ButtomBarViewCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit ButtomBarViewCtrl(QWidget* parent = nullptr);

    QWidget* view() { return this; }
    ButtomBarViewCtrlDelegate* delegate() const { return delegate_; }
    void setDelegate(ButtomBarViewCtrlDelegate* delegate) { delegate_ = delegate; }

    // Menu actions: take the selected index, refresh with the stored length.
    void chooseDisc();
    void chooseQuality();
    void changeDiscriptionForQuality();
    void refreshWithVideoLenght(double seconds);
    int getiQuality() const { return m_model.getiQuality(); }

    const QualityModel& model() const { return m_model; }
    MGPullDownButton* discButton() const { return _btnDVD; }
    MGPullDownButton* qualityButton() const { return _btnQuality; }
    QualityBtn* capacityButton() const { return btnQuality_; }
    QLabel* gigabyteLabel() const { return qualityByMB_; }
    QualityLevelView* gauge() const { return vQualityLevel_; }

private:
    QualityModel m_model;
    MGPullDownButton* _btnDVD = nullptr;
    MGPullDownButton* _btnQuality = nullptr;
    QualityBtn* btnQuality_ = nullptr;
    QLabel* qualityByMB_ = nullptr;
    QualityLevelView* vQualityLevel_ = nullptr;
    ButtomBarViewCtrlDelegate* delegate_ = nullptr;
};
