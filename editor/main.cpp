// main.cpp - starts traitpad. Two options exist for tests and the screenshot script:
//   --screenshot FILE [--tab N]   show the window (tab N), save it as a PNG and exit
//   --resave IN OUT [--set KEY=VALUE]...
//                                 open IN in the window, set each value as the user would,
//                                 save it as OUT and exit
#include "editor_window.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    QApplication::setFont(font);

    const char* screenshot = nullptr;
    const char* resave_in = nullptr;
    const char* resave_out = nullptr;
    std::vector<std::string> sets;
    int tab = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
        else if (!strcmp(argv[i], "--tab") && i + 1 < argc)
            tab = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--resave") && i + 2 < argc) {
            resave_in = argv[++i];
            resave_out = argv[++i];
        } else if (!strcmp(argv[i], "--set") && i + 1 < argc)
            sets.push_back(argv[++i]);
    }

    editor_window window;
    if (resave_in) {
        int failures = 0;
        window.show_message = [&failures](const QString& text) {
            fprintf(stderr, "traitpad: %s\n", text.toLocal8Bit().constData());
            failures++;
        };
        window.ask_save_name = [resave_out](const QString&) { return QString(resave_out); };
        if (!window.open_file(resave_in) || failures)
            return 1;

        // Each KEY=VALUE is read as a line of a file would be, into the controls.
        personality_values shown = window.current_values();
        personality_values changed = shown;
        changed.lines.clear();
        for (const std::string& set : sets) {
            std::string message;
            if (parse_personality(set, &changed, &message) != personality_ok ||
                changed.lines.empty() || changed.lines.back().role != line_setting) {
                fprintf(stderr, "traitpad: cannot set \"%s\"\n", set.c_str());
                return 1;
            }
        }
        changed.lines = shown.lines;
        window.show_values(changed);
        return window.on_save_as() ? 0 : 1;
    }

    window.pages->setCurrentIndex(tab);
    window.show();
    if (screenshot) {
        // The pointer out of the way, so that no control shows its hover state.
        QCursor::setPos(0, 0);
        // Give the window server a moment to map and paint the window, then take what it shows.
        QTimer::singleShot(700, &window, [&window, screenshot]() {
            QPixmap shot;
            if (QScreen* s = window.screen())
                shot = s->grabWindow(window.winId());
            if (shot.isNull())
                shot = window.grab();
            bool saved = shot.save(screenshot, "PNG");
            if (!saved)
                fprintf(stderr, "traitpad: cannot save %s\n", screenshot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
