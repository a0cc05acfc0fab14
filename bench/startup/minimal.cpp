// The anchor of the start-up benchmark: a Qt Widgets program that shows one
// window and, like Brennow, prints a monotonic stamp at its first paint when
// BRENNOW_FIRST_PAINT_STAMP is set.

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_stamped || !qEnvironmentVariableIsSet("BRENNOW_FIRST_PAINT_STAMP"))
            return;
        m_stamped = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
    }

private:
    bool m_stamped = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(600, 400);
    window.show();
    return QApplication::exec();
}
