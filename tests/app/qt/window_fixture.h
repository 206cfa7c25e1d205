// Helpers for the window's tests: find its controls by name, drive it as an
// operator would (through clicks), and write small recordings to a folder.
//
// A WindowProbe replaces the window's file chooser and error box with its
// own, so no test ever blocks on a modal dialog.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <cstdint>
#include <vector>

#include "app/qt/main_window.h"

class QAction;

namespace zet::testing::gui {

class WindowProbe {
public:
    explicit WindowProbe(TfrmMain& window);

    TfrmMain& window;
    // What the chooser returns when the window asks (empty: cancelled).
    QStringList chosenFiles;
    // Messages the window showed in its error box, in order.
    QStringList errors;

    QTableWidget* list() const;
    QAction* action(const char* name) const;
    QPushButton* button(const char* name) const;
    QCheckBox* box(const char* name) const;

    QString caption(int row) const;
    QString result(int row) const;
    // Whether aStart / aStop / aOpenFiles are enabled, as "110" and so on.
    QString actionStates() const;

    // Chooses `paths` through "Открыть...".
    void openFiles(const QStringList& paths);
    // Presses "Старт" and returns once the run has returned.
    void start();
    // Presses "Стоп".
    void stop();
    void tick(const char* boxName, bool ticked = true);
};

// Writes a recording of `records` records and `channels` channels (numbered
// 1 up, values varying) into `folder` as `name`; returns its full path.
QString writeRecording(const QString& folder, const QString& name, int records, int channels = 4);

// The text the progress protocol shows after `advances` steps of
// 100 / (records x stages), with `prefix`.
QString progressText(const char* prefix, std::uint32_t records, int stages, int advances);

}  // namespace zet::testing::gui
