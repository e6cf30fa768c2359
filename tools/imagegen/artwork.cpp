// SPDX-License-Identifier: Apache-2.0
#include "imagegen/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace {

// 96 dpi, written into every PNG so that nothing depends on the machine's screen.
const int DotsPerMeter = 3780;

// Theme colours.
const QColor DarkGrey(0x5D, 0x5D, 0x5D);
const QColor Grey(0x7E, 0x82, 0x86);
const QColor LightGrey(0xBD, 0xC0, 0xC2);
const QColor PaleGrey(0xC8, 0xCB, 0xCE);
const QColor VeryLightGrey(0xDD, 0xDF, 0xE1);
const QColor LightBlue(0x2D, 0xA3, 0xFF);
const QColor Blue(0x00, 0x79, 0xBC);
const QColor Red(0xFA, 0x4B, 0x4B);
const QColor DarkRed(0xC0, 0x2B, 0x2B);
const QColor White(0xFF, 0xFF, 0xFF);

// Backdrops the images are seen on.
const QColor WindowGrey(0xEE, 0xEE, 0xEE);
const QColor ComboGrey(0xE9, 0xEE, 0xF2);
const QColor PanelGrey(0xD9, 0xDB, 0xDB);
const QColor ContentGrey(0xE3, 0xE6, 0xE8);

using Painter = std::function<void(QPainter &)>;

// The images are drawn in the pixels of a 96-dpi screen; for a denser one the same drawing is
// made at a multiple of that size, so that Qt shows sharp images there instead of enlarging them.
int drawingScale = 1;

QImage draw(const QSize &size, const Painter &paint)
{
    QImage canvas(size * drawingScale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.scale(drawingScale, drawingScale);
        paint(painter);
    }
    QImage image = canvas.convertToFormat(QImage::Format_ARGB32);
    image.setDotsPerMeterX(DotsPerMeter * drawingScale);
    image.setDotsPerMeterY(DotsPerMeter * drawingScale);
    return image;
}

// The combo box's arrow: an 8 x 4 triangle in the middle of the 24-pixel arrow area.
QImage comboIndicator(const QColor &color)
{
    return draw(QSize(26, 28), [&](QPainter &p) {
        p.setBrush(color);
        p.drawPolygon(QPolygonF({ QPointF(9, 12), QPointF(17, 12), QPointF(13, 16) }));
    });
}

// The 24 x 24 icon buttons look like small grey buttons of the bar: the same frame colours
// per state, with the glyph in place of the text.
struct ButtonLook
{
    QColor fill;
    QColor border;
    QColor glyph;
};

const ButtonLook NormalLook{ QColor(0xF5, 0xF6, 0xFA), QColor(0xC6, 0xC6, 0xC6), DarkGrey };
const ButtonLook HoverLook{ QColor(0xF5, 0xF6, 0xFA), Blue, Blue };
const ButtonLook PressedLook{ QColor(0x54, 0x9A, 0xD8), QColor(0x34, 0x82, 0xC8), White };
const ButtonLook DisabledLook{ QColor(0xF5, 0xF6, 0xFA), QColor(0xD6, 0xD7, 0xD9), PaleGrey };

void drawButtonFrame(QPainter &p, const ButtonLook &look)
{
    p.setPen(QPen(look.border, 1.0));
    p.setBrush(look.fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 2.5, 2.5);
    p.setPen(Qt::NoPen);
}

QImage addButton(const ButtonLook &look)
{
    return draw(QSize(24, 24), [&](QPainter &p) {
        drawButtonFrame(p, look);
        p.setBrush(look.glyph);
        p.drawRect(QRectF(7, 11, 10, 2));
        p.drawRect(QRectF(11, 7, 2, 10));
    });
}

// Up or down triangle, 10 wide and 5 high, centred in the button.
QImage arrowButton(const ButtonLook &look, bool down)
{
    return draw(QSize(24, 24), [&](QPainter &p) {
        drawButtonFrame(p, look);
        p.setBrush(look.glyph);
        if (down)
            p.drawPolygon(QPolygonF({ QPointF(7, 9.5), QPointF(17, 9.5), QPointF(12, 14.5) }));
        else
            p.drawPolygon(QPolygonF({ QPointF(7, 14.5), QPointF(17, 14.5), QPointF(12, 9.5) }));
    });
}

// The rule table's delete mark: a 6 x 6 cross in the middle of a narrow, row-high image.
QImage cancelCross(const QColor &color)
{
    return draw(QSize(8, 22), [&](QPainter &p) {
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(1, 8), QPointF(7, 14));
        p.drawLine(QPointF(7, 8), QPointF(1, 14));
    });
}

void drawDisc(QPainter &p, const QColor &color)
{
    QLinearGradient shade(0, 0, 0, 18);
    shade.setColorAt(0.0, color.lighter(112));
    shade.setColorAt(1.0, color);
    p.setBrush(shade);
    p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
}

QImage helpButton(const QColor &color)
{
    return draw(QSize(18, 18), [&](QPainter &p) {
        drawDisc(p, color);
        QPainterPath hook;
        const QRectF bow(6.4, 3.9, 5.2, 5.2);
        hook.arcMoveTo(bow, 160);
        hook.arcTo(bow, 160, -240);
        hook.lineTo(9, 10.2);
        hook.lineTo(9, 11.2);
        p.setPen(QPen(White, 1.8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawEllipse(QPointF(9, 13.4), 1.15, 1.15);
    });
}

QImage infoButton(const QColor &color)
{
    return draw(QSize(18, 18), [&](QPainter &p) {
        drawDisc(p, color);
        p.setBrush(White);
        p.drawEllipse(QPointF(9, 5.2), 1.3, 1.3);
        p.drawRect(QRectF(8, 7.5, 2, 6.5));
    });
}

// The scroll-bar handle is this image stretched to the handle's height, so every row is the same.
QImage scrollHandle(const QColor &color)
{
    return draw(QSize(10, 6), [&](QPainter &p) {
        p.setBrush(color);
        p.drawRect(QRectF(1.5, 0, 7, 6));
    });
}

// Stretched along the top of the button bar: darkest at the edge it shares with the page.
QImage footbarShadow()
{
    return draw(QSize(8, 4), [&](QPainter &p) {
        const int alpha[4] = { 46, 24, 11, 4 };
        for (int row = 0; row < 4; ++row)
            p.fillRect(QRectF(0, row, 8, 1), QColor(0x30, 0x38, 0x40, alpha[row]));
    });
}

} // namespace

QList<ThemeImage> themeImages(int scale)
{
    drawingScale = scale;
    // Qt's name for an image of a denser screen: "name@2x.png" beside "name.png".
    const QString suffix =
            scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale);
    QList<ThemeImage> images;
    auto add = [&](const char *name, const QImage &image, const QColor &backdrop) {
        images.append({ QString::fromLatin1(name) + suffix, image, backdrop });
    };

    add("cmb_indicator_normal", comboIndicator(DarkGrey), ComboGrey);
    add("cmb_indicator_hover", comboIndicator(LightBlue), ComboGrey);
    add("cmb_indicator_pressed", comboIndicator(Blue), ComboGrey);
    add("cmb_indicator_disabled", comboIndicator(LightGrey), QColor(0xEB, 0xEE, 0xF0));

    add("icon_btn_add_normal", addButton({ NormalLook.fill, NormalLook.border, Grey }),
        ContentGrey);
    add("icon_btn_add_hover", addButton(HoverLook), ContentGrey);
    add("icon_btn_add_pressed", addButton(PressedLook), ContentGrey);

    add("icon_btn_cancel_xs_normal", cancelCross(Grey), WindowGrey);
    add("icon_btn_cancel_xs_hover", cancelCross(Red), WindowGrey);
    add("icon_btn_cancel_xs_pressed", cancelCross(DarkRed), WindowGrey);
    add("icon_btn_cancel_xs_disabled", cancelCross(VeryLightGrey), WindowGrey);
    add("icon_btn_cancel_xs_playing", cancelCross(White), Blue);

    add("icon_btn_help_s_normal", helpButton(QColor(0x29, 0x94, 0xE5)), WindowGrey);
    add("icon_btn_help_s_hover", helpButton(LightBlue), WindowGrey);
    add("icon_btn_help_s_select", helpButton(Blue), WindowGrey);

    add("icon_btn_info_s_normal", infoButton(QColor(0x29, 0x94, 0xE5)), WindowGrey);
    add("icon_btn_info_s_hover", infoButton(LightBlue), WindowGrey);
    add("icon_btn_info_s_select", infoButton(Blue), WindowGrey);

    add("icon_btn_next_normal", arrowButton(NormalLook, true), PanelGrey);
    add("icon_btn_next_hover", arrowButton(HoverLook, true), PanelGrey);
    add("icon_btn_next_pressed", arrowButton(PressedLook, true), PanelGrey);
    add("icon_btn_next_disabled", arrowButton(DisabledLook, true), PanelGrey);

    add("icon_btn_previous_normal", arrowButton(NormalLook, false), PanelGrey);
    add("icon_btn_previous_hover", arrowButton(HoverLook, false), PanelGrey);
    add("icon_btn_previous_pressed", arrowButton(PressedLook, false), PanelGrey);
    add("icon_btn_previous_disabled", arrowButton(DisabledLook, false), PanelGrey);

    add("scrollbar_v_normal", scrollHandle(QColor(0xC3, 0xC6, 0xC8)), WindowGrey);
    add("scrollbar_v_hover", scrollHandle(QColor(0xA8, 0xAB, 0xAD)), WindowGrey);
    add("scrollbar_v_pressed", scrollHandle(QColor(0x8C, 0x90, 0x93)), WindowGrey);

    add("shadow_footbar", footbarShadow(), WindowGrey);
    drawingScale = 1;
    return images;
}

// A till receipt with a blue check mark: the device's output, found good. Edges are kept on
// whole pixels where possible because the icon file only knows opaque and transparent.
QImage applicationIcon(int size)
{
    return draw(QSize(size, size), [size](QPainter &p) {
        // Drawn on a 128-unit grid at any size, so every size is the same picture.
        if (size != 128)
            p.scale(size / 128.0, size / 128.0);
        // Paper with a torn (zigzag) lower edge.
        QPainterPath paper;
        paper.moveTo(22, 8);
        paper.lineTo(90, 8);
        paper.lineTo(90, 112);
        const int teeth = 8;
        const qreal tooth = (90.0 - 22.0) / teeth;
        for (int i = 0; i < teeth; ++i) {
            const qreal right = 90.0 - i * tooth;
            paper.lineTo(right - tooth / 2, 119);
            paper.lineTo(right - tooth, 112);
        }
        paper.closeSubpath();
        QLinearGradient sheet(0, 8, 0, 119);
        sheet.setColorAt(0.0, White);
        sheet.setColorAt(1.0, QColor(0xEC, 0xEF, 0xF2));
        p.setPen(QPen(QColor(0x7E, 0x86, 0x8E), 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(sheet);
        p.drawPath(paper);
        p.setPen(Qt::NoPen);

        // Printed lines: a heading, four items with their prices, a rule and the total.
        p.setBrush(DarkGrey);
        p.drawRoundedRect(QRectF(38, 19, 36, 6), 2, 2);
        p.setBrush(QColor(0xA8, 0xAB, 0xAD));
        const qreal itemWidths[4] = { 30, 22, 34, 26 };
        for (int i = 0; i < 4; ++i) {
            const qreal y = 35 + i * 11;
            p.drawRoundedRect(QRectF(31, y, itemWidths[i], 5), 1.5, 1.5);
            p.drawRoundedRect(QRectF(70, y, 12, 5), 1.5, 1.5);
        }
        for (int x = 31; x < 82; x += 6)
            p.drawRect(QRectF(x, 80, 3, 2));
        p.setBrush(DarkGrey);
        p.drawRoundedRect(QRectF(31, 89, 22, 6), 2, 2);

        // The check mark on a blue disc, set off from the paper by a white ring.
        const QPointF centre(92, 90);
        p.setBrush(White);
        p.drawEllipse(centre, 31, 31);
        QLinearGradient disc(0, 62, 0, 118);
        disc.setColorAt(0.0, LightBlue);
        disc.setColorAt(1.0, Blue);
        p.setBrush(disc);
        p.drawEllipse(centre, 27, 27);
        p.setPen(QPen(White, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(79, 91), QPointF(88, 100), QPointF(105, 80) }));
    });
}

QList<int> desktopIconSizes()
{
    return { 16, 22, 24, 32, 48, 64, 128, 256 };
}
