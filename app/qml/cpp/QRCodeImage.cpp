/*
 * Draws a QR code whose modules stay sharp. setText encodes the text once into an image with one
 * pixel per module, kept in code_. paint scales that image to a whole number of device pixels per
 * module and places it inside a white square that includes the quiet zone. The implicit size
 * follows moduleArea, the text and the pixel ratio, while moduleSize follows the item's actual
 * size. Each change of text, size, pixel ratio or window updates what depends on it and asks for a
 * repaint.
 */
#include "cpp/QRCodeImage.h"

#include <QPainter>
#include <QQuickWindow>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvanta {

QRCodeImage::QRCodeImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Smoothing is off so that scaled modules keep hard edges. Without a code yet, the implicit
    // size is simply moduleArea.
    setAntialiasing(false);
    setSmooth(false);
    setMipmap(false);
    setOpaquePainting(false);
    updateImplicitSize();
}

void QRCodeImage::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    // The text is encoded here rather than in paint, so a repaint never encodes again. moduleSize
    // is signalled too, because the module count may have changed.
    code_ = encode(text_);
    emit textChanged();
    updateImplicitSize();
    emit moduleSizeChanged();
    update();
}

void QRCodeImage::setModuleArea(qreal area)
{
    if (area == moduleArea_)
        return;
    moduleArea_ = area;
    emit moduleAreaChanged();
    updateImplicitSize();
}

QImage QRCodeImage::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that fits. A null result means the text
    // does not fit, and encode returns a null image.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width, width, QImage::Format_RGB32);
    for (int y = 0; y < width; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Only the lowest bit of each byte marks a dark module.
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) != 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

qreal QRCodeImage::devicePixelRatio() const
{
    return window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
}

int QRCodeImage::modulePixels() const
{
    if (code_.isNull())
        return 0;
    const int side = modules() + 2 * kQuietZone;
    const qreal room = std::min(width(), height()) * devicePixelRatio();
    // For example, 25 modules plus 8 quiet gives 33; a 200-point item at ratio 2 has 400 pixels,
    // so 12 pixels per module. The result is at least 1 even when the item is too small.
    return std::max(1, static_cast<int>(std::floor(room / side)));
}

qreal QRCodeImage::moduleSize() const
{
    return modulePixels() / devicePixelRatio();
}

void QRCodeImage::updateImplicitSize()
{
    qreal side = moduleArea_;
    if (!code_.isNull()) {
        // The whole number of device pixels per module that brings the modules nearest to
        // `moduleArea` (a tie goes to the larger code).
        const qreal ratio = devicePixelRatio();
        // For example, moduleArea 200 at ratio 2 over 25 modules gives 16 pixels per module, so
        // the side is 16 × 33 / 2 = 264 points.
        const int pixels =
            std::max(1, static_cast<int>(std::lround(moduleArea_ * ratio / modules())));
        side = pixels * (modules() + 2 * kQuietZone) / ratio;
    }
    setImplicitSize(side, side);
}

void QRCodeImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        emit moduleSizeChanged();
}

void QRCodeImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A change of window can bring a different pixel ratio.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        updateImplicitSize();
        emit moduleSizeChanged();
        update();
    }
}

void QRCodeImage::paint(QPainter *painter)
{
    const int pixels = modulePixels();
    if (pixels == 0)
        return;
    // Drawn in device pixels, so that every module covers the same whole number of them.
    const qreal ratio = devicePixelRatio();
    const int side = pixels * (modules() + 2 * kQuietZone);
    // Floored so that the code starts on a whole device pixel.
    const int left = static_cast<int>(std::floor((width() * ratio - side) / 2));
    const int top = static_cast<int>(std::floor((height() * ratio - side) / 2));
    painter->save();
    painter->scale(1 / ratio, 1 / ratio);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(left, top, side, side), Qt::white);
    const int quiet = kQuietZone * pixels;
    // Scaled without smoothing, so each image pixel becomes a square of `pixels` device pixels.
    painter->drawImage(QRect(left + quiet, top + quiet, side - 2 * quiet, side - 2 * quiet), code_);
    painter->restore();
}

} // namespace orvanta
