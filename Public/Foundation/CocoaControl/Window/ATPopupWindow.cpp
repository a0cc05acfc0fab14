#include "Foundation/ATPopupWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The stand-in window that draws the snapshot while the pop runs.
class ATPopupSnapshotView : public QWidget
{
public:
    explicit ATPopupSnapshotView(ATPopupWindow* owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_owner)
            m_owner->paintSnapshot(painter);
    }

private:
    // The view is released with deleteLater and may outlive its owner for a moment; the guarded
    // pointer then turns null and nothing is painted.
    QPointer<ATPopupWindow> m_owner;
};

namespace {

bool x11CompositorRuns()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A running compositing manager owns the selection of this name for its screen; screen 0 is
    // the one asked about.
    static constexpr char name[] = "_NET_WM_CM_S0";
    // The 1 asks for the atom only if it already exists, so a missing name comes back as none
    // instead of being created. The length leaves out the closing zero byte.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, sizeof name - 1, name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace

ATPopupWindow::ATPopupWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

ATPopupWindow::~ATPopupWindow()
{
    if (m_animation)
        m_animation->stop();
    // The view has no parent widget, so nothing else would delete it along with this window.
    delete m_animationView;
}

bool ATPopupWindow::hasCompositor() const
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    return platform == QLatin1String("xcb") && x11CompositorRuns();
}

void ATPopupWindow::popup()
{
    if (m_animationView) {
        // Stopping an animation before its end does not emit finished, so the next stage is not
        // started and the clean-up has to be called here. It shows the real window at its proper
        // geometry, which is why the hiding comes after it.
        if (m_animation)
            m_animation->stop();
        cleanupAndRestoreViews();
    }
    if (isVisible())
        hide();
    if (!hasCompositor()) {
        show();
        raise();
        activateWindow();
        return;
    }
    m_oldFirstResponder = focusWidget();

    m_pretendKeyForDrawing = true; // the content draws its key-window look
    m_snapshot = grab();
    m_pretendKeyForDrawing = false;

    m_originalWidowFrame = geometry();
    const int w = m_originalWidowFrame.width(), h = m_originalWidowFrame.height();
    // Twice as large around the same centre, so the overshoot has room.
    const QRect enlarged = m_originalWidowFrame.adjusted(-w / 2, -h / 2, w - w / 2, h - h / 2);
    m_originalLayerFrame = QRectF(w / 2, h / 2, w, h);

    auto* view = new ATPopupSnapshotView(this);
    view->setGeometry(enlarged);
    m_animationView = view;
    // Has to be set before the animation is added, which takes it as its start value.
    m_scale = 0.01;
    view->show();
    view->raise();
    m_growing = true;
    addAnimationToScale(1.25, 200);
}

QTransform ATPopupWindow::transformForScale(double scale) const
{
    if (scale == 1)
        return {};
    const double height = m_originalLayerFrame.height();
    QTransform transform;
    // Moves the layer up by what scaling about the centre would take off its top, so the top edge
    // stays put and the window unfolds downwards. For a height of 100 the move is 49.5 at scale
    // 0.01 and -12.5 at 1.25.
    transform.translate(0, height * 0.5 - height * scale * 0.5);
    transform.scale(scale, scale);
    return transform;
}

void ATPopupWindow::addAnimationToScale(double scale, int durationMs)
{
    auto* animation = new QVariantAnimation(this);
    // Starting from the current scale joins each stage to the one before without a jump.
    animation->setStartValue(m_scale);
    animation->setEndValue(scale);
    animation->setDuration(durationMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        if (m_animationView)
            m_animationView->update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] { animationDidStop(true); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ATPopupWindow::animationDidStop(bool finished)
{
    if (!finished) {
        m_scale = 1;
        cleanupAndRestoreViews();
    } else if (m_growing) {
        m_growing = false;
        m_shrinking = true;
        addAnimationToScale(0.8, 100);
    } else if (m_shrinking) {
        m_shrinking = false;
        addAnimationToScale(1.0, 100);
    } else {
        // Neither flag is set once the third stage, back to full size, has ended.
        cleanupAndRestoreViews();
    }
}

void ATPopupWindow::cleanupAndRestoreViews()
{
    if (m_animationView) {
        m_animationView->deleteLater();
        m_animationView = nullptr;
        m_snapshot = QPixmap();
        setGeometry(m_originalWidowFrame);
        show();
        raise();
        activateWindow();
        if (m_oldFirstResponder)
            m_oldFirstResponder->setFocus(Qt::OtherFocusReason);
    }
    m_growing = false;
    m_shrinking = false;
}

void ATPopupWindow::paintSnapshot(QPainter& painter) const
{
    if (m_snapshot.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF layer = m_originalLayerFrame;
    // The y-up transform about the layer's centre, drawn in y-down: the
    // move turns over, the scale stays.
    const QTransform t = transformForScale(m_scale);
    painter.translate(layer.center().x() + t.dx(), layer.center().y() - t.dy());
    painter.scale(t.m11(), t.m22());
    const QRectF local(-layer.width() / 2, -layer.height() / 2, layer.width(), layer.height());
    // A soft shadow of half opacity, about 4 points wide.
    painter.setPen(Qt::NoPen);
    // Goes from the widest rectangle to the narrowest with alphas 8, 10, 16 and 32, so the
    // overlapping layers darken towards the window. Each is shifted down by 1, and the snapshot
    // drawn last covers the middle.
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 32 / i));
        painter.drawRoundedRect(local.adjusted(-i, -i + 1, i, i + 1), 4 + i, 4 + i);
    }
    painter.drawPixmap(local, m_snapshot, QRectF(m_snapshot.rect()));
}
