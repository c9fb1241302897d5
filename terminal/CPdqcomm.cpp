// The terminal control widget: settings, painting, keys, selection and the clipboard.
#include "terminal/CPdqcomm.h"

#include "records/Cp1252.h"
#include "terminal/TerminalKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shows a CTerminalScreen and turns keys, mouse and clipboard into bytes for the client. Received
// text goes into the screen, whose callbacks end in ScheduleRepaint, and paintEvent then reads the
// cells back. Typed input goes to the client, or with echo on and no client straight into the
// screen. Rows are counted in three ways: display rows from the widget's top, lines where 0 is the
// screen's first row and negative ones lie in the scroll-back, and absolute rows, which add
// ScrolledRows so that a selection stays on its text while output scrolls.
QColor Rgb(std::uint32_t rgb)
{
    // Red is in bits 16 to 23: 0xFF8000 gives (255, 128, 0).
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Keeps the property's own width for listeners of PropertySet; text goes out as its raw bytes, not
// decoded.
QVariant AsVariant(const CPropertyValue& value)
{
    switch (value.vt) {
    case VarType::I2:
        return QVariant::fromValue(static_cast<qint16>(value.lVal));
    case VarType::I4:
        return QVariant::fromValue(static_cast<qint32>(value.lVal));
    case VarType::Bool:
        return QVariant(value.lVal != 0);
    case VarType::Bstr:
        return QVariant(QByteArray::fromStdString(value.bstrVal));
    }
    return {};
}

// SetProperty compares this with the value's type in both directions: a number for the font is
// refused, and so is a string for the columns.
bool TakesText(DISPID id)
{
    return id == dispid::kFont || id == dispid::kText;
}

// These ids are accepted without effect: SetProperty still emits PropertySet and returns TRUE,
// whereas an unknown id gives FALSE.
bool IsIgnored(DISPID id)
{
    return id == 32 || id == 33 || id == 37 || id == 38 || id == 39;
}

// Characters a font draws in its own cells at its own advance; others (line drawing, symbols) may come
// from a fallback font of another width and are drawn one per cell.
bool InRun(char32_t c)
{
    return c >= 0x20 && c < 0x100;
}

} // namespace

CPdqcomm::CPdqcomm(QWidget* parent, int id)
    : QWidget(parent)
    , m_screen(this)
{
    setObjectName(QString::number(id));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before a paint with this attribute, so paintEvent has to
    // fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);

    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    m_pScrollBar->setCursor(Qt::ArrowCursor);
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar runs the other way from the offset: its maximum is the live screen. With 200
        // rows of scroll-back, value 150 means an offset of 50 and value 200 an offset of 0.
        m_nViewOffset = m_pScrollBar->maximum() - value;
        update();
    });

    const QScreen* display = screen();
    const double rate = display ? display->refreshRate() : 0.0;
    // 60 Hz gives 16 ms and 144 Hz gives 6 ms; an unknown or implausible rate falls back to 16 ms.
    m_nRefreshMs = rate >= 10.0 && rate <= 500.0 ? std::max(1, static_cast<int>(1000.0 / rate)) : 16;
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        // The timer is no longer active once it fires, so the flag takes over in holding back
        // further requests until the paint.
        m_bRepaintAsked = true;
        update();
    });

    // The font comes first, since UpdateLayout computes the widget's size from the cell size.
    ApplyFont("Fixedsys");
    UpdateLayout();
}

CPdqcomm::~CPdqcomm() = default;

// ---- Settings ----------------------------------------------------------------------------------------

BOOL CPdqcomm::SetProperty(DISPID id, const CPropertyValue& value)
{
    const bool text = value.vt == VarType::Bstr;
    if (text != TakesText(id))
        return FALSE;
    const std::int32_t n = value.lVal;
    switch (id) {
    case dispid::kColumns:
        m_screen.SetSize(m_screen.Rows(), std::clamp(n, 1, kMaxColumns));
        UpdateLayout();
        break;
    case dispid::kRows:
        m_screen.SetSize(std::clamp(n, 1, kMaxRows), m_screen.Columns());
        UpdateLayout();
        break;
    case dispid::kFont:
        ApplyFont(value.bstrVal);
        UpdateLayout();
        break;
    case dispid::kText: {
        // The setup's clearing text clears in every emulation; in None, TTY and VT52 it is no ANSI
        // sequence, so the clearing is done here.
        const Emulation e = m_screen.GetEmulation();
        if (value.bstrVal == "\x1b[2J" && e != Emulation::Ansi && e != Emulation::Vt100)
            m_screen.Clear();
        else
            SetText(value.bstrVal);
        break;
    }
    case dispid::kEmulation:
    case dispid::kEmulation2:
        // Refused rather than clamped, since the number is cast straight to an Emulation.
        if (n < 0 || n > 4)
            return FALSE;
        m_screen.SetEmulation(static_cast<Emulation>(n));
        break;
    case dispid::kScrollBack:
        m_nScrollBack = std::clamp(n, 0, kMaxScrollBackLines);
        ApplyScrollBack();
        break;
    case dispid::kBlockCursor:
        m_bBlockCursor = n != 0;
        ScheduleRepaint();
        break;
    case dispid::kEcho:
        m_bEcho = n != 0;
        break;
    default:
        if (!IsIgnored(id))
            return FALSE;
        break;
    }
    emit PropertySet(id, AsVariant(value));
    return TRUE;
}

void CPdqcomm::SetText(const CString& text)
{
    m_screen.Feed(text);
}

// This count works only together with the kScrollBack property: ApplyScrollBack takes the larger
// of the two, but a property of 0 keeps the scroll-back off whatever is set here.
void CPdqcomm::SetScrollBackLines(int rows)
{
    m_nScrollBackLines = std::clamp(rows, 0, kMaxScrollBackLines);
    ApplyScrollBack();
}

void CPdqcomm::ApplyScrollBack()
{
    m_screen.SetScrollBackLimit(m_nScrollBack > 0 ? std::max(m_nScrollBack, m_nScrollBackLines) : 0);
    // A lower limit can leave fewer rows than the view is scrolled back by.
    m_nViewOffset = std::min(m_nViewOffset, m_screen.ScrollBackCount());
    UpdateLayout();
}

void CPdqcomm::ApplyFont(const CString& name)
{
    m_strFontName = name;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The name arrives in Windows-1252 while Qt expects Unicode, so it is converted by way of
    // UTF-8.
    const QString family = QString::fromStdString(Cp1252ToUtf8(name));
    if (family.isEmpty() || family.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0) {
        m_font = fixed;
    } else {
        m_font = QFont(family);
        // The hint and the fixed pitch steer Qt to a similar font when the family is not
        // installed.
        m_font.setStyleHint(QFont::TypeWriter);
        m_font.setFixedPitch(true);
        m_font.setPointSizeF(fixed.pointSizeF());
    }
    // Kerning would shift single pairs of letters off the grid.
    m_font.setKerning(false);
    // The cell is as wide as a glyph's advance, rounded up: text drawn at its fractional advance would
    // drift off the grid of integer cells by a pixel every few columns.
    const QFontMetricsF metrics(m_font);
    // An advance of 8.4 gives a cell of 9 pixels. The 0.01 absorbs rounding noise: 8.005 stays 8
    // instead of growing to 9.
    m_nCellWidth
        = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(QLatin1Char('M')) - 0.01)));
    m_nCellHeight = std::max(1, static_cast<int>(std::ceil(metrics.height() - 0.01)));
    m_nAscent = static_cast<int>(std::lround(metrics.ascent()));
    // Bit 0 of the index is bold and bit 1 italic, so 3 is both.
    for (int variant = 0; variant < 4; ++variant) {
        QFont& font = m_runFonts[variant];
        font = m_font;
        font.setBold(variant & 1);
        font.setItalic(variant & 2);
        const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
        // The spacing makes up the difference to the cell: 9 - 8.4 adds 0.6 pixels after each
        // character. A bold variant wider than the cell gets a negative spacing and is drawn
        // closer.
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_nCellWidth - advance);
    }
}

QSize CPdqcomm::ClientSize() const
{
    return { m_screen.Columns() * m_nCellWidth + 2 * kMargin, m_screen.Rows() * m_nCellHeight + 2 * kMargin };
}

QSize CPdqcomm::sizeHint() const
{
    QSize size = ClientSize();
    if (m_nScrollBack > 0)
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return size;
}

// Call this after anything that changes the rows, columns, cell size or scroll-back setting: the
// widget takes the size those give.
void CPdqcomm::UpdateLayout()
{
    m_pScrollBar->setVisible(m_nScrollBack > 0);
    updateGeometry();
    resize(sizeHint());
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Qt sends no resize event when the size stays the same and delays it while the widget is
    // hidden, so the bar is placed here as well as in resizeEvent.
    m_pScrollBar->setGeometry(width() - extent, 0, extent, height());
    ScheduleRepaint();
}

// A layout or the parent may give the widget another size than its hint; the bar stays at the
// right edge.
void CPdqcomm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pScrollBar->setGeometry(width() - extent, 0, extent, height());
}

// ---- Screen changes and painting ---------------------------------------------------------------------

void CPdqcomm::OnScreenChanged()
{
    ScheduleRepaint();
}

// Replies go to OnTerminalSend like key sequences, but leave the scroll-back view where it is;
// without a client they are dropped.
void CPdqcomm::OnScreenAnswer(const std::string& bytes)
{
    if (m_pClient)
        m_pClient->OnTerminalSend(bytes);
}

// Called while the screen interprets; the signal is sent from the event loop, so what the window does
// with it never runs inside the screen's own work.
void CPdqcomm::OnScreenResized()
{
    // The selection's columns belong to the old grid.
    m_bHasSelection = false;
    UpdateLayout();
    // The size is read when the queued call runs, so after two quick resizes both signals carry
    // the final one. With `this` as context, Qt drops the call if the widget is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { emit ScreenResized(m_screen.Rows(), m_screen.Columns()); }, Qt::QueuedConnection);
}

void CPdqcomm::OnScreenBell()
{
    QApplication::beep();
    emit Bell();
}

// One repaint per refresh period at most: a change soon after a paint waits for the period to end, and
// changes that come while a repaint is due add nothing.
void CPdqcomm::ScheduleRepaint()
{
    // Either a paint is already requested or the timer will request one, and that paint reads the
    // screen as it is by then.
    if (m_bRepaintAsked || m_refreshTimer.isActive())
        return;
    // Before the first paint the clock is not running; a full period is assumed so that the paint
    // comes at once.
    const qint64 since = m_sinceLastPaint.isValid() ? m_sinceLastPaint.elapsed() : m_nRefreshMs;
    if (since >= m_nRefreshMs) {
        m_bRepaintAsked = true;
        update();
    } else {
        // With a 16 ms period and 5 ms since the last paint, the wait is 11 ms.
        m_refreshTimer.start(static_cast<int>(m_nRefreshMs - since));
    }
}

void CPdqcomm::UpdateScrollBar()
{
    const int count = m_screen.ScrollBackCount();
    // Scroll-back rows may have gone since the offset was set, for example when its limit was
    // lowered.
    m_nViewOffset = std::clamp(m_nViewOffset, 0, count);
    // Without the blocker, setRange and setValue would run the valueChanged handler, which
    // overwrites the offset from a half-updated bar and asks for another paint.
    const QSignalBlocker blocker(m_pScrollBar);
    m_pScrollBar->setRange(0, count);
    m_pScrollBar->setPageStep(m_screen.Rows());
    m_pScrollBar->setValue(count - m_nViewOffset);
}

int CPdqcomm::CellScale(int line) const
{
    // Scroll-back lines count as single-width, and the test for a negative line comes first so
    // that RowSize is asked only about screen rows.
    return line >= 0 && m_screen.RowSize(line) != CTerminalScreen::LineSize::Single ? 2 : 1;
}

std::pair<QColor, QColor> CPdqcomm::CellColours(const CTermCell& cell, bool selected) const
{
    QColor fg = cell.fgDefault ? palette().color(QPalette::Text) : Rgb(cell.fg);
    QColor bg = cell.bgDefault ? palette().color(QPalette::Base) : Rgb(cell.bg);
    // Selecting swaps the colours once more, so a reversed cell that is selected shows its plain
    // colours and still stands out from its neighbours.
    if (cell.reverse != selected)
        std::swap(fg, bg);
    return { fg, bg };
}

void CPdqcomm::paintEvent(QPaintEvent*)
{
    // Cleared at the start, so that a later change can ask for the next paint.
    m_bRepaintAsked = false;
    m_sinceLastPaint.restart();
    // Needed before the rows are drawn, because it also clamps the view offset they are computed
    // from.
    UpdateScrollBar();

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const int rows = m_screen.Rows();
    for (int r = 0; r < rows; ++r) {
        const int line = r - m_nViewOffset;
        const auto size = line >= 0 ? m_screen.RowSize(line) : CTerminalScreen::LineSize::Single;
        if (size == CTerminalScreen::LineSize::Single) {
            PaintRow(painter, line, QPointF(kMargin, kMargin + r * m_nCellHeight), 1.0);
            continue;
        }
        // Twice as wide, and for double height twice as high with the row showing its half.
        painter.save();
        // The doubled glyphs reach beyond this row; the clip, set before the scaling and so in
        // plain pixels, cuts off the other half.
        painter.setClipRect(QRect(0, kMargin + r * m_nCellHeight, width(), m_nCellHeight));
        painter.translate(kMargin, kMargin + r * m_nCellHeight);
        const bool tall = size != CTerminalScreen::LineSize::DoubleWidth;
        painter.scale(2.0, tall ? 2.0 : 1.0);
        // This is in doubled units: with cells 16 pixels high, -8 moves the text up by 16 pixels,
        // which brings its lower half into the row.
        const double top = size == CTerminalScreen::LineSize::DoubleBottom ? -m_nCellHeight / 2.0 : 0.0;
        PaintRow(painter, line, QPointF(0, top), 2.0);
        painter.restore();
    }
    PaintCursor(painter);
}

// One row from `origin` (its first cell's top left corner): runs of one style and selection, their text
// in one piece where the font draws it at the grid's spacing, any other character in its own cell.
void CPdqcomm::PaintRow(QPainter& painter, int line, QPointF origin, double scaleX)
{
    // A doubled row has room for half the cells: 40 of 80 columns.
    const int cols = m_screen.Columns() / static_cast<int>(scaleX);
    const QColor defaultBg = palette().color(QPalette::Base);
    // The buffers are members so that their memory is reused from row to row and paint to paint.
    m_rowCells.resize(static_cast<std::size_t>(cols));
    m_rowSelected.resize(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        m_rowCells[static_cast<std::size_t>(c)] = m_screen.Cell(line, c);
        m_rowSelected[static_cast<std::size_t>(c)] = IsSelected(line, c);
    }
    const double w = m_nCellWidth;
    for (int start = 0; start < cols;) {
        const CTermCell& first = m_rowCells[static_cast<std::size_t>(start)];
        const bool sel = m_rowSelected[static_cast<std::size_t>(start)];
        int end = start + 1;
        while (end < cols && m_rowCells[static_cast<std::size_t>(end)].SameStyle(first)
            && m_rowSelected[static_cast<std::size_t>(end)] == sel)
            ++end;
        const auto [fg, bg] = CellColours(first, sel);
        // paintEvent has already filled the widget with this colour.
        if (bg != defaultBg)
            painter.fillRect(
                QRectF(origin.x() + start * w, origin.y(), (end - start) * w, m_nCellHeight), bg);
        QFont font = RunFont(first.bold, first.italic);
        font.setUnderline(first.underline);
        painter.setFont(font);
        painter.setPen(fg);
        for (int c = start; c < end;) {
            const char32_t ch = m_rowCells[static_cast<std::size_t>(c)].ch;
            // A blank needs no glyph, but an underlined one still needs its line drawn.
            if (ch == U' ' && !first.underline) {
                ++c;
                continue;
            }
            int stop = c + 1;
            // "ab", a line-drawing character and "cd" make three pieces, and each starts at its
            // own column's x, so a glyph of odd width cannot push the ones after it.
            if (InRun(ch)) {
                while (stop < end && InRun(m_rowCells[static_cast<std::size_t>(stop)].ch))
                    ++stop;
            }
            m_strRun.clear();
            for (int k = c; k < stop; ++k)
                m_strRun += m_rowCells[static_cast<std::size_t>(k)].ch;
            // drawText places the baseline at y, hence the ascent.
            painter.drawText(QPointF(origin.x() + c * w, origin.y() + m_nAscent),
                QString::fromUcs4(m_strRun.data(), static_cast<qsizetype>(m_strRun.size())));
            c = stop;
        }
        start = end;
    }
}

// The cursor in the colours of its cell as drawn, so it shows on reversed cells and screens too.
void CPdqcomm::PaintCursor(QPainter& painter)
{
    // Scrolling back pushes the cursor down with the live rows: on 24 rows, cursor row 20 with an
    // offset of 5 lands on 25 and is not drawn.
    const int cursorRow = m_screen.CursorRow() + m_nViewOffset;
    if (!m_screen.CursorVisible() || cursorRow >= m_screen.Rows())
        return;
    const int scale = CellScale(m_screen.CursorRow());
    const int col = m_screen.CursorColumn();
    const QRect cell(kMargin + col * scale * m_nCellWidth, kMargin + cursorRow * m_nCellHeight,
        scale * m_nCellWidth, m_nCellHeight);
    const CTermCell under = m_screen.Cell(m_screen.CursorRow(), col);
    const auto [fg, bg] = CellColours(under, IsSelected(m_screen.CursorRow(), col));
    if (!m_bBlockCursor) {
        // QRect's bottom() is the last row of pixels inside the cell, so starting one above it
        // fills the lowest two.
        painter.fillRect(cell.left(), cell.bottom() - 1, cell.width(), 2, fg);
    } else if (hasFocus()) {
        painter.fillRect(cell, fg);
        if (scale == 1 && under.ch != U' ') {
            painter.setFont(RunFont(under.bold, under.italic));
            painter.setPen(bg);
            painter.drawText(QPoint(cell.left(), cell.top() + m_nAscent), QString::fromUcs4(&under.ch, 1));
        }
    } else {
        painter.setPen(fg);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to stay in the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void CPdqcomm::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus switches the block cursor between filled and outlined.
    update();
}

void CPdqcomm::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- Keys --------------------------------------------------------------------------------------------

bool CPdqcomm::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab is a character of the line here, not a move to the next widget.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key comes to keyPressEvent instead of triggering a shortcut of the window.
        if (TakesKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The order matters: the widget's own keys (copy, paste, paging) come first so that they are not
// sent, then keys with terminal sequences, then control characters, and plain text last.
void CPdqcomm::keyPressEvent(QKeyEvent* event)
{
    if (IsCopyOrPaste(event)) {
        if (event->key() == Qt::Key_C)
            Copy();
        else
            Paste();
        return;
    }
    // Shift with Page Up / Page Down pages through the scroll-back.
    if (event->modifiers() == Qt::ShiftModifier
        && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // One row less than the screen, so that a row of the previous page stays in view: 23 of
        // 24.
        const int page = std::max(1, m_screen.Rows() - 1);
        SetViewOffset(m_nViewOffset + (event->key() == Qt::Key_PageUp ? page : -page));
        return;
    }
    CVTerm::Key code;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (CursorKey(event->key(), code) || (keypad && KeypadKey(event->key(), code))
        || EditingKey(event->key(), code)) {
        // Return types CR (CR LF in newline mode) as the keyboard's character, for the engine's
        // line-end setting and echo.
        if (code == CVTerm::Key::Enter) {
            SendTyped(m_screen.KeyBytes(code));
            return;
        }
        const CString bytes = m_screen.KeyBytes(code);
        // A keypad key in numeric mode types its character.
        if (bytes.size() == 1)
            SendTyped(bytes);
        else if (!bytes.empty())
            SendCode(bytes);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Enter:
        SendTyped("\r");
        return;
    case Qt::Key_Backspace:
        SendTyped("\b");
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SendTyped("\t");
        return;
    case Qt::Key_Escape:
        SendTyped("\x1b");
        return;
    default:
        break;
    }
    char control = 0;
    if (ControlCharacter(event, control)) {
        SendTyped(CString(1, control));
        return;
    }
    const QString text = event->text();
    // A key without text, such as a modifier alone, is left to the base class, which lets it pass
    // on to the parent.
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    SendTyped(Utf8ToCp1252(text.toUtf8().toStdString()));
}

// Typing returns the view to the live screen. With a client m_bEcho is not consulted here; without
// one it decides whether the characters appear at all.
void CPdqcomm::SendTyped(const CString& chars)
{
    SetViewOffset(0);
    if (m_pClient)
        m_pClient->OnTerminalChars(chars);
    else if (m_bEcho)
        SetText(chars);
}

// Differs from SendTyped in the client's entry point: sequences go through OnTerminalSend, not
// OnTerminalChars.
void CPdqcomm::SendCode(const CString& bytes)
{
    SetViewOffset(0);
    if (m_pClient)
        m_pClient->OnTerminalSend(bytes);
    else if (m_bEcho)
        SetText(bytes);
}

// ---- Scroll-back view, selection and clipboard -------------------------------------------------------

void CPdqcomm::SetViewOffset(int rows)
{
    // Callers may pass unchecked sums; going past either end stops there.
    rows = std::clamp(rows, 0, m_screen.ScrollBackCount());
    if (rows == m_nViewOffset)
        return;
    m_nViewOffset = rows;
    UpdateScrollBar();
    update();
}

void CPdqcomm::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 40; // three rows per notch of 120
    if (steps != 0)
        SetViewOffset(m_nViewOffset + steps);
    // Accepted even at the end of the scroll-back, so that a surrounding scroll area does not
    // start to move.
    event->accept();
}

CPdqcomm::TextPos CPdqcomm::PosAt(const QPoint& point) const
{
    // A drag above or below the rows is held at the first or last one.
    const int row = std::clamp((point.y() - kMargin) / m_nCellHeight, 0, m_screen.Rows() - 1);
    // Between two cells, nearer the right one: a drag over half a cell takes it.
    const int scale = CellScale(row - m_nViewOffset);
    const int cellWidth = scale * m_nCellWidth;
    // With cells 9 pixels wide, 4 pixels into the first cell gives (4 + 4) / 9 = 0 and 5 pixels
    // gives 1. The result can equal the number of columns, the position after the last cell.
    const int col
        = std::clamp((point.x() - kMargin + cellWidth / 2) / cellWidth, 0, m_screen.Columns() / scale);
    // With 100 rows scrolled away and an offset of 5, display row 2 is absolute row 97.
    return { static_cast<std::int64_t>(m_screen.ScrolledRows()) + row - m_nViewOffset, col };
}

// The inverse of the row sum in PosAt; the result sinks below 0 as the row scrolls off the screen.
int CPdqcomm::LineOfRow(std::int64_t row) const
{
    return static_cast<int>(row - static_cast<std::int64_t>(m_screen.ScrolledRows()));
}

bool CPdqcomm::IsSelected(int line, int col) const
{
    if (!m_bHasSelection)
        return false;
    const TextPos pos { static_cast<std::int64_t>(m_screen.ScrolledRows()) + line, col };
    const TextPos& from = std::min(m_selAnchor, m_selEnd);
    const TextPos& to = std::max(m_selAnchor, m_selEnd);
    // The end is excluded: a drag in either direction between columns 2 and 5 takes cells 2, 3 and
    // 4.
    return from <= pos && pos < to;
}

void CPdqcomm::SelectAll()
{
    const auto scrolled = static_cast<std::int64_t>(m_screen.ScrolledRows());
    // Starts at the oldest row still kept: with 100 rows scrolled, 50 of them kept and a screen of
    // 24, the selection covers absolute rows 50 to 123.
    m_selAnchor = { scrolled - m_screen.ScrollBackCount(), 0 };
    m_selEnd = { scrolled + m_screen.Rows() - 1, m_screen.Columns() };
    m_bHasSelection = true;
    ScheduleRepaint();
}

QString CPdqcomm::SelectedText() const
{
    if (!m_bHasSelection)
        return {};
    const TextPos from = std::min(m_selAnchor, m_selEnd);
    const TextPos to = std::max(m_selAnchor, m_selEnd);
    QStringList lines;
    for (std::int64_t row = from.row; row <= to.row; ++row) {
        const int line = LineOfRow(row);
        if (line < -m_screen.ScrollBackCount())
            continue; // scrolled out of the scroll-back too
        // Only the first and last rows are cut at the selection's columns; those between are taken
        // in full.
        const int first = row == from.row ? from.col : 0;
        const int end = row == to.row ? to.col : m_screen.Columns();
        std::u32string chars;
        for (int c = first; c < end; ++c)
            chars += m_screen.Cell(line, c).ch;
        // Drops the blanks that pad a row. For a row of blanks only, find_last_not_of gives npos,
        // npos + 1 wraps to 0 and the whole row is erased, leaving an empty line.
        chars.erase(chars.find_last_not_of(U' ') + 1);
        lines << QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
    }
    return lines.join(QLatin1Char('\n'));
}

void CPdqcomm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_bSelecting = true;
    m_bHasSelection = false;
    // Anchor and end start out equal, so a plain click only clears the old selection;
    // mouseMoveEvent sets the flag once the end has left the anchor.
    m_selAnchor = m_selEnd = PosAt(event->position().toPoint());
    update();
}

void CPdqcomm::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bSelecting)
        return;
    m_selEnd = PosAt(event->position().toPoint());
    m_bHasSelection = m_selEnd != m_selAnchor;
    update();
}

void CPdqcomm::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bSelecting || event->button() != Qt::LeftButton)
        return;
    m_bSelecting = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // This is the platform's separate selection clipboard, as on X11, pasted with the middle
    // button; the ordinary clipboard changes only through Copy.
    if (m_bHasSelection && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void CPdqcomm::Copy() const
{
    const QString text = SelectedText();
    // Without selected text the clipboard keeps what it holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void CPdqcomm::Paste()
{
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Pairs are replaced first, otherwise a CR LF would become two CRs. "a\r\nb\nc" is sent as
    // "a\rb\rc", with a CR for each line end.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    SendTyped(Utf8ToCp1252(text.toUtf8().toStdString()));
}
