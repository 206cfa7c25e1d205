// Window test helpers; see window_fixture.h.
#include "window_fixture.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <cmath>

#include "support/synthetic_recording.h"

namespace zet::testing::gui {

// Drives the main window through its own controls and reads back what its table and actions show.
// The constructor sets a file chooser that returns chosenFiles and an error reporter that appends
// to errors, so a test runs without anyone answering a dialog. Both lambdas hold this, so the
// probe must stay in place and alive while the window may call them. writeRecording makes input
// files for such runs, and progressText the progress texts to expect.
WindowProbe::WindowProbe(TfrmMain& shown) : window(shown) {
    window.setFileChooser([this](QWidget*) { return chosenFiles; });
    window.setErrorReporter([this](QWidget*, const QString& message) { errors.append(message); });
}

QTableWidget* WindowProbe::list() const { return window.findChild<QTableWidget*>(QStringLiteral("lvFiles")); }

QAction* WindowProbe::action(const char* name) const {
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

QPushButton* WindowProbe::button(const char* name) const {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

QCheckBox* WindowProbe::box(const char* name) const {
    return window.findChild<QCheckBox*>(QString::fromLatin1(name));
}

QString WindowProbe::caption(int row) const { return list()->item(row, 0)->text(); }

// item() gives null for a row or cell that does not exist, so the row must already be in the list.
QString WindowProbe::result(int row) const { return list()->item(row, 1)->text(); }

QString WindowProbe::actionStates() const {
    QString states;
    // The digits stand for start, stop and open, in that order: "101" means that only stop is
    // disabled.
    for (const char* name : {"aStart", "aStop", "aOpenFiles"}) states += action(name)->isEnabled() ? '1' : '0';
    return states;
}

void WindowProbe::openFiles(const QStringList& paths) {
    // Set before the click, since the click is what makes the window ask the chooser.
    chosenFiles = paths;
    QTest::mouseClick(button("btnAdd"), Qt::LeftButton);
}

void WindowProbe::start() { QTest::mouseClick(button("Button2"), Qt::LeftButton); }

void WindowProbe::stop() { QTest::mouseClick(button("Button1"), Qt::LeftButton); }

void WindowProbe::tick(const char* boxName, bool ticked) {
    // A click toggles the box, so it is sent only when the state differs.
    if (box(boxName)->isChecked() != ticked) QTest::mouseClick(box(boxName), Qt::LeftButton);
}

QString writeRecording(const QString& folder, const QString& name, int records, int channels) {
    RecordingBuilder builder;
    // Only the last digit of the number goes into the name, so channels 2 and 12 are named alike.
    for (int c = 1; c <= channels; ++c) builder.addChannel(c, u"Канал " + std::u16string(1, char16_t(u'0' + c % 10)));
    for (int k = 0; k < records; ++k) {
        std::vector<std::int32_t> values;
        // The value tells where it came from: record 3, channel 2 holds 32.
        for (int c = 1; c <= channels; ++c) values.push_back(k * 10 + c);
        // The seconds wrap after 59, so record 60 has the same time as record 0; times rise
        // throughout only up to 60 records.
        builder.addRecord(stampOf(2024, 3, 1, 8, 0, k % 60, 0), values);
    }
    const QString path = folder + QLatin1Char('/') + name;
    writeFile(QFile::encodeName(path).toStdString(), builder.image());
    return path;
}

QString progressText(const char* prefix, std::uint32_t records, int stages, int advances) {
    // The product is formed in 64 bits so that it cannot wrap at 32. Neither factor may be 0.
    const double step = 100.0 / static_cast<double>(std::uint64_t{records} * static_cast<std::uint64_t>(stages));
    double percent = 0.0;
    // Adds the step again and again instead of multiplying, because the rounding errors of a sum
    // can leave it just below a whole percent, which trunc then shows as one less. Three records
    // in one stage give 33% after one advance.
    for (int i = 0; i < advances; ++i) percent += step;
    return QString::fromUtf8(prefix) + QString::number(static_cast<long long>(std::trunc(percent))) +
           QLatin1Char('%');
}

}  // namespace zet::testing::gui
