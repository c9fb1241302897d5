// A further window on an instrument window's text: the same document, its own view of it, the first
// window's commands.
#include "instrument/CNewWindowView.h"

#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"

#include <QMimeData>
#include <QResizeEvent>
#include <QTextDocument>

CNewWindowView::CNewWindowView(CVantrixView& source, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_pSource(&source)
    , m_follower(*this, [this] {
        QResizeEvent same(size(), size());
        QPlainTextEdit::resizeEvent(&same);
    })
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The widest window on the document sets the width its lines wrap at.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    source.FlushDisplay();
    setDocument(source.document());
    // Selectable and copyable like a connected window, whatever the first window's state.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    source.AddTextWindow(this);
}

CNewWindowView::~CNewWindowView()
{
    if (!m_bDestroyed)
        OnDestroy();
}

CVantrixView* CNewWindowView::Source() const
{
    return m_pSource;
}

void CNewWindowView::CloseWithSource()
{
    if (QWidget* frame = parentWidget())
        frame->close();
    else
        OnDestroy();
}

void CNewWindowView::Detach()
{
    // The first window is being destroyed: nothing of it may be asked any more.
    m_pSource = nullptr;
    OnDestroy();
    setDocument(nullptr);
}

void CNewWindowView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // The document stays until this window is deleted, so that the layout the windows share forgets this
    // one then; nothing scrolls this window any more meanwhile.
    m_follower.Stop();
    if (m_pSource) {
        m_pSource->RemoveTextWindow(this);
        m_pSource->UpdateWindowTitles();
    }
}

void CNewWindowView::resizeEvent(QResizeEvent* event)
{
    // The width of the document's lines may follow this window: every window on the text keeps its place
    // at the end.
    if (m_pSource && !m_bDestroyed)
        m_pSource->KeepFollowing([&] { QPlainTextEdit::resizeEvent(event); });
    else
        QPlainTextEdit::resizeEvent(event);
}

QMimeData* CNewWindowView::createMimeDataFromSelection() const
{
    auto* mime = new QMimeData;
    mime->setText(m_pSource ? m_pSource->Text().SelectedText(textCursor()) : textCursor().selectedText());
    return mime;
}

// ---- Commands --------------------------------------------------------------------------------------

bool CNewWindowView::IsOwnCommand(unsigned id) const
{
    switch (id) {
    case cmd::kEditUndo:
    case cmd::kEditCut:
    case cmd::kEditCopy:
    case cmd::kEditPaste:
    case cmd::kEditSelectAll:
        return true;
    default:
        return false;
    }
}

bool CNewWindowView::OnCommand(unsigned id)
{
    if (!IsOwnCommand(id))
        return m_pSource && m_pSource->OnCommand(id);
    if (id == cmd::kEditCopy)
        copy();
    else if (id == cmd::kEditSelectAll)
        // Copy takes the lines moved out to the spool with a whole selection.
        selectAll();
    return true;
}

bool CNewWindowView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (!IsOwnCommand(id))
        return m_pSource && m_pSource->OnUpdateCommand(id, ui);
    if (id == cmd::kEditCopy)
        ui.enabled = textCursor().hasSelection();
    else if (id == cmd::kEditSelectAll)
        ui.enabled = !document()->isEmpty();
    else
        ui.enabled = false; // the text is edited in the first window
    return true;
}

void CNewWindowView::OnActivateView(bool activate)
{
    // The menus and the function-key bar show the first window's state.
    if (m_pSource)
        m_pSource->OnActivateView(activate);
}

QString CNewWindowView::DocumentTitle() const
{
    return m_pSource ? m_pSource->DocumentTitle() : QString();
}

QString CNewWindowView::DriverName() const
{
    return m_pSource ? m_pSource->DriverName() : QString();
}

int CNewWindowView::WindowNumber() const
{
    return m_pSource ? m_pSource->NumberOf(this) : 0;
}
