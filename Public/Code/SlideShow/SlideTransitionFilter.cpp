// The transition effects, drawn per pixel at the output size. Geometry
// (angles, centres, offsets) is counted with the y axis up, as the
// parameters are given.

#include "BrennowCode/SlideTransitionFilter.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

QImage prepared(const QImage& image, const QSize& size)
{
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::black);
    if (image.isNull())
        return result;
    if (image.size() == size)
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return result;
}

QImage greyAt(const QImage& image, const QSize& size)
{
    if (image.isNull())
        return {};
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.size() != size)
        grey = grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return grey;
}

QRgb mix(QRgb a, QRgb b, float t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Rounds half up: the channels are never negative.
    const auto channel = [t](int x, int y) { return int(float(x) + (float(y) - float(x)) * t + 0.5f); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

QRgb premultipliedOf(const QColor& color)
{
    return qPremultiply(color.rgba());
}

// Fills an image of size from pixel(x, y, yUp) for every pixel; x and yUp
// are the pixel's centre with the y axis up.
template <class Pixel> QImage render(const QSize& size, Pixel pixel)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    const int h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float yUp = float(h - y) - 0.5f;
        for (int x = 0; x < size.width(); ++x)
            line[x] = pixel(x, y, float(x) + 0.5f, yUp);
    }
    return out;
}

QRgb at(const QImage& image, int x, int y)
{
    x = std::clamp(x, 0, image.width() - 1);
    y = std::clamp(y, 0, image.height() - 1);
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

float maxDistanceFrom(const QPointF& centre, const QSize& size)
{
    const float dx = float(std::max(centre.x(), size.width() - centre.x()));
    const float dy = float(std::max(centre.y(), size.height() - centre.y()));
    return std::max(1.0f, std::hypot(dx, dy));
}

// Box blur of a w x h float field, radius pixels each way, both axes.
void boxBlur(std::vector<float>& field, int w, int h, int radius)
{
    if (radius <= 0)
        return;
    std::vector<float> row(std::max(w, h) + 1);
    const auto pass = [&](int count, int length, auto index) {
        for (int i = 0; i < count; ++i) {
            row[0] = 0;
            for (int j = 0; j < length; ++j)
                row[j + 1] = row[j] + field[index(i, j)];
            for (int j = 0; j < length; ++j) {
                const int low = std::max(0, j - radius);
                const int high = std::min(length, j + radius + 1);
                field[index(i, j)] = (row[high] - row[low]) / float(high - low);
            }
        }
    };
    pass(h, w, [w](int y, int x) { return y * w + x; });
    pass(w, h, [w](int x, int y) { return y * w + x; });
}

// Smooth value noise in 0..1 at (u, v), from a fixed lattice.
float valueNoise(float u, float v)
{
    const auto lattice = [](int i, int j) {
        quint32 n = quint32(i) * 374761393u + quint32(j) * 668265263u;
        n = (n ^ (n >> 13)) * 1274126177u;
        return float((n ^ (n >> 16)) & 0xffff) / 65535.0f;
    };
    const int i = int(std::floor(u));
    const int j = int(std::floor(v));
    const float fu = u - float(i);
    const float fv = v - float(j);
    const float su = fu * fu * (3 - 2 * fu);
    const float sv = fv * fv * (3 - 2 * fv);
    const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * su;
    const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * su;
    return top + (bottom - top) * sv;
}

} // namespace

SlideTransitionFilter::SlideTransitionFilter(Effect effect, const QSize& size, const QImage& initialImage,
                                             const QImage& finalImage)
    : m_effect(effect), m_size(size), m_initial(prepared(initialImage, size)),
      m_final(prepared(finalImage, size))
{}

void SlideTransitionFilter::setParameter(const QString& key, const QVariant& value)
{
    m_parameters.insert(key, value);
}

void SlideTransitionFilter::setTime(float time)
{
    m_time = std::isnan(time) ? 0.0f : std::clamp(time, 0.0f, 1.0f);
}

QImage SlideTransitionFilter::outputImage() const
{
    if (m_size.isEmpty())
        return {};
    switch (m_effect) {
    case Effect::Swipe:
        return swipe(false);
    case Effect::CopyMachine:
        return swipe(true);
    case Effect::Dissolve:
        return dissolve();
    case Effect::Mod:
        return mod();
    case Effect::Ripple:
        return ripple();
    case Effect::Flash:
        return flash();
    case Effect::DisintegrateWithMask:
        return disintegrate();
    }
    return {};
}

// A band of "inputWidth" crosses the extent along "inputAngle": behind it the
// final picture, ahead of it the first. The swipe's band blends the two and
// tints them by the colour; the copy machine's band is a bar of light.
QImage SlideTransitionFilter::swipe(bool isCopyMachine) const
{
    const float angle = parameter("inputAngle").toFloat();
    const float width = std::max(1.0f, parameter("inputWidth").toFloat());
    const float opacity = parameter("inputOpacity").toFloat();
    const QColor color = parameter("inputColor").value<QColor>();
    const QRgb colorPixel = premultipliedOf(color);
    const float tint = opacity * (isCopyMachine ? 1.0f : float(color.alphaF()));
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    float low = 0;
    float high = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(m_size.width(), 0), QPointF(0, m_size.height()),
                                 QPointF(m_size.width(), m_size.height())}) {
        const float d = float(corner.x()) * cosA + float(corner.y()) * sinA;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    const float edge = low - width + m_time * (high - low + width);
    return render(m_size, [&](int x, int y, float px, float py) {
        const float s = (px * cosA + py * sinA - edge) / width;
        if (s <= 0)
            return at(m_final, x, y);
        if (s >= 1)
            return at(m_initial, x, y);
        if (isCopyMachine)
            return mix(at(m_initial, x, y), colorPixel, tint);
        return mix(mix(at(m_final, x, y), at(m_initial, x, y), s), colorPixel, tint);
    });
}

// mix() over whole rows of bytes (both pictures are prepared at the size):
// the exporter's crossfades are 1080p frames rendered one after another.
QImage SlideTransitionFilter::dissolve() const
{
    if (m_time <= 0)
        return m_initial;
    if (m_time >= 1)
        return m_final;
    QImage out(m_size, QImage::Format_ARGB32_Premultiplied);
    const float t = m_time;
    const int rowBytes = m_size.width() * 4;
    for (int y = 0; y < m_size.height(); ++y) {
        const uchar* a = m_initial.constScanLine(y);
        const uchar* b = m_final.constScanLine(y);
        uchar* o = out.scanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            o[i] = uchar(int(float(a[i]) + (float(b[i]) - float(a[i])) * t + 0.5f));
    }
    return out;
}

// A lattice of ellipses ("inputRadius" across, stretched by
// "inputCompression", turned by "inputAngle") opens onto the final picture.
QImage SlideTransitionFilter::mod() const
{
    const QPointF centre = parameter("inputCenter").toPointF();
    const float angle = parameter("inputAngle").toFloat();
    const float radius = std::max(1.0f, parameter("inputRadius").toFloat());
    const float compression = std::max(1.0f, parameter("inputCompression").toFloat());
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    const float cell = 2 * radius;
    return render(m_size, [&](int x, int y, float px, float py) {
        const float rx = px - float(centre.x());
        const float ry = py - float(centre.y());
        const float a = (rx * cosA + ry * sinA) / compression;
        const float b = -rx * sinA + ry * cosA;
        // Cells are centred on the centre point.
        const float da = (a - std::round(a / cell) * cell) / radius;
        const float db = (b - std::round(b / cell) * cell) / radius;
        const float distance = std::hypot(da, db) / std::numbers::sqrt2_v<float>;
        const float open = std::clamp((m_time - distance) * radius + 0.5f, 0.0f, 1.0f);
        return mix(at(m_initial, x, y), at(m_final, x, y), open);
    });
}

// A ring of "inputWidth" grows from the centre: inside it the final
// picture, outside the first; across the ring the pictures are displaced by
// up to "inputScale" and lit by the shading picture.
QImage SlideTransitionFilter::ripple() const
{
    const QPointF centre = parameter("inputCenter").toPointF();
    const float width = std::max(1.0f, parameter("inputWidth").toFloat());
    const float scale = parameter("inputScale").toFloat();
    const QImage shading = greyAt(parameter("inputShadingImage").value<QImage>(), QSize(256, 1));
    const float radius = m_time * (maxDistanceFrom(centre, m_size) + width);
    const int h = m_size.height();
    return render(m_size, [&](int x, int y, float px, float py) {
        const float dx = px - float(centre.x());
        const float dy = py - float(centre.y());
        const float distance = std::hypot(dx, dy);
        const float s = (radius - distance) / width;
        if (s >= 1)
            return at(m_final, x, y);
        if (s <= 0)
            return at(m_initial, x, y);
        const float push = scale * std::sin(kPi * s) / std::max(distance, 1.0f);
        const int sx = int(px - dx * push);
        const int sy = h - 1 - int(py - dy * push);
        const QRgb base = mix(at(m_initial, sx, sy), at(m_final, sx, sy), s);
        const float light =
            shading.isNull()
                ? 0.0f
                : (float(shading.constScanLine(0)[std::clamp(int(s * 255), 0, 255)]) - 128) / 255.0f;
        return light >= 0 ? mix(base, qRgba(255, 255, 255, qAlpha(base)), light)
                          : mix(base, qRgba(0, 0, 0, qAlpha(base)), -light);
    });
}

// A flash of "inputColor" with rays grows from the centre, fills the
// picture at "inputFadeThreshold" and gives way to the final picture.
QImage SlideTransitionFilter::flash() const
{
    const QPointF centre = parameter("inputCenter").toPointF();
    const QRgb colorPixel = premultipliedOf(parameter("inputColor").value<QColor>());
    const float reachMax = parameter("inputMaxStriationRadius").toFloat();
    const float strength = parameter("inputStriationStrength").toFloat();
    const float contrast = std::max(0.01f, parameter("inputStriationContrast").toFloat());
    const float threshold = std::clamp(parameter("inputFadeThreshold").toFloat(), 0.01f, 0.99f);
    const float glow = m_time < threshold ? m_time / threshold : (1 - m_time) / (1 - threshold);
    const QImage& base = m_time < threshold ? m_initial : m_final;
    const float farthest = maxDistanceFrom(centre, m_size);
    return render(m_size, [&](int x, int y, float px, float py) {
        const float dx = px - float(centre.x());
        const float dy = py - float(centre.y());
        const float rays =
            1 + strength * (std::pow(0.5f + 0.5f * std::sin(24 * std::atan2(dy, dx)), contrast) - 0.5f);
        const float reach = std::max(1e-3f, reachMax * glow * rays);
        const float falloff = std::clamp(1 - std::hypot(dx, dy) / farthest / reach, 0.0f, 1.0f);
        const float amount = std::clamp(falloff * glow + glow * glow * glow * glow, 0.0f, 1.0f);
        return mix(at(base, x, y), colorPixel, amount);
    });
}

// The first picture falls apart where the mask is darker than the time; the
// pieces still standing cast a blurred shadow of "inputShadowDensity" moved
// by "inputShadowOffset" onto the final picture.
QImage SlideTransitionFilter::disintegrate() const
{
    const QImage mask = greyAt(parameter("inputMaskImage").value<QImage>(), m_size);
    const int radius = int(std::lround(parameter("inputShadowRadius").toFloat()));
    const float density = std::clamp(parameter("inputShadowDensity").toFloat(), 0.0f, 1.0f);
    const QPointF offset = parameter("inputShadowOffset").toPointF();
    const int w = m_size.width();
    const int h = m_size.height();
    const int threshold = int(std::lround(m_time * 255));
    const auto isStanding = [&](int x, int y) {
        return mask.isNull() ? m_time < 1 : mask.constScanLine(y)[x] >= threshold;
    };

    std::vector<float> cover(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cover[size_t(y) * w + x] = isStanding(x, y) ? 1.0f : 0.0f;
    boxBlur(cover, w, h, radius);
    // y-up offset to pixel rows: a negative y moves the shadow down.
    const int shiftX = int(std::lround(offset.x()));
    const int shiftY = int(std::lround(-offset.y()));
    return render(m_size, [&](int x, int y, float, float) {
        if (isStanding(x, y))
            return at(m_initial, x, y);
        const int sx = x - shiftX;
        const int sy = y - shiftY;
        const float shadow = sx >= 0 && sx < w && sy >= 0 && sy < h ? cover[size_t(sy) * w + sx] : 0.0f;
        const QRgb pixel = at(m_final, x, y);
        return mix(pixel, qRgba(0, 0, 0, qAlpha(pixel)), density * shadow);
    });
}

QImage SlideTransitionFilter::transitionPicture(const QString& name, const QSize& size)
{
    if (size.isEmpty())
        return {};
    QImage picture(size, QImage::Format_Grayscale8);
    const float w = float(size.width());
    const float h = float(size.height());
    const auto fill = [&](auto level) {
        for (int y = 0; y < size.height(); ++y) {
            uchar* line = picture.scanLine(y);
            for (int x = 0; x < size.width(); ++x)
                line[x] = uchar(std::clamp(
                    int(std::lround(255 * level((float(x) + 0.5f) / w, (float(y) + 0.5f) / h))), 0, 255));
        }
    };
    if (name == QLatin1String("Shading")) {
        // Bright on the ring's leading half, dark on its trailing half.
        fill([](float u, float) { return 0.5f + 0.35f * std::sin(2 * kPi * u); });
    } else if (name == QLatin1String("Mask")) {
        // Clouds: three octaves of noise, on a square lattice whatever the size.
        const float aspect = w / h;
        fill([aspect](float u, float v) {
            const float x = u * aspect * 4;
            const float y = v * 4;
            return (valueNoise(x, y) * 4 + valueNoise(2 * x, 2 * y) * 2 + valueNoise(4 * x, 4 * y)) / 7;
        });
    } else if (name == QLatin1String("lightball")) {
        // Soft balls on a 8 x 6 grid, opening from their centres.
        fill([](float u, float v) {
            const float du = (u * 8 - std::floor(u * 8) - 0.5f) * 2;
            const float dv = (v * 6 - std::floor(v * 6) - 0.5f) * 2;
            return std::min(1.0f, std::hypot(du, dv) / std::numbers::sqrt2_v<float>);
        });
    } else {
        return {};
    }
    return picture;
}
