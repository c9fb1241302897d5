// CTextPrinter: plain text onto printed pages, line by line as it is read, so that a text of any length
// prints without being held whole: lines wrap at the width of the paint rectangle (the page inside its
// margins, in the painter's coordinates), and tabs stop where a text view on the screen stops them.
//
// Errors: a page that the device cannot start ends the printing; Failed() then holds.
//
// Threads: the window's thread.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <functional>

class QPainter;

class CTextPrinter {
public:
    // Qt's own tab stop, which a QPlainTextEdit keeps unless it is told another.
    static constexpr qreal kDefaultTabStop = 80;

    // tabStopDistance is a text view's (QPlainTextEdit::tabStopDistance, in the screen's pixels); the
    // text layout scales it to the device as it scales the font. newPage starts the next page of the
    // device and returns false when it cannot.
    CTextPrinter(QPainter& painter, const QRectF& paintRect, const QFont& font, qreal tabStopDistance,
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
    QRectF m_rect; // the paint rectangle in the painter's coordinates
    QFont m_font;
    qreal m_tabStop;
    std::function<bool()> m_newPage;
    QString m_strLine; // the line read so far
    qreal m_y;
    int m_nPages = 1;
    bool m_bFailed = false;
};
