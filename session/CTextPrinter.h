// CTextPrinter: plain text onto printed pages, line by line as it is read, so that a text of any length
// prints without being held whole: lines wrap at the width inside the margins, and the text starts at
// the page layout's margins (measured from the paper's edge; the painter's origin is the paper's corner).
//
// Errors: a page that the device cannot start ends the printing; Failed() then holds.
//
// Threads: the window's thread.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <functional>

class QPaintDevice;
class QPainter;

class CTextPrinter {
public:
    // newPage starts the next page of the device and returns false when it cannot.
    CTextPrinter(QPainter& painter, const QPageLayout& layout, int resolution, const QFont& font,
        std::function<bool()> newPage);

    // Text with "\n" line ends, in pieces that may end inside a line.
    void Add(QStringView text);
    // Prints what is left of the last line.
    void Finish();

    int Pages() const { return m_nPages; }
    bool Failed() const { return m_bFailed; }

private:
    void PrintLine(const QString& line);

    QPainter& m_painter;
    QRectF m_rect; // the paint rectangle in device pixels
    QFont m_font;
    qreal m_tabStop;
    std::function<bool()> m_newPage;
    QString m_strLine; // the line read so far
    qreal m_y;
    int m_nPages = 1;
    bool m_bFailed = false;
};
