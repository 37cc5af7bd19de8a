/*
 * Makes command icons that choose their drawing each time they paint. When the window background
 * is light and the desktop theme has the name, the theme's icon is drawn; otherwise the bundled
 * SVG is drawn with its stroke greys swapped for the palette's button text colour. commandIcon
 * reads the SVG from the resources once and hands it, with the name, to a CommandIconEngine.
 * Pixmap requests go through paint, so both follow the current palette.
 */
#include "shell/icons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace {

class CommandIconEngine : public QIconEngine {
public:
    CommandIconEngine(QString name, QByteArray svg) : name_(std::move(name)), svg_(std::move(svg)) {}

    QIconEngine *clone() const override { return new CommandIconEngine(name_, svg_); }
    QString iconName() override { return name_; }
    // Null only when no bundled file was found and the theme branch is not taken now, so the
    // answer can change with the palette.
    bool isNull() override { return svg_.isEmpty() && !themeIcon(); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (themeIcon()) {
            QIcon::fromTheme(name_).paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        // Only the Disabled mode takes the disabled colour; Normal, Active and Selected all take
        // the active one.
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QColor color = QApplication::palette().color(group, QPalette::ButtonText);
        QByteArray svg = svg_;
        // The symbolic drawings use these two greys for their strokes.
        const QByteArray name = color.name().toLatin1();
        svg.replace("#2e3436", name).replace("#474747", name);
        QSvgRenderer renderer(svg);
        renderer.render(painter, QRectF(rect));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    // A desktop theme draws for a light background; on a dark one its dark
    // strokes would vanish.
    bool themeIcon() const
    {
        return QApplication::palette().color(QPalette::Window).lightness() >= 128 && QIcon::hasThemeIcon(name_);
    }

    QString name_;
    QByteArray svg_;
};

QByteArray bundledSvg(const QString &name)
{
    QFile file(QStringLiteral(":/verodan/icons/") + name + QStringLiteral(".svg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QIcon commandIcon(const QString &name)
{
    return QIcon(new CommandIconEngine(name, bundledSvg(name)));
}
