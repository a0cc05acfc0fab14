#pragma once

// The view that shows slideshow frames: the last picture given, scaled to the
// view; black while it has none. In transition mode it plays a transition
// filter from 0 to 1 over a given time at 25 pictures a second.
//
// Main thread only.

#include "BrennowCode/SlideTransitionFilter.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QVariantAnimation;

class PJSlideShowView : public QWidget
{
public:
    explicit PJSlideShowView(QWidget* parent = nullptr);
    ~PJSlideShowView() override;

    // Keeps the picture (shared, Qt copies on write) and redraws.
    void setImage(const QImage& image);
    QImage image() const { return m_image; }

    // Runs the filter's time from 0 to 1 over seconds, linearly.
    void setCoreFilter(const std::shared_ptr<SlideTransitionFilter>& filter, float seconds);
    bool isTransitionRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    std::shared_ptr<SlideTransitionFilter> m_transitionFilter;
    QVariantAnimation* m_animation = nullptr; // child while it runs
};
