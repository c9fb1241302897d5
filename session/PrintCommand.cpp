// The print dialog and the preview, and the margins of a printed text.
#include "session/PrintCommand.h"

#include "session/CTextPrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool PrintTextPages(QPrinter& printer, const QFont& font, const TextFeed& feed)
{
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    // The painter's origin at the paper's corner: the text printer measures the margins itself.
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        printer.setFullPage(fullPage);
        return false;
    }
    CTextPrinter pages(
        painter, printer.pageLayout(), printer.resolution(), font, [&printer] { return printer.newPage(); });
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
