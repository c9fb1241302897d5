// PNG, SVG, clipboard image and printout of a graphics view.
#include "workbook/PlotExport.h"

#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

void RenderInto(QGraphicsView& view, QPainter& painter, const QRectF& target)
{
    painter.setRenderHint(QPainter::Antialiasing);
    view.render(&painter, target, view.viewport()->rect(), Qt::KeepAspectRatio);
}

} // namespace

QImage ViewImage(QGraphicsView& view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderInto(view, painter, QRectF(QPointF(0, 0), view.viewport()->size()));
    painter.end();
    return image;
}

bool SaveViewPicture(QGraphicsView& view, const QString& path, QString& error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QObject::tr("%1 cannot be written: %2").arg(shown, file.errorString());
        return false;
    }
    bool drawn = false;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        const QSize size = view.viewport()->size();
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        // The size goes into the file in millimetres: at 96 to the inch (CSS pixels) it reads back as
        // the plot's size in pixels, as browsers and drawing programs take it.
        svg.setResolution(96);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QObject::tr("Trend plot"));
        QPainter painter;
        drawn = painter.begin(&svg);
        if (drawn) {
            RenderInto(view, painter, QRectF(QPointF(0, 0), size));
            drawn = painter.end();
        }
    } else {
        drawn = ViewImage(view).save(&file, "PNG");
    }
    if (!drawn) {
        file.cancelWriting();
        error = QObject::tr("%1 cannot be written: the picture could not be made.").arg(shown);
        return false;
    }
    if (!file.commit()) {
        error = QObject::tr("%1 cannot be written: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

bool PrintView(QGraphicsView& view, const QString& caption, QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the corner of the margins; the plot takes the page's width at its own
    // proportions, the caption the lines below it.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const QSize size = view.viewport()->size();
    const double aspect = size.width() > 0 ? double(size.height()) / size.width() : 0.5;
    const double height = std::min(page.width() * aspect, page.height() * 0.8);
    const QRectF plot(0, 0, std::min(page.width(), height / aspect), height);
    RenderInto(view, painter, plot);
    if (!caption.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(9);
        painter.setFont(font);
        const double gap = printer.resolution() / 6.0;
        painter.drawText(QRectF(0, plot.bottom() + gap, page.width(), page.bottom() - plot.bottom() - gap),
            Qt::TextWordWrap, caption);
    }
    return painter.end();
}
