#pragma once

// A flat two-colour progress strip: coral ground, purple part up to the
// progress (a share of the width, kept below 1). GUI thread only.

#include <QWidget>

class ThinProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit ThinProgressView(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    // 1 or more is stored as 0.99.
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};
