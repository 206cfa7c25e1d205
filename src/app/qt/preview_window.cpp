// The preview window; see preview_window.h.
#include "app/qt/preview_window.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMetaObject>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/preview/number_text.h"
#include "app/preview/palette_canvas.h"
#include "app/qt/app_icon.h"
#include "app/qt/qt_canvas.h"
#include "app/qt/report_printing.h"
#include "base/version.h"

namespace zet::gui {

namespace {

// Bytes are read as UTF-8 and the length is passed along, so the text does not end early at a zero
// byte.
QString qtText(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// What the report's footer names as its maker.
const std::string kProgram = "ЗЕТ Конвертер " ZET_VERSION;

// Left/Right move the window by this share of its span.
constexpr double kKeyPan = 0.1;
// One notch of a wheel, in angleDelta() units.
constexpr double kWheelNotch = 120.0;

}  // namespace

// The chart: hands the model its size and the operator's gestures, paints
// it. `changed` runs after a gesture that may have changed the selection.
class PreviewChart final : public QWidget {
public:
    // Mouse tracking brings move events with no button held, which the hover readout in
    // mouseMoveEvent depends on. StrongFocus lets a click or Tab give the chart its keys.
    // PreventContextMenu sends the right button to mousePressEvent, where it zooms. With
    // WA_OpaquePaintEvent Qt does not clear the background first, so paintEvent has to cover the
    // whole widget itself.
    explicit PreviewChart(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chart"));
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setContextMenuPolicy(Qt::PreventContextMenu);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(480, 380);  // three panels, each with its legend and some curve
    }

    // The model is borrowed: whoever owns it passes nullptr here before destroying it. Forgetting
    // the pressed button makes the chart ignore the release of a press that began on the previous
    // model. A new model gets size and colours at once, because resize and palette events that
    // came earlier did not reach it.
    void setModel(PreviewModel* model) {
        model_ = model;
        pressedButton_ = Qt::NoButton;
        if (model_ != nullptr) {
            model_->resize(width(), height());
            model_->setPalette(desktopPalette());
        }
        update();
    }
    void onSelectionChanged(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // With no model the area is still filled, since Qt erases nothing for an opaque widget.
        if (model_ == nullptr) {
            painter.fillRect(rect(), palette().color(QPalette::Base));
            return;
        }
        QtCanvas canvas(painter, font());
        model_->paint(canvas);
    }

    void resizeEvent(QResizeEvent* event) override {
        if (model_ != nullptr) model_->resize(width(), height());
        QWidget::resizeEvent(event);
    }

    // The desktop's colour scheme changed while the preview is open.
    void changeEvent(QEvent* event) override {
        // Colours are pushed to the model on change rather than looked up while painting, so a
        // scheme switch needs both the new palette and a repaint.
        if (event->type() == QEvent::PaletteChange && model_ != nullptr) {
            model_->setPalette(desktopPalette());
            update();
        }
        QWidget::changeEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (model_ == nullptr) return;
        model_->pointerMoved(event->position().x(), event->position().y());
        update();
    }

    void leaveEvent(QEvent* event) override {
        if (model_ != nullptr) {
            model_->pointerLeft();
            update();
        }
        QWidget::leaveEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A second button pressed during a drag is ignored, which keeps pressedButton_ naming the
        // button that began it.
        if (model_ == nullptr || model_->dragging()) return;
        std::optional<PreviewModel::Gesture> gesture;
        switch (event->button()) {
            case Qt::LeftButton:
                // Ctrl is tested before Shift, so Ctrl+Shift+left zooms.
                if (event->modifiers() & Qt::ControlModifier) gesture = PreviewModel::Gesture::zoom;
                else if (event->modifiers() & Qt::ShiftModifier) gesture = PreviewModel::Gesture::pan;
                else gesture = PreviewModel::Gesture::select;
                break;
            case Qt::RightButton: gesture = PreviewModel::Gesture::zoom; break;
            case Qt::MiddleButton: gesture = PreviewModel::Gesture::pan; break;
            default: break;
        }
        // Other buttons, such as back and forward, leave the model and pressedButton_ untouched.
        if (!gesture) return;
        pressedButton_ = event->button();
        model_->pressed(event->position().x(), event->position().y(), *gesture);
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The drag ends with the button that began it. Press left, then press and release right:
        // the right release does not match pressedButton_, and the left drag goes on.
        if (model_ == nullptr || event->button() != pressedButton_) return;
        pressedButton_ = Qt::NoButton;
        if (!model_->dragging()) return;
        model_->released(event->position().x(), event->position().y());
        update();
        // Runs after released(), so the listener reads the finished selection; moves during the
        // drag do not call it.
        if (changed_) changed_();
    }

    void wheelEvent(QWheelEvent* event) override {
        if (model_ == nullptr) return;
        // One full notch gives 1.0, a fine-grained wheel reporting 30 gives 0.25, and -240 gives
        // -2.0. A purely horizontal scroll gives 0 and leaves the model alone.
        const double notches = event->angleDelta().y() / kWheelNotch;
        if (notches != 0.0) {
            model_->wheel(event->position().x(), notches);
            update();
        }
        event->accept();
    }

    // Keys not handled here go to QWidget, which ignores them, so they travel on to
    // PreviewWindow::keyPressEvent; Escape and Copy work from the chart that way. Handled keys
    // return without that call and end here.
    void keyPressEvent(QKeyEvent* event) override {
        if (model_ == nullptr) {
            QWidget::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
            case Qt::Key_Plus:
            // Equal and Underscore share a key with Plus and Minus on common layouts, so zooming
            // works with or without Shift.
            case Qt::Key_Equal: model_->zoomIn(); break;
            case Qt::Key_Minus:
            case Qt::Key_Underscore: model_->zoomOut(); break;
            case Qt::Key_Left: model_->pan(-kKeyPan); break;
            case Qt::Key_Right: model_->pan(kKeyPan); break;
            case Qt::Key_Home: model_->showWhole(); break;
            default: QWidget::keyPressEvent(event); return;
        }
        update();
    }

private:
    // The chart in the desktop's colours under a dark or high-contrast
    // scheme (the platform says only its colours, not which scheme it is).
    std::optional<preview::Palette> desktopPalette() const {
        // Any transparency in the desktop's colour is dropped: alpha is set to 255.
        const auto color = [this](QPalette::ColorGroup group, QPalette::ColorRole role) {
            const QColor value = palette().color(group, role);
            return preview::Color{std::uint8_t(value.red()), std::uint8_t(value.green()), std::uint8_t(value.blue()),
                                  255};
        };
        // The order matters: background, text, muted text, highlight. The muted one comes from the
        // Disabled group, the others from Active, so the chart keeps its colours when the window
        // loses focus.
        return preview::paletteForDarkWindows({color(QPalette::Active, QPalette::Base),
                                               color(QPalette::Active, QPalette::Text),
                                               color(QPalette::Disabled, QPalette::Text),
                                               color(QPalette::Active, QPalette::Highlight)});
    }

    // Not owned; PreviewWindow holds the model in preview_ and clears this pointer before freeing
    // it.
    PreviewModel* model_ = nullptr;
    // The button whose release ends the current drag; NoButton when no press is pending.
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    std::function<void()> changed_;
};

// Qt::Window makes this a separate top-level window even though it has a parent; the owner still
// deletes it with its other children.
PreviewWindow::PreviewWindow(WindowModel& rows, MessageReporter report, QWidget* owner)
    : QWidget(owner, Qt::Window), rows_(rows), report_(std::move(report)) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowIcon(applicationIcon());
    setWindowTitle(QStringLiteral("Просмотр"));
    createControls();
    resize(kInitialWidth, kInitialHeight);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::createControls() {
    chart_ = new PreviewChart(this);
    chart_->onSelectionChanged([this] { syncControls(); });

    // The handler's type is left open so that pointers to this class's own methods and to the
    // inherited close() both fit.
    const auto makeButton = [this](const char* name, const QString& caption, auto handler) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    const auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(QStringLiteral("дд.мм.гггг чч:мм:сс"));
        // Room for "01.03.2024 23:55:00" and the edit's margins.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 24);
        // Enter in either edit applies both of them, just as btnApply_ does.
        connect(edit, &QLineEdit::returnPressed, this, &PreviewWindow::applyTypedRange);
        return edit;
    };
    edFrom_ = makeEdit("edFrom");
    edTo_ = makeEdit("edTo");
    btnApply_ = makeButton("btnApply", QStringLiteral("Применить"), &PreviewWindow::applyTypedRange);
    btnWholeChart_ = makeButton("btnWholeChart", QStringLiteral("Весь график"), &PreviewWindow::showWholeChart);
    btnCopy_ = makeButton("btnCopy", QStringLiteral("Копировать"), &PreviewWindow::copyChart);
    btnReport_ = makeButton("btnReport", QStringLiteral("Отчёт PDF…"), &PreviewWindow::saveReport);
    btnPrint_ = makeButton("btnPrint", QStringLiteral("Печать…"), &PreviewWindow::printReport);
    btnConvertRange_ = makeButton("btnConvertRange", QStringLiteral("Конвертировать этот интервал"),
                                  &PreviewWindow::convertSelectedRange);
    btnWholeFile_ = makeButton("btnWholeFile", QStringLiteral("Весь файл"), &PreviewWindow::convertWholeFile);
    btnClose_ = makeButton("btnClose", QStringLiteral("Закрыть"), &PreviewWindow::close);

    auto* fromLabel = new QLabel(QStringLiteral("С:"), this);
    fromLabel->setBuddy(edFrom_);
    auto* toLabel = new QLabel(QStringLiteral("По:"), this);
    toLabel->setBuddy(edTo_);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    controls->addWidget(fromLabel);
    controls->addWidget(edFrom_);
    controls->addSpacing(6);
    controls->addWidget(toLabel);
    controls->addWidget(edTo_);
    controls->addWidget(btnApply_);
    controls->addSpacing(12);
    controls->addWidget(btnWholeChart_);
    controls->addWidget(btnCopy_);
    controls->addSpacing(12);
    controls->addWidget(btnReport_);
    controls->addWidget(btnPrint_);
    controls->addStretch(1);
    controls->addWidget(btnConvertRange_);
    controls->addWidget(btnWholeFile_);
    controls->addSpacing(12);
    controls->addWidget(btnClose_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    column->addWidget(chart_, 1);
    // The column has no side margins, so the chart reaches the window's edges; this extra layout
    // gives the row of controls its own.
    auto* padded = new QHBoxLayout;
    padded->setContentsMargins(10, 0, 10, 0);
    padded->addLayout(controls);
    column->addLayout(padded);

    // Each call places its second widget right after its first, so the calls form one chain and
    // have to stay in this order. A new control needs its link on both sides.
    setTabOrder(chart_, edFrom_);
    setTabOrder(edFrom_, edTo_);
    setTabOrder(edTo_, btnApply_);
    setTabOrder(btnApply_, btnWholeChart_);
    setTabOrder(btnWholeChart_, btnCopy_);
    setTabOrder(btnCopy_, btnReport_);
    setTabOrder(btnReport_, btnPrint_);
    setTabOrder(btnPrint_, btnConvertRange_);
    setTabOrder(btnConvertRange_, btnWholeFile_);
    setTabOrder(btnWholeFile_, btnClose_);
    // There is no preview yet, so this empties and disables what depends on one; btnClose_ stays
    // usable.
    syncControls();
}

// Opens the preview for a row, or replaces the one already shown. A row that cannot be previewed
// returns false before anything changes, so an open preview stays as it was.
bool PreviewWindow::showRow(std::size_t row) {
    if (!rows_.canPreview(row)) return false;
    // Row number and path are kept together: giveRowRange hands both back, so a list that changed
    // in the meantime can be noticed.
    row_ = row;
    path_ = rows_.rows()[row].path;
    const TimeRange range = rows_.rows()[row].range;
    // The user's decimal separator, read at every opening as the regional
    // formats are at every "Старт".
    const QString point = QLocale().decimalPoint();
    // The separator is kept in one char, so only a single ASCII character is taken: "," is used as
    // it is, while the Arabic separator U+066B fails the 0x80 test and becomes '.'.
    preview::setDecimalSeparator(point.size() == 1 && point.front().unicode() < 0x80 ? char(point.front().unicode())
                                                                                     : '.');
    // The chart must let go first, as the assignment below destroys the model it points to.
    chart_->setModel(nullptr);
    preview_ = std::make_unique<PreviewModel>();
    // Read on a thread of its own: the window shows at once and the chart
    // fills in (on failure it shows the error). The reader posts its news
    // to this window, never after the model is gone.
    preview_->startReading(path_, range, [this] {
        // Queued, so takeReadingNews runs on the window's thread whichever thread the news comes
        // from. A call left over from an earlier recording does no harm: it asks whatever model is
        // current then.
        QMetaObject::invokeMethod(this, [this] { takeReadingNews(); }, Qt::QueuedConnection);
    });
    shownLoaded_ = false;
    shownReading_ = true;
    chart_->setModel(preview_.get());
    setWindowTitle(qtText(preview_->windowTitle()));
    syncControls();
    // The window may already be open behind others for another row, so it is also raised and
    // activated.
    show();
    raise();
    activateWindow();
    // Focus on the chart makes the zoom and pan keys work at once.
    chart_->setFocus();
    return true;
}

void PreviewWindow::takeReadingNews() {
    // A queued call can arrive after closeEvent has dropped the model, hence the null check. When
    // update() reports nothing new, the repaint is skipped.
    if (preview_ == nullptr || !preview_->update()) return;
    // The edits are set again only when what they can show changes, not
    // under the operator's typing while the chart fills in.
    if (preview_->loaded() != shownLoaded_ || preview_->reading() != shownReading_) syncControls();
    chart_->update();
}

// Brings edits and buttons in line with the model's three stages. Nothing loaded: edits empty, all
// but closing disabled. Loaded but still reading: whole chart, copy and whole file are enabled.
// Fully read: the rest too. Text typed but not applied is overwritten, so callers must choose the
// moment.
void PreviewWindow::syncControls() {
    const bool loaded = preview_ != nullptr && preview_->loaded();
    const bool whole = loaded && !preview_->reading();
    // Remembered so that takeReadingNews can tell whether the stage has changed since.
    shownLoaded_ = loaded;
    shownReading_ = preview_ != nullptr && preview_->reading();
    edFrom_->setText(loaded ? qtText(preview_->fromText()) : QString());
    edTo_->setText(loaded ? qtText(preview_->toText()) : QString());
    btnWholeChart_->setEnabled(loaded);
    btnCopy_->setEnabled(loaded);
    btnWholeFile_->setEnabled(loaded);
    // A range is typed and handed over, and a report made, once the whole
    // recording is read.
    for (QWidget* control :
         std::initializer_list<QWidget*>{edFrom_, edTo_, btnApply_, btnReport_, btnPrint_, btnConvertRange_})
        control->setEnabled(whole);
}

void PreviewWindow::applyTypedRange() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    // A returned text is the reason for refusal. In that case syncControls is skipped, so the
    // operator's text stays in the edits to be corrected; when accepted, the edits are rewritten
    // in the model's own form.
    const std::optional<std::string> refused =
        preview_->typeRange(edFrom_->text().toStdString(), edTo_->text().toStdString());
    chart_->update();
    if (refused) {
        report_(this, qtText(*refused));
        return;
    }
    syncControls();
}

void PreviewWindow::showWholeChart() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    preview_->showWhole();
    chart_->update();
}

void PreviewWindow::copyChart() {
    // The Copy key reaches this method even while btnCopy_ is disabled, so the check is needed
    // here as well.
    if (preview_ == nullptr || !preview_->loaded()) return;
    // The chart as it shows now, at the screen's pixel ratio.
    QGuiApplication::clipboard()->setImage(chart_->grab().toImage());
}

// The model gives either a range or, in `why`, the reason there is none; the window stays open
// after a refusal.
void PreviewWindow::convertSelectedRange() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    std::string why;
    const std::optional<TimeRange> range = preview_->rangeToConvert(why);
    if (!range) {
        report_(this, qtText(why));
        return;
    }
    giveRowRange(*range);
}

void PreviewWindow::convertWholeFile() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    // An empty range stands for the whole recording and replaces one given to the row earlier. It
    // needs no typed limits, so the button works while reading still goes on.
    giveRowRange({});
}

void PreviewWindow::saveReport() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    const QString folder = QFileInfo(qtText(path_)).absolutePath();
    QFileDialog dialog(this, QStringLiteral("Сохранить отчёт"), folder);
    dialog.setObjectName(QStringLiteral("reportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Отчёт (*.pdf)"));
    // A name typed without an extension gets one: "day1" becomes "day1.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(qtText(preview_->reportFileName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string target = dialog.selectedFiles().front().toStdString();
    // Override cursors stack, so each set needs its restore. It is undone before the message
    // appears, which would otherwise show under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string refused = preview_->saveReport(target, kProgram);
    QApplication::restoreOverrideCursor();
    if (!refused.empty()) report_(this, qtText(refused));
}

void PreviewWindow::printReport() {
    if (preview_ == nullptr || !preview_->loaded()) return;
    QPrinter printer(QPrinter::HighResolution);
    // Done before the dialog opens, so the dialog starts from the report's settings and the
    // operator's changes there come last.
    prepareReportPrinter(printer, *preview_);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    if (dialog.exec() != QDialog::Accepted) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The qualifier is needed: inside this class the plain name finds the member function, not the
    // free one.
    const std::string refused = gui::printReport(printer, *preview_, kProgram);
    QApplication::restoreOverrideCursor();
    if (!refused.empty()) report_(this, qtText(refused));
}

// Hands the range to the list's row and closes on success. Closing frees preview_ through
// closeEvent, so callers must not use the model after this returns.
void PreviewWindow::giveRowRange(const TimeRange& range) {
    if (rows_.setRowRange(row_, path_, range)) {
        close();
        return;
    }
    // setRowRange only says no, so the reason is worked out from the state: anything but Idle
    // means a conversion is under way, otherwise the row holds another file than path_.
    report_(this, rows_.state() != WindowModel::State::Idle
                      ? QStringLiteral("Идёт преобразование: интервал можно задать, когда оно закончится.")
                      : QStringLiteral("В строке списка уже другой файл: откройте просмотр заново."));
}

// The chart's pointer is cleared before the model is freed, so a later paint finds no model. The
// window object itself remains, and showRow can fill it again.
void PreviewWindow::closeEvent(QCloseEvent* event) {
    // The recording is let go; the next row's preview reads its own.
    chart_->setModel(nullptr);
    preview_.reset();
    event->accept();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // With the focus in a date edit, the edit takes Copy itself and copies its text; from the
    // chart the key arrives here and copies the picture.
    if (event->matches(QKeySequence::Copy)) {
        copyChart();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// Enter and Return on the list's current row, while no cell is edited.
class RowKeyFilter final : public QObject {
public:
    // The list is the filter's parent, so the filter is destroyed with it and list_ stays valid
    // for the filter's lifetime.
    RowKeyFilter(QTableWidget* list, std::function<void(int)> open) : QObject(list), list_(list), open_(open) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An open editor (its index's widget) takes its own Enter.
        if (watched == list_ && event->type() == QEvent::KeyPress &&
            list_->indexWidget(list_->currentIndex()) == nullptr) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // An empty list, or one with no current cell, has current row -1; Enter then goes on
            // to the table as usual.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentRow() >= 0) {
                open_(list_->currentRow());
                // Returning true keeps the table from handling the same Enter as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget* list_;
    std::function<void(int)> open_;
};

}  // namespace

// Ties double-click and Enter to one callback, which gets the row number. The connection uses the
// list as its context and so ends with it. The lambda copies `open` before the next statement
// moves it into the filter, so these two statements cannot be swapped.
void openRowsOnActivation(QTableWidget* list, std::function<void(int row)> open) {
    QObject::connect(list, &QTableWidget::cellDoubleClicked, list, [open](int row, int) { open(row); });
    list->installEventFilter(new RowKeyFilter(list, std::move(open)));
}

}  // namespace zet::gui
