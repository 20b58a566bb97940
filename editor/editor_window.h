// editor_window.h - the one window of traitpad: three tabs of controls for a personality and
// the New / Open... / Save / Save As... / Exit buttons. The title names the current file and
// marks unsaved changes, which are never dropped without asking.
#pragma once

#include "personality_file.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;

// A slider with its caption on the left and its bold value label above its right part.
struct track_bar {
    QLabel* caption;
    QSlider* slider;
    QLabel* value_label;
};

class editor_window : public QWidget
{
    Q_OBJECT

  public:
    explicit editor_window(QWidget* parent = nullptr);

    // The dialog steps, replaceable so that tests can drive the window without real dialogs.
    // The name askers get where to start (the current file, else a folder) and return the
    // chosen name, empty on cancel. ask_save_changes gets the name of the changed file and
    // returns QMessageBox::Save, QMessageBox::Discard or QMessageBox::Cancel.
    std::function<QString(const QString& start)> ask_open_name;
    std::function<QString(const QString& start)> ask_save_name;
    std::function<int(const QString& name)> ask_save_changes;
    std::function<void(const QString& text)> show_message;

    // Values to and from the controls (the file's lines included).
    void show_values(const personality_values& values);
    personality_values current_values() const;

    const QString& current_file_name() const { return file_name; }

    // Do the controls differ from the file as last opened, saved or made new?
    bool is_modified() const;

    // Reads path into the controls, as "Open..." does once a file is chosen: a file that
    // cannot be read changes nothing; otherwise unsaved changes are settled first (Save /
    // Discard / Cancel). Returns true when the file's values are shown (also after a value
    // that stopped the reading, which is reported).
    bool open_file(const QString& path);

    // Where the file dialogs start: the current file, else the folder of the last file
    // opened or saved, else the user's home.
    QString dialog_start() const;

    QTabWidget* pages;
    QPushButton* new_button;
    QPushButton* open_button;
    QPushButton* save_button;
    QPushButton* save_as_button;
    QPushButton* exit_button;

    // Tab "Search".
    QCheckBox* extra_tactics_box;
    QCheckBox* limit_extensions_box;
    QCheckBox* singular_extensions_box;
    QCheckBox* forward_pruning_box;
    QCheckBox* futility_pruning_box;
    QCheckBox* lazy_eval_box;
    QGroupBox* nullmove_group;
    QButtonGroup* nullmove_buttons;
    QGroupBox* tactical_group;
    QButtonGroup* tactical_buttons;
    track_bar strength_bar;
    track_bar max_depth_bar;
    track_bar selectivity_bar;

    // Tab "Evaluation".
    QGroupBox* style_group;
    QButtonGroup* style_buttons;
    track_bar pawn_structure_bar;
    track_bar passed_pawns_bar;
    track_bar king_safety_bar;
    track_bar piece_placement_bar;
    track_bar mobility_bar;
    track_bar attraction_bar;

    // Tab "Piece values".
    track_bar pawn_bar;
    track_bar knight_bar;
    track_bar bishop_bar;
    track_bar rook_bar;
    track_bar queen_bar;
    track_bar bishop_pair_bar;

  public slots:
    void on_new();
    void on_open();
    bool on_save();    // true when the file was written
    bool on_save_as(); // true when the file was written

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* build_search_tab();
    QWidget* build_evaluation_tab();
    QWidget* build_piece_values_tab();

    QCheckBox* make_check_box(QWidget* page, const char* caption, int x, int y, int width,
                              const char* hint, int personality_values::*field);
    QGroupBox* make_radio_group(QWidget* page, const char* caption, int x, int y, int width,
                                int height, const char* const* items, int count, const char* hint,
                                QButtonGroup** buttons, int personality_values::*field);
    track_bar make_track_bar(QWidget* page, const char* caption, const char* key, int x, int y,
                             int width, int value_x, int tick_step, const char* hint,
                             int personality_values::*field);

    bool write_file(const QString& path);
    bool settle_changes();
    void mark_saved();
    void update_title();

    // How controls map to fields of personality_values.
    struct check_field {
        QCheckBox* box;
        int personality_values::*field;
    };
    struct group_field {
        QButtonGroup* buttons;
        int personality_values::*field;
    };
    struct slider_field {
        QSlider* slider;
        int personality_values::*field;
    };
    std::vector<check_field> check_fields;
    std::vector<group_field> group_fields;
    std::vector<slider_field> slider_fields;

    QString file_name;                   // the current file; empty when there is none
    QString last_folder;                 // folder of the last file opened or saved
    std::vector<personality_line> lines; // the open file's lines
    personality_values saved;            // the settings as last opened, saved or made new
};
