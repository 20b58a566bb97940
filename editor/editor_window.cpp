// editor_window.cpp - builds the editor's window and handles its buttons. The window never
// parses text: it maps personality_values to and from its controls and leaves the file to
// personality_file.cpp.
#include "editor_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <initializer_list>

// Both file dialogs use this filter. Qt takes the pattern in the parentheses as the one to match,
// so it has to agree with the "per" suffix the dialogs set.
static const char* const FILE_FILTER = "Quillon Personalities (*.per)";
static const char* const PROGRAM_TITLE = "Quillon Personality Editor";

// Heights of the controls at 8 points. A track bar row is the slider with its value label
// just above it; the caption sits level with the slider's groove.
static const int CHECK_HEIGHT = 17;
// For a bar at y = 204 the slider covers 204 to 229, the value label ends just above it at 203,
// and the caption starts at 205.
static const int SLIDER_HEIGHT = 26;
static const int VALUE_HEIGHT = 13;
static const int CAPTION_HEIGHT = 15;

// Left edge of a tab's track bars: the given x, unless the widest caption of the tab needs
// more room in the window's font; the bars keep their right end.
static int bar_left(const QFontMetrics& metrics, int x, std::initializer_list<const char*> captions)
{
    int widest = 0;
    for (const char* c : captions)
        widest = std::max(widest, metrics.horizontalAdvance(c));
    // The 8 is the caption's left edge and the 6 a gap before the bar. With x = 72, a widest
    // caption of 50 pixels needs 64, so 72 stays; one of 60 needs 74, and the bars start at 74.
    return std::max(x, 8 + widest + 6);
}

// The position of a caption in these three arrays is the button's id and the number stored in the
// personality, so "Mixed" is 2. Reordering the entries would change the meaning of stored values.
// The lengths are passed by hand to make_radio_group.
static const char* const nullmove_captions[] = {"Conservative", "Dynamic", "Mixed", "Aggressive"};
static const char* const tactical_captions[] = {"Never", "Sometimes", "Always"};
static const char* const style_captions[] = {"Defensive", "Balanced", "Offensive"};

// Points a file dialog at start: a folder, or a file whose folder it opens with the file
// selected. A folder that is gone gives way to the user's home.
static void start_dialog_at(QFileDialog* dialog, const QString& start)
{
    // The file itself need not exist: "/games/solid.per" gives the folder "/games" and the name
    // "solid.per" even before the first save.
    QFileInfo info(start);
    bool is_folder = start.isEmpty() || info.isDir();
    QString folder = is_folder ? info.absoluteFilePath() : info.absolutePath();
    if (start.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    dialog->setDirectory(folder);
    // The name is kept even when its folder gave way to home, so the dialog still offers it there.
    if (!is_folder)
        dialog->selectFile(info.fileName());
}

// The order of steps matters. The font is set before the tabs are built, because they measure
// captions with it; pages exists before the build methods, which use it as parent; and the build
// methods fill the three field lists before the loops below connect their controls. Showing the
// defaults comes last, when every control is in place.
editor_window::editor_window(QWidget* parent) : QWidget(parent)
{
    // A fixed, centred window with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(PROGRAM_TITLE);
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(480, 339);
    // The primary screen can be null, and then the window keeps its default position. The centre
    // of rect() is half the window's size, so the fixed size must be set first.
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    pages = new QTabWidget(this);
    pages->setGeometry(0, 0, 393, 337);
    pages->addTab(build_search_tab(), "Search");
    pages->addTab(build_evaluation_tab(), "Evaluation");
    pages->addTab(build_piece_values_tab(), "Piece values");
    pages->setCurrentIndex(0);

    // The table holds addresses of the member pointers, so one loop can both create a button and
    // store it. The buttons stand to the right of the tabs, 32 pixels apart, except Exit, which
    // ends at 312 + 25 = 337, level with the bottom of the tabs.
    struct {
        QPushButton** button;
        const char* caption;
        int y;
    } buttons[] = {
        {&new_button, "New", 24},    {&open_button, "Open...", 56},
        {&save_button, "Save", 88},  {&save_as_button, "Save As...", 120},
        {&exit_button, "Exit", 312},
    };
    for (auto& b : buttons) {
        *b.button = new QPushButton(b.caption, this);
        (*b.button)->setGeometry(400, b.y, 75, 25);
    }
    connect(new_button, &QPushButton::clicked, this, &editor_window::on_new);
    connect(open_button, &QPushButton::clicked, this, &editor_window::on_open);
    connect(save_button, &QPushButton::clicked, this, &editor_window::on_save);
    connect(save_as_button, &QPushButton::clicked, this, &editor_window::on_save_as);
    // Exit goes through close() and so through closeEvent, which means it asks about unsaved
    // changes just as the title bar's close button does.
    connect(exit_button, &QPushButton::clicked, this, &QWidget::close);

    // The real dialogs; tests put their own steps here.
    ask_open_name = [this](const QString& start) {
        QFileDialog dialog(this, "Open", QString(), FILE_FILTER);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("per");
        start_dialog_at(&dialog, start);
        // Cancel and an empty selection both become an empty string, which the callers take as "do
        // nothing".
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ask_save_name = [this](const QString& start) {
        QFileDialog dialog(this, "Save As", QString(), FILE_FILTER);
        dialog.setAcceptMode(QFileDialog::AcceptSave); // asks before overwriting
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets one: "solid" comes back as "solid.per".
        dialog.setDefaultSuffix("per");
        start_dialog_at(&dialog, start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ask_save_changes = [this](const QString& name) {
        QMessageBox box(QMessageBox::Warning, PROGRAM_TITLE,
                        QString("Do you want to save the changes to %1?").arg(name),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setInformativeText("Your changes will be lost if you don't save them.");
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        int answer = box.exec();
        // Whatever is not plainly Save or Discard counts as Cancel, so an unexpected way of
        // closing the box keeps the changes.
        return answer == QMessageBox::Save || answer == QMessageBox::Discard
                   ? answer
                   : int(QMessageBox::Cancel);
    };
    show_message = [this](const QString& text) {
        QMessageBox::critical(this, PROGRAM_TITLE, text);
    };

    // Any change of a control may change the title's modified mark.
    for (const check_field& c : check_fields)
        connect(c.box, &QCheckBox::toggled, this, &editor_window::update_title);
    // Switching from one item to another emits this signal twice, once for the item going off and
    // once for the one going on. The title is worked out afresh from the controls each time, so
    // the last call settles it.
    for (const group_field& g : group_fields)
        connect(g.buttons, &QButtonGroup::idToggled, this, &editor_window::update_title);
    for (const slider_field& f : slider_fields)
        connect(f.slider, &QSlider::valueChanged, this, &editor_window::update_title);

    // The defaults are shown first and then taken as the saved state, so a new window starts out
    // unmodified and untitled.
    show_values(personality_values());
    mark_saved();
}

QString editor_window::dialog_start() const
{
    // The name is returned without checking that it still exists; start_dialog_at deals with a
    // folder that has gone.
    if (!file_name.isEmpty())
        return file_name;
    if (!last_folder.isEmpty() && QFileInfo(last_folder).isDir())
        return last_folder;
    return QDir::homePath();
}

// The pair of box and member pointer added to check_fields is the only link between the control
// and its setting. show_values and current_values walk that list, so a box made without this
// method would be neither loaded nor saved.
QCheckBox* editor_window::make_check_box(QWidget* page, const char* caption, int x, int y,
                                         int width, const char* hint,
                                         int personality_values::*field)
{
    // Caption on the left of the box.
    QCheckBox* box = new QCheckBox(caption, page);
    // The mirrored layout puts the box at the right edge of the widget, which is why boxes line up
    // when their widgets share x and width.
    box->setLayoutDirection(Qt::RightToLeft);
    box->setGeometry(x, y, width, CHECK_HEIGHT);
    box->setToolTip(hint);
    check_fields.push_back({box, field});
    return box;
}

QGroupBox* editor_window::make_radio_group(QWidget* page, const char* caption, int x, int y,
                                           int width, int height, const char* const* items,
                                           int count, const char* hint, QButtonGroup** buttons,
                                           int personality_values::*field)
{
    // One row of items in as many equal columns.
    QGroupBox* group = new QGroupBox(caption, page);
    group->setGeometry(x, y, width, height);
    group->setToolTip(hint);
    QGridLayout* grid = new QGridLayout(group);
    grid->setContentsMargins(8, 0, 4, 2);
    grid->setHorizontalSpacing(4);
    *buttons = new QButtonGroup(group);
    // The loop index serves as the column, the button's id and the value stored in the field. No
    // item is checked yet, so the group's checkedId() is -1 until show_values picks one.
    for (int i = 0; i < count; i++) {
        QRadioButton* item = new QRadioButton(items[i], group);
        item->setToolTip(hint);
        grid->addWidget(item, 0, i);
        grid->setColumnStretch(i, 1);
        (*buttons)->addButton(item, i);
    }
    group_fields.push_back({*buttons, field});
    return group;
}

track_bar editor_window::make_track_bar(QWidget* page, const char* caption, const char* key, int x,
                                        int y, int width, int value_x, int tick_step,
                                        const char* hint, int personality_values::*field)
{
    // The slider's limits come from the entry for key, so key must be a name find_personality_key
    // knows: k is used straight away. The key is the lookup name and may differ from the caption,
    // as with "Max Depth" and "maximum depth".
    const personality_key* k = find_personality_key(key);
    track_bar t;
    t.slider = new QSlider(Qt::Horizontal, page);
    t.slider->setGeometry(x, y, width, SLIDER_HEIGHT);
    t.slider->setRange(k->min_value, k->max_value);
    t.slider->setTickPosition(QSlider::TicksBelow);
    t.slider->setTickInterval(tick_step);
    // Clicking beside the handle or pressing Page Up or Page Down moves the slider by one tick
    // interval.
    t.slider->setPageStep(tick_step);

    t.caption = new QLabel(caption, page);
    // The caption gets the room from 8 up to the bar's left edge, which bar_left has made wide
    // enough for the longest caption.
    t.caption->setGeometry(8, y + 1, x - 8, CAPTION_HEIGHT);

    t.value_label = new QLabel(page);
    QFont bold = t.value_label->font();
    bold.setBold(true);
    t.value_label->setFont(bold);
    t.value_label->setGeometry(value_x, y - VALUE_HEIGHT, 40, VALUE_HEIGHT);
    // valueChanged fires only when the value really changes, so the label needs its first text
    // here. Otherwise it would stay blank if the first value shown equals the one the slider
    // already has.
    t.value_label->setNum(t.slider->value());
    QLabel* value_label = t.value_label;
    connect(t.slider, &QSlider::valueChanged, value_label, qOverload<int>(&QLabel::setNum));

    if (hint) {
        t.caption->setToolTip(hint);
        t.slider->setToolTip(hint);
    }
    // As with the check boxes, this entry is what makes show_values and current_values include the
    // slider.
    slider_fields.push_back({t.slider, field});
    return t;
}

QWidget* editor_window::build_search_tab()
{
    QWidget* page = new QWidget(pages); // in the window from the start, for its font
    extra_tactics_box = make_check_box(
        page, "Extra Tactics", 8, 16, 128,
        "Enables or disables the use of some additional extensions that may find tactics faster.",
        &personality_values::extra_tactics);
    limit_extensions_box = make_check_box(
        page, "Limit Extensions", 8, 40, 128,
        "Determines whether multiple extensions are allowed to trigger for the same move.",
        &personality_values::limit_extensions);
    singular_extensions_box = make_check_box(page, "Singular Extensions", 8, 64, 128,
                                             "Enables the extending of moves that are better than "
                                             "all alternatives by a significant margin.",
                                             &personality_values::singular_extensions);
    forward_pruning_box = make_check_box(
        page, "Forward Pruning", 144, 16, 120,
        "Enables or disables the use of an additional pruning algorithm besides nullmove.",
        &personality_values::forward_pruning);
    futility_pruning_box = make_check_box(
        page, "Futility Pruning", 144, 40, 120,
        "Futility pruning controls whether the program limits the search to promising moves only.",
        &personality_values::futility_pruning);
    lazy_eval_box = make_check_box(
        page, "Lazy Evaluation", 272, 16, 105,
        "Skip doing a full positional evaluation when it deems it is not necessary to do so.",
        &personality_values::lazy_eval);

    // Each column of boxes gets the width of its widest caption when the font needs more
    // than the nominal width, so the boxes of a column stay aligned.
    for (std::initializer_list<QCheckBox*> column :
         {std::initializer_list<QCheckBox*>{extra_tactics_box, limit_extensions_box,
                                            singular_extensions_box},
          std::initializer_list<QCheckBox*>{forward_pruning_box, futility_pruning_box},
          std::initializer_list<QCheckBox*>{lazy_eval_box}}) {
        // The result starts from the nominal size and only grows. If "Singular Extensions" needs
        // 140 pixels in the current font, all three boxes of the first column become 140 wide
        // instead of 128.
        int width = 0, height = CHECK_HEIGHT;
        for (QCheckBox* b : column) {
            width = std::max({width, b->width(), b->sizeHint().width()});
            height = std::max(height, b->sizeHint().height());
        }
        // A second pass is needed because the column's width is known only after all its boxes
        // have been measured.
        for (QCheckBox* b : column)
            b->setGeometry(b->x(), b->y(), width, height);
    }

    nullmove_group = make_radio_group(page, "Nullmove", 8, 92, 369, 45, nullmove_captions, 4,
                                      "Nullmove algorithm that is used.", &nullmove_buttons,
                                      &personality_values::nullmove);
    tactical_group =
        make_radio_group(page, "Tactical Search", 8, 144, 369, 41, tactical_captions, 3,
                         "Determines whether Quillon uses it's selective tactical search.",
                         &tactical_buttons, &personality_values::tactical_search);

    int x = bar_left(fontMetrics(), 72, {"Strength", "Max Depth", "Selectivity"});
    // The bars end at 377, the right edge of the group boxes above (8 + 369). With x = 72 the
    // width is 305; a left edge pushed to 80 leaves 297.
    int width = 377 - x;
    strength_bar =
        make_track_bar(page, "Strength", "strength", x, 204, width, 212, 2,
                       "Controls how much moves the program will 'overlook' during lookahead.",
                       &personality_values::strength);
    max_depth_bar =
        make_track_bar(page, "Max Depth", "maximum depth", x, 244, width, 212, 1,
                       "Determines the maximum number of moves that the program looks ahead.",
                       &personality_values::max_depth);
    selectivity_bar = make_track_bar(page, "Selectivity", "selectivity", x, 284, width, 212, 1,
                                     "This controls whether Quillon will use chessknowledge to "
                                     "decide which moves are very unlikely to be good.",
                                     &personality_values::selectivity);
    return page;
}

QWidget* editor_window::build_evaluation_tab()
{
    QWidget* page = new QWidget(pages); // in the window from the start, for its font
    style_group = make_radio_group(page, "Style", 8, 4, 369, 41, style_captions, 3,
                                   "Controls how much emphasis is put on attacking the opponent.",
                                   &style_buttons, &personality_values::style);

    // Each row joins a caption, a lookup key and a field. These have to belong together, since the
    // key sets the slider's range and the field receives its value. The rows are 43 pixels apart,
    // enough for a value label of 13 and a slider of 26.
    struct {
        track_bar* bar;
        const char* caption;
        const char* key;
        int y;
        const char* hint;
        int personality_values::*field;
    } rows[] = {
        {&pawn_structure_bar, "Pawnstructure", "pawnstructure", 66,
         "How much emphasis is put on static pawnstructure weaknesses (versus dynamic "
         "advantages). ",
         &personality_values::pawn_structure},
        {&passed_pawns_bar, "Passed Pawns", "passed pawns", 109,
         "Increases/decreases the worth of passed pawns.", &personality_values::passed_pawns},
        {&king_safety_bar, "Kingsafety", "kingsafety", 152,
         "Emphasis put on weaknesses around the king.", &personality_values::king_safety},
        {&piece_placement_bar, "Piece Placement", "piece placement", 195,
         "How hard the program tries to get the pieces on the right squares.",
         &personality_values::piece_placement},
        {&mobility_bar, "Mobility", "mobility", 238,
         "Value of the mobility of the bishops and rooks.(other pieces are part of 'piece "
         "placement')",
         &personality_values::mobility},
        {&attraction_bar, "Attraction", "attraction", 281,
         "When the opponent has a weakened kingsafety, this will cause Quillon to move it's "
         "pieces towards it and go for the knockout blow. ",
         &personality_values::attraction},
    };
    // bar_left never returns less than the x it is given, so passing x through the loop leaves the
    // position the widest caption needs. All rows are measured before any bar is made, so that the
    // six bars share one left edge.
    int x = 96;
    for (auto& r : rows)
        x = bar_left(fontMetrics(), x, {r.caption});
    for (auto& r : rows)
        *r.bar = make_track_bar(page, r.caption, r.key, x, r.y, 377 - x, 224, 10, r.hint, r.field);
    return page;
}

QWidget* editor_window::build_piece_values_tab()
{
    QWidget* page = new QWidget(pages); // in the window from the start, for its font
    // This works like the table of the Evaluation tab but has no hints; the bars are made with a
    // null hint, which make_track_bar turns into no tooltip.
    struct {
        track_bar* bar;
        const char* caption;
        const char* key;
        int y;
        int personality_values::*field;
    } rows[] = {
        {&pawn_bar, "Pawn", "pawn", 24, &personality_values::pawn},
        {&knight_bar, "Knight", "knight", 73, &personality_values::knight},
        {&bishop_bar, "Bishop", "bishop", 123, &personality_values::bishop},
        {&rook_bar, "Rook", "rook", 172, &personality_values::rook},
        {&queen_bar, "Queen", "queen", 222, &personality_values::queen},
        {&bishop_pair_bar, "Bishop pair", "bishop pair", 272, &personality_values::bishop_pair},
    };
    int x = 72;
    for (auto& r : rows)
        x = bar_left(fontMetrics(), x, {r.caption});
    for (auto& r : rows)
        *r.bar = make_track_bar(page, r.caption, r.key, x, r.y, 377 - x, 212, 5, nullptr, r.field);
    return page;
}

// Each control that changes here calls update_title while the others still hold old values, so the
// title can pass through intermediate states. The call at the end settles it, and also covers the
// case where no control changed.
void editor_window::show_values(const personality_values& values)
{
    // Any value other than 0 checks the box, and current_values reads it back as 1.
    for (const check_field& c : check_fields)
        c.box->setChecked(values.*c.field != 0);
    // button() returns null for a number that is no item's id, such as 7 in a group of three. The
    // group then keeps the choice it had.
    for (const group_field& g : group_fields)
        if (QAbstractButton* b = g.buttons->button(values.*g.field))
            b->setChecked(true);
    // A slider limits what it is given to its range, so a value beyond the maximum is shown, and
    // later read back, as the maximum.
    for (const slider_field& s : slider_fields)
        s.slider->setValue(values.*s.field);
    // No control shows the lines; they are carried along so that current_values can hand them on
    // when the file is written.
    lines = values.lines;
    update_title();
}

personality_values editor_window::current_values() const
{
    personality_values values;
    for (const check_field& c : check_fields)
        values.*c.field = c.box->isChecked() ? 1 : 0;
    // With no item checked the id is -1, and the field keeps the default it got from
    // personality_values instead of storing -1.
    for (const group_field& g : group_fields)
        if (g.buttons->checkedId() >= 0)
            values.*g.field = g.buttons->checkedId();
    for (const slider_field& s : slider_fields)
        values.*s.field = s.slider->value();
    values.lines = lines;
    return values;
}

bool editor_window::is_modified() const
{
    // There is no "changed" flag: the controls are compared with the saved settings each time.
    // Moving a slider from 10 to 12 marks the window as modified, and moving it back to 10 clears
    // the mark.
    return !same_settings(current_values(), saved);
}

// The controls as they are now count as saved.
void editor_window::mark_saved()
{
    // The settings are read back from the controls instead of taken from the file. A value the
    // slider had to limit therefore does not make a freshly opened file look modified.
    saved = current_values();
    update_title();
}

// "<file>[*] - Quillon Personality Editor"; Qt shows the mark only while there are changes.
void editor_window::update_title()
{
    QString name = file_name.isEmpty() ? QString("Untitled") : QFileInfo(file_name).fileName();
    // A "[*]" of the name itself is not the mark: Qt shows a doubled one as written.
    setWindowTitle(name.replace("[*]", "[*][*]") + "[*] - " + PROGRAM_TITLE);
    // This follows setWindowTitle because Qt expects the "[*]" placeholder to be in the title when
    // the modified state is set.
    setWindowModified(is_modified());
}

// Unsaved changes are about to be replaced: asks whether to save them. True when the caller
// may go on (saved, discarded, or nothing to save); false on cancel or a failed save.
bool editor_window::settle_changes()
{
    if (!is_modified())
        return true;
    QString name = file_name.isEmpty() ? QString("Untitled") : QFileInfo(file_name).fileName();
    int answer = ask_save_changes(name);
    // For an untitled personality on_save asks for a name, and cancelling that dialog also returns
    // false, so the New, Open or close that led here is given up as well.
    if (answer == QMessageBox::Save)
        return on_save();
    return answer == QMessageBox::Discard;
}

void editor_window::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open with its controls untouched.
    if (settle_changes())
        event->accept();
    else
        event->ignore();
}

void editor_window::on_new()
{
    if (!settle_changes())
        return;
    // The name is cleared only after the changes are settled, since saving them needs it.
    // last_folder is kept, so the next file dialog still starts where the last file was.
    file_name.clear();
    show_values(personality_values());
    mark_saved();
}

bool editor_window::open_file(const QString& path)
{
    // A file that cannot be read at all changes nothing. After a value that stops the reading
    // the controls show what was read so far, and the name is dropped so that "Save" asks for
    // one instead of overwriting the file with a partial personality.
    personality_values values;
    std::string message;
    // The file is read into a local before anything is asked, so a file that cannot be read gives
    // only its error and no question about unsaved changes.
    int status = read_personality(QFile::encodeName(path).toStdString(), &values, &message);
    if (status != personality_ok && status != personality_bad_integer) {
        show_message(QString::fromLocal8Bit(message.c_str()));
        return false;
    }
    if (!settle_changes())
        return false;
    // This has to wait until settle_changes has returned, because that may save the old settings
    // under the old name. Set earlier, the old settings would go into the file being opened.
    file_name = status == personality_ok ? path : QString();
    // The folder is remembered even when the name is dropped, so the dialog "Save" then opens
    // starts beside the file that was read.
    last_folder = QFileInfo(path).absolutePath();
    show_values(values);
    mark_saved();
    // After a partial reading the message comes once the values are in the controls and marked as
    // saved, so the window behind it already shows what was read.
    if (status != personality_ok)
        show_message(QString::fromLocal8Bit(message.c_str()));
    return true;
}

void editor_window::on_open()
{
    // A cancelled dialog leaves the controls and their unsaved changes alone.
    QString chosen = ask_open_name(dialog_start());
    if (!chosen.isEmpty())
        open_file(chosen);
}

bool editor_window::write_file(const QString& path)
{
    personality_values values = current_values();
    std::string message;
    int status = write_personality(QFile::encodeName(path).toStdString(), values, &message);
    // A failed write returns before the name, the lines and the saved settings are touched. The
    // window keeps its modified mark, and settle_changes passes the failure on to its caller.
    if (status != personality_ok) {
        show_message(QString::fromLocal8Bit(message.c_str()));
        return false;
    }
    // From now on the lines are those of the file just written.
    personality_values written;
    // The text is formatted again from the same values and parsed, which gives the lines without
    // reading the file back. Only the lines are taken from the result; the controls stay as they
    // are.
    parse_personality(format_personality(values), &written, &message);
    lines = written.lines;
    // The name is set before mark_saved, which rebuilds the title from it. After "Save As..." this
    // makes the new file the current one.
    file_name = path;
    last_folder = QFileInfo(path).absolutePath();
    mark_saved();
    return true;
}

bool editor_window::on_save()
{
    // With a current file there is no dialog and the file is written directly; only an untitled
    // personality asks for a name. An empty name after that means cancel, and write_file is not
    // called.
    QString path = file_name;
    if (path.isEmpty())
        path = ask_save_name(dialog_start());
    return !path.isEmpty() && write_file(path);
}

bool editor_window::on_save_as()
{
    // A cancelled dialog writes nothing.
    QString path = ask_save_name(dialog_start());
    return !path.isEmpty() && write_file(path);
}
