// The terminal control as a real widget offscreen: settings by dispatch id, the clearing text in every
// emulation, keys and answers through the client, the echo, selection and the clipboard, and repaints
// that stay bounded by the display's refresh however many bytes arrive.
#include "terminal/CPdqcomm.h"

#include "tests/screen/HostileInputs.h"
#include "tests/support/GuiTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the terminal control as a program would, through dispatch ids, received bytes and
// synthetic key and mouse events, and checks the outcome in its screen model, its signals, its
// client calls or its painted pixels. The fixture makes the application first, then the control,
// and a test that needs outgoing data attaches the recording client with SetClient, because the
// control treats typed keys differently with and without one. The client writes both callbacks
// into one list with a prefix, so a comparison checks the route, the bytes and their order
// together. The painting tests render the control into images and measure where pixels differ.
struct RecordingClient : ITerminalClient {
    void OnTerminalChars(const CString& chars) override { out.push_back("chars:" + chars); }
    void OnTerminalSend(const CString& bytes) override { out.push_back("send:" + bytes); }
    std::vector<std::string> out;
};

// Members are constructed in the order declared, and a QWidget needs a QApplication before it, so
// app has to stay above control. GoogleTest builds a new fixture for each test, which gives each
// one a control with default settings, while the application is shared by the process.
class Pdqcomm : public ::testing::Test {
protected:
    // Reads the screen model, not the pixels. Row 0 is the top live row; the tests that look into
    // the history call LineText themselves with negative rows, where -1 is the newest row that
    // scrolled off.
    std::string Row(int r) const { return control.Screen().LineText(r); }
    QApplication& app = vtest::GuiApp(); // before the widget
    CPdqcomm control;
    RecordingClient client;
};

// One SetProperty call as data. The type held in the value matters as much as the number, since
// the control refuses a setting of the wrong type.
struct Setting {
    DISPID id;
    CPropertyValue value;
};

// What a terminal window gives its control for the default terminal record, in its order.
std::vector<Setting> DefaultSetup()
{
    // The positions in this list are part of the test below: it looks up entry 4 (rows), entry 6
    // (a Bool) and entry 13 (the text) by index and expects 14 signals, so adding or moving an
    // entry means changing those numbers too. The clearing text comes last, after the size,
    // emulation and font are in place.
    return {
        { 37, CPropertyValue::I4(0) },
        { 39, CPropertyValue::I4(3) },
        { dispid::kEmulation, CPropertyValue::I4(2) },
        { dispid::kEmulation2, CPropertyValue::I4(2) },
        { dispid::kRows, CPropertyValue::I2(24) },
        { dispid::kColumns, CPropertyValue::I2(80) },
        { 38, CPropertyValue::Bool(TRUE) },
        { dispid::kScrollBack, CPropertyValue::I2(20) },
        { dispid::kEcho, CPropertyValue::Bool(FALSE) },
        { dispid::kBlockCursor, CPropertyValue::I4(0) },
        { dispid::kFont, CPropertyValue::Bstr("Fixedsys") },
        { 33, CPropertyValue::I4(0) },
        { 32, CPropertyValue::I4(7) },
        { dispid::kText, CPropertyValue::Bstr("\x1b[2J") },
    };
}

// Sends the whole setup through SetProperty and checks it twice: by the PropertySet signals, which
// show order and value types, and by the getters and sizes that result.
TEST_F(Pdqcomm, DefaultSetupTakesEverySettingInOrder)
{
    EXPECT_EQ(control.objectName(), "3047");
    // Puts the control into a state that differs from the setup, so that the Ansi emulation, the
    // cursor setting and the empty first row checked later must come from the setup and not from
    // the defaults.
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
    control.SetProperty(dispid::kBlockCursor, CPropertyValue::I4(1));
    control.SetText("old text");
    // Created after the preparing calls, so their signals are not counted among the 14.
    QSignalSpy spy(&control, &CPdqcomm::PropertySet);
    for (const auto& s : DefaultSetup())
        EXPECT_TRUE(control.SetProperty(s.id, s.value)) << s.id;

    ASSERT_EQ(spy.count(), 14);
    const auto setup = DefaultSetup();
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(spy.at(i).at(0).toInt(), setup[static_cast<std::size_t>(i)].id) << "setting " << i + 1;
    // The second signal argument keeps the type the setting was given with: an I2 arrives as a
    // Short, a Bool as a Bool, and the text as raw bytes with its escape character intact.
    EXPECT_EQ(spy.at(4).at(1).typeId(), QMetaType::Short);
    EXPECT_EQ(spy.at(6).at(1).typeId(), QMetaType::Bool);
    EXPECT_EQ(spy.at(13).at(1).toByteArray(), QByteArray("\x1b[2J"));

    EXPECT_EQ(control.GetEmulation(), Emulation::Ansi);
    EXPECT_EQ(control.GetRows(), 24);
    EXPECT_EQ(control.GetColumns(), 80);
    EXPECT_EQ(control.GetScrollBack(), 20);
    EXPECT_FALSE(control.GetEcho());
    EXPECT_FALSE(control.GetBlockCursor());
    // "Fixedsys" is expected to resolve to the system's own fixed font, so the test compares with
    // what Qt reports on this machine instead of a family name.
    EXPECT_EQ(control.GetFont().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(Row(0), "");
    const QSize cell = control.CellSize();
    // The client area is the character grid plus 4 pixels in each direction. The cell size depends
    // on the font, so it is asked for and not written as a number.
    EXPECT_EQ(control.ClientSize(), QSize(80 * cell.width() + 4, 24 * cell.height() + 4));
    // With a scroll-back setting of 20 the hint also has room for the scroll bar, whose width is
    // the style's to decide.
    EXPECT_EQ(control.sizeHint().width(),
        control.ClientSize().width() + control.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The control is not shown here, so isVisible would be false whether or not the bar is in use;
    // isHidden tells the bar's own state.
    EXPECT_FALSE(control.findChild<QScrollBar*>()->isHidden());
}

TEST_F(Pdqcomm, RefusedSettingsChangeNothing)
{
    QSignalSpy spy(&control, &CPdqcomm::PropertySet);
    // Three values of the wrong type, two emulations just outside the accepted 0 to 4, and an id
    // the control does not know. Each must return false, emit no PropertySet and leave the
    // defaults standing.
    const std::vector<Setting> refused = {
        { dispid::kColumns, CPropertyValue::Bstr("132") },
        { dispid::kText, CPropertyValue::I4(65) },
        { dispid::kFont, CPropertyValue::I2(1) },
        { dispid::kEmulation, CPropertyValue::I4(5) },
        { dispid::kEmulation2, CPropertyValue::I4(-1) },
        { 99, CPropertyValue::I4(0) },
    };
    for (const auto& s : refused)
        EXPECT_FALSE(control.SetProperty(s.id, s.value)) << s.id;
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(control.GetColumns(), 80);
    EXPECT_EQ(control.GetEmulation(), Emulation::Ansi);
    EXPECT_EQ(Row(0), "");
}

TEST_F(Pdqcomm, SizesFromADamagedDriverStayUsable)
{
    // The size asked for and what the control makes of it: values below 1 become 1, 132 is kept
    // for rows and columns alike, and 30000 is cut to the control's two limits.
    struct Size {
        std::int16_t asked;
        int rows;
        int cols;
    };
    for (const Size& s : std::vector<Size> { { 0, 1, 1 }, { -5, 1, 1 }, { 132, 132, 132 },
             { 30000, CPdqcomm::kMaxRows, CPdqcomm::kMaxColumns } }) {
        control.SetProperty(dispid::kRows, CPropertyValue::I2(s.asked));
        control.SetProperty(dispid::kColumns, CPropertyValue::I2(s.asked));
        EXPECT_EQ(control.GetRows(), s.rows) << s.asked;
        EXPECT_EQ(control.GetColumns(), s.cols) << s.asked;
        // Written at each size, because a 1 by 1 screen has to wrap and scroll on nearly every
        // character.
        control.SetText("text\r\n");
    }
}

TEST_F(Pdqcomm, NoScrollBackWithoutTheScrollBar)
{
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(0));
    EXPECT_TRUE(control.findChild<QScrollBar*>()->isHidden());
    EXPECT_EQ(control.sizeHint(), control.ClientSize());
    // 30 lines on a 24-row screen must scroll, so a count of 0 afterwards shows that the rows were
    // dropped and not that none had left the screen.
    for (int i = 0; i < 30; ++i)
        control.SetText("line\r\n");
    EXPECT_EQ(control.Screen().ScrollBackCount(), 0);

    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(20));
    for (int i = 0; i < 30; ++i)
        control.SetText("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(control.Screen().ScrollBackCount(), 20);
    QTest::keyClick(&control, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(control.ViewOffset(), 20) << "a page up goes no further than the oldest row";
    EXPECT_EQ(control.Screen().LineText(-1), "line 6");
    QTest::keyClick(&control, Qt::Key_A);
    EXPECT_EQ(control.ViewOffset(), 0) << "typing shows the live screen";
}

// The setup's clearing text clears in every emulation; the same bytes received are shown as the
// emulation shows them.
TEST_F(Pdqcomm, ClearingTextClearsInEveryEmulation)
{
    // Indexed by the emulation number: what is left on the row after the sequence arrives from the
    // line. Emulation 0 spells out the escape, 1 drops it, and 3 takes the escape and the bracket
    // but shows the rest.
    const char* received[] = { "<ESC>[2J", "[2J", "", "2J", "" };
    for (int e = 0; e <= 4; ++e) {
        control.SetProperty(dispid::kEmulation, CPropertyValue::I4(e));
        control.SetText("abc");
        // Goes through the text property and not SetText; this is the path on which the sequence
        // must clear whatever the emulation.
        control.SetProperty(dispid::kText, CPropertyValue::Bstr("\x1b[2J"));
        EXPECT_EQ(Row(0), "") << "emulation " << e;
        control.SetText("\x1b[H\x1b[2J");
        control.SetText("\x1b[2J");
        // The write before the last one leaves its own characters in emulations that show them, so
        // the comparison takes just the tail of the row, as long as the expected text.
        EXPECT_EQ(Row(0).substr(Row(0).size() - std::string(received[e]).size()), received[e])
            << "emulation " << e;
        control.SetProperty(dispid::kText, CPropertyValue::Bstr("\x1b[2J"));
        control.SetText("\r\x1b[K");
    }
}

// The history: the driver's 20 rows unless more are asked for (up to 100,000); none without the scroll
// bar.
TEST_F(Pdqcomm, ScrollBackLinesLengthenTheDriversHistory)
{
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(20));
    control.SetScrollBackLines(500);
    for (int i = 0; i < 700; ++i)
        control.SetText("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(control.Screen().ScrollBackCount(), 500);
    EXPECT_EQ(control.Screen().LineText(-500), "line 177");
    control.SetScrollBackLines(1000000);
    EXPECT_EQ(control.ScrollBackLines(), CPdqcomm::kMaxScrollBackLines);
    // A driver setting of 0 wins over the longer history asked for: the rows already kept go too.
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(0));
    EXPECT_EQ(control.Screen().ScrollBackCount(), 0);
}

// DECCOLM: the control takes the size of the wider screen and says so.
TEST_F(Pdqcomm, ColumnModeResizesTheControl)
{
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
    QSignalSpy resized(&control, &CPdqcomm::ScreenResized);
    const int narrow = control.width();
    control.SetText("\x1b[?3h");
    // QSignalSpy::wait counts signals that arrive while it runs, so ScreenResized has to come from
    // the event loop and not from within SetText; the count then shows it came once.
    ASSERT_TRUE(resized.wait(5000));
    ASSERT_EQ(resized.count(), 1);
    EXPECT_EQ(resized.at(0).at(1).toInt(), 132);
    EXPECT_EQ(control.GetColumns(), 132);
    // From 80 to 132 columns is 52 more cells. The margin and the scroll bar keep their width, so
    // they cancel out of the difference.
    EXPECT_EQ(control.width(), narrow + 52 * control.CellSize().width());
    control.SetText("\x1b[?3l");
    // Read without returning to the event loop, so the width itself must already change inside
    // SetText, unlike the signal.
    EXPECT_EQ(control.width(), narrow);
}

TEST_F(Pdqcomm, KeysReachTheClientInTheCodesOfTheEmulation)
{
    // One key press and the recorded call it must cause. An empty out means that the key reaches
    // the client with neither callback; the prefix tells typed characters ("chars:") from the
    // sequences of cursor and editing keys ("send:").
    struct KeyCase {
        int emulation;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::string out;
    };
    const std::vector<KeyCase> table = {
        { 2, Qt::Key_A, Qt::NoModifier, "chars:a" },
        { 2, Qt::Key_Return, Qt::NoModifier, "chars:\r" },
        { 2, Qt::Key_Backspace, Qt::NoModifier, "chars:\b" },
        { 2, Qt::Key_Tab, Qt::NoModifier, "chars:\t" },
        { 2, Qt::Key_Escape, Qt::NoModifier, "chars:\x1b" },
        { 2, Qt::Key_C, Qt::ControlModifier, "chars:\x03" },
        { 2, Qt::Key_Up, Qt::NoModifier, "send:\x1b[A" },
        { 4, Qt::Key_Left, Qt::NoModifier, "send:\x1b[D" },
        { 3, Qt::Key_Up, Qt::NoModifier,
            "send:\x1b"
            "A" },
        { 3, Qt::Key_5, Qt::KeypadModifier, "chars:5" },
        { 1, Qt::Key_Up, Qt::NoModifier, "" },
        { 0, Qt::Key_Return, Qt::NoModifier, "chars:\r" },
        { 4, Qt::Key_Home, Qt::NoModifier, "send:\x1b[H" },
        { 4, Qt::Key_End, Qt::NoModifier, "send:\x1b[F" },
        { 4, Qt::Key_PageUp, Qt::NoModifier, "send:\x1b[5~" },
        { 2, Qt::Key_PageDown, Qt::NoModifier, "send:\x1b[6~" },
        { 2, Qt::Key_Insert, Qt::NoModifier, "send:\x1b[2~" },
        { 4, Qt::Key_Delete, Qt::NoModifier, "send:\x1b[3~" },
        { 1, Qt::Key_Delete, Qt::NoModifier, "chars:\x7f" },
        { 0, Qt::Key_Home, Qt::NoModifier, "" },
    };
    control.SetClient(&client);
    for (const auto& k : table) {
        // Set anew for each case, since the same key differs by emulation: Up is ESC [ A in 2, ESC
        // A in 3 and nothing in 1.
        control.SetProperty(dispid::kEmulation, CPropertyValue::I4(k.emulation));
        client.out.clear();
        QTest::keyClick(&control, k.key, k.mods);
        const std::string got = client.out.empty() ? "" : client.out.back();
        EXPECT_EQ(got, k.out) << "emulation " << k.emulation << " key " << k.key;
        // A key may cause one call at most; without this check, comparing the last entry would
        // overlook an extra call before it.
        EXPECT_LE(client.out.size(), 1u);
    }
    // Built by hand so that the event carries the text é itself, which the control has to convert
    // from Unicode to a single byte.
    QKeyEvent eAcute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(&control, &eAcute); // leaves as its Windows-1252 byte
    EXPECT_EQ(client.out.back(), "chars:\xe9");

    // Application cursor mode, as the line set it.
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
    control.SetText("\x1b[?1h");
    QTest::keyClick(&control, Qt::Key_Up);
    // The same key gave ESC [ A in the table; after the mode sequence the bracket becomes an O.
    EXPECT_EQ(client.out.back(), "send:\x1bOA");
    EXPECT_EQ(Row(0), "") << "typed keys are not shown while a client takes them";

    // Newline mode: Return types CR LF.
    control.SetText("\x1b[20h");
    QTest::keyClick(&control, Qt::Key_Return);
    // Both bytes come in one call, so a client that handles a call as one unit sees a whole line
    // end.
    EXPECT_EQ(client.out.back(), "chars:\r\n");
}

// Ctrl with a letter is the line's while the control has the focus, also where the window has a shortcut
// on it (XON/XOFF above all); Ctrl+Shift with a letter stays the window's.
TEST_F(Pdqcomm, CtrlLettersReachTheLineBeforeTheWindowsShortcuts)
{
    QMainWindow window;
    auto* own = new CPdqcomm(&window);
    window.setCentralWidget(own);
    int triggered = 0;
    // The first five have a control code that the line needs; the sixth differs from the first by
    // Shift alone and serves as the counter-check at the end.
    for (const auto& keys : { "Ctrl+S", "Ctrl+Q", "Ctrl+N", "Ctrl+O", "Ctrl+P", "Ctrl+Shift+S" }) {
        auto* action = window.addAction(QString::fromLatin1(keys));
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        QObject::connect(action, &QAction::triggered, &window, [&] { ++triggered; });
    }
    own->SetClient(&client);
    window.show();
    // Qt asks the focus widget about a key before it matches shortcuts, and focus needs an active
    // window, so the test activates the window and waits for the focus before it types.
    QApplication::setActiveWindow(&window);
    own->setFocus();
    ASSERT_TRUE(vtest::WaitUntil([&] { return own->hasFocus(); }));
    for (const Qt::Key key : { Qt::Key_S, Qt::Key_Q, Qt::Key_N, Qt::Key_O, Qt::Key_P })
        QTest::keyClick(own, key, Qt::ControlModifier);
    QTest::keyClick(own, Qt::Key_Home);
    // A control code is the letter's code with the upper bits cleared: S is 0x53, which gives
    // 0x13. Comparing the whole list also shows that no key was sent twice and that Home still
    // works after them.
    EXPECT_EQ(client.out,
        (std::vector<std::string> {
            "chars:\x13", "chars:\x11", "chars:\x0e", "chars:\x0f", "chars:\x10", "send:\x1b[H" }));
    EXPECT_EQ(triggered, 0);
    QTest::keyClick(own, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1) << "the window keeps Ctrl+Shift";
}

TEST_F(Pdqcomm, OwnEchoShowsTypedKeysOnlyWithoutAClient)
{
    control.SetProperty(dispid::kEcho, CPropertyValue::Bool(TRUE));
    QTest::keyClicks(&control, "ab");
    EXPECT_EQ(Row(0), "ab");
    // The echo setting stays on; attaching the client alone stops the control from showing typed
    // keys, as they would otherwise appear twice when the engine echoes them through Echo.
    control.SetClient(&client);
    QTest::keyClicks(&control, "cd");
    EXPECT_EQ(Row(0), "ab");
    control.Echo("xy"); // the engine's local echo
    EXPECT_EQ(Row(0), "abxy");
}

TEST_F(Pdqcomm, AnswersAndTheBellGoOut)
{
    control.SetClient(&client);
    QSignalSpy bell(&control, &CPdqcomm::Bell);
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
    // Moves the cursor to row 5, column 7, asks for the position, asks for the terminal's identity
    // and rings the bell. The position answer must repeat 5;7, and the bell is a signal, so it
    // adds nothing to the client's list.
    control.SetText("\x1b[5;7H\x1b[6n\x1b[c\a");
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(3));
    control.SetText("\x1bZ");
    EXPECT_EQ(client.out, (std::vector<std::string> { "send:\x1b[5;7R", "send:\x1b[?1;2c", "send:\x1b/Z" }));
    EXPECT_EQ(bell.count(), 1);
}

TEST_F(Pdqcomm, SelectionCopiesAndFollowsScrolledText)
{
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(20));
    control.SetText("hello world\r\nsecond line\r\n");
    const QSize cell = control.CellSize();
    // Gives the point at the left edge of a cell and halfway down it. A drag that ends at such a
    // point excludes that cell: from column 6 of row 0 to column 3 of row 1 takes "world" and the
    // three letters "sec".
    const auto at = [&](int row, int col) {
        return QPoint(CPdqcomm::kMargin + col * cell.width(),
            CPdqcomm::kMargin + row * cell.height() + cell.height() / 2);
    };
    QTest::mousePress(&control, Qt::LeftButton, {}, at(0, 6));
    QTest::mouseMove(&control, at(1, 3));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, at(1, 3));
    EXPECT_EQ(control.SelectedText(), "world\nsec");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Not each platform has a separate mouse selection clipboard, so this check depends on what
    // the running one offers.
    if (clipboard->supportsSelection()) {
        EXPECT_EQ(clipboard->text(QClipboard::Selection), "world\nsec");
    }

    // The cursor stands on row 2, so 30 more lines scroll 30 + 2 - 23 = 9 rows off. Both selected
    // rows are then in the history, at -9 and -8, well within its 20 rows.
    for (int i = 0; i < 30; ++i)
        control.SetText("more\r\n");
    EXPECT_EQ(control.SelectedText(), "world\nsec") << "the text moved into the scroll-back";

    // Emptied first, so that the text found next can only come from the key press.
    clipboard->clear();
    QTest::keyClick(&control, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), "world\nsec");

    control.SetClient(&client);
    clipboard->setText("x\ny\r\nz");
    QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Pasted line ends become what Return types: a lone LF and a CR LF pair each turn into one CR,
    // and the text goes out in one call.
    EXPECT_EQ(client.out, (std::vector<std::string> { "chars:x\ry\rz" }));
}

// A flood, one write per turn of the event loop: the control repaints at most once per refresh period
// (a few more for showing it), and the last change is painted all the same.
TEST_F(Pdqcomm, RepaintsStayBoundedByTheRefreshWhateverTheFlood)
{
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts and returns false, so the paint event still reaches the control.
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
        int paints = 0;
    } counter;
    control.installEventFilter(&counter);
    control.show();
    ASSERT_TRUE(vtest::WaitUntil([&] { return counter.paints > 0; }));

    // Feeds one write per pass of the event loop, so a control that painted on each write would be
    // caught. Both floods use it, each measured from its own starting count.
    const auto flood = [&](auto&& feed, int writes) {
        const int before = counter.paints;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < writes; ++i) {
            feed(i);
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = timer.elapsed();
        const int paints = counter.paints - before;
        // The allowance grows with the time taken, so a slow machine does not fail it: 400 ms at a
        // refresh period of 20 ms allows 20 + 3 = 23 paints.
        EXPECT_LE(paints, elapsed / control.RefreshPeriodMs() + 3)
            << writes << " writes in " << elapsed << " ms";
        // A second bound that does not depend on the clock: 5000 writes must cause fewer than 500
        // paints.
        EXPECT_LT(paints, writes / 10);
        // The last change is painted.
        const int after = counter.paints;
        // Repaints that are put off could lose the final one when the data stops, so one more
        // write is made and its paint awaited.
        control.SetText("\x1b[Hlast");
        EXPECT_TRUE(vtest::WaitUntil([&] { return counter.paints > after; }));
    };
    flood([&](int i) { control.SetText("S     " + std::to_string(i) + ".5 g\r\n"); }, 5000);
    const std::string ansi = "\x1b[31mred\x1b[0m\x1b[2;5H\x1b[Kx\r\n";
    // One byte per write, so paints fall in the middle of escape sequences as well. The text has
    // 24 bytes, and 5000 writes end on the "d" of "red", outside a sequence, so the closing write
    // starts cleanly.
    flood([&](int i) { control.SetText(std::string(1, ansi[static_cast<std::size_t>(i) % ansi.size()])); },
        5000);
}

// The control rendered into an image at a scale factor, and where it drew anything on the background.
struct Rendered {
    Rendered(CPdqcomm& control, double factor)
        : image((QSizeF(control.size()) * factor).toSize(), QImage::Format_RGB32)
        , scale(factor)
        , background(control.palette().color(QPalette::Base).rgb())
    {
        // Must be set before rendering: with it the control draws in logical pixels and Qt scales
        // up to the image's device pixels.
        image.setDevicePixelRatio(scale);
        control.render(&image);
    }
    // The device pixels that differ from the background (or from `other`) inside a rectangle of logical
    // pixels: their leftmost and rightmost x, in logical pixels; empty when there are none.
    std::optional<std::pair<double, double>> Ink(const QRect& area, const Rendered* other = nullptr) const
    {
        std::optional<std::pair<double, double>> span;
        // QRect's right and bottom are inclusive, hence the + 1 before scaling and the - 1 after.
        // Logical pixels 10 to 17 at 1.5 become device pixels 15 to 26, which is 12 pixels for 8.
        const QRect device(
            QPoint(static_cast<int>(area.left() * scale), static_cast<int>(area.top() * scale)),
            QPoint(static_cast<int>((area.right() + 1) * scale) - 1,
                static_cast<int>((area.bottom() + 1) * scale) - 1));
        // Clipped to the image, so an area may reach past the widget; the parts outside count as
        // empty.
        for (int y = std::max(device.top(), 0); y <= std::min(device.bottom(), image.height() - 1); ++y) {
            for (int x = std::max(device.left(), 0); x <= std::min(device.right(), image.width() - 1); ++x) {
                // The other image must have the same size and scale, as the pixel is read from it
                // at the same position.
                const QRgb expected = other ? other->image.pixel(x, y) : background;
                if (image.pixel(x, y) == expected)
                    continue;
                const double at = x / scale;
                // The right end is the far edge of the pixel, not its start: device pixels 15 to
                // 26 at 1.5 give 10.0 to 18.0, directly comparable with cell edges.
                span = span
                    ? std::make_pair(std::min(span->first, at), std::max(span->second, at + 1 / scale))
                    : std::make_pair(at, at + 1 / scale);
            }
        }
        return span;
    }
    QImage image;
    double scale;
    QRgb background;
};

// Every cell at its place in the grid, whatever the font and the scale: a character in the last of 80
// columns lies in its cell (not a few pixels further, beyond the widget), and the cursor covers the cell
// of its character, also on a reversed screen.
TEST_F(Pdqcomm, ColumnEightyAndTheCursorAreDrawnOnTheirCells)
{
    // Without the scroll bar, nothing but the text should draw to the right of the last column.
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(0));
    control.SetProperty(dispid::kRows, CPropertyValue::I2(3));
    for (const char* font : { "Fixedsys", "DejaVu Sans Mono", "Nimbus Mono PS" }) {
        for (const double scale : { 1.0, 1.5, 2.0 }) {
            const std::string what = std::string(font) + " at " + std::to_string(scale);
            control.SetProperty(dispid::kFont, CPropertyValue::Bstr(font));
            control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
            // Undoes the reversed screen and hidden cursor that the previous round leaves behind.
            // Then X, 78 spaces and X fill exactly 80 columns, and the cursor is put on the second
            // X.
            control.SetText("\x1b[?5l\x1b[?25h\x1b[2J\x1b[HX" + std::string(78, ' ') + "X\x1b[1;80H");
            const QSize cell = control.CellSize();
            const QRect last(
                CPdqcomm::kMargin + 79 * cell.width(), CPdqcomm::kMargin, cell.width(), cell.height());
            const QRect beyond(last.right() + 1, 0, control.width(), control.height());
            const QRect row(0, CPdqcomm::kMargin, control.width(), cell.height());

            // The two renderings differ just in the cursor, so comparing them isolates it, while
            // the hidden one gives the character alone.
            const Rendered shown(control, scale);
            control.SetText("\x1b[?25l");
            const Rendered hidden(control, scale);
            const auto glyph = hidden.Ink(last);
            ASSERT_TRUE(glyph) << what << ": column 80 drawn";
            EXPECT_GE(glyph->first, last.left() - 1) << what;
            // right() + 1 is the cell's far edge, so this allows one pixel of smoothing beyond it;
            // the cursor below gets no more than a rounding error.
            EXPECT_LE(glyph->second, last.right() + 2) << what;
            EXPECT_FALSE(hidden.Ink(beyond)) << what << ": nothing drawn past the last column";
            // Searches the whole row and not the cell alone, so a cursor drawn at a wrong column
            // is found and fails the limits.
            const auto cursor = shown.Ink(row, &hidden);
            ASSERT_TRUE(cursor) << what << ": the cursor drawn";
            EXPECT_GE(cursor->first, last.left() - 0.01) << what;
            EXPECT_LE(cursor->second, last.right() + 1.01) << what;

            // Reverse screen: the cursor is drawn in the colours of its reversed cell.
            control.SetText("\x1b[?5h\x1b[?25h");
            const Rendered reverseShown(control, scale);
            control.SetText("\x1b[?25l");
            const Rendered reverseHidden(control, scale);
            EXPECT_TRUE(reverseShown.Ink(last, &reverseHidden))
                << what << ": the cursor shows on a reversed screen";
        }
    }
}

// Hostile bytes in every emulation, painted as they come: the control takes them all and stays usable.
TEST_F(Pdqcomm, NoBytesFromTheLineStopTheControl)
{
    control.show();
    control.SetClient(&client);
    for (int e = 0; e <= 4; ++e) {
        control.SetProperty(dispid::kEmulation, CPropertyValue::I4(e));
        for (const std::string& input : vtest::HostileInputs()) {
            for (std::size_t at = 0; at < input.size(); at += 4096) {
                // Pieces of 4096 bytes with the event loop between them let the control paint
                // while a sequence is half received.
                control.SetText(input.substr(at, 4096));
                QCoreApplication::processEvents();
            }
            control.repaint();
        }
        control.SetText("\x18\x1b\\\x1b"
                        "c\r\nok");
        const int row = control.Screen().CursorRow();
        // Joins the row above with the cursor's row, so an "ok" broken across two rows is still
        // found.
        const std::string last = (row > 0 ? Row(row - 1) : "") + Row(row);
        EXPECT_EQ(last.substr(last.size() - 2), "ok") << "emulation " << e;
    }
}

// A double-width row draws its characters twice as wide: the fifth character of it lies where the ninth
// and tenth cells of a single row are.
TEST_F(Pdqcomm, DoubleWidthRowsAreDrawnTwiceAsWide)
{
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(0));
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(4));
    // The cursor is hidden because it would count as ink. ESC # 6 makes the first row double
    // width, ESC # 3 makes the second the top half of a double-height row, which is double width
    // too.
    control.SetText("\x1b[?25l\x1b#6    X\r\n\x1b#3    X");
    const QSize cell = control.CellSize();
    const Rendered drawn(control, 1.0);
    for (int row = 0; row < 2; ++row) {
        const QRect line(0, CPdqcomm::kMargin + row * cell.height(), control.width(), cell.height());
        const auto ink = drawn.Ink(line);
        ASSERT_TRUE(ink) << row;
        EXPECT_GE(ink->first, CPdqcomm::kMargin + 8 * cell.width() - 1) << row;
        EXPECT_LE(ink->second, CPdqcomm::kMargin + 10 * cell.width() + 2) << row;
        // The place alone could be right with a normal glyph; being wider than one cell shows that
        // the glyph itself is stretched.
        EXPECT_GT(ink->second - ink->first, cell.width()) << row;
    }
}

} // namespace
