// A further window on an instrument window's text: the same document, its own view of it, the first
// window's commands.
#include "instrument/CNewWindowView.h"

#include "instrument/CEndFollower.h"
#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextDocument>
#include <QVBoxLayout>

// The view of the first window's document: read-only, selectable, following the end on its own.
class CNewWindowView::CTextPane : public QPlainTextEdit {
public:
    CTextPane(CVantrixView& source, QWidget* parent)
        : QPlainTextEdit(parent)
        , m_source(source)
        , m_follower(*this, [this] { TakeRange(); })
    {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The widest window on the document sets the width its lines wrap at.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        source.FlushDisplay();
        setDocument(source.document());
        // Selectable and copyable like a connected window, whatever the first window's state.
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }

    CEndFollower& Follower() { return m_follower; }

    void TakeRange()
    {
        QResizeEvent same(size(), size());
        QPlainTextEdit::resizeEvent(&same);
    }

    void TakeWidth()
    {
        QResizeEvent wider(size(), QSize());
        QPlainTextEdit::resizeEvent(&wider);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The width of the document's lines may follow this window: every window on the text keeps its
        // place at the end.
        m_source.KeepFollowing([&] { QPlainTextEdit::resizeEvent(event); });
    }

    // Copying leaves out the marks of continued lines, as in the first window.
    QMimeData* createMimeDataFromSelection() const override
    {
        auto* mime = new QMimeData;
        mime->setText(m_source.Text().SelectedText(textCursor()));
        return mime;
    }

private:
    CVantrixView& m_source;
    CEndFollower m_follower;
};

CNewWindowView::CNewWindowView(CVantrixView& source, QWidget* parent)
    : QWidget(parent)
    , m_pSource(&source)
    , m_pPane(new CTextPane(source, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPane);
    setFocusProxy(m_pPane);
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

QPlainTextEdit* CNewWindowView::Edit() const
{
    return m_pPane;
}

CEndFollower* CNewWindowView::Follower() const
{
    return m_pPane ? &m_pPane->Follower() : nullptr;
}

bool CNewWindowView::IsFollowing() const
{
    return m_pPane && m_pPane->Follower().IsFollowing();
}

void CNewWindowView::TakeWidth()
{
    if (m_pPane)
        m_pPane->TakeWidth();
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
}

void CNewWindowView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // The text view goes at once: the layout the windows share forgets it now, not when the window is
    // deleted later.
    delete m_pPane;
    m_pPane = nullptr;
    if (m_pSource) {
        m_pSource->RemoveTextWindow(this);
        m_pSource->UpdateWindowTitles();
    }
}

// ---- Commands --------------------------------------------------------------------------------------

bool CNewWindowView::IsOwnCommand(unsigned id)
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
    if (m_pPane && id == cmd::kEditCopy)
        m_pPane->copy();
    else if (m_pPane && id == cmd::kEditSelectAll)
        // Copy takes the lines moved out to the spool with a whole selection.
        m_pPane->selectAll();
    return true;
}

bool CNewWindowView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (!IsOwnCommand(id))
        return m_pSource && m_pSource->OnUpdateCommand(id, ui);
    if (id == cmd::kEditCopy)
        ui.enabled = m_pPane && m_pPane->textCursor().hasSelection();
    else if (id == cmd::kEditSelectAll)
        ui.enabled = m_pPane && !m_pPane->document()->isEmpty();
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
