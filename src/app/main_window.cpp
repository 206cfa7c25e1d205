// The main window: controls, actions, the state table and the run's host.
//
// Every handler runs on the GUI thread, some of them re-entrantly inside the
// run's yields. Only applyActions() enables or disables actions; handlers
// change state_ and call it. No file is parsed or written here: the run does
// that through ConversionRun.
#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

#include "app/app_icon.h"
#include "export/date_time_format.h"

namespace {

// Clock checks of yield() are spaced about this far apart.
constexpr std::int64_t kCheckSpacingNs = 1'000'000;
// The most yields between two clock checks: the reader yields once per
// channel value, a few nanoseconds each.
constexpr std::int64_t kMaxCallsPerCheck = 16384;

QStringList runOpenDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Файлы ЗЕТ(*.zet)"));
    // The dialog's design has "-1" as its default extension; kept as it is.
    dialog.setDefaultSuffix(QStringLiteral("-1"));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, parent->windowTitle(), message);
}

// A push button that shows an action the way a bound VCL button does: its
// caption (dots and all) and its enabled state, triggering it when clicked.
void bindButton(QPushButton* button, QAction* action) {
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent),
      chooseFiles_(runOpenDialog),
      reportError_(showErrorBox),
      run_(context_, store_, zet::DateTimeFormats::fromUserLocale()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ЗЕТ Конвертер 1.0.3"));
    setWindowIcon(zet::gui::applicationIcon());
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setFixedSize(kClientWidth, kClientHeight);

    createActions();
    createControls();
    orderTabs();
    connectHandlers();
    runClock_.start();
    context_.runState = zet::kStopRequested;
    applyActions();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createActions() {
    const auto make = [this](const char* name, const QString& caption, bool enabled) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    aConvert = make("aConvert", QStringLiteral("Преобразовать..."), true);
    aOpen = make("aOpen", QStringLiteral("Открыть..."), true);
    aOpenFiles = make("aOpenFiles", QStringLiteral("Открыть..."), true);
    aStart = make("aStart", QStringLiteral("Старт"), false);
    aStop = make("aStop", QStringLiteral("Стоп"), false);
}

void TfrmMain::createControls() {
    lvFiles = new QTableWidget(0, 2, this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setGeometry(8, 39, 823, 488);
    lvFiles->setHorizontalHeaderLabels({QStringLiteral("Файл ЗЕТ6120"), QStringLiteral("Результат")});
    QHeaderView* header = lvFiles->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvFiles->verticalHeader()->hide();
    lvFiles->verticalHeader()->setMinimumSectionSize(1);
    lvFiles->verticalHeader()->setDefaultSectionSize(lvFiles->fontMetrics().height() + 4);
    lvFiles->setShowGrid(true);
    lvFiles->setWordWrap(false);
    lvFiles->setCornerButtonEnabled(false);
    lvFiles->setTabKeyNavigation(false);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);

    const auto button = [this](const char* name, int left, int width, QAction* action) {
        auto* created = new QPushButton(this);
        created->setObjectName(QString::fromLatin1(name));
        created->setGeometry(left, 8, width, 25);
        bindButton(created, action);
        return created;
    };
    const auto checkBox = [this](const char* name, const QString& caption, int left, int width) {
        auto* created = new QCheckBox(caption, this);
        created->setObjectName(QString::fromLatin1(name));
        created->setGeometry(left, 8, width, 25);
        return created;
    };
    btnAdd = button("btnAdd", 8, 89, aOpenFiles);
    Button2 = button("Button2", 103, 90, aStart);
    chb6110 = checkBox("chb6110", QStringLiteral(" ЗЕТ 61-10 (*.6110)"), 386, 165);
    chbMDB = checkBox("chbMDB", QStringLiteral("Medco (*.mdb)"), 557, 154);
    Button1 = button("Button1", 199, 90, aStop);
    cbCerberus = checkBox("cbCerberus", QStringLiteral("Cerberus (*.log)"), 717, 114);
}

void TfrmMain::orderTabs() {
    QWidget* const order[] = {lvFiles, btnAdd, Button2, chb6110, chbMDB, Button1, cbCerberus};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::connectHandlers() {
    connect(aOpen, &QAction::triggered, this, &TfrmMain::aOpenExecute);
    connect(aOpenFiles, &QAction::triggered, this, &TfrmMain::aOpenFilesExecute);
    connect(aStart, &QAction::triggered, this, &TfrmMain::aStartExecute);
    connect(aStop, &QAction::triggered, this, &TfrmMain::aStopExecute);

    // The list's change event: rows added or removed, a caption edited, the
    // current row or the selection changed. A result cell's new text is not
    // a change.
    QAbstractItemModel* model = lvFiles->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TfrmMain::lvFilesChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TfrmMain::lvFilesChange);
    connect(lvFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0) lvFilesChange();
    });
    connect(lvFiles, &QTableWidget::currentCellChanged, this, &TfrmMain::lvFilesChange);
    connect(lvFiles, &QTableWidget::itemSelectionChanged, this, &TfrmMain::lvFilesChange);
}

void TfrmMain::applyActions() {
    const bool idle = state_ == WindowState::Idle;
    aStart->setEnabled(idle && lvFiles->rowCount() > 0);
    aStop->setEnabled(state_ == WindowState::Running);
    aOpenFiles->setEnabled(idle);
}

void TfrmMain::setListFlags() {
    const Qt::ItemFlags caption = listReadOnly_ ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                                : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // Without whole-row selection a selected row is highlighted only in its
    // first column: the result cell cannot be selected.
    const Qt::ItemFlags result = listReadOnly_ ? Qt::ItemIsEnabled : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (int row = 0; row < lvFiles->rowCount(); ++row) {
        lvFiles->item(row, 0)->setFlags(caption);
        lvFiles->item(row, 1)->setFlags(result);
    }
}

void TfrmMain::fillList(const QStringList& paths) {
    lvFiles->setUpdatesEnabled(false);
    lvFiles->setRowCount(0);
    for (const QString& path : paths) {
        const int row = lvFiles->rowCount();
        lvFiles->insertRow(row);
        lvFiles->setItem(row, 0, new QTableWidgetItem(path));
        lvFiles->setItem(row, 1, new QTableWidgetItem(QString()));
    }
    setListFlags();
    lvFiles->setUpdatesEnabled(true);
}

void TfrmMain::makeListReadOnly() {
    if (listReadOnly_) return;
    listReadOnly_ = true;
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setListFlags();
    // The first time, the list goes back to its first row, scrolled only as
    // far as a selected row needs to stay in view. Rows added just now may
    // not be laid out yet; scrolling needs them to be.
    lvFiles->doItemsLayout();
    lvFiles->scrollToTop();
    const QModelIndexList selected = lvFiles->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) lvFiles->scrollTo(selected.first(), QAbstractItemView::EnsureVisible);
}

int TfrmMain::topVisibleRow() const {
    lvFiles->doItemsLayout();
    return lvFiles->rowAt(0);
}

void TfrmMain::aOpenExecute() {
    const QStringList paths = chooseFiles_(this);
    if (paths.isEmpty()) return;
    QFile file(paths.first());
    if (!file.open(QIODevice::ReadOnly)) reportError_(this, paths.first() + QStringLiteral(": ") + file.errorString());
}

void TfrmMain::aOpenFilesExecute() {
    // The action is disabled unless idle; this guards a programmatic trigger.
    if (state_ != WindowState::Idle) return;
    const QStringList paths = chooseFiles_(this);
    if (paths.isEmpty()) return;
    fillList(paths);
}

void TfrmMain::aStopExecute() {
    context_.runState = zet::kStopRequested;
    // Start and Open stay disabled until the run has returned.
    if (state_ == WindowState::Running) state_ = WindowState::Stopping;
    applyActions();
}

void TfrmMain::lvFilesChange() {
    // Fired for every change of a row, also during a run: it re-applies the
    // actions of the current state and so never opens a second run.
    applyActions();
}

void TfrmMain::aStartExecute() {
    if (state_ != WindowState::Idle) return;
    context_.runState = zet::kRunning;
    state_ = WindowState::Running;
    applyActions();
    makeListReadOnly();
    const int top = topVisibleRow();

    callsPerCheck_ = 1;
    callsSinceCheck_ = 0;
    runClock_.restart();
    lastCheckNs_ = 0;
    lastEventsNs_ = 0;

    std::optional<QString> failure;
    try {
        run_.run(top < 0 ? itemCount() : static_cast<std::size_t>(top));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Неизвестная ошибка");
    }
    // Whatever ended the run, the window is idle again; a failed file's
    // result cell keeps the last text it was given.
    state_ = WindowState::Idle;
    applyActions();
    if (failure) reportError_(this, *failure);
    if (closePending_) close();
}

void TfrmMain::yield() {
    if (yieldObserver_) yieldObserver_();
    if (++callsSinceCheck_ < callsPerCheck_) return;
    callsSinceCheck_ = 0;
    std::int64_t now = runClock_.nsecsElapsed();
    const std::int64_t sinceCheck = now - lastCheckNs_;
    if (sinceCheck < kCheckSpacingNs / 2) {
        if (callsPerCheck_ < kMaxCallsPerCheck) callsPerCheck_ *= 2;
    } else if (sinceCheck > kCheckSpacingNs * 2 && callsPerCheck_ > 1) {
        callsPerCheck_ /= 2;
    }
    if (now - lastEventsNs_ >= eventIntervalNs_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        now = runClock_.nsecsElapsed();
        lastEventsNs_ = now;
    }
    lastCheckNs_ = now;
}

std::uint32_t TfrmMain::yieldsToSkip() {
    // The calls before the next clock check would only count themselves: the
    // run need not make them (an observer wants to see every one).
    if (yieldObserver_) return 0;
    const std::int64_t quiet = callsPerCheck_ - 1 - callsSinceCheck_;
    if (quiet <= 0) return 0;
    callsSinceCheck_ += quiet;
    return static_cast<std::uint32_t>(quiet);
}

zet::OutputChoices TfrmMain::currentOutputChoices() const {
    return {chb6110->isChecked(), chbMDB->isChecked(), cbCerberus->isChecked()};
}

std::size_t TfrmMain::itemCount() const { return static_cast<std::size_t>(lvFiles->rowCount()); }

std::string TfrmMain::itemPath(std::size_t item) const {
    return QFile::encodeName(lvFiles->item(static_cast<int>(item), 0)->text()).toStdString();
}

void TfrmMain::setItemText(std::size_t item, const std::string& text) {
    lvFiles->item(static_cast<int>(item), 1)
        ->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TfrmMain::setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }

void TfrmMain::setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }

void TfrmMain::setYieldObserver(std::function<void()> observer) { yieldObserver_ = std::move(observer); }

void TfrmMain::setEventIntervalMs(int intervalMs) { eventIntervalNs_ = std::int64_t{intervalMs} * 1'000'000; }

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (state_ == WindowState::Idle) {
        event->accept();
        return;
    }
    // Stop at the run's next check and close once it has returned.
    context_.runState = zet::kStopRequested;
    state_ = WindowState::Stopping;
    closePending_ = true;
    applyActions();
    event->ignore();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    // The list is anchored to all four sides.
    lvFiles->setGeometry(8, 39, width() - 16, height() - 53);
    QWidget::resizeEvent(event);
}
