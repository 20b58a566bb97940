// editor_window_test.cpp - traitpad's window driven without a display (QT_QPA_PLATFORM=offscreen):
// its controls, the buttons' behaviour with the dialog steps replaced, and a layout check that
// no caption is clipped and no two controls overlap in the platform's font.
#include "editor_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

// Drives the personality editor through its own slots and widgets and compares controls, title,
// messages and file bytes with what is expected. Tables of pointers to members name the window's
// controls, so one loop can check or change them in whichever window a test has built. Most tests
// use scripted_window, where queued answers stand in for the dialogs: queue the answers first,
// then trigger the action, then read what was recorded. Two tests let real dialogs open and
// dismiss them from a timer. Each test builds its own window, but the temporary folder is shared.
static QByteArray slurp(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, just as an empty file does. The test of unsaved
    // changes relies on this when new.per was never written.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Replaces the whole file, so a test can put known bytes back under a name an earlier case has
// written to. The open mode has no Text flag, so the "\r\n" in the tests reaches the disk
// unchanged.
static void spit(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // QVERIFY returns from the function it stands in: a failure here marks the running test as
    // failed and leaves spit, while the caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The line a newly written file must begin with. The version macro is a string literal joined in
// by the compiler, so the expected text follows the version the test is built with.
static const QByteArray HEADER = "# Quillon " TRAITPAD_VERSION " personality\r\n";

// A window whose dialogs are scripted: the name askers answer from the queues (empty when
// the queue runs dry: a cancel), the question about unsaved changes likewise (Cancel when
// dry), and messages are collected.
struct scripted_window {
    // The lambdas set in the constructor capture `this`, so they are tied to this very object. The
    // window is a widget and cannot be copied, which keeps the struct from being copied too.
    editor_window window;
    QStringList open_answers;
    QStringList save_answers;
    QList<int> change_answers;
    QStringList messages;
    QStringList change_asked; // the names the question named
    int save_asked = 0;
    QString save_suggested;

    scripted_window()
    {
        window.ask_save_changes = [this](const QString& name) {
            // The name is recorded before an answer is looked up, so an unexpected question shows
            // in change_asked even when no answer was queued. The Cancel it then gets holds the
            // action back, and a test expecting it to go ahead fails.
            change_asked << name;
            return change_answers.isEmpty() ? int(QMessageBox::Cancel) : change_answers.takeFirst();
        };
        window.ask_open_name = [this](const QString&) {
            return open_answers.isEmpty() ? QString() : open_answers.takeFirst();
        };
        window.ask_save_name = [this](const QString& current) {
            // Counts the requests, not the names given: a cancelled dialog raises save_asked as
            // well. save_suggested keeps the latest starting point only.
            save_asked++;
            save_suggested = current;
            return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
        };
        window.show_message = [this](const QString& text) { messages << text; };
    }
};

// What one slider with its caption and value label must look like. The pointer to member is
// applied as `w.*c.bar`, so the table can be static and serve any window.
struct bar_case {
    track_bar editor_window::*bar;
    const char* caption;
    // Index of the page that must be the slider's parent; y and value_x below are therefore
    // measured within that page.
    int tab;
    // Top edge of the slider itself; the value label has to end above it.
    int y;
    int min, max, tick, initial;
    int value_x;
    const char* hint;
};

// An empty hint is a requirement too: the piece value bars must have no tooltip. Each initial
// value here lies above the bar's minimum, which change_everything makes use of.
static const bar_case bar_cases[] = {
    {&editor_window::strength_bar, "Strength", 0, 204, 0, 100, 2, 100, 212,
     "Controls how much moves the program will 'overlook' during lookahead."},
    {&editor_window::max_depth_bar, "Max Depth", 0, 244, 2, 60, 1, 60, 212,
     "Determines the maximum number of moves that the program looks ahead."},
    {&editor_window::selectivity_bar, "Selectivity", 0, 284, 0, 4, 1, 1, 212,
     "This controls whether Quillon will use chessknowledge to decide which moves are very "
     "unlikely to be good."},
    {&editor_window::pawn_structure_bar, "Pawnstructure", 1, 66, 0, 400, 10, 100, 224,
     "How much emphasis is put on static pawnstructure weaknesses (versus dynamic advantages). "},
    {&editor_window::passed_pawns_bar, "Passed Pawns", 1, 109, 0, 400, 10, 100, 224,
     "Increases/decreases the worth of passed pawns."},
    {&editor_window::king_safety_bar, "Kingsafety", 1, 152, 0, 400, 10, 100, 224,
     "Emphasis put on weaknesses around the king."},
    {&editor_window::piece_placement_bar, "Piece Placement", 1, 195, 0, 400, 10, 100, 224,
     "How hard the program tries to get the pieces on the right squares."},
    {&editor_window::mobility_bar, "Mobility", 1, 238, 0, 400, 10, 100, 224,
     "Value of the mobility of the bishops and rooks.(other pieces are part of 'piece "
     "placement')"},
    {&editor_window::attraction_bar, "Attraction", 1, 281, 0, 400, 10, 100, 224,
     "When the opponent has a weakened kingsafety, this will cause Quillon to move it's pieces "
     "towards it and go for the knockout blow. "},
    {&editor_window::pawn_bar, "Pawn", 2, 24, 0, 200, 5, 100, 212, ""},
    {&editor_window::knight_bar, "Knight", 2, 73, 0, 200, 5, 100, 212, ""},
    {&editor_window::bishop_bar, "Bishop", 2, 123, 0, 200, 5, 100, 212, ""},
    {&editor_window::rook_bar, "Rook", 2, 172, 0, 200, 5, 100, 212, ""},
    {&editor_window::queen_bar, "Queen", 2, 222, 0, 200, 5, 100, 212, ""},
    {&editor_window::bishop_pair_bar, "Bishop pair", 2, 272, 0, 200, 5, 100, 212, ""},
};

// What one check box must look like. There is no page index because check_boxes expects all of
// them on page 0; x and y are the top left corner within it.
struct box_case {
    QCheckBox* editor_window::*box;
    const char* caption;
    int x, y;
    bool initial;
    const char* hint;
};

// Three boxes start checked and three unchecked, so inverting them all exercises both directions.
static const box_case box_cases[] = {
    {&editor_window::extra_tactics_box, "Extra Tactics", 8, 16, false,
     "Enables or disables the use of some additional extensions that may find tactics faster."},
    {&editor_window::limit_extensions_box, "Limit Extensions", 8, 40, false,
     "Determines whether multiple extensions are allowed to trigger for the same move."},
    {&editor_window::singular_extensions_box, "Singular Extensions", 8, 64, true,
     "Enables the extending of moves that are better than all alternatives by a significant "
     "margin."},
    {&editor_window::forward_pruning_box, "Forward Pruning", 144, 16, true,
     "Enables or disables the use of an additional pruning algorithm besides nullmove."},
    {&editor_window::futility_pruning_box, "Futility Pruning", 144, 40, false,
     "Futility pruning controls whether the program limits the search to promising moves only."},
    {&editor_window::lazy_eval_box, "Lazy Evaluation", 272, 16, true,
     "Skip doing a full positional evaluation when it deems it is not necessary to do so."},
};

// What one group of radio buttons must look like. The position of a caption in `items` is also the
// id of its button, and `initial` is such an id: with "Conservative", "Dynamic", "Mixed",
// "Aggressive", an initial 1 means "Dynamic".
struct group_case {
    QGroupBox* editor_window::*group;
    QButtonGroup* editor_window::*buttons;
    const char* caption;
    QRect geometry;
    QStringList items;
    int initial;
    const char* hint;
};

// Relies on a freshly constructed personality_values holding the defaults; new_resets_everything
// compares its formatted text with that of a window after New.
static const personality_values DEFAULTS;

// Qt Test runs the private slots one after another on a single object, in the order they are
// declared. Files left in `dir` by one slot are therefore still there for the next ones, until the
// object is destroyed. The helpers above the slots section are not run as tests.
class editor_window_test : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Joins the name to the temporary folder without touching the disk, so it also serves for
    // files that must not exist, such as "missing.per".
    QString path(const char* name) { return dir.filePath(name); }

    // Every control in its default state.
    void expect_defaults(editor_window& w)
    {
        // The label is a widget of its own, so a slider that is right does not prove that the
        // number shown beside it is.
        for (const bar_case& c : bar_cases) {
            QCOMPARE((w.*c.bar).slider->value(), c.initial);
            QCOMPARE((w.*c.bar).value_label->text(), QString::number(c.initial));
        }
        for (const box_case& c : box_cases)
            QCOMPARE((w.*c.box)->isChecked(), c.initial);
        // Button ids are compared with the enum values, so the ids given to the buttons must keep
        // to the order of the enums.
        QCOMPARE(w.nullmove_buttons->checkedId(), int(nullmove_dynamic));
        QCOMPARE(w.tactical_buttons->checkedId(), int(tactical_always));
        QCOMPARE(w.style_buttons->checkedId(), int(style_balanced));
    }

    // Moves every control away from its default.
    void change_everything(editor_window& w)
    {
        // Goes to the minimum unless the bar already starts there, when the maximum is the value
        // sure to differ. With the present table each bar goes to its minimum: Max Depth from 60
        // to 2, Selectivity from 1 to 0.
        for (const bar_case& c : bar_cases)
            (w.*c.bar).slider->setValue(c.initial == c.min ? c.max : c.min);
        for (const box_case& c : box_cases)
            (w.*c.box)->setChecked(!c.initial);
        // Mixed, never and offensive each differ from the defaults dynamic, always and balanced.
        // Checking one button of an exclusive group releases the one checked before.
        w.nullmove_buttons->button(nullmove_mixed)->setChecked(true);
        w.tactical_buttons->button(tactical_never)->setChecked(true);
        w.style_buttons->button(style_offensive)->setChecked(true);
    }

  private slots:
    // Pins the fixed outer frame before anything is opened: title, size, window buttons, pages and
    // the column of push buttons.
    void window_frame()
    {
        editor_window w;
        // windowTitle() returns the text as it was set, with the "[*]" placeholder still in it.
        // What the user sees is tested through the window handle in
        // title_names_the_file_and_marks_changes.
        QCOMPARE(w.windowTitle(), QString("Untitled[*] - Quillon Personality Editor"));
        QVERIFY(!w.isWindowModified());
        QCOMPARE(w.size(), QSize(480, 339));
        // Equal minimum and maximum sizes are what make the window impossible to resize, so the
        // absolute positions tested here stay valid.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(w.font().pointSize(), 8);
        // The pages end at x 393 and the buttons start at 400. The Exit button, at y 312 and 25
        // high, ends at 337, level with the bottom of the pages.
        QCOMPARE(w.pages->geometry(), QRect(0, 0, 393, 337));
        QCOMPARE(w.pages->count(), 3);
        QCOMPARE(w.pages->tabText(0), QString("Search"));
        QCOMPARE(w.pages->tabText(1), QString("Evaluation"));
        QCOMPARE(w.pages->tabText(2), QString("Piece values"));
        QCOMPARE(w.pages->currentIndex(), 0);
        struct {
            QPushButton* button;
            const char* caption;
            int y;
        } buttons[] = {{w.new_button, "New", 24},
                       {w.open_button, "Open...", 56},
                       {w.save_button, "Save", 88},
                       {w.save_as_button, "Save As...", 120},
                       {w.exit_button, "Exit", 312}};
        for (auto& b : buttons) {
            QCOMPARE(b.button->text(), QString(b.caption));
            QCOMPARE(b.button->geometry(), QRect(400, b.y, 75, 25));
        }
        QCOMPARE(w.current_file_name(), QString());
    }

    // Clicks each of the five buttons with the mouse, so the connections are tested and not just
    // the slots. The clicks build on each other: the file opened first is what New later has to
    // clear.
    void buttons_are_wired()
    {
        scripted_window s;
        s.window.show();
        // The position is read only after the window has been exposed, since showing it is what
        // places it on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QPoint centre = s.window.screen()->availableGeometry().center();
        // Centred on the screen (give or take the window frame).
        QVERIFY((s.window.geometry().center() - centre).manhattanLength() <= 8);

        QString p = path("wired.per");
        spit(p, "rook=10\r\n");
        s.open_answers << p;
        QTest::mouseClick(s.window.open_button, Qt::LeftButton);
        QCOMPARE(s.window.rook_bar.slider->value(), 10);
        // No save name is queued, so this dialog is cancelled; the count alone shows that the
        // button reached it.
        QTest::mouseClick(s.window.save_as_button, Qt::LeftButton);
        QCOMPARE(s.save_asked, 1);
        // Nothing was changed since opening, so New must go ahead unasked. Were the question put,
        // the empty queue would answer Cancel and the rook bar would stay at 10.
        QTest::mouseClick(s.window.new_button, Qt::LeftButton);
        QCOMPARE(s.window.rook_bar.slider->value(), 100);
        QCOMPARE(s.window.current_file_name(), QString());
        // New has removed the file name, so Save has to fall back on asking for one, which brings
        // the count to 2.
        QTest::mouseClick(s.window.save_button, Qt::LeftButton);
        QCOMPARE(s.save_asked, 2);
        QTest::mouseClick(s.window.exit_button, Qt::LeftButton);
        QVERIFY(!s.window.isVisible());
    }

    // Compares each box with its table row. The parent check matters because the expected
    // coordinates are relative to page 0.
    void check_boxes()
    {
        editor_window w;
        for (const box_case& c : box_cases) {
            QCheckBox* b = w.*c.box;
            QCOMPARE(b->text(), QString(c.caption));
            QCOMPARE(b->geometry().topLeft(), QPoint(c.x, c.y));
            QCOMPARE(b->isChecked(), c.initial);
            QCOMPARE(b->toolTip(), QString(c.hint));
            QCOMPARE(b->layoutDirection(), Qt::RightToLeft); // caption left of the box
            QCOMPARE(b->parentWidget(), w.pages->widget(0));
        }
    }

    // Holds each group to its table row, looking the buttons up by id, so a caption in the right
    // place but under the wrong id fails.
    void radio_groups()
    {
        editor_window w;
        const group_case cases[] = {
            {&editor_window::nullmove_group,
             &editor_window::nullmove_buttons,
             "Nullmove",
             QRect(8, 92, 369, 45),
             {"Conservative", "Dynamic", "Mixed", "Aggressive"},
             1,
             "Nullmove algorithm that is used."},
            {&editor_window::tactical_group,
             &editor_window::tactical_buttons,
             "Tactical Search",
             QRect(8, 144, 369, 41),
             {"Never", "Sometimes", "Always"},
             2,
             "Determines whether Quillon uses it's selective tactical search."},
            {&editor_window::style_group,
             &editor_window::style_buttons,
             "Style",
             QRect(8, 4, 369, 41),
             {"Defensive", "Balanced", "Offensive"},
             1,
             "Controls how much emphasis is put on attacking the opponent."},
        };
        for (const group_case& c : cases) {
            QGroupBox* g = w.*c.group;
            QButtonGroup* b = w.*c.buttons;
            QCOMPARE(g->title(), QString(c.caption));
            QCOMPARE(g->geometry(), c.geometry);
            QCOMPARE(g->toolTip(), QString(c.hint));
            QCOMPARE(b->buttons().size(), c.items.size());
            for (int i = 0; i < c.items.size(); i++)
                QCOMPARE(b->button(i)->text(), c.items[i]);
            QCOMPARE(b->checkedId(), c.initial);
        }
        // Of the three groups this one belongs to the second page. It covers y 4 to 44 there,
        // above the first bar at 66.
        QCOMPARE(w.style_group->parentWidget(), w.pages->widget(1));
    }

    // Checks how each bar is laid out, then moves it by program and by keyboard to see that label
    // and range follow.
    void track_bars()
    {
        editor_window w;
        for (const bar_case& c : bar_cases) {
            const track_bar& t = w.*c.bar;
            QCOMPARE(t.caption->text(), QString(c.caption));
            QCOMPARE(t.caption->x(), 8);
            QCOMPARE(t.slider->orientation(), Qt::Horizontal);
            QCOMPARE(t.slider->tickPosition(), QSlider::TicksBelow);
            QCOMPARE(t.slider->y(), c.y);
            // The same right edge as that of the group boxes, which start at 8 and are 369 wide: 8
            // + 369 = 377.
            QCOMPARE(t.slider->x() + t.slider->width(), 377); // right end as laid out
            QCOMPARE(t.slider->minimum(), c.min);
            QCOMPARE(t.slider->maximum(), c.max);
            QCOMPARE(t.slider->tickInterval(), c.tick);
            QCOMPARE(t.slider->value(), c.initial);
            QCOMPARE(t.value_label->text(), QString::number(c.initial));
            QVERIFY(t.value_label->font().bold());
            QCOMPARE(t.value_label->x(), c.value_x);
            // bottom() is the last row inside the rectangle, y + height - 1, so a label that just
            // touches the slider still passes.
            QVERIFY(t.value_label->geometry().bottom() < t.slider->y()); // above the bar
            QCOMPARE(t.caption->toolTip(), QString(c.hint));
            QCOMPARE(t.slider->toolTip(), QString(c.hint));
            QCOMPARE(t.slider->parentWidget(), w.pages->widget(c.tab));

            // Moving the bar updates its label, and the bar holds its range.
            t.slider->setValue(c.min + 1);
            // Strength gives "1" and Max Depth "3". For Selectivity the new value 1 is also the
            // initial one, so nothing moves and the label must simply still be right.
            QCOMPARE(t.value_label->text(), QString::number(c.min + 1));
            // QSlider clamps what it is given: a piece value bar asked for 250 stops at 200, and
            // the label must show the clamped number, not the one asked for.
            t.slider->setValue(c.max + 50);
            QCOMPARE(t.value_label->text(), QString::number(c.max));
            // Home sends a slider to its minimum by way of its key handling. The bar stands at its
            // maximum at this point, so the label has to change.
            QTest::keyClick(t.slider, Qt::Key_Home);
            QCOMPARE(t.value_label->text(), QString::number(c.min));
        }
    }

    // New must undo both an opened file and changes made by hand, so the test starts from a named
    // file and then moves the controls away from their defaults.
    void new_resets_everything()
    {
        scripted_window s;
        QString p = path("some.per");
        spit(p, "pawn=150\r\n");
        s.open_answers << p;
        s.window.on_open();
        QCOMPARE(s.window.current_file_name(), p);
        change_everything(s.window);
        // The controls differ from the opened file, so New asks first. Without this queued answer
        // the scripted Cancel would leave the old state in place.
        s.change_answers << QMessageBox::Discard;
        s.window.on_new();
        // The question names the file without its folder and is put exactly once.
        QCOMPARE(s.change_asked, QStringList{"some.per"});
        expect_defaults(s.window);
        QCOMPARE(s.window.current_file_name(), QString());
        // Comparing the formatted text covers whatever format_personality writes, so a value left
        // behind in current_values() shows up even if the controls look right.
        QCOMPARE(QString::fromStdString(format_personality(s.window.current_values())),
                 QString::fromStdString(format_personality(DEFAULTS)));
    }

    // Opens a file that mixes cases, sets some keys and leaves others out, to show that keys are
    // matched whatever their case and that missing ones get their defaults.
    void open_shows_the_file()
    {
        scripted_window s;
        QString p = path("open.per");
        spit(p, "# Quillon 1.0 personality\r\nPAWN=500\r\nstyle=offensive\r\n"
                "nullmove=aggressive\r\nfutility pruning=True\r\nmaximum depth=12\r\n"
                "tactical search=sometimes\r\nbishop pair=40\r\n");
        // Everything is moved away first, so a control whose key is missing from the file can only
        // pass if opening resets it. This also leaves unsaved changes, hence the queued Discard.
        change_everything(s.window);
        s.change_answers << QMessageBox::Discard;
        s.open_answers << p;
        s.window.on_open();
        // The file asks for pawn 500, more than the bar can hold. That is no error: the value is
        // brought down to the bar's maximum, 200, without a message.
        QVERIFY(s.messages.isEmpty());
        QCOMPARE(s.window.pawn_bar.slider->value(), 200);
        QCOMPARE(s.window.pawn_bar.value_label->text(), QString("200"));
        QCOMPARE(s.window.bishop_pair_bar.slider->value(), 40);
        QCOMPARE(s.window.bishop_bar.slider->value(), 100); // the rest back to defaults
        QCOMPARE(s.window.max_depth_bar.slider->value(), 12);
        QCOMPARE(s.window.style_buttons->checkedId(), int(style_offensive));
        QCOMPARE(s.window.nullmove_buttons->checkedId(), int(nullmove_aggressive));
        QCOMPARE(s.window.tactical_buttons->checkedId(), int(tactical_sometimes));
        QVERIFY(s.window.futility_pruning_box->isChecked());
        // change_everything had checked this box and the file does not mention it, so it must have
        // gone back to its default.
        QVERIFY(!s.window.extra_tactics_box->isChecked());
        QCOMPARE(s.window.current_file_name(), p);
    }

    // Goes through Save in three states: unnamed and cancelled, unnamed and then given a name, and
    // named.
    void save_without_name_asks()
    {
        scripted_window s;
        // Cancelled: nothing written, still no name.
        s.window.on_save();
        QCOMPARE(s.save_asked, 1);
        QCOMPARE(s.window.current_file_name(), QString());

        // Named: the file is written and becomes the current file.
        QString p = path("asked.per");
        s.save_answers << p;
        s.window.queen_bar.slider->setValue(150);
        s.window.on_save();
        QCOMPARE(s.save_asked, 2);
        QCOMPARE(s.window.current_file_name(), p);
        QByteArray text = slurp(p);
        // A file that did not exist before starts with the header, and pawn is the first key after
        // it.
        QVERIFY(text.startsWith(HEADER + "pawn=100\r\n"));
        // The line ends on both sides make this match a whole line, so neither a longer key nor a
        // longer number can pass for it.
        QVERIFY(text.contains("\r\nqueen=150\r\n"));

        // With a name, Save asks nothing.
        s.window.queen_bar.slider->setValue(160);
        s.window.on_save();
        QCOMPARE(s.save_asked, 2);
        QVERIFY(slurp(p).contains("\r\nqueen=160\r\n"));
    }

    // Save As must leave the file it started from alone, whether it is cancelled or goes through.
    void cancelled_save_as_writes_nothing()
    {
        scripted_window s;
        QString p = path("attack.per");
        spit(p, "queen=120\r\n");
        s.open_answers << p;
        s.window.on_open();
        s.window.queen_bar.slider->setValue(30);
        // No answer is queued, so the name dialog is cancelled while the queen bar already stands
        // at 30.
        s.window.on_save_as();
        QCOMPARE(s.save_asked, 1);
        QCOMPARE(s.save_suggested, p); // the dialog starts at the current file
        // The file still holds its single original line, without even a header, which shows that
        // it was not rewritten.
        QCOMPARE(slurp(p), QByteArray("queen=120\r\n"));
        QCOMPARE(s.window.current_file_name(), p);

        // Confirmed: the new file is written and becomes current; the old one stays.
        QString q = path("copy.per");
        s.save_answers << q;
        s.window.on_save_as();
        QVERIFY(slurp(q).contains("\r\nqueen=30\r\n"));
        QCOMPARE(slurp(p), QByteArray("queen=120\r\n"));
        QCOMPARE(s.window.current_file_name(), q);
    }

    // A value that is no number stops the reading where it stands: lines before it have taken
    // effect, and those after it have not.
    void conversion_error_clears_the_name()
    {
        scripted_window s;
        QString p = path("broken.per");
        QByteArray broken = "pawn=120\r\nknight=abc\r\nrook=50\r\n";
        spit(p, broken);
        s.open_answers << p;
        s.window.on_open();
        QCOMPARE(s.messages, QStringList{"'abc' is not a valid integer value"});
        QCOMPARE(s.window.pawn_bar.slider->value(), 120); // read before the error
        QCOMPARE(s.window.knight_bar.slider->value(), 100);
        QCOMPARE(s.window.rook_bar.slider->value(), 100); // never reached
        // With the name cleared, a later Save cannot put the half-read values over a file whose
        // remaining lines were never taken in.
        QCOMPARE(s.window.current_file_name(), QString());

        // Save now asks for a name instead of overwriting the file; cancelling keeps it.
        s.window.on_save();
        QCOMPARE(s.save_asked, 1);
        QCOMPARE(slurp(p), broken);
    }

    void lines_stay_in_place_on_save()
    {
        // Comments at the top, in the middle and at the end, the engine's keys, a malformed
        // line and the engine's spelling of a key: a save that changes one value rewrites
        // that value's line and nothing else.
        scripted_window s;
        QString p = path("engine.per");
        // Except for pawn=110 the values in this text equal the defaults. The knight line has odd
        // capitals, spaces and a remark, to show what survives a rewrite.
        QByteArray before = "# my blitz setup\r\n" + HEADER +
                            "drawscore=25\r\npawn=110\r\n\r\n# the pieces\r\nbishop=100\r\n"
                            "Knight = 100 # was 95\r\nrook=100\r\nqueen=100\r\nbishop pair=100\r\n"
                            "pawn=\r\nmystery line\r\n"
                            "mobility=100\r\nattraction=100\r\npawnstructure=100\r\n"
                            "passed pawns=100\r\nkingsafety=100\r\npiece placement=100\r\n"
                            "maximum depth=60\r\nstrength=100\r\nselectivity=1\r\n"
                            "extra tactics=False\r\nlimit extensions=False\r\n"
                            "lazy evaluation=True\r\nfutility pruning=False\r\n"
                            "forward pruning=True\r\nsingular extensions=True\r\n"
                            "nullmove=dynamic\r\nstyle=balanced\r\ntactical search=always\r\n"
                            "anti human mode=true\r\n# the end\r\n";
        spit(p, before);
        s.open_answers << p;
        s.window.on_open();
        QVERIFY(s.messages.isEmpty());

        // Unchanged, the file comes back byte for byte.
        QVERIFY(s.window.on_save());
        QCOMPARE(slurp(p), before);

        s.window.knight_bar.slider->setValue(90);
        QVERIFY(s.window.on_save());
        QCOMPARE(s.save_asked, 0);
        QByteArray after = before;
        // The changed line takes the editor's own spelling, with a lower case key and no spaces,
        // but the remark behind the value stays.
        after.replace("Knight = 100 # was 95\r\n", "knight=90 # was 95\r\n");
        QCOMPARE(slurp(p), after);

        // Saved again with the value set back: the line the editor wrote stays as written.
        s.window.knight_bar.slider->setValue(100);
        QVERIFY(s.window.on_save());
        // Setting the value back to 100 does not bring back "Knight = 100": the editor goes by the
        // line as it last wrote it, not by the one first read.
        after.replace("knight=90 # was 95\r\n", "knight=100 # was 95\r\n");
        QCOMPARE(slurp(p), after);

        // New forgets them.
        s.window.on_new();
        // The remembered lines belong to the file that was open. Were they kept, its comments and
        // foreign keys would turn up in the next new file. All changes are saved by now, so New
        // has nothing to ask.
        QVERIFY(s.window.current_values().lines.empty());
    }

    // Runs a chain of steps on one window, each starting from the state the previous one left, so
    // their order is part of the test.
    void title_names_the_file_and_marks_changes()
    {
        scripted_window s;
        editor_window& w = s.window;
        QString p = path("title.per");
        spit(p, "rook=80\r\n");
        // The window must be shown before its title is read: windowHandle() is null until a native
        // window has been created.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The title as the window system shows it: the file's name, "*" while changed.
        struct step {
            const char* name;
            // The steps change the window when the loop below calls them, not while the table is
            // being built.
            std::function<void()> act;
            const char* title;
        } steps[] = {
            {"start", [] {}, "Untitled - Quillon Personality Editor"},
            {"a change", [&] { w.pawn_bar.slider->setValue(150); },
             "Untitled* - Quillon Personality Editor"},
            {"changed back", [&] { w.pawn_bar.slider->setValue(100); },
             "Untitled - Quillon Personality Editor"},
            {"opened",
             [&] {
                 s.open_answers << p;
                 w.on_open();
             },
             "title.per - Quillon Personality Editor"},
            {"a box", [&] { w.lazy_eval_box->setChecked(false); },
             "title.per* - Quillon Personality Editor"},
            {"saved", [&] { QVERIFY(w.on_save()); }, "title.per - Quillon Personality Editor"},
            {"a radio item", [&] { w.style_buttons->button(style_offensive)->setChecked(true); },
             "title.per* - Quillon Personality Editor"},
            {"saved as",
             [&] {
                 // This name contains the placeholder text itself. It must appear in the title as
                 // it stands, and the mark for changes must still come after the name.
                 s.save_answers << path("odd[*].per");
                 QVERIFY(w.on_save_as());
             },
             "odd[*].per - Quillon Personality Editor"},
            {"changed again", [&] { w.queen_bar.slider->setValue(10); },
             "odd[*].per* - Quillon Personality Editor"},
            {"new, the changes discarded",
             [&] {
                 s.change_answers << QMessageBox::Discard;
                 w.on_new();
             },
             "Untitled - Quillon Personality Editor"},
        };
        for (const step& t : steps) {
            t.act();
            // The handle carries the title after Qt has replaced the placeholder, unlike
            // windowTitle().
            QVERIFY2(w.windowHandle()->title() == t.title, qPrintable(w.windowHandle()->title()));
            // Looks for "* -" and not for a bare "*", since "odd[*].per" has an asterisk in its
            // name even when nothing is changed.
            bool changed = QString(t.title).contains("* -");
            QVERIFY2(w.isWindowModified() == changed, t.name);
            QVERIFY2(w.is_modified() == changed, t.name);
        }
        // New was the one step that left changes behind, so there is one question, and it shows
        // the name in its plain form.
        QCOMPARE(s.change_asked, QStringList{"odd[*].per"});
        QVERIFY(s.messages.isEmpty());
    }

    // Every way of leaving unsaved changes behind asks first, and each answer does what it says.
    void unsaved_changes_are_asked_about()
    {
        // The four ways of leaving the present values: two end the window and two replace its
        // contents.
        enum action { exit_button, close_window, new_button, open_button };
        // One way out with one answer to the question, and the outcome expected of it.
        struct change_case {
            const char* name;
            int action;
            int answer;
            bool named;          // the changes belong to a named file
            const char* save_as; // the name the save dialog answers, for an unnamed file
            bool goes_on;        // the action went ahead
            bool written;        // the changes reached a file
        } cases[] = {
            {"exit, save", exit_button, QMessageBox::Save, true, nullptr, true, true},
            {"exit, discard", exit_button, QMessageBox::Discard, true, nullptr, true, false},
            {"exit, cancel", exit_button, QMessageBox::Cancel, true, nullptr, false, false},
            {"close, save", close_window, QMessageBox::Save, true, nullptr, true, true},
            {"close, discard", close_window, QMessageBox::Discard, true, nullptr, true, false},
            {"close, cancel", close_window, QMessageBox::Cancel, true, nullptr, false, false},
            {"close untitled, save as", close_window, QMessageBox::Save, false, "new.per", true,
             true},
            {"close untitled, save cancelled", close_window, QMessageBox::Save, false, nullptr,
             false, false},
            {"close untitled, save fails", close_window, QMessageBox::Save, false,
             "no/such/new.per", false, false},
            {"new, save", new_button, QMessageBox::Save, true, nullptr, true, true},
            {"new, cancel", new_button, QMessageBox::Cancel, true, nullptr, false, false},
            {"open, discard", open_button, QMessageBox::Discard, true, nullptr, true, false},
            {"open, cancel", open_button, QMessageBox::Cancel, true, nullptr, false, false},
        };
        // The file the open cases switch to; its name becoming the current one is the sign that
        // opening went ahead.
        QString other = path("other.per");
        spit(other, "rook=20\r\n");
        for (const change_case& c : cases) {
            scripted_window s;
            editor_window& w = s.window;
            w.show();
            QString p = path("changes.per");
            QByteArray original = "rook=80\r\n";
            // Written afresh for each case, because the cases that save have put queen=30 into it.
            // new.per is removed below for the same reason.
            spit(p, original);
            QFile::remove(path("new.per"));
            if (c.named) {
                s.open_answers << p;
                w.on_open();
            }
            w.queen_bar.slider->setValue(30);
            s.change_answers << c.answer;
            // Without a name here the queue stays empty, and the save dialog, if it is reached,
            // counts as cancelled.
            if (c.save_as)
                s.save_answers << path(c.save_as);
            switch (c.action) {
            case exit_button:
                QTest::mouseClick(w.exit_button, Qt::LeftButton);
                break;
            case close_window:
                // Takes the road of the window's own close button, which must ask just as the Exit
                // button does.
                w.close();
                break;
            case new_button:
                QTest::mouseClick(w.new_button, Qt::LeftButton);
                break;
            case open_button:
                s.open_answers << other;
                QTest::mouseClick(w.open_button, Qt::LeftButton);
                break;
            }
            QVERIFY2(s.change_asked == QStringList{c.named ? "changes.per" : "Untitled"}, c.name);
            // Success shows differently for each action: New leaves no name, open takes the other
            // file's, and the two ways out hide the window. An empty name proves something for New
            // because both its cases start from a named file.
            bool went_on = c.action == new_button    ? w.current_file_name().isEmpty()
                           : c.action == open_button ? w.current_file_name() == other
                                                     : !w.isVisible();
            QVERIFY2(went_on == c.goes_on, c.name);
            // Cancelled, the changes are still there to save.
            if (!c.goes_on) {
                // Both the value and the modified state must survive, or the user could not save
                // after changing his mind.
                QVERIFY2(w.queen_bar.slider->value() == 30 && w.is_modified(), c.name);
                QVERIFY2(w.isVisible(), c.name);
            }
            // The case whose save fails aims at a folder that does not exist, so new.per is
            // missing there too. It reads as empty and counts as not written.
            QByteArray saved = slurp(c.named ? p : path("new.per"));
            QVERIFY2(saved.contains("\r\nqueen=30\r\n") == c.written, c.name);
            // Discarding or cancelling has to leave the file exactly as it was, not merely without
            // the new value.
            if (c.named && !c.written)
                QVERIFY2(saved == original, c.name);
            // Only a failed write has something to say.
            QVERIFY2(s.messages.size() == (c.save_as && !c.goes_on ? 1 : 0), c.name);
        }

        // Nothing changed: nothing to ask.
        scripted_window s;
        s.window.show();
        // Moved and moved back: being changed is a matter of differing values, not of a bar having
        // been touched.
        s.window.pawn_bar.slider->setValue(120);
        s.window.pawn_bar.slider->setValue(100);
        // No answer is queued, so a question would be met with Cancel and keep the window open.
        s.window.close();
        QVERIFY(!s.window.isVisible());
        QVERIFY(s.change_asked.isEmpty());
    }

    // A file that cannot be read must cost the user nothing: neither the values on screen nor the
    // name of the file in use.
    void failed_open_changes_nothing()
    {
        scripted_window s;
        QString good = path("good.per");
        spit(good, "rook=80\r\n");
        s.open_answers << good;
        s.window.on_open();
        // No answer to the question about changes is queued. Were it put before the file is read,
        // its Cancel would end the matter without the message expected below.
        s.window.rook_bar.slider->setValue(70); // an unsaved change

        QString binary = path("binary.per");
        // The length is given because the text contains zero bytes, at which the constructor would
        // otherwise stop: 8 characters for the pawn line and 4 binary ones make 12.
        spit(binary, QByteArray("pawn=1\r\n\0\0\xff\xfe", 12));
        // A folder with the right suffix: it exists under that name but cannot be read as a file.
        QDir().mkdir(path("folder.per"));
        for (QString bad : {path("missing.per"), binary, path("folder.per")}) {
            // Emptied for each file, so a count of 1 means that this very file was reported, and
            // once.
            s.messages.clear();
            s.open_answers << bad;
            s.window.on_open();
            QCOMPARE(s.messages.size(), 1);
            QVERIFY2(s.messages[0].contains(QFileInfo(bad).fileName()), qPrintable(s.messages[0]));
            QCOMPARE(s.window.rook_bar.slider->value(), 70);
            QCOMPARE(s.window.current_file_name(), good);
        }
    }

    // The single queued name is used up by the first open, so the second one is a cancel and must
    // not reload the file over the edit.
    void cancelled_open_keeps_edits()
    {
        scripted_window s;
        QString p = path("edit.per");
        spit(p, "rook=80\r\n");
        s.open_answers << p;
        s.window.on_open();
        s.window.rook_bar.slider->setValue(70);
        s.window.on_open(); // cancelled
        QCOMPARE(s.window.rook_bar.slider->value(), 70);
        QCOMPARE(s.window.current_file_name(), p);
        QVERIFY(s.messages.isEmpty());
    }

    void failed_write_is_reported()
    {
        scripted_window s;
        // The folder in this path does not exist, so the file cannot be created and the write
        // fails.
        s.save_answers << path("no/such/folder.per");
        s.window.on_save();
        QCOMPARE(s.messages.size(), 1);
        QVERIFY(s.messages[0].contains("folder.per"));
        // A name is taken over only once the write has succeeded; otherwise the next Save would go
        // to the same impossible place without asking.
        QCOMPARE(s.window.current_file_name(), QString());
    }

    // The real dialog steps: filter, suffix, mode and starting folder, each then cancelled;
    // the question about unsaved changes answered with each of its buttons.
    void real_dialogs()
    {
        // A home of our own, so that "home" is told apart from the working folder.
        QTemporaryDir home;
        QByteArray old_home = qgetenv("HOME");
        // On Unix QDir::homePath() follows HOME. The comparison below confirms that the change
        // took hold before anything is built on it.
        qputenv("HOME", QFile::encodeName(home.path()));
        QCOMPARE(QDir::homePath(), QDir(home.path()).absolutePath());

        editor_window w;
        // What the timer saw of a dialog. The -1 values mean that nothing was seen; 0 would not
        // do, being a real value of the open mode, of the any-file mode and of the message box
        // without an icon.
        struct seen_dialog {
            QStringList filters;
            QString suffix;
            int accept_mode = -1;
            int file_mode = -1;
            QString folder;
            QStringList selected;
            QString text;
            int icon = -1;
            int buttons = 0;
            int default_button = 0;
        } seen;
        int press = 0; // the button of a question box to press; 0: Escape
        // Runs while a dialog is open. The dialogs block their caller in an event loop of their
        // own, and the zero timer started just before the call fires inside that loop. Without it
        // the test would hang there.
        auto inspect_and_cancel = [&seen, &press]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                seen.filters = d->nameFilters();
                seen.suffix = d->defaultSuffix();
                seen.accept_mode = d->acceptMode();
                seen.file_mode = d->fileMode();
                seen.folder = d->directory().absolutePath();
                seen.selected = d->selectedFiles();
                d->reject();
            } else if (auto* m = qobject_cast<QMessageBox*>(modal)) {
                seen.text = m->text();
                seen.icon = m->icon();
                seen.buttons = int(m->standardButtons());
                // defaultButton() is null for a box that sets none, so it is tested before its
                // role is looked up.
                seen.default_button =
                    m->defaultButton() ? int(m->standardButton(m->defaultButton())) : 0;
                if (press)
                    m->button(QMessageBox::StandardButton(press))->click();
                else
                    QTest::keyClick(m, Qt::Key_Escape);
            }
        };
        QString home_folder = QDir(home.path()).absolutePath();
        QString file_folder = QDir(dir.path()).absolutePath();
        QString current = path("current.per");
        spit(current, "rook=80\r\n");

        struct dialog_case {
            const char* name;
            bool open;
            // The path handed to the dialog. The first two rows take it from the window itself,
            // which has opened nothing yet and so must start at home.
            QString start;
            QString folder;
            QString selected; // empty: none asked for
        } dialogs[] = {
            {"open, no file", true, w.dialog_start(), home_folder, ""},
            {"save, no file", false, w.dialog_start(), home_folder, ""},
            {"open at the current file", true, current, file_folder, current},
            {"save at the current file", false, current, file_folder, current},
            {"open, a folder that is gone", true, path("gone/x.per"), home_folder, ""},
        };
        for (const dialog_case& c : dialogs) {
            // Cleared each time, so that a dialog which failed to appear cannot pass on what the
            // last one left behind.
            seen = seen_dialog();
            QTimer::singleShot(0, inspect_and_cancel);
            QString answer = c.open ? w.ask_open_name(c.start) : w.ask_save_name(c.start);
            // The dialog was rejected, which has to come back as an empty name; the callers take
            // that for a cancel.
            QVERIFY2(answer.isEmpty(), c.name);
            QVERIFY2(seen.filters == QStringList{"Quillon Personalities (*.per)"}, c.name);
            QVERIFY2(seen.suffix == "per", c.name);
            QVERIFY2(seen.accept_mode ==
                         int(c.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave),
                     c.name);
            QVERIFY2(seen.file_mode ==
                         int(c.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile),
                     c.name);
            // For the folder that is gone the dialog must fall back to home instead of wherever
            // the program happens to run.
            QVERIFY2(seen.folder == c.folder, qPrintable(seen.folder));
            if (!c.selected.isEmpty())
                QVERIFY2(seen.selected.value(0) == c.selected, qPrintable(seen.selected.value(0)));
        }
        // Guards the folder checks above: if home were also the program's or the working folder, a
        // dialog starting there by accident would pass.
        QVERIFY(home_folder != QDir(QCoreApplication::applicationDirPath()).absolutePath());
        QVERIFY(home_folder != QDir::currentPath());

        seen = seen_dialog();
        QTimer::singleShot(0, inspect_and_cancel);
        // `press` is still 0, so the message box is closed with Escape after it has been looked
        // at.
        w.show_message("'abc' is not a valid integer value");
        QCOMPARE(seen.text, QString("'abc' is not a valid integer value"));
        QCOMPARE(seen.icon, int(QMessageBox::Critical));

        // Each button of the question answers for itself; Escape is a cancel.
        for (int button :
             {int(QMessageBox::Save), int(QMessageBox::Discard), int(QMessageBox::Cancel), 0}) {
            seen = seen_dialog();
            // The lambda holds `press` by reference, so setting it before the dialog opens is
            // enough to choose the button.
            press = button;
            QTimer::singleShot(0, inspect_and_cancel);
            int answer = w.ask_save_changes("attack.per");
            // The last round has button 0: Escape is pressed, and the answer must be the same as
            // from the Cancel button.
            QCOMPARE(answer, button ? button : int(QMessageBox::Cancel));
            QVERIFY2(seen.text.contains("attack.per"), qPrintable(seen.text));
            QCOMPARE(seen.buttons,
                     int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel));
            QCOMPARE(seen.default_button, int(QMessageBox::Save));
        }
        // The environment belongs to the whole process, and later slots ask for the home folder as
        // well.
        qputenv("HOME", old_home);
    }

    // Where the dialogs start as files come and go.
    void dialogs_start_at_the_file_or_home()
    {
        scripted_window s;
        editor_window& w = s.window;
        // Nothing has been opened in this window, so there is no folder to remember yet.
        QCOMPARE(w.dialog_start(), QDir::homePath());
        QString p = path("start.per");
        spit(p, "rook=80\r\n");
        s.open_answers << p;
        w.on_open();
        QCOMPARE(w.dialog_start(), p);
        w.on_new();
        // New drops the name but not the place: the next dialog opens in the folder of start.per,
        // no longer at the file itself.
        QCOMPARE(w.dialog_start(), QFileInfo(p).absolutePath()); // the last file's folder

        // A file whose reading stopped has no name, but its folder is remembered.
        QTemporaryDir other;
        QString broken = other.filePath("broken.per");
        spit(broken, "knight=abc\r\n");
        s.open_answers << broken;
        w.on_open();
        QCOMPARE(w.current_file_name(), QString());
        QCOMPARE(w.dialog_start(), QFileInfo(broken).absolutePath());
    }

    // "Open..." cancelled in the real dialog: controls, name, lines, title and changes stay.
    void cancelled_real_open_keeps_everything()
    {
        // The plain window keeps its real open dialog. The message and question steps are
        // replaced, so neither can block the test with a box that nobody closes.
        editor_window w;
        QStringList messages;
        w.show_message = [&messages](const QString& text) { messages << text; };
        int asked = 0;
        w.ask_save_changes = [&asked](const QString&) {
            asked++;
            return int(QMessageBox::Cancel);
        };
        QString p = path("kept.per");
        spit(p, "# mine\r\nrook=80\r\ndrawscore=5\r\n");
        // Opens by path without a dialog, so that the cancelled one below is the only dialog of
        // the test.
        QVERIFY(w.open_file(p));
        w.rook_bar.slider->setValue(70);
        personality_values before = w.current_values();
        QString title = w.windowTitle();
        // Queued before on_open() and run inside the dialog's event loop. The cast makes it do
        // nothing if some other modal widget is up.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        w.on_open();
        QCOMPARE(w.rook_bar.slider->value(), 70);
        QCOMPARE(w.current_file_name(), p);
        QCOMPARE(format_personality(w.current_values()), format_personality(before));
        QCOMPARE(w.windowTitle(), title);
        QVERIFY(w.isWindowModified());
        QVERIFY(messages.isEmpty());
        // There are unsaved changes, yet the question must not come: with the dialog cancelled,
        // nothing is about to be lost.
        QCOMPARE(asked, 0);
        QCOMPARE(slurp(p), QByteArray("# mine\r\nrook=80\r\ndrawscore=5\r\n"));
    }

    // Every caption fits its control and no two controls of a page overlap, in the font the
    // platform gives us at 8 points.
    void tidy_layout()
    {
        editor_window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<QWidget*> top = {w.pages,       w.new_button,     w.open_button,
                               w.save_button, w.save_as_button, w.exit_button};
        // These widgets share one parent, so their rectangles can be compared directly.
        for (QWidget* a : top)
            for (QWidget* b : top)
                if (a != b)
                    QVERIFY(!a->geometry().intersects(b->geometry()));

        for (int tab = 0; tab < w.pages->count(); tab++) {
            // Each page is brought to the front and its events are handled before measuring, so
            // its widgets are measured as they are shown.
            w.pages->setCurrentIndex(tab);
            QWidget* page = w.pages->widget(tab);
            QCoreApplication::processEvents();
            // Direct children only: the geometry of a radio button is relative to its group box
            // and cannot be compared with that of the page's own controls. It is checked against
            // its box further down.
            QList<QWidget*> kids = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* a : kids) {
                QVERIFY2(page->rect().contains(a->geometry()), qPrintable(a->objectName()));
                for (QWidget* b : kids)
                    if (a != b)
                        QVERIFY2(!a->geometry().intersects(b->geometry()),
                                 qPrintable(QString("%1 / %2").arg(a->metaObject()->className(),
                                                                   b->metaObject()->className())));
            }
            for (QLabel* l : page->findChildren<QLabel*>()) {
                // An empty label is measured with "400", the largest number a bar can show, so
                // there is room for it whatever the value.
                QString text = l->text().isEmpty() ? "400" : l->text();
                QFontMetrics m(l->font());
                QVERIFY2(m.horizontalAdvance(text) <= l->width(), qPrintable(text));
                // Line height includes space above and below the letters, so an excess of two
                // pixels is let through; widths get no such allowance.
                QVERIFY2(m.height() <= l->height() + 2, qPrintable(text));
            }
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
                QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
                QVERIFY2(b->sizeHint().height() <= b->height() + 2, qPrintable(b->text()));
                if (auto* g = qobject_cast<QGroupBox*>(b->parentWidget()))
                    QVERIFY2(g->rect().contains(b->geometry()), qPrintable(b->text()));
            }
        }
        // Push buttons have a style minimum above their text; the caption itself must fit.
        for (QPushButton* b :
             {w.new_button, w.open_button, w.save_button, w.save_as_button, w.exit_button})
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because a
// class with Q_OBJECT defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(editor_window_test)
#include "editor_window_test.moc"
