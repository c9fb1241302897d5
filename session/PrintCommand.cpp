// The print dialog and the preview, and the margins of a printed text.
#include "session/PrintCommand.h"

#include "session/CTextPrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool PrintTextPages(QPrinter& printer, const QFont& font, const TextFeed& feed, qreal tabStopDistance)
{
    // Painted inside the margins, the painter's origin at their top left corner: the print engine and
    // the preview both place the page that way. A full page here would put the text in the paper's
    // corner (the layout's paint rectangle is then the whole paper) and the preview would shift it by
    // the margins once more.
    const bool fullPage = printer.fullPage();
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(&printer)) {
        printer.setFullPage(fullPage);
        return false;
    }
    const QRectF paintRect(
        QPointF(0, 0), QSizeF(printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    CTextPrinter pages(painter, paintRect, font, tabStopDistance, [&printer] { return printer.newPage(); });
    feed(pages);
    pages.Finish();
    painter.end();
    printer.setFullPage(fullPage);
    return !pages.Failed();
}

void RunPrintCommand(QPrinter& printer, const QString& documentName, bool preview, QWidget* parent,
    const std::function<void(QPrinter&)>& print)
{
    printer.setDocName(documentName);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(
            &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&print](QPrinter* p) { print(*p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted)
        print(printer);
}
