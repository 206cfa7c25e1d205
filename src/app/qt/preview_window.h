// PreviewWindow: "Просмотр", the chart of one row's recording.
//
// A modeless window the main window owns and reuses for every row it
// previews. A thin shell over PreviewModel: the chart widget hands it sizes,
// the pointer, the wheel and keys and paints it through a QtCanvas; the
// controls below the chart type a range, show the whole recording, and hand
// the selected range (or the whole file) to the main window's row through
// WindowModel::setRowRange, closing the window once the row has taken it.
//
// The recording is read on a thread of its own (PreviewModel::startReading):
// the window shows at once, answers meanwhile and the chart fills in; its
// news are posted to this window's thread. A recording that cannot be read
// still gets its window: the chart shows the error a run would report and
// the range controls stay disabled.
#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/window/preview_model.h"
#include "app/window/window_model.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zet::gui {

class PreviewChart;

class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    // Shows a refusal (a range that cannot be taken) to the operator.
    using MessageReporter = std::function<void(QWidget* parent, const QString& message)>;

    static constexpr int kInitialWidth = 1100;
    static constexpr int kInitialHeight = 700;

    PreviewWindow(WindowModel& rows, MessageReporter report, QWidget* owner);
    ~PreviewWindow() override;

    // Starts reading row `row`'s recording as it is on disk now, with the
    // row's range selected, and shows the window in front at once. False when the row is not
    // there or cannot be previewed now.
    bool showRow(std::size_t row);

    std::size_t row() const noexcept { return row_; }
    // The model of the recording shown (null while the window is closed).
    const PreviewModel* preview() const noexcept { return preview_.get(); }

    // The button handlers.
    void applyTypedRange();
    void showWholeChart();
    // "Копировать" (and Ctrl+C): the chart as it shows now onto the
    // clipboard, as a picture.
    void copyChart();
    void convertSelectedRange();
    void convertWholeFile();
    // "Отчёт PDF…": the report of the selection (or the whole recording)
    // saved where the dialog says; "Печать…": printed through the system's
    // print dialog.
    void saveReport();
    void printReport();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    // The edits show the selection's ends; the range controls are enabled
    // while a recording is shown.
    void syncControls();
    void giveRowRange(const TimeRange& range);
    // What the reading thread has brought: the chart repainted, the
    // controls set when it first shows or is read whole.
    void takeReadingNews();

    WindowModel& rows_;
    MessageReporter report_;
    std::unique_ptr<PreviewModel> preview_;
    std::size_t row_ = 0;
    std::string path_;
    bool shownLoaded_ = false;
    bool shownReading_ = false;

    PreviewChart* chart_ = nullptr;
    QLineEdit* edFrom_ = nullptr;
    QLineEdit* edTo_ = nullptr;
    QPushButton* btnApply_ = nullptr;
    QPushButton* btnWholeChart_ = nullptr;
    QPushButton* btnCopy_ = nullptr;
    QPushButton* btnReport_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnConvertRange_ = nullptr;
    QPushButton* btnWholeFile_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};

// Double-click on a row of `list` and Enter or Return on its current row
// (unless a cell is being edited) call `open` with the row.
void openRowsOnActivation(QTableWidget* list, std::function<void(int row)> open);

}  // namespace zet::gui
