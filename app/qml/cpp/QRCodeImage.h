#pragma once
// A QR code drawn from a text: the text's UTF-8 bytes encoded by libqrencode at error correction
// level M, with its quiet zone of four light modules on every side. Every module is a sharp square
// of the same whole number of device pixels (nearest-neighbour scaling, no smoothing), as large as
// the item allows; the code with its quiet zone is centred in the item, which is otherwise left
// clear. The item's implicit size is the code's at `moduleArea`: the modules alone (without the
// quiet zone) as near to that many points wide as whole pixels per module allow.
// A text too long for any QR code at that level draws nothing, and `hasCode` is false.
// The QML component QRCodeView wraps it.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class QRCodeImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY textChanged)
    // Modules per side without the quiet zone, 0 without a code.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
    // Light modules around the code on every side.
    Q_PROPERTY(int quietZone READ quietZone CONSTANT)
    // The width, in points, that the modules alone should come nearest to.
    Q_PROPERTY(qreal moduleArea READ moduleArea WRITE setModuleArea NOTIFY moduleAreaChanged)
    // The side of one module as drawn at the item's size, in points (a whole number of device
    // pixels); 0 without a code.
    Q_PROPERTY(qreal moduleSize READ moduleSize NOTIFY moduleSizeChanged)

public:
    static constexpr int kQuietZone = 4;

    explicit QRCodeImage(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    bool hasCode() const { return !code_.isNull(); }
    int modules() const { return code_.width(); }
    int quietZone() const { return kQuietZone; }
    qreal moduleArea() const { return moduleArea_; }
    void setModuleArea(qreal area);
    qreal moduleSize() const;

    // One pixel per module, dark modules black and light ones white, without the quiet zone; null
    // when the text does not fit.
    static QImage encode(const QString &text);

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void moduleAreaChanged();
    void moduleSizeChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    qreal devicePixelRatio() const;
    // Device pixels per module at the item's size.
    int modulePixels() const;
    void updateImplicitSize();

    QString text_;
    QImage code_;
    qreal moduleArea_ = 200;
};

} // namespace orvanta
