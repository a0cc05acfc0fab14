#pragma once

// Two small views of the source page: a thin black separator line and a
// label that lets mouse presses through to the views below. Main thread.

#include <QLabel>
#include <QWidget>

class SeparateView : public QWidget
{
public:
    explicit SeparateView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NoHitTextField : public QLabel
{
public:
    explicit NoHitTextField(QWidget* parent = nullptr);
};
